#pragma once
// The dialogue with a module as events: every line the engine logs (a text
// sent, a block received, an error, a note) goes to whoever listens.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/DialogLogSink.h"

namespace dtu {

enum class TDialogueKind : std::uint8_t { Info, Received, Sent, Error };

struct TDialogueLine {
  std::string Text;  // GBK; may hold line breaks
  TDialogueKind Kind;
};

class TDialogue final : public IDialogLog {
 public:
  void LogReceived(std::string_view text) override { Emit(text, TDialogueKind::Received); }
  void LogSent(std::string_view text) override { Emit(text, TDialogueKind::Sent); }
  void LogInfo(std::string_view text) override { Emit(text, TDialogueKind::Info); }
  void LogError(std::string_view text) override { Emit(text, TDialogueKind::Error); }

  std::function<void(const TDialogueLine& line)> OnLine;

 private:
  void Emit(std::string_view text, TDialogueKind kind) {
    if (OnLine) OnLine(TDialogueLine{std::string(text), kind});
  }
};

}  // namespace dtu
