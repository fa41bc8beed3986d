#pragma once
// Where a station's records go: appended to a file, or written to stdout,
// each one on disk before the unit it tells of is reported done. A record is
// never left torn in the file: it is there whole or not at all.
#include <cstdint>
#include <functional>
#include <string>

namespace dtu::cli {

class TRecordLog {
 public:
  TRecordLog() = default;
  ~TRecordLog();
  TRecordLog(const TRecordLog&) = delete;
  TRecordLog& operator=(const TRecordLog&) = delete;

  // Opens `path` for appending, made when missing; an empty path is stdout.
  // Only a regular file is taken (a FIFO is refused without waiting for a
  // reader), and a symbolic link only when it and its target are the
  // user's own. Empty when it can be written, else why not.
  std::string Open(const std::string& path);
  // The file as opened ends in a line without its line end: a record that
  // an earlier run could not finish. It is left as it is; the first record
  // appended begins on a new line, so a reader skips just that line.
  bool EndsCutShort() const { return cutShort_; }
  // Writes `line` whole and waits until it is on disk (a file that is no
  // regular one, a pipe or terminal, is only written). A file that cannot
  // take all of it is cut back to its length before. Empty when done, else
  // why not; the log is then of no further use.
  std::string Append(const std::string& line);

  // Runs `step` holding the lock Append takes, the one every station that
  // shares the file takes: what it reads of the log (ReadFrom) and of the
  // files beside it is what they all see at one moment. A file replaced
  // under the log's name (moved aside, another put there) is left for the
  // new one, here and in Append: the stations then lock and write the same
  // file again. A file removed with nothing in its place is made anew.
  void WhileLocked(const std::function<void()>& step);
  // Under WhileLocked: the file's bytes from `offset` to its end, none
  // past it. Empty when read, else why not.
  std::string ReadFrom(std::uint64_t offset, std::string& bytes) const;

  const std::string& Name() const { return name_; }
  // The file's own path: a symbolic link's target (POSIX), else the name.
  const std::string& FilePath() const { return file_path_; }
  // How often a file replaced under the name was left for the new one: a
  // reader of the file starts over when it changed.
  int Replacements() const { return replacements_; }

 private:
  // Locks the file, first taking to the one now under the log's name when
  // it was replaced.
  void LockCurrent();
  void Unlock();

  std::intptr_t file_ = -1;  // a descriptor (HANDLE on Windows)
  bool owned_ = false;
  bool regular_ = false;
  bool readable_ = false;  // opened for reading too
  bool cutShort_ = false;
  int replacements_ = 0;
  std::string name_;
  std::string file_path_;
};

}  // namespace dtu::cli
