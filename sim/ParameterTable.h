#pragma once
// The module's own view of its parameters: factory values, the domain each
// value must lie in, and the read-only identity values.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SimOptions.h"
#include "vocab/Vocabulary.h"

namespace dtu::sim {

enum class ValueKind {
  OnOff,     // "ON" or "OFF"
  Choice,    // one of the tokens in `choices`
  Number,    // decimal digits, from `min` to `max`
  Text,      // printable bytes (GBK allowed), at most `maxLength`
  Hex,       // an even number of hex digits, at most `maxLength`
  Socket,    // protocol,address,port
  Uart,      // baud,data,stop,parity,flow
  HostPort,  // host,port
  Cloud,     // empty, or device number,code (code at most 8)
  Phone,     // optional '+' then 1 to 20 digits
};

struct ParamSpec {
  TCmd cmd;
  ValueKind kind;
  std::string_view factory;
  std::string_view choices = {};  // Choice: tokens separated by '|'
  long min = 0;                   // Number
  long max = 0;
  std::size_t maxLength = 0;      // Text, Hex
  bool allowEmpty = true;         // Text
};

// The parameter named `cmd`, or null for commands that are not parameters.
const ParamSpec* FindParam(TCmd cmd);

// True when `value` lies in the parameter's domain.
bool ValueInDomain(const ParamSpec& spec, std::string_view value);

// Longest text accepted by SMSEND, in bytes (70 double-byte characters).
inline constexpr std::size_t kSmsTextMax = 140;

// "number,text" of AT+SMSEND: a phone number and 1 to kSmsTextMax printable bytes.
bool SmsPayloadValid(std::string_view payload);

// Read-only values (VER, HDVER, SN, ICCID, MEID, IMEI, CSQ, SOCKALK..SOCKDLK);
// none for any other command.
std::optional<std::string> InfoValue(TCmd cmd, HardwareFamily family);

// The values the module holds; starts at the factory values.
class ParameterStore {
 public:
  ParameterStore();

  const std::string& Get(TCmd cmd) const;   // a parameter's current value
  void Set(TCmd cmd, std::string value);    // caller has checked the domain
  void LoadFactory();                       // AT+CLEAR
  void SaveUserDefaults();                  // AT+CFGTF
  void LoadUserDefaults();                  // AT+RELD

 private:
  std::vector<std::string> values_;        // by ordinal; unused for non-parameters
  std::vector<std::string> userDefaults_;
};

}  // namespace dtu::sim
