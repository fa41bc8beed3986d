#pragma once
// The summary `dtuctl records` prints of a station's records: the counts,
// the pass rate (of the records not interrupted, and not of a port another
// program held), the failures by step and by key, the first and last unit.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "cli/RecordReader.h"

namespace dtu::cli {

// The step a record that did not pass failed in: an error's own "step"; for
// a fail what its reason names (save-default, restart, apply), else apply
// when the module refused a value while it was set, else verify.
std::string FailureStep(const TReadRecord& record);

class TRecordsSummary {
 public:
  void Add(const TReadRecord& record);
  // The summary, one item a line, for a terminal: texts from the file have
  // their control characters escaped.
  std::string Text() const;

 private:
  std::size_t records_ = 0;
  std::size_t passed_ = 0;
  std::size_t failed_ = 0;
  std::size_t errors_ = 0;  // not interrupted
  std::size_t interrupted_ = 0;
  std::size_t portBusy_ = 0;  // neither: the module was never reached
  std::map<std::string, std::size_t> bySteps_;
  std::map<std::string, std::size_t> byKeys_;
  std::optional<TReadRecord> first_;  // by start time, the earlier in the file on a tie
  std::optional<TReadRecord> last_;   // by start time, the later in the file on a tie
};

}  // namespace dtu::cli
