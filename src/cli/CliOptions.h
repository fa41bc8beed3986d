#pragma once
// The command line of dtuctl: the command, its ports and line settings, its
// own options, and the help texts.
#include <optional>
#include <string>
#include <vector>

#include "cli/FileEncoding.h"

namespace dtu::cli {

enum class TCommand { Ports, Query, Apply, Send, Upgrade, Station, Records };

// The line as the command line gives it, in the words of the window's lists
// (and of Cfg.ini's [OpenUart]); the session turns it into typed options.
struct TLineWords {
  std::string Baud = "115200";
  std::string Parity = "NONE";  // NONE, ODD, EVEN
  std::string Data = "8";
  std::string Stop = "1";
};

struct TCliOptions {
  TCommand Command = TCommand::Ports;
  std::vector<std::string> Ports;  // --port, in order given
  TLineWords Line;
  bool Json = false;
  bool Verbose = false;          // every dialog line on stderr
  bool ShowSecrets = false;      // the command password in messages, -v lines and JSON
  int ReplyTimeoutMs = 5000;     // the reply timer of the command run
  int GuardMs = 200;             // silence on the line before each "+++"
  bool StrictTiming = false;     // replies end only after the read interval
  std::string Output;            // query -o; "{port}" stands for the port
  std::string ConfigPath;        // apply, station --config
  bool SaveDefault = false;      // apply, station --save-default
  bool Restart = false;          // apply, station --restart
  bool Verify = false;           // apply --verify
  bool IncludePresent = false;   // station --include-present
  bool BasicOnly = false;        // station --basic-only: the configuration's advanced keys are left out
  std::string LogPath;           // station --log; empty: the records go to stdout
  int Count = 0;                 // station --count; 0: until stopped
  std::string FirmwarePath;      // station --firmware: the image every unit is brought to
  std::string FirmwareVersion;   // station --firmware-version: the version that image reports
  int BootWaitSeconds = 3;       // station --boot-wait: for the boot loader after power-up
  std::vector<std::string> Texts;  // send
  std::string Image;             // upgrade
  bool NoRestart = false;        // upgrade --no-restart
  bool RestartFirst = false;     // upgrade --restart-first: AT+Z through the configuration state
  int WaitSeconds = 120;         // upgrade --wait: for the boot loader; 0 waits for ever
  int ReconnectSeconds = 0;      // query, apply, upgrade --reconnect: wait for a lost device; 0: not
  bool Watch = false;            // ports --watch
  std::string Folder;            // ports, station --dir: the devices in this folder instead of the system's
  std::vector<std::string> OnlyPorts;  // station --ports: only these of the system's ports; empty: all
  std::string StationId;         // station --station-id: into every record; empty: not given
  std::string Operator;          // station --operator: into every record; empty: not given
  std::vector<std::string> RecordsPaths;  // records FILE.jsonl...; "-": standard input
  bool Csv = false;              // records --csv
  bool Quiet = false;            // station --quiet: no bell when a module fails
  std::string ValuesPath;        // apply, station --values: a CSV file of per-unit values
  bool Retest = false;           // station --retest: a unit whose row's unit passed is provisioned again
  std::string TranscriptsFolder; // station --transcripts: each unit's dialogue in a file there
  TFileEncoding Encoding = TFileEncoding::Checked;  // apply, station --encoding: of --config and --values
};

// What the command line asks for: run, show a help text, or a usage error.
struct TParseResult {
  std::optional<TCliOptions> Options;  // set when the command is to run
  std::string HelpText;                // set for --help (exit 0)
  bool ShowVersion = false;            // --version (exit 0)
  std::string Error;                   // set for a usage error (exit 2)
};

TParseResult ParseCommandLine(const std::vector<std::string>& args);

// The help of the program (no command) or of one command.
std::string HelpText(std::optional<TCommand> command);

// A port name as a file-name part: "/dev/pts/3" -> "pts_3", "ttyUSB0" -> "ttyUSB0".
std::string PortFileTag(const std::string& port);

// The output path for one port: "{port}" replaced by its file-name part.
std::string OutputPathFor(const std::string& pattern, const std::string& port);

}  // namespace dtu::cli
