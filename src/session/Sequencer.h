#pragma once
// The command sequencer: sends the order list entry by entry, one reply at a
// time, guards each wait with the one-shot reply timer tmrRcv, and follows
// the run through OnProgress. Also the two direct senders that bypass the
// list. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "session/LineGuard.h"
#include "session/OrderList.h"
#include "session/TextPort.h"
#include "support/DialogLogSink.h"
#include "support/MainThread.h"

namespace dtu {

class TSequencer {
 public:
  // Before any port was opened the reply timer runs 1000 ms; opening the port
  // sets it to 5000 ms.
  static constexpr int kInitialReplyTimeoutMs = 1000;

  TSequencer(TOrderList& orders, ITextPort& port, IDialogLog& log, ITimerFactory& timers);
  ~TSequencer();
  TSequencer(const TSequencer&) = delete;
  TSequencer& operator=(const TSequencer&) = delete;

  // Sends entry i and starts tmrRcv, also when the port is closed (the
  // time-out then follows). An index at or past the end sends nothing and
  // leaves the timer alone.
  void SendOrder(std::int32_t i);
  void SendCurrentOrder();

  // "AT+" body CR LF at once: neither the list nor tmrRcv is touched.
  void SendAtCommand(std::string_view body);
  void SendAtSet(std::string_view name, std::string_view value);

  // The step after a handled reply: the next entry after OnProgress, or the
  // end of the run: OnRunOver, then "info_DoOver" in the log.
  void AdvanceOrders();

  // Entries answered so far and the run's last index, before the next entry goes out.
  std::function<void(int done, int total)> OnProgress;
  // The run's last entry was answered.
  std::function<void()> OnRunOver;

  // The reply did not come in time: one recovery attempt through the entry
  // sequence "+++", "a"; the resent entry is not guarded again.
  void tmrRcvTimer();

  // Asked when the reply timer expires, before the recovery; false leaves
  // the run where it stands (nothing is inserted or sent). Empty: always.
  // A caller that must end within a bound limits the recoveries with it.
  std::function<bool()> MayRecover;

  // When set, an entry "+++" waits for the guard's silence; its reply timer
  // starts when it goes out.
  TLineGuard* Guard = nullptr;

  ITimer& tmrRcv() { return *tmrRcv_; }
  TOrderList& Orders() { return orders_; }

 private:
  void Transmit(std::int32_t i, bool guardReply);

  TOrderList& orders_;
  ITextPort& port_;
  IDialogLog& log_;
  std::unique_ptr<ITimer> tmrRcv_;
};

}  // namespace dtu
