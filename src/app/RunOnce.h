#pragma once
// The run-once block (unit wdRunOnce): a named 4-byte shared-memory block that
// the process holds from before the main window exists until after it is
// gone. Nothing reads its value; a second instance opens the same block and
// runs normally.
//
// POSIX names must begin with "/" and hold no other "/": the block's name
// "{E8EFD6DE-BC7A-4FE1-90CC-EB9EB52A7A11}" becomes
// "/{E8EFD6DE-BC7A-4FE1-90CC-EB9EB52A7A11}" (under /dev/shm on Linux); any
// "/" inside a given name would become "_".
#include <cstdint>
#include <string>
#include <string_view>

namespace dtu {

inline constexpr std::string_view kRunOnceName = "{E8EFD6DE-BC7A-4FE1-90CC-EB9EB52A7A11}";

// The POSIX shared-memory name for a block name.
std::string PosixShmName(std::string_view name);

class TRunOnce {
 public:
  // Opens the block when it exists, mapped for reading and writing; otherwise
  // creates it (4 bytes, owner read and write), maps it and sets its value to
  // 0. Any failure leaves the object without a block; the program goes on.
  explicit TRunOnce(std::string_view name = kRunOnceName);
  // Unmaps and closes. The process that created the name also removes it, as
  // the system would drop the block with its last holder; instances that
  // opened it keep their mapping.
  ~TRunOnce();
  TRunOnce(const TRunOnce&) = delete;
  TRunOnce& operator=(const TRunOnce&) = delete;

  bool IsMapped() const { return value_ != nullptr; }
  bool Created() const { return created_; }
  // The block's 32-bit value, or nullptr without a block.
  volatile std::uint32_t* Value() const { return value_; }

 private:
  std::string shmName_;
  int fd_ = -1;
  bool created_ = false;
  volatile std::uint32_t* value_ = nullptr;
};

}  // namespace dtu
