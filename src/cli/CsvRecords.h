#pragma once
// Comma-separated records as RFC 4180 describes them: a record a line, its
// fields separated by commas; a field that begins with a double quote ends
// at the next lone one and may hold commas, line breaks and doubled quotes
// (each "" one quote). A line ends with CR LF, LF or CR. Lines that hold
// nothing at all are no records. The reader works on bytes: commas, quotes
// and line ends are never the second byte of a GBK character.
#include <string>
#include <string_view>
#include <vector>

namespace dtu::cli {

struct TCsvRecord {
  int Line = 0;  // where it begins, from 1
  std::vector<std::string> Fields;
};

struct TCsvRead {
  std::vector<TCsvRecord> Records;
  int ErrorLine = 0;  // where the text breaks the rules; 0: it does not
  std::string Error;  // why, for people
};

TCsvRead ReadCsvRecords(std::string_view text);

}  // namespace dtu::cli
