#pragma once
// The values one unit receives: the configuration file's, then the row of
// the values file for its identity on top (each cell read as the text after
// "KEY=" in Cfg.ini and written into a copy of the configuration, so it
// means what the same text there means), then its identity in place of the
// placeholders. Checked as a configuration file is before anything is
// sent: no line break or NUL in a value, nothing the window would send
// otherwise, and every value sent GBK text.
#include <optional>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/Placeholders.h"
#include "cli/ValuesFile.h"
#include "cli/Verification.h"
#include "support/IniFile.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu::cli {

struct TUnitSettings {
  TSettings Settings;
  // Why they must not be sent, a line each, for people; empty when they may.
  std::vector<std::string> Problems;
  // A placeholder names an identity the module did not give.
  bool IdentityMissing = false;
};

// Why the set script of `settings` must not go out as it stands: the
// configuration file's checks (ConfigProblems), then each value sent that
// is no GBK text.
std::vector<std::string> ValueProblems(const TSettings& settings, const TModuleFamily& family, const TIniFile& file);

class TUnitValues {
 public:
  // Reads the values file of --values, if any, and checks the placeholders
  // and NUL bytes of the configuration and of that file; without any
  // placeholder or values file also the configuration's values as they
  // will be sent. Why not, a line each for stderr; empty when every unit
  // may go on.
  std::vector<std::string> Load(const TCliOptions& options, const TIniFile& config);

  // The values file, or nullptr without --values.
  const TValuesFile* File() const { return file_ ? &*file_ : nullptr; }
  // The identities a unit's values depend on: the values file's key column,
  // then those the placeholders name. Empty: every unit gets the same.
  const std::vector<TCmd>& NeededIdentity() const { return needed_; }

  // The settings of a unit with this identity and row (nullptr: none).
  TUnitSettings Compose(const TValuesRow* row, const TUnitIdentity& identity, const TModuleFamily& family) const;

  // What the set script of a unit's `settings` leaves out of the
  // configuration's keys and the values file's columns.
  TLeftOutValues LeftOut(const TSettings& settings, const TModuleFamily& family) const;

  // The station's check at start of what the set script would leave out:
  // a configuration key of the advanced group while ShowMore is off, or of a
  // group switched off, is accepted only with `basicOnly`; one that another
  // work mode would send is accepted, unless it holds a placeholder (then it
  // was meant to be sent per unit) and `basicOnly` is not given; a values
  // file's key is never accepted, checked for every row on top of the
  // configuration.
  struct TStartCheck {
    std::vector<std::string> Refusals;  // a line each, for people; empty: the station may start
    std::vector<TNotSent> Accepted;      // the configuration's keys left out, for a note
  };
  TStartCheck CheckLeftOut(bool basicOnly) const;

 private:
  std::optional<TIniFile> config_;
  std::optional<TValuesFile> file_;
  std::vector<TCmd> needed_;
};

}  // namespace dtu::cli
