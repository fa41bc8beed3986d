/*
 * Renders a dialogue line as its kind's mark, a space, and its UTF-8 text, masked unless secrets
 * are shown.
 */
#include "cli/DialogueText.h"

#include "support/ControlEscape.h"
#include "support/Gbk.h"
#include "vocab/Secrets.h"

namespace dtu::cli {

std::string DialogueText(const TDialogueLine& line, bool showSecrets, TLineEnds lineEnds) {
  // Indexed by the kind's numeric value, so this order must follow the kind enum's.
  static constexpr const char* kMarks[] = {"  ", "<-", "->", "!!"};
  std::string text = GbkToUtf8(showSecrets ? line.Text : MaskSecrets(line.Text));
  // Replaced before escaping, so EscapeForLine never sees these line ends.
  if (lineEnds == TLineEnds::AsSpaces)
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
  return std::string(kMarks[static_cast<int>(line.Kind)]) + ' ' + EscapeForLine(text);
}

}  // namespace dtu::cli
