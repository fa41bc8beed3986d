#pragma once
// Answers one AT line of the configuration state: queries, sets, bare
// commands and SMS, with the forced errors and silences asked for.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "ParameterTable.h"
#include "SimOptions.h"

namespace dtu::sim {

// The +ERR codes of the module.
enum class ErrorCode {
  Malformed = 1,     // not of the form AT+NAME, AT+NAME? or AT+NAME=value
  UnknownName = 2,   // NAME is not a command of the module
  NotAllowed = 3,    // the command does not take this form (e.g. setting VER)
  OutOfDomain = 4,   // the value lies outside the parameter's domain
  LineTooLong = 5,   // the line exceeded kMaxLineLength bytes
};

// Longest line, terminator excluded, that the module takes in.
inline constexpr std::size_t kMaxLineLength = 1024;

std::string OkReply();                                          // CR LF "OK" CR LF CR LF
std::string ErrorReply(int code);                               // CR LF "+ERR:" code CR LF CR LF
std::string ValueReply(std::string_view name, std::string_view value);  // CR LF "+" name ":" value CR LF CR LF OK...

struct LineOutcome {
  enum class Then { Stay, EnterCommunication, Restart, Unplug };
  bool silent = false;  // a silence fault swallowed the line: no echo, no reply
  bool endless = false;  // the reply begun here never ends (fault)
  std::string reply;
  Then then = Then::Stay;
  std::string note;     // a line for the transcript, if any
};

class CommandProcessor {
 public:
  explicit CommandProcessor(const SimOptions& options);

  // `line` without its CR LF terminator.
  LineOutcome Process(std::string_view line);

  const ParameterStore& Params() const { return params_; }
  bool EchoOn() const { return params_.Get(TCmd::E) == "ON"; }
  const std::string& StartupMessage() const { return params_.Get(TCmd::STMSG); }
  // From now on the query of NAME (upper case) is answered with VALUE.
  void SetInfoValue(const std::string& name, const std::string& value) { infoValues_[name] = value; }
  // From now on the version query is answered with VALUE, in the family's
  // form: the older families give it as their hardware version.
  void SetVersion(const std::string& value) { infoValues_[family_ == HardwareFamily::Kind3 ? "VER" : "HDVER"] = value; }

 private:
  LineOutcome Bare(std::string_view name);
  LineOutcome Query(std::string_view name);
  LineOutcome Set(std::string_view name, std::string_view value);

  HardwareFamily family_;
  std::map<std::string, int> errorNames_;
  std::map<std::string, int> silentLeft_;
  std::set<std::string> endlessNames_;
  std::map<std::string, std::string> infoValues_;
  std::map<std::string, std::string> storedAs_;
  std::string unplugAt_;
  ParameterStore params_;
};

}  // namespace dtu::sim
