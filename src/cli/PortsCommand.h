#pragma once
// dtuctl ports: the serial ports with their descriptions, as a table or JSON.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/CliOptions.h"
#include "serial/PortInfo.h"

namespace dtu::cli {

// Columns PATH, BY-ID ("-" for none) and DESCRIPTION under a heading line,
// each as wide as its longest entry.
std::string PortsTable(const std::vector<TPortInfo>& ports);

// Every field of one port as a JSON object.
std::string PortJson(const TPortInfo& port);

// One line of `ports --watch`: "appeared  /dev/ttyUSB0  BY-ID  DESCRIPTION"
// ("gone" lines give the path alone), or with `json` the JSON object
// {"event":..., "port":{...}}. Events: present, appeared, changed, gone.
std::string PortEventLine(std::string_view event, const TPortInfo& port, bool json);

// Runs the command; returns the exit status.
int RunPorts(const TCliOptions& options, std::ostream& out, std::ostream& err);

}  // namespace dtu::cli
