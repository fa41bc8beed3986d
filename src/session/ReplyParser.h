#pragma once
// The response parser: takes a reply block apart into the command name and
// its value and stores the value into the settings (a version reply into the
// module family), then tells whoever shows them.
//
// A reply reads CR LF "+" name ":" value CR LF CR LF, usually followed by the
// success line, possibly preceded by the module's echo of the command.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "session/TextPort.h"
#include "support/DialogLogSink.h"
#include "vocab/ModuleFamily.h"
#include "vocab/Settings.h"

namespace dtu {

// The piece of `text` between the first `start` and the first `end`, both
// searched from the beginning independently. With 1-based positions p1 of
// `start` and p2 of `end` (0 when absent; an empty marker is absent) it begins at p1 + |start| and is
// p2 - p1 - |start| long; a beginning before the text counts as its first
// character, one after it gives empty text, a negative length counts as 0,
// and a length past the end stops there.
std::string ExtractBetween(std::string_view text, std::string_view start, std::string_view end);

// The family of a hardware version text: 1.x.x (10000..19999) HdKind1,
// 2.x.x (20000..29999) HdKind2, anything else HdUnknown.
THdVerSign VersionToSign(std::string_view text);

// The module's version reply, its answer to the version query: the newer
// family names it "+VER:", the older ones "+HDVER:" with a version whose
// number tells their family. Either way its text is the module's version.
struct TVersionReply {
  std::string_view Text;
  THdVerSign Sign;  // the family it tells
};
// What a reply's name and value say as a version reply; nothing for a reply
// of any other name.
std::optional<TVersionReply> ReadVersionReply(std::string_view name, std::string_view value);

class TReplyParser {
 public:
  TReplyParser(TSettings& settings, TModuleFamily& family, const ITextPort& port, IDialogLog& log);

  // Appends the script the pressed button asked for; called after a version
  // reply has set the hardware family.
  std::function<void()> RunScriptForMode;

  // Told each name and value HandleReply takes from a reply, as they came on
  // the line, before the value is stored (a check of what the module holds).
  std::function<void(std::string_view name, std::string_view value)> OnValue;

  // Told each command's value after it was stored (a version reply: after
  // the family was set, before the next script is appended), as it came.
  std::function<void(TCmd cmd, std::string_view value)> OnStored;

  // Logs the block in green, then stores its value unless it is the echo of
  // the last sent text, holds more than five "+", or has no name.
  void HandleReply(std::string_view rx);

  // Stores the value of a reply already known to answer the line sent (it
  // begins with CR LF "+" name ":"); nothing is logged.
  void TakeReply(std::string_view reply);

  // Stores one value by command name (ASCII case ignored); names that are no
  // command are ignored.
  void ApplyReply(std::string_view name, std::string_view value);

 private:
  TSettings& settings_;
  TModuleFamily& family_;
  const ITextPort& port_;
  IDialogLog& log_;
};

}  // namespace dtu
