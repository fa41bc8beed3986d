#pragma once
// dtuctl: command-line provisioning of data-terminal modules with the
// window's engine. Writes to stdout and stderr; returns the exit status.
#include <string>
#include <string_view>
#include <vector>

namespace dtu::cli {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitModuleFailed = 1;  // an error answer, or none
inline constexpr int kExitUsage = 2;         // wrong usage or unreadable input
inline constexpr int kExitPortFailed = 3;    // a port could not be opened

// One port's part of the progress line on a terminal, with the unit of the
// count: "ttyUSB0 942/1563 blocks (60%)". A total below 1 counts as 1.
std::string ProgressPart(std::string_view port, int done, int total, std::string_view unit);

// `args` without the program name.
int RunDtuctl(const std::vector<std::string>& args);

}  // namespace dtu::cli
