#pragma once
// The line forms of the AT dialogue: what goes on the wire for a command.
#include <string>
#include <string_view>

#include "vocab/Vocabulary.h"

namespace dtu {

// Ends every AT line and builds the reply markers.
inline constexpr std::string_view LineTerminator = "\r\n";

// The configuration-state entry sequence, sent without terminator.
inline constexpr std::string_view EntryPlus = "+++";
inline constexpr std::string_view EntryA = "a";

// "AT+" name "?" CR LF
std::string QueryLine(TCmd cmd);
// "AT+" name "=" value CR LF; the value goes out as it stands.
std::string SetLine(std::string_view name, std::string_view value);
// "AT+" name CR LF
std::string BareLine(std::string_view name);

// A console text with every line break as CR LF, however the view
// stored it (LF, CR or CR LF).
std::string WithCrLfLineBreaks(std::string_view text);

// The automatic carriage return: CR LF is added to a text longer than one
// character that starts with "AT" (either case) and does not end in LF.
bool NeedsAutoLineEnd(std::string_view text);

}  // namespace dtu
