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
#include "ui/AppCore.h"

namespace dtu::sim::test {

// One chunk of dtusim's transcript.
struct TranscriptChunk {
  std::string direction;  // "RX", "TX" or "NOTE"
  std::string bytes;      // unescaped
};

inline std::string UnescapeTranscript(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c == 'r') out += '\r';
    else if (c == 'n') out += '\n';
    else if (c == 't') out += '\t';
    else if (c == 'x' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

inline std::vector<TranscriptChunk> ReadTranscript(const std::string& path) {
  std::vector<TranscriptChunk> chunks;
  std::istringstream lines(dtu::test::ReadFileBytes(path));
  for (std::string line; std::getline(lines, line);) {
    // "<seconds> <direction> <bytes>"
    const std::size_t first = line.find(' ');
    if (first == std::string::npos) continue;
    const std::size_t second = line.find(' ', first + 1);
    const std::string direction = line.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                      : second - first - 1);
    const std::string bytes = second == std::string::npos ? "" : line.substr(second + 1);
    chunks.push_back({direction, UnescapeTranscript(bytes)});
  }
  return chunks;
}

class ToolSession {
 public:
  ToolSession() {
    core.LanguageFolder = folder.Path();
    core.ConfigSetup.Folder = folder.Path();
    core.ConfigSetup.ListPorts = [] { return std::vector<std::string>{}; };
    core.FormCreate();
  }
  ~ToolSession() { core.FormClose(); }

  // Opens the tool's port on the terminal at 115200 8N1.
  bool Open(const std::string& path) {
    TOpenSelections& toolbar = core.CommControl().Toolbar;
    toolbar.PortName = path;
    toolbar.BaudText = "115200";
    toolbar.ParityIndex = 0;
    toolbar.DataBitsIndex = 1;
    toolbar.StopBitsIndex = 0;
    return core.CommControl().OpenComPortAndReport();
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
