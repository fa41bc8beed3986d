#pragma once
// A parameter value, in the configuration file or in a values file, may name
// the unit's identity: "{SN}", "{IMEI}", "{ICCID}" and "{MEID}" become what
// the module answered to that query, so that `REGDT=dtu-{IMEI}` gives every
// unit its own registration data. "{{" stands for "{" and "}}" for "}". The
// values are GBK: a brace byte that is the second byte of a double-byte
// character is part of that character, not a brace.
#include <string>
#include <string_view>
#include <vector>

#include "vocab/Vocabulary.h"

namespace dtu::cli {

// What a module said of itself (GBK); empty where it gave nothing.
struct TUnitIdentity {
  std::string Sn;
  std::string Iccid;
  std::string Imei;
  std::string Meid;

  // The answer to `cmd` (SN, ICCID, IMEI, MEID); empty for any other.
  const std::string& Of(TCmd cmd) const;
};

// Why `value` cannot be expanded, for people (UTF-8): a name in braces that
// is no identity, or a brace without its pair. Empty when it can.
std::string PlaceholderError(std::string_view value);

// The identities a well-formed `value` names, each once, in order.
std::vector<TCmd> PlaceholderNames(std::string_view value);

// A well-formed `value` with each placeholder replaced by the identity it
// names and the doubled braces made single. `missing` gets the name of the
// first placeholder whose identity is empty, else stays as it is.
std::string ExpandPlaceholders(std::string_view value, const TUnitIdentity& identity, std::string& missing);

}  // namespace dtu::cli
