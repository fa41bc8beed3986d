#pragma once
// The receive dispatcher: the single handler of every block the serial
// component delivers. The boot loader and a running upgrade come first (an
// injected handler); everything else belongs to the AT dialogue and is
// classified as an echo, an error, a reply or unknown text. Main thread only.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/TextPort.h"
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

  // The component's receive event: exactly `count` bytes, NUL bytes included.
  void DispatchReceived(const char* data, std::uint16_t count);
  void Dispatch(std::string_view rx);

 private:
  // The AT dialogue's rules.
  void DispatchDialogue(std::string_view rx);

  TSequencer& sequencer_;
  TReplyParser& parser_;
  const ITextPort& port_;
  IDialogLog& log_;
};

}  // namespace dtu
