/*
 * Turns the command-line arguments into SimOptions, a request for help or the version, or one
 * error message. A Parser walks the arguments with one shared index: Run splits "--name=value"
 * forms, Apply dispatches on the name, and helpers range-check each value. That value comes from
 * after '=' or from the next argument. The first failure stops parsing and leaves its message in
 * the result. UsageText returns the fixed help text.
 */
#include "SimOptions.h"

#include <charconv>
#include <limits>
#include <set>
#include <utility>

#include "vocab/Vocabulary.h"
#include "support/TextHelpers.h"

namespace dtu::sim {
namespace {

// from_chars stops at the first unusable character, so the end check rejects trailing text: "12ms"
// and "0x10" fail. It takes a leading '-' but not '+' or blanks, empty text fails, and both bounds
// are inclusive.
std::optional<long long> ParseInteger(const std::string& text, long long min, long long max) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

// A name the faults can refer to: any command of the vocabulary, or SMSEND.
std::optional<std::string> FaultName(const std::string& text) {
  // SMSEND is tested first. Any other name goes through the vocabulary and comes back in CmdName's
  // spelling, so all spellings CmdFromName accepts for one command give one key in the option
  // maps.
  if (SameTextAscii(text, "SMSEND")) return std::string("SMSEND");
  if (auto cmd = CmdFromName(text)) return std::string(CmdName(*cmd));
  return std::nullopt;
}

std::optional<HardwareFamily> FamilyFromText(const std::string& text) {
  if (SameTextAscii(text, "kind1") || SameTextAscii(text, "HdKind1")) return HardwareFamily::Kind1;
  if (SameTextAscii(text, "kind2") || SameTextAscii(text, "HdKind2")) return HardwareFamily::Kind2;
  if (SameTextAscii(text, "kind3") || SameTextAscii(text, "HdKind3")) return HardwareFamily::Kind3;
  if (SameTextAscii(text, "unknown") || SameTextAscii(text, "HdUnknown")) return HardwareFamily::Unknown;
  return std::nullopt;
}

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& args) : args_(args) {}

  // Options go into a local SimOptions that reaches the result only after every argument is
  // accepted. Help and version return at once, so "--help --baud x" shows help while "--baud x
  // --help" reports the bad baud.
  ParseResult Run() {
    ParseResult result;
    SimOptions options;
    for (index_ = 0; index_ < args_.size(); ++index_) {
      std::string arg = args_[index_];
      // Reset for each argument, since Value and Flag read it to tell "--x=v" from "--x v".
      inlineValue_.reset();
      // Only arguments beginning "--" are split at the first '=': "--family=kind1" gives option
      // "--family" and value "kind1", and "--link=" gives an empty value. A short form such as
      // "-h=1" stays whole and ends as an unknown option.
      if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
        inlineValue_ = arg.substr(eq + 1);
        arg.resize(eq);
      }
      if (arg == "--help" || arg == "-h") {
        result.showHelp = true;
        return result;
      }
      if (arg == "--version") {
        result.showVersion = true;
        return result;
      }
      if (!Apply(arg, options)) {
        result.error = error_;
        return result;
      }
    }
    result.options = options;
    return result;
  }

 private:
  bool Fail(std::string message) {
    error_ = std::move(message);
    return false;
  }

  // A value after '=' wins. Otherwise the next argument is taken whatever it looks like, and
  // index_ moves past it so Run skips it: "--link --help" sets the link path to "--help".
  std::optional<std::string> Value(const std::string& option) {
    if (inlineValue_) return inlineValue_;
    if (index_ + 1 >= args_.size()) {
      error_ = option + " needs a value";
      return std::nullopt;
    }
    return args_[++index_];
  }

  // The range is checked on the long long before narrowing. Every caller's max fits in int, so the
  // cast keeps the value.
  bool Number(const std::string& option, long long min, long long max, int& out) {
    auto text = Value(option);
    if (!text) return false;
    auto value = ParseInteger(*text, min, max);
    // The message quotes the text and the bounds, so "--guard-ms 70000" reports the range 0 to
    // 60000.
    if (!value) return Fail(option + ": expected a whole number from " + std::to_string(min) + " to " +
                            std::to_string(max) + ", got '" + *text + "'");
    out = static_cast<int>(*value);
    return true;
  }

  bool Flag(const std::string& option, bool& out) {
    // Repeating a flag only sets it true again; a flag written with "=value" is rejected, even
    // "=1".
    if (inlineValue_) return Fail(option + " takes no value");
    out = true;
    return true;
  }

  bool Apply(const std::string& arg, SimOptions& o) {
    if (arg == "--link") return Text(arg, o.linkPath);
    if (arg == "--transcript") return Text(arg, o.transcriptPath);
    if (arg == "--image") return Text(arg, o.imagePath);
    if (arg == "--family") {
      auto text = Value(arg);
      if (!text) return false;
      auto family = FamilyFromText(*text);
      if (!family) return Fail("--family: expected kind1, kind2, kind3 or unknown, got '" + *text + "'");
      o.family = *family;
      return true;
    }
    if (arg == "--a-plus-ok") return Flag(arg, o.answerAPlusOk);
    if (arg == "--boot") return Flag(arg, o.bootAtStart);
    if (arg == "--boot-on-restart") return Flag(arg, o.bootOnRestart);
    if (arg == "--boot-stuck") return Flag(arg, o.bootStuck);
    if (arg == "--flashed-version") return Text(arg, o.flashedVersion);
    if (arg == "--baud") return Number(arg, 50, 4000000, o.baud);
    if (arg == "--latency") return Number(arg, 0, 600000, o.latencyMs);
    if (arg == "--split-replies") return Number(arg, 0, 600000, o.splitGapMs);
    if (arg == "--nak-block") return NakBlock(arg, o);
    if (arg == "--nak-eot") {
      // A count only as --nak-eot=TIMES: the plain flag takes no value.
      if (!inlineValue_) {
        o.nakEotTimes = 1;
        return true;
      }
      // With "=TIMES" the count must be at least 1. "--nak-eot 3" sets one time, then fails on "3"
      // as an unexpected argument.
      return Number(arg, 1, std::numeric_limits<int>::max(), o.nakEotTimes);
    }
    if (arg == "--split-final") return Number(arg, 0, 600000, o.splitFinalMs);
    if (arg == "--restart-at-block") return Number(arg, 1, std::numeric_limits<int>::max(), o.restartAtBlock);
    if (arg == "--garbage") return Number(arg, 1, 65536, o.garbageBytes);
    if (arg == "--noise") return Number(arg, 1, 60000, o.noiseIntervalMs);
    if (arg == "--endless") return EndlessName(arg, o);
    if (arg == "--c-interval") return Number(arg, 10, 60000, o.crcRequestIntervalMs);
    if (arg == "--restart-ms") return Number(arg, 0, 60000, o.restartMs);
    if (arg == "--guard-ms") return Number(arg, 0, 60000, o.guardMs);
    if (arg == "--seed") {
      int seed = 0;
      // Parsed as an int from 0 to its maximum, then stored unsigned, so larger seeds cannot be
      // given.
      if (!Number(arg, 0, std::numeric_limits<int>::max(), seed)) return false;
      o.seed = static_cast<unsigned>(seed);
      return true;
    }
    if (arg == "--err") return ErrorName(arg, o);
    if (arg == "--silent") return SilentName(arg, o);
    if (arg == "--info") return InfoValue(arg, o);
    if (arg == "--store-as") return StoredAs(arg, o);
    if (arg == "--unplug-at") {
      auto text = Value(arg);
      if (!text) return false;
      auto name = FaultName(*text);
      if (!name) return Fail(arg + ": '" + *text + "' is not a command name");
      o.unplugAt = *name;
      return true;
    }
    // A lone "-" is not an option and ends as an unexpected argument.
    if (arg.size() > 1 && arg[0] == '-') return Fail("unknown option '" + arg + "'");
    return Fail("unexpected argument '" + arg + "'");
  }

  bool Text(const std::string& option, std::string& out) {
    auto text = Value(option);
    if (!text) return false;
    // An empty value, as from "--image=", is an error rather than clearing a path given earlier.
    if (text->empty()) return Fail(option + " needs a non-empty value");
    out = *text;
    return true;
  }

  // N or N:TIMES
  bool NakBlock(const std::string& option, SimOptions& o) {
    auto text = Value(option);
    if (!text) return false;
    std::string block = *text;
    long long times = 1;
    // Split at the first ':': "5:3" gives block 5 three times, "5" once, and "5:" or "5:3:2" fails
    // on TIMES. Nothing is stored until both numbers pass.
    if (auto colon = block.find(':'); colon != std::string::npos) {
      auto value = ParseInteger(block.substr(colon + 1), 1, std::numeric_limits<int>::max());
      if (!value) return Fail(option + ": TIMES after ':' must be a whole number of at least 1");
      times = *value;
      block.resize(colon);
    }
    auto number = ParseInteger(block, 1, std::numeric_limits<int>::max());
    if (!number) return Fail(option + ": expected a block number of at least 1, got '" + block + "'");
    o.nakBlock = static_cast<int>(*number);
    o.nakBlockTimes = static_cast<int>(times);
    return true;
  }

  // NAME or NAME:CODE
  bool ErrorName(const std::string& option, SimOptions& o) {
    auto text = Value(option);
    if (!text) return false;
    std::string nameText = *text;
    // Without ":CODE" the code is kForcedErrorCode; "NAME:" fails because an empty code does not
    // parse. A repeated name keeps the last code given.
    int code = kForcedErrorCode;
    if (auto colon = nameText.find(':'); colon != std::string::npos) {
      auto value = ParseInteger(nameText.substr(colon + 1), 0, 999);
      if (!value) return Fail(option + ": the code after ':' must be a number from 0 to 999");
      code = static_cast<int>(*value);
      nameText.resize(colon);
    }
    auto name = FaultName(nameText);
    if (!name) return Fail(option + ": '" + nameText + "' is not a command name");
    o.errorNames[*name] = code;
    return true;
  }

  bool EndlessName(const std::string& option, SimOptions& o) {
    auto text = Value(option);
    if (!text) return false;
    auto name = FaultName(*text);
    if (!name) return Fail(option + ": '" + *text + "' is not a command name");
    o.endlessNames.insert(*name);
    return true;
  }

  // NAME:N
  bool SilentName(const std::string& option, SimOptions& o) {
    auto text = Value(option);
    if (!text) return false;
    // The colon is required and the count must be at least 1; a later --silent for the same name
    // replaces the earlier count.
    auto colon = text->find(':');
    if (colon == std::string::npos) return Fail(option + ": expected NAME:N");
    auto name = FaultName(text->substr(0, colon));
    if (!name) return Fail(option + ": '" + text->substr(0, colon) + "' is not a command name");
    auto count = ParseInteger(text->substr(colon + 1), 1, std::numeric_limits<int>::max());
    if (!count) return Fail(option + ": N must be a whole number of at least 1");
    o.silentNames[*name] = static_cast<int>(*count);
    return true;
  }

  // NAME:VALUE, split at the first ':' (names hold none, values may).
  std::optional<std::pair<std::string, std::string>> NameAndValue(const std::string& option) {
    auto text = Value(option);
    if (!text) return std::nullopt;
    // The first ':' ends the name, and the rest, possibly empty, is the value: "SN:AB:CD" gives
    // "SN" and "AB:CD".
    auto colon = text->find(':');
    if (colon == std::string::npos) {
      // Fail's result is dropped; error_ holds the message, and the empty optional tells the
      // caller to stop.
      Fail(option + ": expected NAME:VALUE");
      return std::nullopt;
    }
    auto name = FaultName(text->substr(0, colon));
    if (!name) {
      Fail(option + ": '" + text->substr(0, colon) + "' is not a command name");
      return std::nullopt;
    }
    return std::make_pair(*name, text->substr(colon + 1));
  }

  bool InfoValue(const std::string& option, SimOptions& o) {
    auto pair = NameAndValue(option);
    if (!pair) return false;
    // The check uses the name as FaultName returned it, so an accepted name here is already a
    // known command.
    static const std::set<std::string> kIdentity = {"VER", "HDVER", "SN", "ICCID", "IMEI", "MEID"};
    if (!kIdentity.contains(pair->first))
      return Fail(option + ": NAME is one of VER, HDVER, SN, ICCID, IMEI, MEID");
    o.infoValues[pair->first] = pair->second;
    return true;
  }

  bool StoredAs(const std::string& option, SimOptions& o) {
    auto pair = NameAndValue(option);
    if (!pair) return false;
    // The value is kept as given; nothing here checks it against the parameter's domain, and any
    // command name is accepted.
    o.storedAs[pair->first] = pair->second;
    return true;
  }

  // Refers to the caller's arguments, so a Parser must not outlive them; ParseSimOptions creates
  // and runs one within a single expression.
  const std::vector<std::string>& args_;
  // Shared by Run's loop and Value, which advances it past a consumed value.
  size_t index_ = 0;
  std::optional<std::string> inlineValue_;
  std::string error_;
};

}  // namespace

ParseResult ParseSimOptions(const std::vector<std::string>& args) { return Parser(args).Run(); }

// The defaults named here are written into the literal, not read from SimOptions, so a changed
// default must be changed in this text too.
std::string UsageText() {
  return R"(Usage: dtusim [options]

A virtual cellular data-terminal module on a pseudo-terminal. The first line
printed is the path of the terminal to open; the module serves it until
SIGINT or SIGTERM.

Port and module:
  --link PATH          also make PATH a symbolic link to the terminal
                       (removed on exit)
  --transcript FILE    write every received and sent chunk with a timestamp
  --family F           hardware family: kind3 (default) answers AT+VER? with
                       +VER; kind1, kind2 and unknown answer it with their
                       hardware version (+HDVER: V1.x, V2.x, V3.x)
  --a-plus-ok          answer the "a" of the entry sequence with "a+ok"
                       instead of "+ok"
  --info NAME:VALUE    answer the query of NAME (VER, HDVER, SN, ICCID, IMEI,
                       MEID) with VALUE; repeatable

Boot loader:
  --boot               power on into the boot loader
  --boot-on-restart    AT+Z restarts into the boot loader
  --boot-stuck         the boot loader never starts the application: its
                       restart and run keys show the menu again
  --flashed-version V  after a whole image arrived, the application
                       answers AT+VER? with V (kind1, kind2 and unknown:
                       +HDVER:V, also to AT+HDVER?)
  --image FILE         save a received firmware image to FILE
  --c-interval MS      interval of the receiver's 'C' requests (1000)

Timing:
  --baud N             line-rate emulation: every byte received and sent
                       takes 10 bit times at N baud
  --latency MS         wait MS before each reply
  --restart-ms MS      time a restart takes (500)
  --guard-ms MS        quiet time the line needs before and after "+++" for
                       it to be the escape; otherwise it is data (50, the
                       default packing interval; 0: no guard)

Faults on demand:
  --split-replies MS   send every AT reply in two bursts MS apart
  --err NAME[:CODE]    answer every request naming NAME with +ERR:CODE
                       (default code 6); repeatable
  --silent NAME:N      ignore the first N requests naming NAME (no echo, no
                       reply); repeatable
  --nak-block N[:TIMES]
                       answer block N of every transfer with NAK, once or
                       TIMES times in a row
  --nak-eot[=TIMES]    answer the EOT of every transfer with NAK, once or
                       TIMES times in a row
  --split-final MS     answer EOT with ACK at once and CR LF '>' MS later
                       (the flash written in between), in two writes
  --restart-at-block N
                       answer block N of every transfer once with 'C': the
                       received blocks are dropped and block 1 is expected
  --garbage N          send N random bytes (never '+') before every AT reply
  --noise MS           while a peer holds the line, send 8 random bytes
                       (never '+') every MS, whatever the module is doing
  --endless NAME       answer every request naming NAME with the start of a
                       reply (CR LF "+NAME:") whose value then never ends;
                       the module sends nothing else from then on; repeatable
  --store-as NAME:VALUE
                       answer every valid set of NAME with OK but store
                       VALUE instead; repeatable
  --unplug-at NAME     at the first request naming NAME, vanish as an
                       unplugged module: no answer, the terminal and the link
                       go away and the program exits with status 0
  --seed N             seed of the random bytes (1)

  -h, --help           show this text
  --version            show the program's version
)";
}

}  // namespace dtu::sim
