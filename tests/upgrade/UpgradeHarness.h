#pragma once
// The firmware upgrade wired to fakes: a port that records every write, a
// connection control with LastSentText, a progress bar, a dialog log, the
// options, a tick count the test sets, and a manual tmrXModemTx.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ManualLoop.h"
#include "support/DialogLogSink.h"
#include "upgrade/FirmwareUpgrade.h"

namespace dtu::test {

enum class LogColour { Received, Sent, Info, Error };

class UpgradeLog : public IDialogLog {
 public:
  void LogReceived(std::string_view text) override { lines.emplace_back(LogColour::Received, std::string(text)); }
  void LogSent(std::string_view text) override { lines.emplace_back(LogColour::Sent, std::string(text)); }
  void LogInfo(std::string_view text) override { lines.emplace_back(LogColour::Info, std::string(text)); }
  void LogError(std::string_view text) override { lines.emplace_back(LogColour::Error, std::string(text)); }

  bool Has(LogColour colour, const std::string& text) const {
    for (const auto& [c, t] : lines)
      if (c == colour && t == text) return true;
    return false;
  }
  int Count(LogColour colour) const {
    int n = 0;
    for (const auto& line : lines) n += line.first == colour;
    return n;
  }

  std::vector<std::pair<LogColour, std::string>> lines;
};

struct UpgradeHarness {
  UpgradeHarness(const UpgradeHarness&) = delete;
  UpgradeHarness& operator=(const UpgradeHarness&) = delete;
  UpgradeHarness() {
    UpgradeSeams s;
    s.WritePortData = [this](const std::uint8_t* data, std::size_t length) {
      if (!portOpen) return false;
      writes.emplace_back(reinterpret_cast<const char*>(data), length);
      return true;
    };
    s.SetTransferLine = [this](bool on) { transferLine.push_back(on); };
    s.SendText = [this](std::string_view text) {
      if (!portOpen) return;
      sentTexts.emplace_back(text);
      lastSent = std::string(text);
    };
    s.LastSentText = [this] { return lastSent; };
    s.PortIsOpen = [this] { return portOpen; };
    s.SetProgressVisible = [this](bool visible) { progressVisible = visible; };
    s.SetProgressTotal = [this](int total) { progressTotal = total; };
    s.SetProgressPosition = [this](int position) { positions.push_back(position); };
    s.LangText = [this](std::string_view key) {
      const auto it = texts.find(std::string(key));
      return it == texts.end() ? std::string(key) : it->second;
    };
    s.TickCount = [this] { return tick; };
    s.RestartAfterUpgrade = [this] { return restart; };
    s.ShowDataStream = [this] { return showStream; };
    upgrade = std::make_unique<TFirmwareUpgrade>(std::move(s), log, timers);
  }

  ManualTimer& Timer() { return *timers.Timers().at(0); }
  // The single-shot timer that gathers a final reply in pieces.
  ManualTimer& GatherTimer() { return *timers.Timers().at(1); }
  void Feed(std::string_view bytes) { upgrade->DispatchUpgradeBlock(bytes); }
  // Feeds one reply and returns what the upgrade wrote at once in answer.
  std::string FeedWrites(std::string_view bytes) {
    const std::size_t before = writes.size();
    Feed(bytes);
    std::string out;
    for (std::size_t i = before; i < writes.size(); ++i) out += writes[i];
    return out;
  }
  // Whether the port was last told to run its transfer settings.
  bool TransferLineOn() const { return !transferLine.empty() && transferLine.back(); }
  void Tick() { Timer().Fire(); }
  // Fires one tick and returns what it wrote (empty when nothing).
  std::string TickWrites() {
    const std::size_t before = writes.size();
    Tick();
    std::string out;
    for (std::size_t i = before; i < writes.size(); ++i) out += writes[i];
    return out;
  }
  TUpgradeState State() const { return upgrade->UpgradeState(); }

  ManualTimerFactory timers;
  UpgradeLog log;
  std::vector<std::string> writes;
  std::vector<std::string> sentTexts;
  std::vector<bool> transferLine;  // every SetTransferLine call
  std::string lastSent;
  bool portOpen = true;
  bool progressVisible = false;
  int progressTotal = -1;
  std::vector<int> positions;
  std::uint32_t tick = 0;
  bool restart = true;
  bool showStream = false;
  std::map<std::string, std::string> texts = {
      {"info_FwUpOver", "Firmware upgrade success"},
      {"info_FwUpTime", "Used time (s): "},
  };
  std::unique_ptr<TFirmwareUpgrade> upgrade;
};

}  // namespace dtu::test
