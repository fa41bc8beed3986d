#pragma once
// dtuctl station: provisions every module plugged in while it runs, side by
// side on one event loop, and keeps one record per module.
#include "cli/CliOptions.h"

namespace dtu::cli {

// Runs until --count modules are done, Ctrl+C, or a record cannot be
// written. 0 when every module passed, 1 otherwise, 2 when the log or the
// folder to watch cannot be used. The configuration file has been checked.
int RunStation(const TCliOptions& options);

}  // namespace dtu::cli
