#pragma once
// The serial component's open failure and the operating system's account of it.
#include <exception>
#include <string>
#include <string_view>

namespace dtu {

// Raised by TComm::OpenPort. what() is one of the fixed English messages below;
// Reason() adds what the operating system said (empty when it said nothing),
// so that the window can tell the user why, e.g. a missing group membership.
class ECommsError : public std::exception {
 public:
  // `busy`: another program holds the port (IsBusyError).
  explicit ECommsError(std::string message, std::string reason = {}, bool busy = false)
      : message_(std::move(message)), reason_(std::move(reason)), busy_(busy) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Reason() const noexcept { return reason_; }
  bool Busy() const noexcept { return busy_; }

 private:
  std::string message_;
  std::string reason_;
  bool busy_ = false;
};

inline constexpr std::string_view kMsgAlreadyOpen = "This serial port already opened";
inline constexpr std::string_view kMsgOpenFailed = "Error opening serial port";
inline constexpr std::string_view kMsgNotCommHandle = "File handle is not a comm handle ";
inline constexpr std::string_view kMsgNoCommBuffer = "Cannot setup comm buffer";
inline constexpr std::string_view kMsgNoEvent = "Unable to create event";
inline constexpr std::string_view kMsgNoReadThread = "Unable to create read thread";
inline constexpr std::string_view kMsgNoWriteThread = "Unable to create write thread";

// "<what>: <the system's text for err>". Linux: err is an errno value, told
// by strerror, plus a hint on the owning group when access was denied to a
// device node (`path` names it; empty for no hint); a busy device (EBUSY) is
// explained as BusyReason does. Windows: err is a Win32 error code, told by
// FormatMessageW; a port another program holds (ERROR_ACCESS_DENIED or
// ERROR_SHARING_VIOLATION on opening `path`) is explained as BusyReason does.
std::string SystemReason(std::string_view what, int err, const std::string& path = {});

// Whether the system's error on opening a port (errno; a Win32 error code
// on Windows) means that another program holds it: what SystemReason
// explains as BusyReason does.
bool IsBusyError(int err);

// "<path>: in use by another program", with the programs that hold it where
// the system shows them (BusyNotes), and on a line of its own how to keep
// ModemManager away when it is, or may be, one of them.
std::string BusyReason(const std::string& path);

// The hint on a device's group for a user who may not open it: the group,
// and the command that makes the user a member of it, or, when the user
// already is one on file, that a new log-in takes it up. Root's group gets
// no such command.
std::string GroupAdvice(const std::string& group, bool rootGroup, const std::string& user, bool memberOnFile);

}  // namespace dtu
