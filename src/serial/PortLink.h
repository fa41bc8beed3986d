#pragma once
// What the serial component shares with its two worker threads while a port
// is open, and the thread-safe sink through which the workers report.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "serial/BlockFramer.h"
#include "serial/CommTypes.h"
#include "serial/MarkedInput.h"
#include "serial/PortHandle.h"
#include "serial/TransmitQueue.h"
#include "serial/WakeEvent.h"

namespace dtu {

// Called on the worker threads. Implementations hand each call over to the
// main thread and return at once.
class IPortEvents {
 public:
  virtual ~IPortEvents() = default;
  // `block` holds count data bytes and a zero byte after them.
  virtual void ReceivedData(std::shared_ptr<char[]> block, std::uint16_t count) = 0;
  virtual void ReceiveError(std::uint32_t flags) = 0;
  // The worker ends after this; `reason` says what the system reported.
  virtual void RequestHangup(std::string reason) = 0;
  virtual void SendDataEmpty() = 0;
};

// Settings the main thread may change while the workers run.
struct TLiveSettings {
  std::atomic<std::uint32_t> ReadIntervalTimeout{10};
  std::atomic<std::uint32_t> ReadTotalTimeoutMultiplier{0};
  std::atomic<std::uint32_t> ReadTotalTimeoutConstant{0};
  std::atomic<std::uint32_t> WriteTotalTimeoutMultiplier{0};
  std::atomic<std::uint32_t> WriteTotalTimeoutConstant{0};
  std::atomic<bool> ReplaceMarked{false};
  std::atomic<char> ReplacedChar{0};
  std::atomic<bool> IgnoreNullChar{false};
  std::atomic<bool> ParityChecked{false};  // parity on and checked: report parity errors
  // A lone XModem ACK or NAK, with nothing behind it at the driver, ends its
  // block at once instead of after the read interval.
  std::atomic<bool> LoneRepliesAtOnce{false};
  // Fast replies: a block that ends with a complete answer ends after the
  // confirmation gap for the line's settings.
  std::atomic<bool> FastReplies{false};
  std::atomic<std::int64_t> ConfirmationGapUs{1000};

  void Store(const TTimeouts& t);
  void Store(const TLineSettings& s);
  TMarkedInputOptions MarkOptions() const;
  TFramingRules FramingRules() const;
};

// What tells a complete answer: the test and the text sent last. The main
// thread replaces them under the lock and counts Version up; the receive
// thread copies them when Version has moved.
struct TAnswerContext {
  std::mutex Lock;
  TCompleteAnswerTest Test;
  std::string LastSent;
  std::atomic<std::uint64_t> Version{0};
};

struct TPortLink {
  TPortHandle Port = kNoPort;  // owned by the component; valid while the workers run
  TWakeEvent Stop;             // set once: both workers end
  TWakeEvent SettingsChanged;  // the receive thread looks at Live again at once
  // A normal close: the transmit thread writes what is queued, waits until
  // the driver has sent it, and ends.
  TWakeEvent Drain;
  TWakeEvent WriterEnded;            // set by the transmit thread as it ends, for whatever reason
  std::atomic<bool> Drained{false};  // it ended because everything had gone out
  TTransmitQueue Queue;
  TLiveSettings Live;
  TAnswerContext Answer;
};

}  // namespace dtu
