/*
 * Keeps the claims file of a shared log. Each of Take and Release reads the whole file, keeps only
 * the claims of live slots, changes the list and writes it all back. Every write therefore drops
 * the claims of stations that died, along with any line that is no claim. Open must succeed first,
 * since it opens the file and takes this station's slot.
 */
#include "cli/RowClaims.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <vector>

#include "cli/StationRecord.h"

namespace dtu::cli {
namespace {

// Gives empty text when the key is missing or not a string.
std::string TextOf(const nlohmann::json& claim, const char* key) {
  const auto found = claim.find(key);
  return found != claim.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Empty text is written as JSON null, so a station without an id or host shows null in its claim.
nlohmann::json TextOrNull(const std::string& text) { return text.empty() ? nlohmann::json() : nlohmann::json(text); }

// The claims of the file whose station still runs (this one's among them);
// a line that is no claim goes too.
std::vector<nlohmann::json> Live(const std::string& text, const TRowClaimsFile& file) {
  std::vector<nlohmann::json> live;
  // Only lines ending in '\n' are parsed; text after the last newline is dropped on the next
  // write.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    // Parsing without exceptions gives a non-object for a bad line, which the check below skips.
    nlohmann::json claim = nlohmann::json::parse(text.substr(start, end - start), nullptr, false);
    if (!claim.is_object() || !claim.contains("slot") || !claim["slot"].is_number_integer() ||
        !claim.contains("key") || !claim["key"].is_string())
      continue;
    const int slot = claim["slot"].get<int>();
    // This station's own claims are kept too, since its slot is its own and so not "held" by
    // another.
    if (slot == file.Slot() || file.SlotHeld(slot)) live.push_back(std::move(claim));
  }
  return live;
}

std::string Lines(const std::vector<nlohmann::json>& claims) {
  std::string text;
  for (const nlohmann::json& claim : claims)
    text += claim.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  return text;
}

std::string Where(const nlohmann::json& claim) {
  const std::string station = TextOf(claim, "station_id");
  const std::string host = TextOf(claim, "host");
  // A station without an id still gets a place in the text; the host part is left out when it is
  // empty.
  std::string text = station.empty() ? "at a station without --station-id" : "at station " + station;
  if (!host.empty()) text += " on host " + host;
  return text + " since " + TextOf(claim, "since");
}

}  // namespace

std::string TRowClaims::Open(const std::string& logPath, const std::string& stationId, const std::string& host) {
  stationId_ = stationId;
  host_ = host;
  if (std::string why = file_.Open(logPath + ".claims"); !why.empty()) return why;
  open_ = true;
  return {};
}

std::string TRowClaims::Take(const std::string& identity, std::string& elsewhere) {
  elsewhere.clear();
  std::string text;
  if (std::string why = file_.Read(text); !why.empty()) return why;
  std::vector<nlohmann::json> live = Live(text, file_);
  for (const nlohmann::json& claim : live)
    if (claim["key"] == identity && claim["slot"] != file_.Slot()) {
      elsewhere = Where(claim);
      return {};
    }
  live.push_back({{"key", identity},
                  {"slot", file_.Slot()},
                  {"station_id", TextOrNull(stationId_)},
                  {"host", TextOrNull(host_)},
                  {"since", LocalTimeText(std::chrono::system_clock::now())}});
  return file_.Write(Lines(live));
}

std::string TRowClaims::Release(const std::string& identity) {
  std::string text;
  if (std::string why = file_.Read(text); !why.empty()) return why;
  std::vector<nlohmann::json> live = Live(text, file_);
  // Only this slot's claims on `identity` go. The file is rewritten even when none matched, which
  // still drops any dead claims.
  std::erase_if(live, [&](const nlohmann::json& claim) {
    return claim["key"] == identity && claim["slot"] == file_.Slot();
  });
  return file_.Write(Lines(live));
}

}  // namespace dtu::cli
