#pragma once
// The keys of a configuration file and of a values row that the set script
// leaves out, each with the reason the window's rules give (the advanced
// parameters while ShowMore is off, a group whose switch is off, a work mode
// that does not send them): a value the user wrote is never dropped without
// a word.
#include <string>
#include <vector>

#include "support/IniFile.h"
#include "vocab/Settings.h"
#include "vocab/SettingsStore.h"

namespace dtu::cli {

struct TNotSent {
  std::string Key;
  std::string Reason;  // "ShowMore=OFF in [System]", "REGEN=OFF in [Reg]", ...
  TLeftOutBy By = TLeftOutBy::Nothing;
  bool operator==(const TNotSent&) const = default;
};

// The parameter keys `file` holds, in the file's order.
std::vector<TCmd> FileKeys(const TIniFile& file);

// Of `keys`, those the set script of `settings` leaves out, in the order
// given, each once.
std::vector<TNotSent> NotSent(const TSettings& settings, const std::vector<TCmd>& keys);

// "not sent (R1): A, B; not sent (R2): C", the keys grouped by their reason
// in the order the reasons first come; empty for none.
std::string NotSentText(const std::vector<TNotSent>& keys);
// [{"key":"APN","reason":"ShowMore=OFF in [System]"}, ...]
std::string NotSentJson(const std::vector<TNotSent>& keys);

}  // namespace dtu::cli
