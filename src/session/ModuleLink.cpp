#include "session/ModuleLink.h"

#include <algorithm>

#include "session/CompleteAnswer.h"
#include "lang/LangTable.h"

namespace dtu {

TModuleLink::TModuleLink(IMainThread& mainThread, ITimerFactory& timers, IDialogLog& log, TModuleFamily& family)
    : comm_(mainThread),
      control_(comm_, log),
      engine_(port_, log, timers, family),
      upgrade_(MakeUpgradeSeams(), log, timers) {
  // The component ends a block at a complete answer of the AT dialogue.
  comm_.SetCompleteAnswerTest(EndsWithCompleteAnswer);
  // Opening a port sets the reply timer to 5000 ms.
  control_.ReplyTimer = &engine_.Sequencer().tmrRcv();
  control_.OnReceive = [this](const char* buffer, std::uint16_t length) {
    engine_.Dispatcher().DispatchReceived(buffer, length);
  };
  // The boot loader and a running upgrade take their blocks before the AT dialogue.
  engine_.Dispatcher().DispatchUpgradeBlock = [this](std::string_view rx) {
    return upgrade_.DispatchUpgradeBlock(rx);
  };
}

TModuleLink::~TModuleLink() {
  // Nothing may reach the engine while it is taken down.
  control_.OnReceive = nullptr;
  control_.ReplyTimer = nullptr;
  engine_.Dispatcher().DispatchUpgradeBlock = nullptr;
  // What was sent last (the upgrade's restart command) still reaches the module.
  comm_.ClosePort(TPortClose::Drain);
}

bool TModuleLink::Open(const TLineOptions& line) {
  TOpenSelections& toolbar = control_.Toolbar;
  toolbar.PortName = line.Port;
  toolbar.BaudText = std::to_string(line.Baud);
  toolbar.ParityIndex = line.Parity == TParity::Odd ? 1 : line.Parity == TParity::Even ? 2 : 0;
  toolbar.DataBitsIndex = line.DataBits == TByteSize::_7 ? 0 : 1;
  toolbar.StopBitsIndex = line.StopBits == TStopBits::_2 ? 1 : 0;
  toolbar.FastReplies = line.FastReplies;
  return control_.OpenComPortAndReport();
}

UpgradeSeams TModuleLink::MakeUpgradeSeams() {
  UpgradeSeams seams;
  seams.WritePortData = [this](const std::uint8_t* data, std::size_t length) {
    // Blocks are 133 bytes; the component takes at most 65535 at once.
    bool handed = length > 0;
    while (length > 0) {
      const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
      handed = comm_.WritePortData(data, n) && handed;
      data += n;
      length -= n;
    }
    return handed;
  };
  seams.SetTransferLine = [this](bool on) { control_.SetTransferLine(on); };
  seams.SendText = [this](std::string_view text) { control_.SendText(text); };
  seams.LastSentText = [this] { return control_.LastSentText(); };
  seams.PortIsOpen = [this] { return control_.PortIsOpen(); };
  seams.SetProgressVisible = [this](bool visible) {
    if (OnUpgradeProgressShown) OnUpgradeProgressShown(visible);
  };
  seams.SetProgressTotal = [this](int total) {
    if (OnUpgradeProgressTotal) OnUpgradeProgressTotal(total);
  };
  seams.SetProgressPosition = [this](int position) {
    if (OnUpgradeProgressPosition) OnUpgradeProgressPosition(position);
  };
  seams.LangText = [](std::string_view key) { return LangText(key); };
  seams.RestartAfterUpgrade = [this] { return RestartAfterUpgrade && RestartAfterUpgrade(); };
  seams.ShowDataStream = [this] { return ShowDataStream && ShowDataStream(); };
  return seams;
}

}  // namespace dtu
