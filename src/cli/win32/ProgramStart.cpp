#include "cli/ProgramStart.h"

#include <windows.h>
// After windows.h.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "cli/win32/WindowsText.h"

namespace dtu::cli {
namespace {

UINT gCodePageBefore = 0;

void RestoreCodePage() { SetConsoleOutputCP(gCodePageBefore); }

}  // namespace

// argv holds the arguments in the system's ANSI code page, which cannot
// hold every character: they are read again as UTF-16.
std::vector<std::string> ProgramArguments(int argc, char** argv) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
  }
  for (int i = 1; i < count; ++i) args.push_back(Utf8Of(wide[i]));
  LocalFree(wide);
  return args;
}

// Binary: "\n" stays one byte (a query's Cfg.ini keeps its CR LF as it
// is, a record its LF); a console starts a new line at LF all the same.
// UTF-8 on the console for as long as the program runs.
void PrepareStandardStreams() {
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  gCodePageBefore = GetConsoleOutputCP();
  if (gCodePageBefore != 0 && gCodePageBefore != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) std::atexit(RestoreCodePage);
}

}  // namespace dtu::cli
