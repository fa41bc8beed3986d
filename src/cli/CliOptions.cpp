/*
 * Turns the tool's arguments into a TCliOptions and builds each command's help text.
 * ParseCommandLine reads the command word first, then walks the remaining arguments once. It
 * accepts an option only for the commands that use it and checks each value as it is read, so the
 * first bad argument ends the parse with Error set. After the walk, rules that involve several
 * options run in a fixed order, then checks for duplicate ports and colliding -o file names.
 * PortFileTag and OutputPathFor turn a port name into the {port} part of an output path, which the
 * collision check relies on.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "cli/SystemNames.h"
#include "support/TextHelpers.h"

namespace dtu::cli {
namespace {

// Built once, on first use. Lookup is exact, so "Query" or "q" is an unknown command.
const std::map<std::string, TCommand>& CommandNames() {
  static const std::map<std::string, TCommand> names{{"ports", TCommand::Ports},
                                                     {"query", TCommand::Query},
                                                     {"apply", TCommand::Apply},
                                                     {"send", TCommand::Send},
                                                     {"upgrade", TCommand::Upgrade},
                                                     {"station", TCommand::Station},
                                                     {"records", TCommand::Records}};
  return names;
}

// After --port's lines.
const char kLineHelp[] =
    "  --baud B         baud rate, one the window offers (default 115200)\n"
    "  --parity N|O|E   parity (default N)\n"
    "  --data 7|8       data bits (default 8)\n"
    "  --stop 1|2       stop bits (default 1)\n"
    "  --reply-timeout MS  how long to wait for each reply (default 5000); a\n"
    "                      line left unanswered is sent once more after \"+++\"\n"
    "                      and \"a\"\n"
    "  --guard-ms MS    silence kept before each \"+++\", which is followed by\n"
    "                   nothing until the module answers (default 200; longer\n"
    "                   than the module's packing interval UARTFT, 50 ms)\n"
    "  --strict-timing  a reply ends only when the line has been quiet for the\n"
    "                   read interval (60 ms, 200 ms at 2400 baud), not soon after\n"
    "                   its closing OK: for a module that pauses inside an answer;\n"
    "                   the same as FastReplies=OFF in [System] of a --config file\n"
    "  --json           one JSON document on stdout instead of text\n"
    "  -v, --verbose    every line sent and received on stderr\n"
    "  --show-secrets   the command password (CMDPW) in messages, -v lines and\n"
    "                   JSON as it is, instead of ***\n"
    "  -h, --help       this text\n";

// Shared by apply and station. It ends with ';' because each command appends its own closing lines
// after it.
const char kValuesHelp[] =
    "  --values FILE.csv  per-unit values: a CSV file (GBK) whose header\n"
    "                     names SN or IMEI, then Cfg.ini keys; the row of the\n"
    "                     module's identity overrides the --config values;\n"
    "                     values may hold {SN}, {IMEI}, {ICCID}, {MEID}\n"
    "                     ({{ and }} for braces);\n";

// Shared by apply and station, placed after their --values lines.
const char kEncodingHelp[] =
    "  --encoding UTF-8|GBK  how --config and --values are encoded. Without it they\n"
    "                        are GBK, and a file that looks like UTF-8 is refused:\n"
    "                        one that begins with a UTF-8 byte order mark, or whose\n"
    "                        bytes beyond ASCII are all well-formed UTF-8 with a\n"
    "                        character of 3 or 4 bytes (Chinese) among them (2-byte\n"
    "                        ones alone are GBK too). utf-8 converts the files to\n"
    "                        GBK (a character GBK lacks is refused, naming its key);\n"
    "                        gbk reads them as GBK without that check\n";

// What the set script sends of a file, for apply and station.
const char kSentHelp[] =
    "The window's rules decide what is sent: the advanced parameters (RFCEN, E,\n"
    "CMDPW, STMSG, APN) only with ShowMore=ON in [System], a group's keys only\n"
    "while its switch is on (SOCKAEN..SOCKDEN, HEARTEN, REGEN; REGDT only with\n"
    "REGTP=USER), a work mode's keys only in that mode. None is dropped without\n"
    "a word: each key of FILE and of the values row left out is named with its\n"
    "reason, \"not sent (ShowMore=OFF in [System]): APN, STMSG\" (JSON: not_sent).\n"
    "While RegDtHex or HeartDtHex is ON (as query -o writes them) REGDT or\n"
    "HEARTDT goes out as it stands and must be pairs of hex digits; with OFF it\n"
    "is text, sent as hex. Another value is refused before anything is sent.\n";

// Closes the general, query, apply, send and upgrade texts; station and records end with exit
// lines of their own.
const char kExitHelp[] =
    "\nExit status: 0 done; 1 a module answered with an error or not at all;\n"
    "2 wrong usage or unreadable input file; 3 a port could not be opened\n"
    "(the system's reason on stderr). With several ports the highest applies.\n";

// --ports COM5,COM6: the names, blanks around them ignored; empty when
// they are good, else why not.
std::string ReadPortList(const std::string& text, std::vector<std::string>& ports) {
  // Cleared first, so a second --ports replaces the first list instead of adding to it. On an
  // error it may still hold the names read before the bad one, but the parse fails in that case
  // anyway.
  ports.clear();
  std::size_t start = 0;
  while (true) {
    // Each piece runs to the next comma or to the end, with blanks and tabs around it dropped: "
    // COM5 , COM6" gives COM5 and COM6.
    const std::size_t comma = text.find(',', start);
    std::string_view name = std::string_view(text).substr(start, comma == std::string::npos ? std::string::npos
                                                                                              : comma - start);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    // An empty piece fails with the usage hint. It comes from ",,", a leading or trailing comma,
    // or an empty value.
    if (name.empty()) return "takes port names separated by commas (COM5,COM6)";
    // A non-empty text from ForeignPortName refuses the name, and that text follows "names " in
    // the message.
    if (std::string foreign = ForeignPortName(name); !foreign.empty()) return "names " + foreign;
    for (const std::string& earlier : ports)
      if (SameTextAscii(earlier, name)) return "names " + earlier + " twice";
    ports.emplace_back(name);
    // The last piece has no comma after it; returning empty means every name was kept, in order.
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
}

// The whole text must be an int. from_chars takes no '+', no blanks and no suffix, so "5000"
// passes, while "+5000", " 5000", "5000ms", "" and values beyond int's range fail.
bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

// Without a command, returns the overview of all commands. With one, returns that command's full
// text, assembled from the shared option pieces.
std::string HelpText(std::optional<TCommand> command) {
  // Port options come first, then the line options. Query, apply, send and upgrade append this,
  // while station writes its own shorter line list.
  const std::string lineHelp = std::string(PortOptionHelp()) + kLineHelp;
  const std::string reconnectHelp(ReconnectOptionHelp());
  if (!command) {
    return std::string(
               "Usage: dtuctl COMMAND [options]\n"
               "Provisions data-terminal modules over serial lines from scripts, with the\n"
               "same engine as the dtuconf window.\n\n"
               "Commands:\n"
               "  ports     list the serial ports the window would offer\n"
               "  query     read every parameter (\"Query all parameters\") into a Cfg.ini file\n"
               "  apply     write a Cfg.ini file's parameters (\"Save current parameters\")\n"
               "  send      send AT texts and print each reply\n"
               "  upgrade   transfer a firmware image through the boot loader\n"
               "  station   provision, verify and record every module plugged in\n"
               "  records   summarize a station's records, or turn them into CSV\n\n"
               "Options:\n"
               "  -h, --help       this text\n"
               "  --version        the program's version\n\n"
               "'dtuctl COMMAND --help' describes a command.\n") +
           kExitHelp;
  }
  switch (*command) {
    case TCommand::Ports:
      // ports talks to no module, so neither lineHelp nor kExitHelp is appended. Its device and
      // table lines come from the shared helpers.
      return "Usage: dtuctl ports [--json] [--watch]" + std::string(PortsDevicesUsage()) + "\n" +
             std::string(PortsTableHelp()) +
             "\n"
             "  --json           every field of every port as one JSON document; one\n"
             "                   JSON object a line with --watch\n"
             "  --watch          then follow the ports as they are plugged in and out:\n"
             "                   a line per port present, appeared, changed or gone,\n"
             "                   until Ctrl+C\n" +
             std::string(PortsDevicesHelp());
    case TCommand::Query:
      // -o comes first, then --reconnect, then the port and line options that query shares with
      // apply, send and upgrade.
      return std::string(
                 "Usage: dtuctl query --port P [line options] [-o FILE] [--reconnect S]\n"
                 "Enters the configuration state (\"+++\", \"a\"), then runs the version query and\n"
                 "the query script as \"Query all parameters\" does, and writes the parameters\n"
                 "in the Cfg.ini format (GBK) to FILE, or to stdout.\n\n") +
             std::string(OutputOptionHelp()) + reconnectHelp + lineHelp + kExitHelp;
    case TCommand::Apply:
      // The set-script rules in kSentHelp follow the description. The shared --values lines are
      // then completed with apply's one-port rule before the encoding and line options.
      return std::string(
                 "Usage: dtuctl apply --port P [line options] --config FILE [--verify] [--save-default] [--restart]\n"
                 "                    [--reconnect S] [--values FILE.csv] [--encoding UTF-8|GBK]\n"
                 "Loads FILE with the Cfg.ini rules (its work mode is kept), enters the\n"
                 "configuration state and runs the set script as \"Save current parameters\"\n"
                 "does. Every \"+ERR:\" answer is reported. A FILE the window would not keep\n"
                 "as written (a value it does not take, a line break in a value) is refused\n"
                 "before anything is sent, naming the key and what would be sent instead.\n") +
             kSentHelp +
             "\n"
             "  --config FILE    the parameters to write (Cfg.ini format)\n"
             "  --verify         then query all and compare each value sent, and each\n"
             "                   value of the --values row (sent or not), with the\n"
             "                   module's answer; mismatches are printed (exit 1), values\n"
             "                   the query does not read are listed as not verified;\n"
             "                   FILE's keys not sent are neither compared nor counted\n"
             "  --save-default   then save them as the module's user default (AT+CFGTF)\n"
             "  --restart        then restart the module (AT+Z)\n" +
             reconnectHelp + kValuesHelp +
             "                     one port only, whose identity is queried first\n"
             "                     when a row or a placeholder needs it\n" +
             kEncodingHelp + lineHelp + kExitHelp;
    // send has no --reconnect, so only the line options and exit lines follow its description.
    case TCommand::Send:
      return std::string(
                 "Usage: dtuctl send --port P [line options] TEXT...\n"
                 "Sends each TEXT as the console does with its automatic line end (CR LF is\n"
                 "added to texts starting with AT, so \"+++\" and \"a\" go out bare) and prints\n"
                 "each reply block. Stops at the first \"+ERR:\" or missing reply.\n") +
             lineHelp + kExitHelp;
    // The usage names IMAGE as a positional word, matching the single positional ParseCommandLine
    // accepts for upgrade.
    case TCommand::Upgrade:
      return std::string(
                 "Usage: dtuctl upgrade --port P [line options] IMAGE [--restart-first]\n"
                 "                      [--no-restart] [--wait S] [--reconnect S]\n"
                 "Waits for the module's boot loader (restart the module when asked), answers\n"
                 "its menu and transfers IMAGE with XModem-CRC. An empty IMAGE is refused. The\n"
                 "transfer has succeeded once the boot loader acknowledges its end (EOT); its\n"
                 "prompt is then awaited up to the reply time-out. A block or EOT refused\n"
                 "(NAK) 10 times in a row ends the transfer, as does Ctrl+C; the boot loader\n"
                 "is then told with CAN CAN.\n\n"
                 "  --restart-first  restart the module first: its configuration state\n"
                 "                   (\"+++\", \"a\"), then AT+Z, for a module whose\n"
                 "                   application answers\n"
                 "  --no-restart     do not send the restart command after the transfer\n"
                 "  --wait S         give up when the boot loader has not asked for the image\n"
                 "                   within S seconds (default 120; 0 waits for ever)\n") +
             reconnectHelp + lineHelp + kExitHelp;
    // Lists its line options inline, with no --port and no --strict-timing, since ParseCommandLine
    // refuses both for station. Its exit lines replace kExitHelp.
    case TCommand::Station:
      return std::string(
             "Usage: dtuctl station --config FILE ") + std::string(StationDevicesUsage()) + "\n" +
             "                      [--include-present] [--log FILE.jsonl] [--count N]\n"
             "                      [--save-default] [--restart] [--quiet]\n"
             "                      [--values FILE.csv] [--retest] [--transcripts DIR]\n"
             "                      [--encoding UTF-8|GBK] [--basic-only]\n"
             "                      [--firmware IMAGE --firmware-version V [--boot-wait S]]\n"
             "                      [--station-id NAME] [--operator NAME] [line options]\n"
             "For a production line: every module plugged in gets its own session at once,\n"
             "side by side with the others. Each is taken into the configuration state,\n"
             "its identity read (version, hardware version, SN, ICCID, IMEI or MEID), the\n"
             "configuration applied with the set script, and verified by querying all:\n"
             "each value sent is compared with the module's answer. Only a module that\n"
             "passed is saved (--save-default) and restarted (--restart). One line per\n"
             "module tells PASS or FAIL with its SN and a running count; on a terminal a\n"
             "live view shows a row per slot instead (its step, PASS or FAIL, SN, time)\n"
             "and the totals, with the pass rate and the units per hour.\n" +
             std::string(kSentHelp) +
             "The station does not start (exit 2) while a key would not be sent: a key\n"
             "of FILE that ShowMore=OFF or a group switched off leaves out (unless\n"
             "--basic-only), a key of FILE with a placeholder that another work mode\n"
             "would send (unless --basic-only), any key of the values file (always).\n"
             "FILE's keys of another work mode, and those --basic-only accepts, are\n"
             "named at start; every record lists what its unit was not sent (not_sent).\n\n"
             "  --config FILE    the parameters to write (Cfg.ini format), read once\n" +
             std::string(StationDevicesHelp()) +
             "  --basic-only     accept that FILE's keys left out by ShowMore=OFF or a\n"
             "                   group switched off are not sent (a file of query -o\n"
             "                   holds them all); never accepts a values file's key\n"
             "  --include-present  also take the devices there at start (left alone\n"
             "                     otherwise until they go and come again)\n"
             "  --log FILE       append one JSON record per module to FILE, on disk\n"
             "                   before the module counts as done, whole or not at all;\n"
             "                   FILE is a regular file (a link only when it and its\n"
             "                   file are the user's own); without it the records go\n"
             "                   to stdout and the lines to stderr\n"
             "  --count N        exit after N modules\n"
             "  --save-default   save a passed module's parameters as its user default\n"
             "  --restart        then restart it (AT+Z)\n"
             "  --quiet          no bell on the terminal when a module fails\n"
             "  --firmware IMAGE  first bring every module to this firmware: the image\n"
             "                    is read once at start; a boot loader that shows its\n"
             "                    menu within the boot wait gets it at once, a module\n"
             "                    whose application answers instead is flashed unless\n"
             "                    it already runs version V (then the step is skipped);\n"
             "                    after the transfer its version must be V\n"
             "  --firmware-version V  the version (AT+VER?) the image reports\n"
             "  --boot-wait S    how long a module plugged in may take to show its boot\n"
             "                   loader, and its application to start after a transfer\n"
             "                   (seconds, default 3)\n"
             "  --station-id NAME  the station's name, kept in every record\n"
             "  --operator NAME  who works at the station, kept in every record\n" +
             kValuesHelp +
             "                     a module without a row fails at the step values,\n"
             "                     before anything is written to it; so does one\n"
             "                     whose row went to a unit that passed (in this run\n"
             "                     or in the --log), naming that unit's record\n"
             "  --retest         provision such a unit again; its record says\n"
             "                   \"retest\": true\n"
             "  --transcripts DIR  keep each unit's dialogue with the module in\n"
             "                     DIR/RECORD_ID.log (DIR is made when missing): a line per\n"
             "                     line sent (->), received (<-), an error (!!) or a note,\n"
             "                     each with its local time in milliseconds, control\n"
             "                     characters escaped, the command password as ***\n"
             "                     unless --show-secrets; the record's \"transcript\" names\n"
             "                     the file. A file that cannot be written fails nothing:\n"
             "                     \"transcript\" is null and \"transcript_error\" says why\n" +
             kEncodingHelp +
             "Each record has a \"record_id\", a random UUID unique across runs and\n"
             "stations (the \"unit\" number counts from 1 in each run). It also holds\n"
             "the tool's version, the host name and the SHA-256 of the configuration\n"
             "file, the values file and the image, to tell later what a unit got and\n"
             "where.\n"
             "A module unplugged midway is recorded as an error at the step it reached;\n"
             "plugged in again it is a new unit. Ctrl+C (SIGTERM, SIGQUIT, SIGHUP when\n"
             "the terminal closes) records the modules under way as interrupted and\n"
             "exits; so does a lost lock (its file removed or replaced). A port another\n"
             "program holds is an error naming it, with \"port_busy\":true. The command\n"
             "password is never recorded.\n" +
             std::string(StationsSideBySideHelp()) +
             "\n"
             "  --baud B         baud rate, one the window offers (default 115200)\n"
             "  --parity N|O|E   parity (default N)\n"
             "  --data 7|8       data bits (default 8)\n"
             "  --stop 1|2       stop bits (default 1)\n"
             "  --reply-timeout MS  how long to wait for a reply (default 5000)\n"
             "  --guard-ms MS    silence kept before each \"+++\" (default 200)\n"
             "  -v, --verbose    every line sent and received on stderr\n"
             "  --show-secrets   the command password in -v lines and transcripts\n"
             "                   (never in the records)\n"
             "  -h, --help       this text\n\n"
             "Exit status: 0 every module passed; 1 a module failed or was interrupted,\n"
             "or a record could not be written; 2 wrong usage, an unreadable or bad\n"
             "configuration, values file or image, a log that cannot be opened, a\n"
             "folder that cannot be watched or that another station watches, a\n"
             "transcripts folder that cannot be written (before anything is watched).\n";
    // records talks to no module, so no line options appear, and only exit codes 0 and 2 are
    // described.
    case TCommand::Records:
      return "Usage: dtuctl records FILE.jsonl... [--csv]\n"
             "Reads the records stations wrote (--log), from several files at once,\n"
             "'-' for standard input, and prints a summary: how many records, passed,\n"
             "failed (result fail), errors (result error) and interrupted (Ctrl+C;\n"
             "neither passed nor failed), records of a port another program held\n"
             "(port_busy: neither, and no unit), the pass rate of the other records,\n"
             "the failures by step and by key, most frequent first, and the first and\n"
             "the last unit by start time. A failure's step is an error's \"step\"; for\n"
             "a fail it is what its reason names: save-default (saving was refused),\n"
             "restart (the restart was refused), apply (nothing was sent), else apply\n"
             "when a value was refused while set, else verify. A key counts once per\n"
             "unit whose record has it among the mismatches or the refused lines\n"
             "(refusals while reading the identity fail nothing and are not counted).\n"
             "Then the units, each SN one unit (a record without SN is one of its own),\n"
             "interrupted records left out: the first-pass yield (units whose first\n"
             "record passed), the final results (each unit's last record), the units\n"
             "that failed and never passed (SN, step, reason, unit, start, port, record\n"
             "id), and the records per clock hour of their start, in the time and\n"
             "offset each record gives. Unit order is by start time, then unit number.\n"
             "A line that is not a whole record, such as the last line a crash cut\n"
             "short, is named on stderr and skipped.\n\n"
             "  --csv            instead one row per record on stdout in unit order\n"
             "                   (RFC 4180, CR LF): a header row, then unit, start,\n"
             "                   end, seconds, port, by_id, sn, imei, iccid, meid,\n"
             "                   firmware, result, step, reason, mismatched_keys (joined\n"
             "                   with ';'), tool_version, host, station_id, operator,\n"
             "                   record_id, firmware_before, firmware_after, errors\n"
             "                   (\"step KEY +ERR:n\" joined with ';'), a value:KEY column\n"
             "                   per value applied, and wanted:KEY and got:KEY per key\n"
             "                   that mismatched. sn, imei, iccid and meid are written\n"
             "                   as =\"digits\", which a spreadsheet keeps as text, every\n"
             "                   digit; any other value that begins with = + - @, a TAB\n"
             "                   or a line break gets a ' in front, so that it is not\n"
             "                   taken for a formula\n"
             "  -h, --help       this text\n\n"
             "Exit status: 0 done; 2 wrong usage or a file that cannot be read.\n";
  }
  // Reached only for a TCommand value that no case names.
  return {};
}

// args holds the words after the program name, so args[0] must be the command or one of the global
// switches.
TParseResult ParseCommandLine(const std::vector<std::string>& args) {
  TParseResult result;
  if (args.empty()) {
    result.Error = "no command given";
    return result;
  }
  // "help" counts only in first position. After a command it is a stray word, so "query help"
  // fails as an unexpected argument.
  if (args[0] == "-h" || args[0] == "--help" || args[0] == "help") {
    result.HelpText = HelpText(std::nullopt);
    return result;
  }
  // --version is recognised only in first position; after a command it is an unknown option.
  if (args[0] == "--version") {
    result.ShowVersion = true;
    return result;
  }
  // A lone "-" is not an option here; it reaches the lookup below and fails as an unknown command.
  if (args[0].size() > 1 && args[0][0] == '-') {
    result.Error = "unknown option '" + args[0] + "'";
    return result;
  }
  const auto named = CommandNames().find(args[0]);
  if (named == CommandNames().end()) {
    result.Error = "unknown command '" + args[0] + "'";
    return result;
  }
  // The options are filled in this local copy and are moved into the result only if no rule fails.
  TCliOptions options;
  options.Command = named->second;
  const TCommand command = options.Command;
  // Query, apply, send and upgrade take --port; for station, --port is an unknown option.
  const bool usesPort = command != TCommand::Ports && command != TCommand::Station && command != TCommand::Records;
  // The line settings, the reply time-out and -v: every command that talks to modules.
  const bool usesLine = command != TCommand::Ports && command != TCommand::Records;
  // Apply and station share --config, --save-default, --restart, --values and --encoding.
  const bool provisions = command == TCommand::Apply || command == TCommand::Station;

  // Options may come in any order. A repeated single-valued option keeps its last value, while
  // --port, send's TEXTs and records' FILEs accumulate.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as it stands, even one starting with '-', and moves i past it so it
    // is not read as an option. At the end of args it sets Error, e.g. "--baud needs a value", and
    // the caller returns.
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        result.Error = arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    // Scratch text for options whose value is checked or converted before it is stored.
    std::string text;
    // Help ends the parse where it appears: "query --bogus --help" fails on --bogus, while "query
    // --help --bogus" returns query's help.
    if (arg == "-h" || arg == "--help") {
      result.HelpText = HelpText(command);
      return result;
    } else if (command != TCommand::Records && arg == "--json") {
      options.Json = true;
    } else if (usesLine && (arg == "-v" || arg == "--verbose")) {
      options.Verbose = true;
    } else if (usesLine && arg == "--show-secrets") {
      options.ShowSecrets = true;
    } else if (usesPort && arg == "--port") {
      if (!value(text)) return result;
      // An empty name is refused. Any other name is kept as typed, and nothing here checks that it
      // exists.
      if (text.empty()) {
        result.Error = "--port needs a port name";
        return result;
      }
      options.Ports.push_back(text);
    } else if (usesLine && arg == "--baud") {
      // The baud text is stored without a check here.
      if (!value(options.Line.Baud)) return result;
    } else if (usesLine && arg == "--parity") {
      if (!value(text)) return result;
      // Only these six letters are taken, and they are stored as the words NONE, ODD and EVEN.
      if (text == "N" || text == "n") options.Line.Parity = "NONE";
      else if (text == "O" || text == "o") options.Line.Parity = "ODD";
      else if (text == "E" || text == "e") options.Line.Parity = "EVEN";
      else {
        result.Error = "--parity takes N, O or E";
        return result;
      }
    } else if (usesLine && arg == "--data") {
      // Only the exact text is accepted, so "8 " or "08" is refused.
      if (!value(options.Line.Data)) return result;
      if (options.Line.Data != "7" && options.Line.Data != "8") {
        result.Error = "--data takes 7 or 8";
        return result;
      }
    } else if (usesLine && arg == "--stop") {
      // Exact text only, as with --data.
      if (!value(options.Line.Stop)) return result;
      if (options.Line.Stop != "1" && options.Line.Stop != "2") {
        result.Error = "--stop takes 1 or 2";
        return result;
      }
    } else if (usesLine && arg == "--reply-timeout") {
      if (!value(text)) return result;
      // From 1 ms up to one hour; ParseInt has already rejected signs, blanks and trailing text.
      if (!ParseInt(text, options.ReplyTimeoutMs) || options.ReplyTimeoutMs < 1 ||
          options.ReplyTimeoutMs > 3600000) {
        result.Error = "--reply-timeout takes milliseconds from 1 to 3600000";
        return result;
      }
    } else if (usesLine && arg == "--guard-ms") {
      if (!value(text)) return result;
      // 0 is allowed and keeps no silence before "+++"; at most one minute.
      if (!ParseInt(text, options.GuardMs) || options.GuardMs < 0 || options.GuardMs > 60000) {
        result.Error = "--guard-ms takes milliseconds from 0 to 60000";
        return result;
      }
    } else if (usesPort && arg == "--strict-timing") {
      options.StrictTiming = true;
    } else if ((command == TCommand::Query || command == TCommand::Apply || command == TCommand::Upgrade) &&
               arg == "--reconnect") {
      // Accepted only by query, apply and upgrade, from 1 to 3600 seconds.
      if (!value(text)) return result;
      if (!ParseInt(text, options.ReconnectSeconds) || options.ReconnectSeconds < 1 ||
          options.ReconnectSeconds > 3600) {
        result.Error = "--reconnect takes seconds from 1 to 3600";
        return result;
      }
    } else if (command == TCommand::Ports && arg == "--watch") {
      options.Watch = true;
    } else if ((command == TCommand::Ports || command == TCommand::Station) && arg == "--dir") {
      // Checked before the value is read, so where WatchesFolders() is false, --dir fails whatever
      // follows it.
      if (!WatchesFolders()) {
        result.Error = "--dir watches a folder of device links, which Windows lacks; the station watches the COM "
                       "ports (--ports COM5,COM6 for some of them)";
        return result;
      }
      if (!value(options.Folder)) return result;
      if (options.Folder.empty()) {
        result.Error = "--dir needs a folder";
        return result;
      }
    } else if (command == TCommand::Station && arg == "--ports") {
      if (!value(text)) return result;
      // ReadPortList's reason is appended, e.g. "--ports takes port names separated by commas
      // (COM5,COM6)".
      if (std::string why = ReadPortList(text, options.OnlyPorts); !why.empty()) {
        result.Error = "--ports " + why;
        return result;
      }
    } else if (command == TCommand::Query && (arg == "-o" || arg == "--output")) {
      // An empty value is kept and counts as no -o in the checks after the loop.
      if (!value(options.Output)) return result;
    } else if (provisions && arg == "--config") {
      // Empty is not refused here; an empty path fails after the loop as a missing --config.
      if (!value(options.ConfigPath)) return result;
    } else if (provisions && arg == "--save-default") {
      options.SaveDefault = true;
    } else if (provisions && arg == "--restart") {
      options.Restart = true;
    } else if (command == TCommand::Apply && arg == "--verify") {
      options.Verify = true;
    } else if (command == TCommand::Station && arg == "--include-present") {
      options.IncludePresent = true;
    } else if (command == TCommand::Station && arg == "--basic-only") {
      options.BasicOnly = true;
    } else if (command == TCommand::Station && arg == "--log") {
      if (!value(options.LogPath)) return result;
      // Empty values of --log, --firmware, --firmware-version, --transcripts and --values are
      // refused at once. Empty --config and -o values are instead handled as absent after the
      // loop.
      if (options.LogPath.empty()) {
        result.Error = "--log needs a file";
        return result;
      }
    } else if (command == TCommand::Station && arg == "--count") {
      if (!value(text)) return result;
      // At least 1, with no upper bound other than int's range.
      if (!ParseInt(text, options.Count) || options.Count < 1) {
        result.Error = "--count takes a number of modules from 1";
        return result;
      }
    } else if (command == TCommand::Station && arg == "--firmware") {
      if (!value(options.FirmwarePath)) return result;
      if (options.FirmwarePath.empty()) {
        result.Error = "--firmware needs an image file";
        return result;
      }
    } else if (command == TCommand::Station && arg == "--firmware-version") {
      if (!value(options.FirmwareVersion)) return result;
      if (options.FirmwareVersion.empty()) {
        result.Error = "--firmware-version needs a version";
        return result;
      }
    } else if (command == TCommand::Station && arg == "--boot-wait") {
      if (!value(text)) return result;
      // From 1 to 600 seconds.
      if (!ParseInt(text, options.BootWaitSeconds) || options.BootWaitSeconds < 1 || options.BootWaitSeconds > 600) {
        result.Error = "--boot-wait takes seconds from 1 to 600";
        return result;
      }
    } else if (command == TCommand::Station && (arg == "--station-id" || arg == "--operator")) {
      // One branch serves both options. The reference picks the field to fill, and the error
      // message names whichever option was given.
      std::string& name = arg == "--station-id" ? options.StationId : options.Operator;
      if (!value(name)) return result;
      if (name.empty()) {
        result.Error = arg + " needs a name";
        return result;
      }
    } else if (command == TCommand::Records && arg == "--csv") {
      options.Csv = true;
    } else if (command == TCommand::Station && arg == "--quiet") {
      options.Quiet = true;
    } else if (command == TCommand::Upgrade && arg == "--no-restart") {
      options.NoRestart = true;
    } else if (command == TCommand::Upgrade && arg == "--restart-first") {
      options.RestartFirst = true;
    } else if (command == TCommand::Upgrade && arg == "--wait") {
      if (!value(text)) return result;
      // 0 is allowed, which the help text calls waiting for ever; the upper bound is one day.
      if (!ParseInt(text, options.WaitSeconds) || options.WaitSeconds < 0 || options.WaitSeconds > 86400) {
        result.Error = "--wait takes seconds from 0 to 86400";
        return result;
      }
    } else if (command == TCommand::Station && arg == "--retest") {
      // Accepted here, but refused after the loop unless --values is also given.
      options.Retest = true;
    } else if (command == TCommand::Station && arg == "--transcripts") {
      if (!value(options.TranscriptsFolder)) return result;
      if (options.TranscriptsFolder.empty()) {
        result.Error = "--transcripts needs a folder";
        return result;
      }
    } else if (provisions && arg == "--values") {
      if (!value(options.ValuesPath)) return result;
      if (options.ValuesPath.empty()) {
        result.Error = "--values needs a file";
        return result;
      }
    } else if (provisions && arg == "--encoding") {
      if (!value(text)) return result;
      // Both "utf-8" and "utf8" select Utf8; any other text fails.
      if (SameTextAscii(text, "utf-8") || SameTextAscii(text, "utf8")) options.Encoding = TFileEncoding::Utf8;
      else if (SameTextAscii(text, "gbk")) options.Encoding = TFileEncoding::Gbk;
      else {
        result.Error = "--encoding takes utf-8 or gbk";
        return result;
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      result.Error = "unknown option '" + arg + "' for " + args[0];
      return result;
    } else if (command == TCommand::Send) {
      // "--" lets a text start with '-'.
      if (arg == "--") {
        // Everything after "--" becomes a text, options included: "send --port P -- -x --port"
        // sends "-x" and "--port". Before "--", texts and options may interleave.
        options.Texts.insert(options.Texts.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        break;
      }
      options.Texts.push_back(arg);
    } else if (command == TCommand::Upgrade && options.Image.empty()) {
      options.Image = arg;
    } else if (command == TCommand::Records) {
      // "-" may be given only once; any other path may repeat.
      if (arg == "-" && std::find(options.RecordsPaths.begin(), options.RecordsPaths.end(), arg) !=
                            options.RecordsPaths.end()) {
        result.Error = "records reads standard input (-) once";
        return result;
      }
      options.RecordsPaths.push_back(arg);
    } else {
      // Positional words given to ports, query, apply or station end the parse here.
      result.Error = "unexpected argument '" + arg + "' for " + args[0];
      return result;
    }
  }

  // Only the first failing rule is reported, in this order: a missing port, a missing config, no
  // TEXT, --retest without --values, apply --values with several ports, no image, --ports with
  // --dir, one firmware option without the other, no records file, several ports with an -o
  // lacking {port}. So apply with neither --port nor --config reports "apply needs --port".
  if (usesPort && options.Ports.empty()) result.Error = args[0] + " needs --port";
  else if (provisions && options.ConfigPath.empty()) result.Error = args[0] + " needs --config FILE";
  else if (command == TCommand::Send && options.Texts.empty()) result.Error = "send needs at least one TEXT";
  else if (options.Retest && options.ValuesPath.empty())
    result.Error = "--retest goes with --values: only a values file's row is refused to a unit that passed";
  else if (command == TCommand::Apply && !options.ValuesPath.empty() && options.Ports.size() > 1)
    result.Error = "apply --values takes one --port";
  else if (command == TCommand::Upgrade && options.Image.empty()) result.Error = "upgrade needs an IMAGE";
  else if (!options.OnlyPorts.empty() && !options.Folder.empty()) result.Error = "--ports and --dir exclude each other";
  else if (options.FirmwarePath.empty() != options.FirmwareVersion.empty())
    result.Error = "--firmware and --firmware-version go together";
  else if (command == TCommand::Records && options.RecordsPaths.empty()) result.Error = "records needs a FILE";
  else if (command == TCommand::Query && options.Ports.size() > 1 && !options.Output.empty() &&
           options.Output.find("{port}") == std::string::npos)
    result.Error = "with several ports, -o FILE must hold {port}";
  if (result.Error.empty()) {
    // Names are compared exactly, so "COM5" twice fails while "COM5" and "com5" pass. The loops do
    // not stop at a match, so the last repeat found is the one named.
    for (std::size_t a = 0; a < options.Ports.size(); ++a)
      for (std::size_t b = a + 1; b < options.Ports.size(); ++b)
        if (options.Ports[a] == options.Ports[b]) result.Error = "port " + options.Ports[a] + " given twice";
  }
  // A single port never collides, and several ports already need {port} in the pattern. What
  // remains is different names that map to one tag, such as a port given with DevicePrefix() and
  // the same name without it.
  if (result.Error.empty() && command == TCommand::Query && !options.Output.empty()) {
    // Two ports whose names give one file name would write one file, and the
    // first module's parameters would be lost.
    for (std::size_t a = 0; a < options.Ports.size() && result.Error.empty(); ++a)
      for (std::size_t b = a + 1; b < options.Ports.size(); ++b)
        if (const std::string path = OutputPathFor(options.Output, options.Ports[a]);
            path == OutputPathFor(options.Output, options.Ports[b])) {
          result.Error = "ports " + options.Ports[a] + " and " + options.Ports[b] + " would both be written to " + path;
          break;
        }
  }
  // Options is assigned only when no error was found.
  if (result.Error.empty()) result.Options = std::move(options);
  return result;
}

// Builds the file-name part for a port: a leading DevicePrefix() is removed, leading separators
// are dropped, and every other separator becomes '_'.
std::string PortFileTag(const std::string& port) {
  const std::string_view prefix = DevicePrefix();
  const auto separator = [](char c) { return PathSeparators().find(c) != std::string_view::npos; };
  // rfind from position 0 matches only at the start, so this is a prefix test.
  std::string tag = port.rfind(prefix, 0) == 0 ? port.substr(prefix.size()) : port;
  while (!tag.empty() && separator(tag.front())) tag.erase(0, 1);
  for (char& c : tag)
    if (separator(c)) c = '_';
  // A name that leaves nothing, such as the prefix alone, becomes "port", so {port} never expands
  // to empty text.
  return tag.empty() ? "port" : tag;
}

std::string OutputPathFor(const std::string& pattern, const std::string& port) {
  std::string path = pattern;
  const std::string tag = PortFileTag(port);
  // 6 is the length of "{port}". The search resumes after the inserted tag, so a tag that itself
  // holds "{port}" is not expanded again. With tag T, "q-{port}-{port}.ini" becomes "q-T-T.ini".
  for (std::size_t at = path.find("{port}"); at != std::string::npos; at = path.find("{port}", at + tag.size()))
    path.replace(at, 6, tag);
  return path;
}

}  // namespace dtu::cli
