#pragma once
// The values rows under way at the stations that share a record log, kept
// in the file beside it (LOG.claims) so that a row is given to one unit at
// a time across them all. A claim is a JSON line: the identity that picks
// the row, the claiming station's slot in the file, its station id, host
// and since when. Claims whose station no longer runs are dropped when
// read. Every call is made while the log's lock is held.
#include <string>

#include "cli/RowClaimsFile.h"

namespace dtu::cli {

class TRowClaims {
 public:
  // Opens LOG.claims beside the log file at `logPath`; `stationId` and `host` (may be empty)
  // name this station in its claims. Empty when done, else why not.
  std::string Open(const std::string& logPath, const std::string& stationId, const std::string& host);
  bool IsOpen() const { return open_; }

  // Notes the row of `identity` (UTF-8) as under way here, unless another
  // running station has: then `elsewhere` tells where ("at station ST-2 on
  // host line-2 since 2026-12-13T10:00:00.000+00:00") and nothing is noted.
  // Empty when the file could be read and written, else why not.
  std::string Take(const std::string& identity, std::string& elsewhere);
  // The row of `identity` is no longer under way here.
  std::string Release(const std::string& identity);

  const std::string& Path() const { return file_.Path(); }

 private:
  TRowClaimsFile file_;
  bool open_ = false;
  std::string stationId_;
  std::string host_;
};

}  // namespace dtu::cli
