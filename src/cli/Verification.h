#pragma once
// The check after a set script: each value the script sent against the
// module's reply to the query of the same command, both in wire form (bytes
// as on the line, hex data as sent). A command the query script does not
// read cannot be checked and is listed as such, not as a mismatch. A value
// a values row names that the set script left out is compared too: the
// module must hold it all the same.
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/NotSent.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu::cli {

// One "AT+NAME=value" line: NAME as the vocabulary spells it, the value as sent (GBK).
struct TSentValue {
  std::string Key;
  std::string Value;
  bool operator==(const TSentValue&) const = default;
};

// The set lines among an order list's lines, in order; a command set twice
// counts with its last value, at its first place.
std::vector<TSentValue> SentValues(const std::vector<std::string>& lines);

// The commands whose query lines ("AT+NAME?") are among an order list's lines.
std::set<std::string> QueriedKeys(const std::vector<std::string>& lines);

// The canonical key of a reply's name (ASCII case ignored); the name as it
// came when it is no command.
std::string KeyOfName(std::string_view name);

// What the set script of a unit's settings leaves out: the keys of its
// configuration file and of its values row, with their reasons, and the
// row's values among them in wire form, which are compared all the same.
struct TLeftOutValues {
  std::vector<TNotSent> Keys;
  std::vector<TSentValue> RowValues;
};
TLeftOutValues LeftOutValues(const TSettings& settings, const TModuleFamily& family,
                             const std::vector<TCmd>& fileKeys, const std::vector<TCmd>& rowKeys);

struct TMismatch {
  std::string Key;
  std::string Wanted;
  std::optional<std::string> Got;  // none: the query gave no value (an error answer)
  bool operator==(const TMismatch&) const = default;
};

struct TVerification {
  std::vector<TMismatch> Mismatches;
  std::vector<std::string> NotVerified;  // sent, but the query script does not read them
  std::size_t Matched = 0;  // values sent and read back the same
  std::vector<TNotSent> NotSent;  // keys of the file and of the row the set script left out
  // Nothing differs, and something was compared: a check that compared no
  // key shows nothing about the module.
  bool Passed() const { return Mismatches.empty() && Matched > 0; }
};

// `replies`: the value of each key the query run answered, by KeyOfName.
// `unsent`: the values row's values the set script left out, in wire form;
// a module that holds another value has a mismatch, one that holds it
// counts for nothing (it was not sent).
TVerification Verify(const std::vector<TSentValue>& sent, const std::set<std::string>& queried,
                     const std::map<std::string, std::string>& replies,
                     const std::vector<TSentValue>& unsent = {});

// The mismatches as a JSON array of {"key", "wanted", "got"} (got null when
// no value came); the command password's without its values.
std::string MismatchesJson(const std::vector<TMismatch>& mismatches);
// {"mismatches": [...], "not_verified": [...], "not_sent": [...], "matched": N}
std::string VerificationJson(const TVerification& verification);
// For people: a line per mismatch, one for the keys not verified, and one
// when no key could be compared, each after `header`. Texts from the module
// or the file have their control characters escaped.
std::string VerificationText(const std::string& header, const TVerification& verification);

}  // namespace dtu::cli
