#pragma once
// The station's values step, between a unit's identity and its set script:
// the row of the values file for the unit's identity (none: the unit gets
// nothing), not one whose unit passed already or that another unit under
// way holds, then the unit's settings with its placeholders filled in and
// checked. A row's value the set script would leave out fails the unit: a
// row exists only to be sent. Nothing has been written to the unit when it
// fails here.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ProvisionedUnits.h"
#include "cli/StationRecord.h"
#include "cli/UnitValues.h"

namespace dtu::cli {

class TStationValues {
 public:
  explicit TStationValues(const TUnitValues& values);

  // With a values file: the passes the record log at `path` holds already
  // (`logName` in messages). Empty when read, else why not; `notes` gets a
  // line for each record skipped.
  std::string ReadLog(const std::string& path, const std::string& logName, std::vector<std::string>& notes);
  // Where this run's records go, named in "already provisioned".
  void SetLogName(const std::string& logName) { logName_ = logName; }
  // A unit whose row went to a unit that passed is provisioned again (--retest).
  void SetRetest(bool retest) { retest_ = retest; }

  struct TSettled {
    std::string Failure;  // why the unit gets nothing, for people; empty when it may go on
    TSettings Settings;   // what it gets
    // The row it got, keys and values as the file has them; none without one.
    std::optional<std::vector<std::pair<std::string, std::string>>> Row;
    bool Retest = false;  // its row's unit passed before, and --retest lets it go on
    // The keys its set script leaves out; never one of its row's.
    TLeftOutValues LeftOut;
  };
  // The values of unit number `unit` with this identity; its row is held
  // for it until UnitDone.
  TSettled Settle(int unit, const TUnitIdentity& identity, const TModuleFamily& family);
  // A unit's record is written: its row is free again, or used for good
  // when it passed.
  void UnitDone(const TUnitRecord& record);

 private:
  const TUnitValues& values_;
  TProvisionedUnits provisioned_;
  std::string logName_;
  bool retest_ = false;
  std::map<std::string, int> held_;  // identity (GBK) -> the unit under way that holds its row
};

}  // namespace dtu::cli
