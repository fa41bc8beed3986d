#pragma once
// The records a station wrote to its log, one JSON document a line.
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "common/TempDir.h"

namespace dtu::cli::test {

inline std::vector<nlohmann::json> ReadRecordLines(const std::string& logPath) {
  std::vector<nlohmann::json> records;
  std::istringstream lines(dtu::test::ReadFileBytes(logPath));
  for (std::string line; std::getline(lines, line);) records.push_back(nlohmann::json::parse(line));
  return records;
}

}  // namespace dtu::cli::test
