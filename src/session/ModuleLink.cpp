#include "session/ModuleLink.h"

#include <algorithm>

#include "session/CompleteAnswer.h"
#include "lang/LangTable.h"

namespace dtu {

TModuleLink::TModuleLink(IMainThread& mainThread, ITimerFactory& timers, IDialogLog& log, TModuleFamily& family)
    : comm_(mainThread),
      log_(log),
      control_(comm_),
      guard_(timers),
      port_(control_, log, &guard_),
      engine_(port_, log, timers, family),
      upgrade_(MakeUpgradeSeams(), log, timers) {
  // The component ends a block at a complete answer of the AT dialogue.
  comm_.SetCompleteAnswerTest(EndsWithCompleteAnswer);
  // Opening a port sets the reply timer to 5000 ms, stopped.
  engine_.Sequencer().Guard = &guard_;
  control_.OnOpening = [this] {
    guard_.Reset();
    ITimer& replyTimer = engine_.Sequencer().tmrRcv();
    replyTimer.SetInterval(5000);
    replyTimer.Stop();
  };
  control_.OnPortLost = [this](const std::string& device, const std::string& reason) {
    log_.LogError(LangText("info_ComNoOpen"));
    log_.LogError(device + ": connection lost (" + reason + ")");
    if (OnPortLost) OnPortLost();
  };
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
  control_.OnOpening = nullptr;
  control_.OnPortLost = nullptr;
  engine_.Dispatcher().DispatchUpgradeBlock = nullptr;
  engine_.Sequencer().Guard = nullptr;
  // What was sent last (the upgrade's restart command) still reaches the module.
  comm_.ClosePort(TPortClose::Drain);
}

bool TModuleLink::Open(const TLineOptions& line) {
  control_.Line = line;
  return OpenAndReport();
}

bool TModuleLink::OpenAndReport() {
  if (control_.OpenComPort()) {
    log_.LogInfo(LangText("info_ComOpenYes"));
    return true;
  }
  log_.LogError(LangText("info_ComOpenNo"));
  // A reason may run over several lines (who holds the port, what to do).
  std::string_view rest = control_.LastOpenFailure();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    log_.LogError(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

void TModuleLink::CloseAndReport() {
  control_.CloseComPort();
  log_.LogInfo(LangText("info_ComCloseYes"));
}

UpgradeSeams TModuleLink::MakeUpgradeSeams() {
  UpgradeSeams seams;
  seams.WritePortData = [this](const std::uint8_t* data, std::size_t length) {
    // Blocks are 133 bytes; the component takes at most 65535 at once.
    bool handed = length > 0;
    while (length > 0) {
      const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(length, 0xFFFF));
      handed = comm_.WritePortData(data, n) && handed;
      guard_.NoteSent();
      data += n;
      length -= n;
    }
    return handed;
  };
  seams.SetTransferLine = [this](bool on) { control_.SetTransferLine(on); };
  seams.SendText = [this](std::string_view text) { port_.SendText(text); };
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
