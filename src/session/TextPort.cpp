/*
 * Passes text to the connection control. Text that is written is logged in blue and restarts the
 * guard's silence; a closed port is logged in red instead.
 */
#include "session/TextPort.h"

#include "lang/LangTable.h"
#include "serial/CommControl.h"
#include "session/LineGuard.h"

namespace dtu {

void TCommTextPort::SendText(std::string_view text) {
  if (text.empty()) return;
  if (control_.SendText(text)) {
    log_.LogSent(text);
    if (guard_ != nullptr) guard_->NoteSent();
  } else {
    log_.LogError(LangText("info_ComNoOpen"));
  }
}

const std::string& TCommTextPort::LastSentText() const { return control_.LastSentText(); }

std::uint64_t TCommTextPort::SentCount() const { return control_.SentCount(); }

}  // namespace dtu
