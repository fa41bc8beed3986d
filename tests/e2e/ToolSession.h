#pragma once
// The tool's application core against the real dtusim program: the real
// serial component opens dtusim's pseudo-terminal, the main thread is the
// test's loop, and the timers run in real time on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "SimSession.h"
#include "common/ManualLoop.h"
#include "common/RealTimeTimers.h"
#include "common/TempDir.h"
#include "lang/LangTable.h"
#include "app/AppCore.h"

namespace dtu::sim::test {

using simpeer::ReadTranscript;
using simpeer::TranscriptChunk;

class ToolSession {
 public:
  ToolSession() {
    core.LanguageFolder = folder.Path();
    core.ConfigSetup.Folder = folder.Path();
    core.ConfigSetup.ListPorts = [] { return std::vector<TPortInfo>{}; };
    core.FormCreate();
  }
  ~ToolSession() { core.FormClose(); }

  // Opens the tool's port on the terminal at 115200 8N1.
  bool Open(const std::string& path) {
    TLineOptions line = core.CommControl().Line;
    line.Port = path;
    line.Baud = 115200;
    line.Parity = TParity::None;
    line.DataBits = TByteSize::_8;
    line.StopBits = TStopBits::_1;
    return core.Link().Open(line);
  }

  bool RunUntil(const std::function<bool()>& done, int timeoutMs = kWaitMs) {
    return mainThread.RunUntil(done, timeoutMs);
  }

  // Dialog lines of a colour whose text is `text` (any text when empty).
  int CountLines(TLineColour colour, const std::string& text = {}) {
    int n = 0;
    for (const TDialogLine& line : core.DialogLog().edtDialog().Lines()) {
      n += line.colour == colour && (text.empty() || line.text == text);
    }
    return n;
  }
  int Completions() { return CountLines(TLineColour::WindowText, LangText("info_DoOver")); }
  // Runs until one more completion line than `before` was logged.
  bool RunUntilCompleted(int before, int timeoutMs = kWaitMs) {
    return RunUntil([&] { return Completions() > before; }, timeoutMs);
  }
  std::string DialogText() {
    std::string all;
    for (const TDialogLine& line : core.DialogLog().edtDialog().Lines()) all += line.text + "\n";
    return all;
  }

  dtu::test::TempDir folder;
  dtu::test::ManualMainThread mainThread;
  dtu::test::RealTimeTimerFactory timers{mainThread};
  TAppCore core{mainThread, timers};
  TFrm_Main& form = core.Form();

};

}  // namespace dtu::sim::test
