#pragma once
// What dtuctl asks of the terminal its output goes to: whether there is one,
// whether it follows escape sequences, and its size.

namespace dtu::cli {

enum class TStdStream { Out, Err };

// Whether the stream is a terminal (a console on Windows), not a file or pipe.
bool IsTerminal(TStdStream stream);

// Whether the terminal of `stream` follows escape sequences (cursor moves,
// erasing a line). A Windows console is switched to them where it can be,
// until the program ends; one that cannot be gets plain lines instead.
bool FollowsEscapes(TStdStream stream);

struct TTerminalSize {
  int Columns = 0;  // 0 when unknown
  int Lines = 0;
};

// The size of the terminal stdout is, read anew at each call.
TTerminalSize TerminalSize();

// A reader of stdout or of a log that went away makes the next write fail
// (an error to report) instead of ending the program.
void IgnoreBrokenPipes();

}  // namespace dtu::cli
