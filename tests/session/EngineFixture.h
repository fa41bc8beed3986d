#pragma once
// The command engine on a window model, with a recording port and manual
// timers: what the module answers is fed in by the test as blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ManualLoop.h"
#include "session/Dispatcher.h"
#include "session/EngineState.h"
#include "session/OrderList.h"
#include "session/ReplyParser.h"
#include "session/Scripts.h"
#include "session/Sequencer.h"
#include "session/TextPort.h"
#include "app/EngineBinding.h"
#include "form/FormFixture.h"
#include "form/FormMapper.h"
#include "form/MainForm.h"

namespace dtu::test {

// A port that records what is written; closed, it logs like the real one.
class RecordingPort : public ITextPort {
 public:
  explicit RecordingPort(IDialogLog& log) : log_(log) {}
  void SendText(std::string_view text) override {
    if (text.empty()) return;
    if (!Open) {
      log_.LogError("info_ComNoOpen");
      return;
    }
    Sent.emplace_back(text);
    last_.assign(text);
    log_.LogSent(text);
    if (OnSent) OnSent();
  }
  const std::string& LastSentText() const override { return last_; }
  std::uint64_t SentCount() const override { return Sent.size(); }
  void SetLastSentText(std::string_view text) { last_.assign(text); }

  bool Open = true;
  std::vector<std::string> Sent;
  std::function<void()> OnSent;  // after each text written

 private:
  IDialogLog& log_;
  std::string last_;
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() { BindEngineToForm(form, sequencer, parser, scripts); }

  // A command button's click, as the window wires it.
  void DoClick(const TButton& button) { CommandButtonClick(button, engine, scripts, sequencer); }

  ManualTimer& tmrRcv() { return *timers.Timers().at(0); }
  // Puts lines into the list as a button would, without sending.
  void Load(const std::vector<std::string>& lines, std::int32_t index = 0) {
    orders.ClearOrders();
    for (const std::string& line : lines) orders.AddOrder(line);
    orders.OrderIndex = index;
  }
  // The log lines written since `from`.
  std::vector<RecordingLog::Line> LinesSince(std::size_t from) const {
    return {log.Lines.begin() + static_cast<std::ptrdiff_t>(from), log.Lines.end()};
  }
  bool Logged(char kind, std::string_view text) const {
    for (const auto& line : log.Lines) {
      if (line.Kind == kind && line.Text == text) return true;
    }
    return false;
  }

  RecordingLog log;
  EngineState engine;
  TFrm_Main form{log};
  TOrderList orders;
  RecordingPort port{log};
  ManualTimerFactory timers;
  TSettings settings;
  TSequencer sequencer{orders, port, log, timers};
  TReplyParser parser{settings, form.Family(), port, log};
  TScripts scripts{engine, orders, sequencer, form.Family(), log, [this] { return SettingsFromForm(form); }};
  TDispatcher dispatcher{sequencer, parser, port, log};
};

// CR LF "+" name ":" value CR LF CR LF "OK" CR LF CR LF, as the module answers a query.
inline std::string Reply(std::string_view name, std::string_view value) {
  return "\r\n+" + std::string(name) + ":" + std::string(value) + "\r\n\r\nOK\r\n\r\n";
}
inline const std::string kOk = "\r\nOK\r\n\r\n";

}  // namespace dtu::test
