#pragma once
// The receive dispatcher: the single handler of every block the serial
// component delivers. The boot loader and a running upgrade come first (an
// injected handler); everything else belongs to the AT dialogue and is
// classified as an echo, an error, a reply or unknown text. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "session/TextPort.h"
#include "support/DialogLogSink.h"

namespace dtu {

class TSequencer;
class TReplyParser;

class TDispatcher {
 public:
  TDispatcher(TSequencer& sequencer, TReplyParser& parser, const ITextPort& port, IDialogLog& log);

  // The firmware upgrade's part: answers the boot loader and takes the blocks
  // of a running upgrade; true when it took the block. Empty: no upgrade.
  std::function<bool(std::string_view rx)> DispatchUpgradeBlock;

  // Off (the window's rules): any block other than the echo stops the reply
  // timer, and a block is taken for a reply by its markers alone. On: a block
  // counts only when what came since the last text went out holds that text's
  // answer (FindAwaitedAnswer); anything else is logged, kept to be joined
  // with what follows, and leaves the reply timer running, so that a stray
  // message or half a reply still ends in the time-out's recovery.
  bool MatchAnswers = false;

  // The component's receive event: exactly `count` bytes, NUL bytes included.
  void DispatchReceived(const char* data, std::uint16_t count);
  void Dispatch(std::string_view rx);

  // With MatchAnswers: what came since the last text went out without
  // answering it (empty once answered).
  std::string_view Unanswered() const;

 private:
  // The AT dialogue's rules.
  void DispatchDialogue(std::string_view rx);
  void DispatchMatched(std::string_view rx);

  TSequencer& sequencer_;
  TReplyParser& parser_;
  const ITextPort& port_;
  IDialogLog& log_;
  std::string gathered_;
  std::uint64_t gatheredFor_ = 0;  // the port's SentCount when gathering began
};

}  // namespace dtu
