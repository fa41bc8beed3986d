#pragma once
// The module's end of the line: the master side of a pseudo-terminal whose
// slave is the "serial port" that the tool opens.
#include <string>
#include <string_view>

namespace dtu::sim {

class PtyPort {
 public:
  PtyPort() = default;
  ~PtyPort();
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;

  // Creates the pseudo-terminal in raw mode. On failure returns false and
  // sets `error`.
  bool Create(std::string& error);
  // Makes `path` a symbolic link to the slave; replaces a stale link, never
  // any other kind of file.
  bool MakeLink(const std::string& path, std::string& error);
  // Removes the link if it still points to this terminal.
  void RemoveLink();

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }

  // True while some process holds the slave open. Without a peer the master
  // reports a hang-up; nothing sent then reaches anyone.
  bool PeerPresent() const;
  // Called when a peer has come: switches off a terminal echo that an earlier
  // peer left on, which would send the module's own bytes back to it.
  void EnsureNoEcho() const;

 private:
  int master_ = -1;
  std::string slavePath_;
  std::string linkPath_;
};

}  // namespace dtu::sim
