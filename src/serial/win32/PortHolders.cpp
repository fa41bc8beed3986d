#include "serial/PortHolders.h"

namespace dtu {

// Windows tells a program neither which process holds a COM port nor
// whether one does: the open is exclusive, and a held port only fails to open.

THolderSearch FindPortHolders(const std::string&, const TProcView&) {
  THolderSearch search;
  search.Complete = false;
  return search;
}

bool ProcessRuns(std::string_view, const TProcView&) { return false; }

std::vector<std::string> BusyNotes(const std::string& lead, const TPortInfo&, const TProcView&) {
  return {lead + "; which program holds it is not known on this system"};
}

std::vector<std::string> SharedPortNotes(const TPortInfo&, const TProcView&) { return {}; }

}  // namespace dtu
