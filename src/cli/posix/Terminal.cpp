#include "cli/Terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace dtu::cli {
namespace {

int Descriptor(TStdStream stream) { return stream == TStdStream::Out ? STDOUT_FILENO : STDERR_FILENO; }

}  // namespace

bool IsTerminal(TStdStream stream) { return ::isatty(Descriptor(stream)) != 0; }

// A terminal here is one that follows them.
bool FollowsEscapes(TStdStream /*stream*/) { return true; }

TTerminalSize TerminalSize() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

void IgnoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

}  // namespace dtu::cli
