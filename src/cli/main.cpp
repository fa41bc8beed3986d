// dtuctl: scripted query, apply, send and upgrade with the window's engine.
#include <string>
#include <vector>

#include "cli/Dtuctl.h"
#include "cli/ProgramStart.h"
#include "support/StandardDescriptors.h"

int main(int argc, char** argv) {
  dtu::OpenNullOnClosedStandardDescriptors();
  dtu::cli::PrepareStandardStreams();
  return dtu::cli::RunDtuctl(dtu::cli::ProgramArguments(argc, argv));
}
