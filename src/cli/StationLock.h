#pragma once
// One station per folder: two would open each module twice, and each would
// record every unit the other took as an error. A station holds a lock
// (flock, LockFileEx on Windows, on a file that names its process) for as
// long as it runs; a second one on the same folder, or on the system's
// devices, is refused at start with the first one's process number. A lock
// whose file is gone is none: the holder checks that its file is still there.
#include <cstdint>
#include <string>

namespace dtu::cli {

class TStationLock {
 public:
  TStationLock() = default;
  ~TStationLock();
  TStationLock(const TStationLock&) = delete;
  TStationLock& operator=(const TStationLock&) = delete;

  // Takes the lock for `folder` (the system's devices when empty) in
  // `lockDir` (DefaultLockFolder() when empty). Empty when taken, else a
  // sentence why not: another station holds it, or the folder or the lock
  // file cannot be used.
  std::string Take(const std::string& folder, const std::string& lockDir = {});
  // Where the lock file lies.
  const std::string& Path() const { return path_; }
  // Empty while the lock file is still at its path; else a sentence: it was
  // removed or replaced, and a second station could take the folder.
  std::string Lost() const;

  // /run/lock when it can be written, else the temporary folder: shared by
  // every user, so also stations of two users find each other. On Windows
  // the user's temporary folder (%TEMP%).
  static std::string DefaultLockFolder();

 private:
  std::string TakeFile(const std::string& folder, bool& current);

  std::intptr_t file_ = -1;  // the lock file's descriptor (HANDLE on Windows) while held
  std::string path_;
};

}  // namespace dtu::cli
