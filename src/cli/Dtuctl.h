#pragma once
// dtuctl: command-line provisioning of data-terminal modules with the
// window's engine. Writes to stdout and stderr; returns the exit status.
#include <string>
#include <vector>

namespace dtu::cli {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitModuleFailed = 1;  // an error answer, or none
inline constexpr int kExitUsage = 2;         // wrong usage or unreadable input
inline constexpr int kExitPortFailed = 3;    // a port could not be opened

// `args` without the program name.
int RunDtuctl(const std::vector<std::string>& args);

}  // namespace dtu::cli
