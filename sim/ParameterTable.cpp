/*
 * Holds the table of parameters with their kinds, factory values and limits, and checks candidate
 * values against it. ValueInDomain chooses a check by the spec's kind, using SplitAt for separated
 * fields and small character tests. ParameterStore keeps current values and a saved copy in
 * vectors indexed by command ordinal.
 */
#include "ParameterTable.h"

#include <array>
#include <charconv>

namespace dtu::sim {
namespace {

using enum ValueKind;

// Fields follow ParamSpec order: cmd, kind, factory, choices, min, max, maxLength, allowEmpty. The
// STMSG entry, for example, sets only maxLength to 64. Only the CMDPW entry sets allowEmpty false.
// FindParam takes the first entry it finds for a command.
const std::array kParams = {
    ParamSpec{TCmd::E, OnOff, "ON"},
    ParamSpec{TCmd::STMSG, Text, "", {}, 0, 0, 64},
    ParamSpec{TCmd::WKMOD, Choice, "NET", "NET|HTTPD|SMS|UDC"},
    ParamSpec{TCmd::CMDPW, Text, "harbor7key.nx", {}, 0, 0, 32, false},
    ParamSpec{TCmd::UART, Uart, "115200,8,1,NONE,NFC"},
    ParamSpec{TCmd::RFCEN, OnOff, "OFF"},
    ParamSpec{TCmd::UARTFT, Number, "50", {}, 10, 60000},
    ParamSpec{TCmd::UARTFL, Number, "1024", {}, 1, 4096},
    ParamSpec{TCmd::APN, Text, "CMNET,,", {}, 0, 0, 128},
    ParamSpec{TCmd::SOCKA, Socket, "TCP,,"},
    ParamSpec{TCmd::SOCKB, Socket, "TCP,,"},
    ParamSpec{TCmd::SOCKC, Socket, "TCP,,"},
    ParamSpec{TCmd::SOCKD, Socket, "TCP,,"},
    ParamSpec{TCmd::SOCKAEN, OnOff, "ON"},
    ParamSpec{TCmd::SOCKBEN, OnOff, "OFF"},
    ParamSpec{TCmd::SOCKCEN, OnOff, "OFF"},
    ParamSpec{TCmd::SOCKDEN, OnOff, "OFF"},
    ParamSpec{TCmd::SOCKASL, Choice, "LONG", "SHORT|LONG"},
    ParamSpec{TCmd::SOCKBSL, Choice, "LONG", "SHORT|LONG"},
    ParamSpec{TCmd::SOCKCSL, Choice, "LONG", "SHORT|LONG"},
    ParamSpec{TCmd::SOCKDSL, Choice, "LONG", "SHORT|LONG"},
    ParamSpec{TCmd::SOCKATO, Number, "5", {}, 1, 3600},
    ParamSpec{TCmd::SOCKBTO, Number, "5", {}, 1, 3600},
    ParamSpec{TCmd::SOCKCTO, Number, "5", {}, 1, 3600},
    ParamSpec{TCmd::SOCKDTO, Number, "5", {}, 1, 3600},
    ParamSpec{TCmd::SOCKIND, OnOff, "OFF"},
    ParamSpec{TCmd::REGEN, OnOff, "OFF"},
    ParamSpec{TCmd::REGTP, Choice, "USER", "ICCID|IMEI|MEID|D2DID|CLOUD|USER"},
    ParamSpec{TCmd::REGID, Text, "1111", {}, 0, 0, 64},
    ParamSpec{TCmd::REGDT, Hex, "", {}, 0, 0, 256},
    ParamSpec{TCmd::REGSND, Choice, "LINK", "LINK|DATA|LINK&DATA"},
    ParamSpec{TCmd::HEARTEN, OnOff, "ON"},
    ParamSpec{TCmd::HEARTDT, Hex, "", {}, 0, 0, 256},
    ParamSpec{TCmd::HEARTSND, Choice, "NET", "NET|COM"},
    ParamSpec{TCmd::HEARTTM, Number, "30", {}, 1, 65535},
    ParamSpec{TCmd::HTPTP, Choice, "POST", "GET|POST"},
    ParamSpec{TCmd::HTPURL, Text, "", {}, 0, 0, 256},
    ParamSpec{TCmd::HTPSV, HostPort, "iot.harbor7-cloud.example,80"},
    ParamSpec{TCmd::HTPHD, Text, "", {}, 0, 0, 256},
    ParamSpec{TCmd::HTPTO, Number, "10", {}, 1, 600},
    ParamSpec{TCmd::HTPFLT, OnOff, "ON"},
    ParamSpec{TCmd::DSTNUM, Phone, "10086"},
    ParamSpec{TCmd::SMSFLT, OnOff, "ON"},
    ParamSpec{TCmd::SMSPH, OnOff, "OFF"},
    ParamSpec{TCmd::CLOUD, Cloud, ""},
    ParamSpec{TCmd::ID, Text, "", {}, 0, 0, 32},
};

// Length limits for the address part of Socket and HostPort values, and for the two fields of a
// Cloud value.
constexpr std::size_t kAddressMax = 64;
constexpr std::size_t kCloudIdMax = 32;
constexpr std::size_t kCloudCodeMax = 8;

// Pieces of `text` between separators, kept exactly as they stand (no quoting).
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  // Always yields one more field than there are separators: "TCP,," gives "TCP", "" and "", and an
  // empty text gives one empty field. The views point into `text` and live only as long as it
  // does.
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      fields.push_back(text.substr(start));
      return fields;
    }
    fields.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Exact, case-sensitive match against each token; with "SHORT|LONG", "LONG" matches but "long" and
// "" do not.
bool IsToken(std::string_view value, std::string_view choices) {
  for (auto token : SplitAt(choices, '|')) {
    if (token == value) return true;
  }
  return false;
}

// Rejecting empty text here means NumberIn and IsPhone never accept an empty value.
bool IsDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool NumberIn(std::string_view text, long min, long max) {
  // Nine digits keep the value below 10^9, inside the range of any long, so from_chars cannot
  // overflow; leading zeros count, so "0000000005" fails.
  if (!IsDigits(text) || text.size() > 9) return false;
  long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value >= min && value <= max;
}

// Printable bytes: no control characters; bytes from 0x80 (GBK) are allowed.
bool IsPrintable(std::string_view text) {
  for (char c : text) {
    // The cast makes bytes from 0x80 compare as large values instead of negative chars that would
    // fail the 0x20 test.
    auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Host names and addresses: printable and without blanks.
bool IsAddress(std::string_view text) {
  // Length zero passes, so an empty address is accepted, as in the factory value "TCP,,".
  return text.size() <= kAddressMax && IsPrintable(text) && text.find(' ') == std::string_view::npos;
}

// An empty port is allowed; a given one must be 1 to 65535, so "0" and "65536" fail.
bool IsPort(std::string_view text) { return text.empty() || NumberIn(text, 1, 65535); }

bool IsPhone(std::string_view text) {
  // One leading '+' is dropped before the checks: "+" alone leaves nothing and fails, and the
  // 20-digit limit counts only what follows the '+'.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return IsDigits(text) && text.size() <= 20;
}

bool UartValid(std::string_view value) {
  // Needs exactly five fields, each an exact token; a trailing comma adds a sixth field and fails.
  auto f = SplitAt(value, ',');
  return f.size() == 5 &&
         IsToken(f[0], "1200|2400|4800|9600|14400|19200|28800|33600|38400|57600|115200|230400|460800") &&
         IsToken(f[1], "7|8") && IsToken(f[2], "1|2") && IsToken(f[3], "NONE|ODD|EVEN") &&
         IsToken(f[4], "NFC|RS485");
}

}  // namespace

const ParamSpec* FindParam(TCmd cmd) {
  for (const auto& spec : kParams) {
    if (spec.cmd == cmd) return &spec;
  }
  return nullptr;
}

bool ValueInDomain(const ParamSpec& spec, std::string_view value) {
  switch (spec.kind) {
    case OnOff:
      return value == "ON" || value == "OFF";
    case Choice:
      return IsToken(value, spec.choices);
    case Number:
      return NumberIn(value, spec.min, spec.max);
    case Text:
      return value.size() <= spec.maxLength && IsPrintable(value) && (spec.allowEmpty || !value.empty());
    case Hex:
      // Counted in hex digits: maxLength 256 allows 128 bytes of data, and an empty value passes
      // as zero digits.
      if (value.size() > spec.maxLength || value.size() % 2 != 0) return false;
      for (char c : value) {
        if (!IsHexDigit(c)) return false;
      }
      return true;
    case Socket: {
      auto f = SplitAt(value, ',');
      return f.size() == 3 && (f[0] == "TCP" || f[0] == "UDP") && IsAddress(f[1]) && IsPort(f[2]);
    }
    case Uart:
      return UartValid(value);
    case HostPort: {
      auto f = SplitAt(value, ',');
      return f.size() == 2 && IsAddress(f[0]) && IsPort(f[1]);
    }
    case Cloud: {
      // Otherwise both fields are needed: "1234" fails, and "1234,ab" passes. The printable test
      // covers the whole value, comma included.
      if (value.empty()) return true;
      auto f = SplitAt(value, ',');
      return f.size() == 2 && f[0].size() <= kCloudIdMax && f[1].size() <= kCloudCodeMax && IsPrintable(value);
    }
    case Phone:
      return IsPhone(value);
  }
  return false;
}

bool SmsPayloadValid(std::string_view payload) {
  // Splits only at the first comma, so later commas belong to the text: "123,hi,there" gives the
  // number "123" and the text "hi,there".
  auto comma = payload.find(',');
  if (comma == std::string_view::npos) return false;
  auto text = payload.substr(comma + 1);
  return IsPhone(payload.substr(0, comma)) && !text.empty() && text.size() <= kSmsTextMax && IsPrintable(text);
}

std::optional<std::string> InfoValue(TCmd cmd, HardwareFamily family) {
  switch (cmd) {
    case TCmd::VER:
      return "V2.2.6";
    case TCmd::HDVER:
      switch (family) {
        case HardwareFamily::Kind1:
          return "V1.0.5";
        case HardwareFamily::Kind2:
          return "V2.1.5";
        case HardwareFamily::Kind3:
          return "V2.4.0";
        case HardwareFamily::Unknown:
          return "V3.0.0";
      }
      return std::nullopt;
    case TCmd::SN:
      return "01201725080800012345";
    case TCmd::ICCID:
      return "89860117851054123456";
    case TCmd::IMEI:
      return "868323021234567";
    case TCmd::MEID:
      return "A1000049ABCDEF";
    case TCmd::CSQ:
      return "24,99";
    case TCmd::SOCKALK:
    case TCmd::SOCKBLK:
    case TCmd::SOCKCLK:
    case TCmd::SOCKDLK:
      return "DISCONNECTED";  // no network behind the virtual module
    default:
      return std::nullopt;
  }
}

// Both vectors get one slot per ordinal. LoadFactory fills only table entries, and saving at once
// makes LoadUserDefaults before any save restore factory values.
ParameterStore::ParameterStore() : values_(kCmdCount), userDefaults_(kCmdCount) {
  LoadFactory();
  SaveUserDefaults();
}

// at() throws std::out_of_range for an ordinal not below kCmdCount instead of reading past the
// vector.
const std::string& ParameterStore::Get(TCmd cmd) const { return values_.at(static_cast<std::size_t>(cmd)); }

void ParameterStore::Set(TCmd cmd, std::string value) { values_.at(static_cast<std::size_t>(cmd)) = std::move(value); }

void ParameterStore::LoadFactory() {
  for (const auto& spec : kParams) Set(spec.cmd, std::string(spec.factory));
}

// Copies every slot, so LoadUserDefaults brings back the whole saved set, even after LoadFactory
// has reset the values.
void ParameterStore::SaveUserDefaults() { userDefaults_ = values_; }

void ParameterStore::LoadUserDefaults() { values_ = userDefaults_; }

}  // namespace dtu::sim
