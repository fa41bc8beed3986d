/*
 * Sends the order list one entry at a time. SendOrder writes an entry and starts the one-shot
 * reply timer, and AdvanceOrders moves the index on after each handled reply. When the timer
 * expires, the entry sequence is inserted and the current entry is resent without a timer. A "+++"
 * line may be held back until the guard reports silence.
 */
#include "session/Sequencer.h"

#include <string>

#include "session/AtLines.h"
#include "lang/LangTable.h"

namespace dtu {

TSequencer::TSequencer(TOrderList& orders, ITextPort& port, IDialogLog& log, ITimerFactory& timers)
    : orders_(orders), port_(port), log_(log), tmrRcv_(timers.CreateTimer()) {
  tmrRcv_->SetSingleShot(true);
  tmrRcv_->SetInterval(kInitialReplyTimeoutMs);
  tmrRcv_->Stop();
  // The callback holds this; the destructor stops the timer and drops the callback.
  tmrRcv_->OnTimeout = [this] { tmrRcvTimer(); };
}

TSequencer::~TSequencer() {
  tmrRcv_->Stop();
  tmrRcv_->OnTimeout = nullptr;
}

void TSequencer::SendOrder(std::int32_t i) { Transmit(i, true); }

void TSequencer::Transmit(std::int32_t i, bool guardReply) {
  const std::string line = orders_.OrderAt(i);
  if (line.empty()) return;
  if (Guard != nullptr && line == EntryPlus && !Guard->Quiet()) {
    // i and line are copied so that, when silence comes, the check can tell whether that entry
    // still stands at the index.
    Guard->WhenQuiet([this, i, line, guardReply] {
      // A run cleared or moved on meanwhile does not send it any more.
      if (orders_.OrderIndex == i && orders_.OrderAt(i) == line) Transmit(i, guardReply);
    });
    return;
  }
  port_.SendText(line);
  if (guardReply) tmrRcv_->Start();  // a running timer keeps its interval
}

void TSequencer::SendCurrentOrder() { SendOrder(orders_.OrderIndex); }

void TSequencer::SendAtCommand(std::string_view body) { port_.SendText(BareLine(body)); }

void TSequencer::SendAtSet(std::string_view name, std::string_view value) {
  std::string body(name);
  body += '=';
  body += value;
  SendAtCommand(body);
}

void TSequencer::AdvanceOrders() {
  // Counted after the reply was applied: a version reply may have appended a script.
  const std::int32_t n = orders_.OrderCount();
  // Example: with 3 orders at index 1, OnProgress(1, 2) is called and entry 2 is sent; at index 2
  // the run is over.
  if (orders_.OrderIndex < n - 1) {
    if (OnProgress) OnProgress(orders_.OrderIndex, n - 1);
    ++orders_.OrderIndex;
    SendCurrentOrder();
  } else {
    if (OnRunOver) OnRunOver();
    log_.LogInfo(LangText("info_DoOver"));
  }
}

void TSequencer::tmrRcvTimer() {
  // A false answer leaves the timer stopped, so the run waits with nothing more sent.
  if (MayRecover && !MayRecover()) return;
  orders_.InsertEntrySequence();
  // Sent without restarting the timer, so one expiry gives at most one recovery attempt.
  Transmit(orders_.OrderIndex, false);
}

}  // namespace dtu
