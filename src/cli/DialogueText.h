#pragma once
// A line of a module's dialogue as dtuctl shows it (-v) and keeps it (a
// unit's transcript): its mark, "->" sent, "<-" received, "!!" an error,
// blank for a note of the tool's own; a space; then its text in UTF-8 with
// control characters escaped and the command password's value as "***"
// unless `showSecrets`.
#include <string>

#include "session/Dialogue.h"

namespace dtu::cli {

// `lineEnds`: how CR and LF are shown, as spaces (a terminal line) or
// escaped ("\r\n", a transcript, where they tell what was on the wire).
enum class TLineEnds { AsSpaces, Escaped };

std::string DialogueText(const TDialogueLine& line, bool showSecrets, TLineEnds lineEnds);

}  // namespace dtu::cli
