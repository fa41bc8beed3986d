#pragma once
// Where a station's records go: appended to a file, or written to stdout,
// each one on disk before the unit it tells of is reported done.
#include <string>

namespace dtu::cli {

class TRecordLog {
 public:
  TRecordLog() = default;
  ~TRecordLog();
  TRecordLog(const TRecordLog&) = delete;
  TRecordLog& operator=(const TRecordLog&) = delete;

  // Opens `path` for appending, made when missing; an empty path is stdout.
  // Empty when it can be written, else why not.
  std::string Open(const std::string& path);
  // Writes `line` whole and waits until it is on disk (a file that is no
  // regular one, a pipe or terminal, is only written). Empty when done,
  // else why not; the log is then of no further use.
  std::string Append(const std::string& line);

  const std::string& Name() const { return name_; }

 private:
  int fd_ = -1;
  bool owned_ = false;
  bool regular_ = false;
  std::string name_;
};

}  // namespace dtu::cli
