#pragma once
// What a shift's records say of its units rather than of its records: a
// unit is an SN (a record without one is a unit of its own), tested once
// or again. Its first and last records, Ctrl+C's interrupted ones left
// out, give the first-pass yield and its final result; units that failed
// and never passed are listed; the records are counted per clock hour. A
// record of a port another program held makes no unit: it is counted apart.
#include <string>
#include <vector>

#include "cli/RecordReader.h"

namespace dtu::cli {

// The records in unit order: by start time, then by unit number, then as read.
void SortInUnitOrder(std::vector<TReadRecord>& records);

// The shift's part of the summary, one item a line, texts from the files
// escaped; `records` in unit order.
std::string ShiftText(const std::vector<TReadRecord>& records);

}  // namespace dtu::cli
