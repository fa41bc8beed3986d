#pragma once
// Folders on which writes fail the way a read-only or a full file system
// makes them fail, also for root (as CI runs): each is a mount in a private
// mount namespace of the calling thread, so nothing outside the test sees
// it, and it is taken away with the object. Mounting needs root; for other
// users a read-only folder falls back to its permission bits, and a small
// disk is not available (Failure() says so, the test skips).
#include <cstddef>
#include <string>

namespace dtu::test {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string folder);
  ~ReadOnlyFolder();
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // True when writes fail with EROFS (a read-only mount), false when they
  // fail through the permission bits.
  bool ReadOnlyFileSystem() const { return mounted_; }
  // Empty when the folder refuses writes; otherwise why it does not.
  const std::string& Failure() const { return failure_; }

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string failure_;
};

// An empty file system of `bytes` (whole pages) mounted on `folder`, which
// should be empty: writes beyond its size fail with ENOSPC.
class SmallDisk {
 public:
  SmallDisk(std::string folder, std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  const std::string& Failure() const { return failure_; }
  // Fills what is left, so that the next write of any size fails.
  void Fill();
  // Frees the filling again.
  void Free();
  // Gives the file system a new size; what it holds stays.
  void Resize(std::size_t bytes);

 private:
  std::string folder_;
  bool mounted_ = false;
  std::string failure_;
};

}  // namespace dtu::test
