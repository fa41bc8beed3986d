#pragma once
// The name a station's record goes by: a random (version 4) UUID,
// "1b4e28ba-2fa1-4d2b-883f-0016d3cca427", unique across runs and stations
// where the unit number of a run is not.
#include <cstddef>
#include <string>
#include <string_view>

namespace dtu::cli {

// Fills `bytes` from the system's random source. Empty when done, else why not.
std::string SystemRandomBytes(unsigned char* bytes, std::size_t count);

// A new id in `id`. Empty when made, else why not (the system gave no random bytes).
std::string NewRecordId(std::string& id);

// Whether `text` is an id as NewRecordId makes them: lower-case hex in
// 8-4-4-4-12 groups, version 4, the RFC 4122 variant.
bool IsRecordId(std::string_view text);

}  // namespace dtu::cli
