#pragma once
// What the system hands dtuctl at its start, in the core's terms.
#include <string>
#include <vector>

namespace dtu::cli {

// The arguments after the program's name, as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Makes stdout and stderr take the program's text as it is written: bytes
// unchanged and UTF-8 shown as such on a console. Call it first in main.
void PrepareStandardStreams();

}  // namespace dtu::cli
