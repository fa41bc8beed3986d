#pragma once
// JSON read from a file, where a line may be anything. The library builds
// and frees a value without recursion, but writes one back (dump) by
// calling itself for each level of arrays and objects: a line of 100,000
// brackets would run the stack out. So a text nested deeper than any
// record is refused before it is parsed, by a scan that does not recurse.
#include <string_view>

#include <nlohmann/json.hpp>

namespace dtu::cli {

// The levels of arrays and objects a JSON text from a file may hold. A
// record has three (the record, its "errors", each error); the rest is
// room for fields to come, far below what the stack could take.
inline constexpr int kJsonNestingLimit = 32;

// Whether `text` opens more than kJsonNestingLimit arrays and objects one
// inside another; brackets inside strings do not count.
bool NestedTooDeep(std::string_view text);

// The JSON value `text` holds; discarded (is_discarded()) when it is none
// or nested too deep.
nlohmann::json JsonFromFile(std::string_view text);

}  // namespace dtu::cli
