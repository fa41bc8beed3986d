#pragma once
// Command-line options of dtusim: where its port appears, which module it
// plays, and the faults it shows on demand.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dtu::sim {

// The hardware family the module reports. Older families answer the version
// query with their hardware version, from which the tool decides the family.
enum class HardwareFamily { Kind1, Kind2, Kind3, Unknown };

struct SimOptions {
  std::string linkPath;        // symbolic link to the pseudo-terminal, if set
  std::string transcriptPath;  // timestamped log of every chunk, if set
  HardwareFamily family = HardwareFamily::Kind3;
  bool answerAPlusOk = false;  // answer "a" with "a+ok" instead of "+ok"

  bool bootAtStart = false;    // power on into the boot loader
  bool bootOnRestart = false;  // AT+Z restarts into the boot loader
  bool bootStuck = false;      // the boot loader never starts the application
  std::string flashedVersion;  // after a transfer the application reports this version
  std::string imagePath;       // where a received firmware image is saved

  int baud = 0;            // line-rate emulation at this rate; 0 = off
  int latencyMs = 0;       // delay before every reply
  int splitGapMs = -1;     // send replies in two bursts this far apart; <0 = off
  std::map<std::string, int> errorNames;   // upper-case name -> forced +ERR code
  std::map<std::string, int> silentNames;  // upper-case name -> requests ignored
  int nakBlock = 0;        // NAK this block of every transfer; 0 = off
  int nakBlockTimes = 1;   // ... this many times in a row
  int nakEotTimes = 0;     // NAK the EOT of every transfer this many times in a row; 0 = off
  int splitFinalMs = -1;   // final reply as ACK, then CR LF '>' this much later; <0 = off
  int restartAtBlock = 0;  // answer this block of every transfer once with 'C'; 0 = off
  int garbageBytes = 0;    // random bytes sent before every reply
  int noiseIntervalMs = 0; // random bytes on the line this often; 0 = off
  std::set<std::string> endlessNames;      // upper-case names whose reply never ends
  std::map<std::string, std::string> infoValues;  // upper-case name -> identity value in place of the built-in one
  std::map<std::string, std::string> storedAs;    // upper-case name -> what a set of it stores instead
  std::string unplugAt;    // upper-case name whose first request pulls the plug; empty = off
  unsigned seed = 1;       // for the garbage bytes

  int crcRequestIntervalMs = 1000;  // 'C' interval of the XModem receiver
  int restartMs = 500;              // how long a restart takes
  // "+++" is the escape only with this much silence before and after it;
  // the default packing interval (UARTFT). 0: any "+++" counts at once.
  int guardMs = 50;
};

// The forced error code when --err names none.
inline constexpr int kForcedErrorCode = 6;

struct ParseResult {
  std::optional<SimOptions> options;  // set when the program should run
  bool showHelp = false;
  bool showVersion = false;
  std::string error;                  // set when the arguments are wrong
};

ParseResult ParseSimOptions(const std::vector<std::string>& args);

// The --help text.
std::string UsageText();

}  // namespace dtu::sim
