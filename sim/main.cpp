// dtusim: a virtual data-terminal module on a pseudo-terminal.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "PtyPort.h"
#include "SimClock.h"
#include "SimOptions.h"
#include "SimRunner.h"
#include "Transcript.h"
#include "support/StandardDescriptors.h"
#include "support/Version.h"

namespace {

// The stop pipe's write end, which the signal handler uses; it is -1 until InstallStopSignals
// succeeds.
int g_stopWrite = -1;

// The handler only writes one byte, which is allowed inside a signal handler; the runner watches
// the read end for it.
void OnStopSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t n = write(g_stopWrite, &byte, 1);
}

bool InstallStopSignals(int& stopRead) {
  int fds[2];
  // O_NONBLOCK keeps the handler from blocking on a full pipe, and O_CLOEXEC keeps both ends out
  // of any launched program.
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  stopRead = fds[0];
  g_stopWrite = fds[1];
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  // With SIGPIPE ignored, a write to a closed reader fails with EPIPE instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The terminal path goes to stdout, the transcript to a file: never one into the other.
  dtu::OpenNullOnClosedStandardDescriptors();
  using namespace dtu::sim;
  std::vector<std::string> args(argv + 1, argv + argc);
  ParseResult parsed = ParseSimOptions(args);
  // Help wins over version, and both win over a parse error; a bad command line exits with 2, and
  // a setup failure exits with 1.
  if (parsed.showHelp) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (parsed.showVersion) {
    std::fputs(dtu::VersionBanner("dtusim").c_str(), stdout);
    return 0;
  }
  if (!parsed.options) {
    std::fprintf(stderr, "dtusim: %s\nTry 'dtusim --help'.\n", parsed.error.c_str());
    return 2;
  }
  const SimOptions& options = *parsed.options;

  int stopRead = -1;
  if (!InstallStopSignals(stopRead)) {
    std::perror("dtusim: pipe");
    return 1;
  }
  int status = 0;
  {
    PtyPort port;
    std::string error;
    // MakeLink runs only when a link path was given; either failure leaves its message in `error`.
    if (!port.Create(error) || (!options.linkPath.empty() && !port.MakeLink(options.linkPath, error))) {
      std::fprintf(stderr, "dtusim: %s\n", error.c_str());
      status = 1;
    } else {
      Transcript transcript;
      if (!options.transcriptPath.empty() && !transcript.Open(options.transcriptPath, MonotonicNow())) {
        std::fprintf(stderr, "dtusim: cannot write the transcript %s\n", options.transcriptPath.c_str());
        status = 1;
      } else {
        // The slave path is printed and flushed only when port and transcript are both ready, so a
        // reader of stdout can open it at once.
        std::printf("%s\n", port.SlavePath().c_str());
        std::fflush(stdout);
        SimRunner(options, port, transcript, stopRead).Run();
      }
    }
  }
  close(stopRead);
  close(g_stopWrite);
  return status;
}
