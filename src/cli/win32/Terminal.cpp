#include "cli/Terminal.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace dtu::cli {
namespace {

HANDLE Handle(TStdStream stream) {
  return GetStdHandle(stream == TStdStream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The consoles switched to escape sequences, with their modes before: the
// console is shared with the shell, which gets it back as it was.
class TModesToRestore {
 public:
  ~TModesToRestore() {
    for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) SetConsoleMode(it->first, it->second);
  }
  void Add(HANDLE console, DWORD mode) { modes_.emplace_back(console, mode); }

 private:
  std::vector<std::pair<HANDLE, DWORD>> modes_;
};

}  // namespace

bool IsTerminal(TStdStream stream) {
  DWORD mode = 0;
  return GetConsoleMode(Handle(stream), &mode) != FALSE;
}

bool FollowsEscapes(TStdStream stream) {
  static TModesToRestore restore;
  const HANDLE console = Handle(stream);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // Consoles before Windows 10 refuse it.
  if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  restore.Add(console, mode);
  return true;
}

TTerminalSize TerminalSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Handle(TStdStream::Out), &info)) return {};
  // The window onto the buffer, not the buffer with its scroll-back.
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}

// A write to a pipe without a reader fails (ERROR_NO_DATA); nothing ends the program.
void IgnoreBrokenPipes() {}

}  // namespace dtu::cli
