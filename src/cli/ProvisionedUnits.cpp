#include "cli/ProvisionedUnits.h"

#include <nlohmann/json.hpp>

#include "cli/JsonFromFile.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

// The record by its id; one of a log from before the ids by its unit number,
// which only its own run told apart.
std::string FirstPass(const std::string& recordId, int unit, const std::string& stationId, const std::string& start,
                      const std::string& logName) {
  std::string text = recordId.empty() ? "unit " + std::to_string(unit) : "record " + recordId;
  if (!stationId.empty()) text += " at station " + stationId + ",";
  else text += " at";
  return text + " " + start + " in " + logName;
}

std::string TextOf(const nlohmann::json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::vector<int> TProvisionedUnits::TakeLog(std::string_view text, const std::string& logName) {
  // The records hold their texts as UTF-8.
  const std::string field = keyColumn_ == TCmd::IMEI ? "imei" : "sn";
  std::vector<int> skipped;
  // A last line without its line end is no record: it is never looked at.
  int number = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1) {
    ++number;
    const std::string_view line = text.substr(start, end - start);
    // Only a pass counts; the others need not be taken apart.
    if (line.find("\"result\":\"pass\"") == std::string_view::npos) continue;
    const nlohmann::json record = JsonFromFile(line);
    if (!record.is_object() || !record.contains("result") || record["result"] != "pass" ||
        !record.contains("unit") || !record["unit"].is_number_integer() || !record.contains("start") ||
        !record["start"].is_string()) {
      skipped.push_back(number);
      continue;
    }
    const auto identity = record.find(field);
    if (identity == record.end() || !identity->is_string() || identity->get<std::string>().empty()) continue;
    // A pass of a run without values never got the row; a record from
    // before the row was recorded is taken as having had it.
    const auto row = record.find("values");
    auto& passes = row != record.end() && row->is_null() ? withoutRow_ : first_;
    passes.emplace(identity->get<std::string>(),
                   FirstPass(TextOf(record, "record_id"), record["unit"].get<int>(), TextOf(record, "station_id"),
                             record["start"].get<std::string>(), logName));
  }
  return skipped;
}

void TProvisionedUnits::Passed(const TUnitRecord& record, const std::string& logName) {
  const std::string& identity = KeyOf(record);
  if (identity.empty()) return;
  first_.emplace(GbkToUtf8(identity),
                 FirstPass(record.RecordId, record.Unit, record.StationId, LocalTimeText(record.Start), logName));
}

std::string TProvisionedUnits::Provisioned(std::string_view identity) const {
  const auto found = first_.find(GbkToUtf8(identity));
  return found == first_.end() ? std::string() : "already provisioned: " + found->second;
}

std::string TProvisionedUnits::PassedWithoutRow(std::string_view identity) const {
  const auto found = withoutRow_.find(GbkToUtf8(identity));
  return found == withoutRow_.end() ? std::string() : found->second;
}

const std::string& TProvisionedUnits::KeyOf(const TUnitRecord& record) const {
  return keyColumn_ == TCmd::IMEI ? record.Imei : record.Sn;
}

}  // namespace dtu::cli
