#pragma once
// The units a station has seen pass, by the identity a values file picks
// its rows with (SN or IMEI), each with the first record that tells of it:
// the passes in the record log, then those of the station's own run. A row
// whose unit passed with it is not given to another unit; a pass without
// values (its record's "values" is null) never got the row and is kept
// apart.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/StationRecord.h"
#include "vocab/Vocabulary.h"

namespace dtu::cli {

class TProvisionedUnits {
 public:
  explicit TProvisionedUnits(TCmd keyColumn = TCmd::SN) : keyColumn_(keyColumn) {}

  // Takes the passes among the records of a log (its whole text, named
  // `logName` in messages). A last line without its line end is a record
  // an earlier run could not finish and is skipped; so is any other line
  // that tells of a pass but is no whole record: their numbers come back.
  std::vector<int> TakeLog(std::string_view text, const std::string& logName);
  // A unit of this run passed; `logName` is where its record went.
  void Passed(const TUnitRecord& record, const std::string& logName);

  // "already provisioned: record 1b4e28ba-... at station ST-7,
  // 2026-12-13T10:00:00.000+00:00 in LOG" when a unit with this identity
  // (GBK) passed; else empty. A record without an id (an older log) is
  // named by its unit number, "unit 3 at 2026-...", and one without a
  // station leaves it out.
  std::string Provisioned(std::string_view identity) const;
  // "record 1b4e28ba-... at station ST-7, 2026-... in LOG": the first pass
  // of a unit with this identity (GBK) in a run without values; else empty.
  std::string PassedWithoutRow(std::string_view identity) const;

  // The identity of a record's unit that the rows are picked by (GBK).
  const std::string& KeyOf(const TUnitRecord& record) const;

 private:
  TCmd keyColumn_;
  std::map<std::string, std::string, std::less<>> first_;  // identity (UTF-8) -> where its first pass is told
  std::map<std::string, std::string, std::less<>> withoutRow_;  // likewise for passes without values
};

}  // namespace dtu::cli
