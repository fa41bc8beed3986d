#pragma once
// The station's values step, between a unit's identity and its set script:
// the row of the values file for the unit's identity (none: the unit gets
// nothing), not one whose unit passed already or that another unit under
// way holds, then the unit's settings with its placeholders filled in and
// checked. A row's value the set script would leave out fails the unit: a
// row exists only to be sent. Nothing has been written to the unit when it
// fails here. Stations on other folders may share the record log: before a
// unit takes its row, the records they added since the last look are read
// and the row is claimed beside the log (RowClaims.h), all under the log's
// lock, so that a row passed or under way at any of them is refused.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/ProvisionedUnits.h"
#include "cli/RecordLog.h"
#include "cli/RowClaims.h"
#include "cli/StationRecord.h"
#include "cli/UnitValues.h"

namespace dtu::cli {

class TStationValues {
 public:
  explicit TStationValues(const TUnitValues& values);

  // With a values file: the passes the record log holds already, and the
  // file of the rows under way beside it, where `stationId` and `host` name
  // this station. The log is looked at again before each unit takes its
  // row. Empty when read, else why not; `notes` gets a line for each record
  // skipped.
  std::string ReadLog(TRecordLog& log, const std::string& stationId, const std::string& host,
                      std::vector<std::string>& notes);
  // Gets the notes of the later looks at the log, a line each.
  std::function<void(const std::string& note)> OnNote;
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
    // Where a unit of its identity passed before in a run without values
    // (ProvisionedUnits.h); empty when none did.
    std::string PassedWithoutRow;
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
  // Under the log's lock: the records added since the last look (all of
  // them again when the log was replaced or cut shorter). Empty when read,
  // else why not.
  std::string CatchUp(std::vector<std::string>& notes);
  // Whether a row may go to the unit, and held for it when it may: empty
  // then, else why not.
  std::string Hold(int unit, const std::string& key, const std::string& keyName, TSettled& settled);

  const TUnitValues& values_;
  TProvisionedUnits provisioned_;
  std::string logName_;
  bool retest_ = false;
  std::map<std::string, int> held_;  // identity (GBK) -> the unit under way that holds its row
  TRecordLog* log_ = nullptr;  // with a log file
  std::uint64_t read_ = 0;     // how far it was read: the end of its last whole line
  int linesRead_ = 0;
  int replacements_ = 0;  // the log's Replacements() when it was read
  TRowClaims claims_;
};

}  // namespace dtu::cli
