#pragma once
// A fresh folder under the system's temporary folder, removed with its contents.
#include <string>
#include <vector>

namespace dtu::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The folder's path, ending in the separator ('/'; '\\' on Windows).
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

// Waits until the file holds `text` at least `times` times (a line of a
// transcript, say), looking again every few milliseconds; false when
// `timeoutMs` passed first.
bool WaitForFileText(const std::string& path, const std::string& text, int times, int timeoutMs);

}  // namespace dtu::test
