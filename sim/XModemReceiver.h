#pragma once
// The receiving side of XModem-CRC with 128-byte blocks, as the boot loader
// runs it: 'C' requests until the sender starts, then block by block with
// ACK or NAK, until EOT.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SimClock.h"

namespace dtu::sim {

inline constexpr char kSoh = 0x01;
inline constexpr char kEot = 0x04;
inline constexpr char kAck = 0x06;
inline constexpr char kNak = 0x15;
inline constexpr char kCan = 0x18;
inline constexpr std::size_t kBlockData = 128;
inline constexpr std::size_t kBlockSize = 133;

class XModemReceiver {
 public:
  struct Config {
    Micros requestInterval = 1 * kSeconds;  // between 'C' requests
    int maxRequests = 60;                   // then the receiver gives up
    Micros charTimeout = 1 * kSeconds;      // silence inside a block
    Micros purgeQuiet = 200 * kMillis;      // silence that ends a purge
    Micros blockTimeout = 10 * kSeconds;    // silence while awaiting a block
    int maxErrors = 10;                     // errors in a row before cancelling
    std::size_t maxImageBytes = 16u << 20;
    int nakBlock = 0;                       // fault: NAK this block ...
    int nakBlockTimes = 1;                  // ... this many times in a row
    int nakEotTimes = 0;                    // fault: NAK EOT this many times in a row
    int restartAtBlockOnce = 0;             // fault: at this block, drop the image and ask again with 'C'
  };

  // What the receiver wants to say to the sender, in order.
  enum class Signal {
    RequestCrc,   // 'C'
    Ack,
    Nak,
    Cancel,       // the transfer is abandoned (sequence lost, too many errors, too big)
    Finished,     // EOT received: the image is complete
    GaveUp,       // no sender came
    SenderCancelled,
  };

  explicit XModemReceiver(const Config& config);

  // Begins a transfer; the first 'C' goes out at `firstRequestAt`.
  void Start(Micros firstRequestAt);
  std::vector<Signal> Receive(std::string_view bytes, Micros now);
  std::vector<Signal> Tick(Micros now);
  std::optional<Micros> NextTimer() const;

  bool Active() const { return phase_ != Phase::Done; }
  const std::string& Image() const { return image_; }
  int BlocksReceived() const { return blocksReceived_; }
  // Lines for the transcript since the last call.
  std::vector<std::string> TakeNotes();

 private:
  enum class Phase { Requesting, AwaitHeader, InBlock, Purging, Done };

  void Byte(char byte, Micros now, std::vector<Signal>& out);
  void CheckBlock(std::vector<Signal>& out);
  void Error(std::string note, std::vector<Signal>& out);
  void Finish(Signal signal, std::vector<Signal>& out);

  Config config_;
  Phase phase_ = Phase::Done;
  Micros nextRequestAt_ = 0;
  int requestsSent_ = 0;
  Micros lastByteAt_ = 0;
  std::string block_;
  std::string image_;
  unsigned char expected_ = 1;
  int blocksReceived_ = 0;
  int errorsInRow_ = 0;
  int faultNaksDone_ = 0;
  int faultEotNaksDone_ = 0;
  bool faultRestartDone_ = false;
  bool pendingCan_ = false;
  std::vector<std::string> notes_;
};

}  // namespace dtu::sim
