#pragma once
// The file beside a shared record log where its stations note the values
// rows under way (LOG.claims), read and written only while the log's lock
// is held. Each station holds a slot in it: a lock on one byte far past
// any content, taken at start and dropped by the system when the process
// ends however it ends. A claim names its station's slot, so one left by a
// station that died is told by its free slot and never blocks a row.
#include <cstdint>
#include <string>

namespace dtu::cli {

class TRowClaimsFile {
 public:
  TRowClaimsFile() = default;
  ~TRowClaimsFile();
  TRowClaimsFile(const TRowClaimsFile&) = delete;
  TRowClaimsFile& operator=(const TRowClaimsFile&) = delete;

  // Opens `path`, made when missing, and takes the first free slot. Empty
  // when done, else why not.
  std::string Open(const std::string& path);
  int Slot() const { return slot_; }
  // Whether a running station holds `slot` (not this one's).
  bool SlotHeld(int slot) const;

  // The whole file, and the whole file replaced by `text`. Empty when done,
  // else why not.
  std::string Read(std::string& text) const;
  std::string Write(const std::string& text);

  const std::string& Path() const { return path_; }

 private:
  std::intptr_t file_ = -1;  // a descriptor (HANDLE on Windows)
  int slot_ = -1;
  std::string path_;
};

}  // namespace dtu::cli
