#include "session/TextPort.h"

#include "serial/CommControl.h"

namespace dtu {

void TCommTextPort::SendText(std::string_view text) { control_.SendText(text); }

const std::string& TCommTextPort::LastSentText() const { return control_.LastSentText(); }

std::uint64_t TCommTextPort::SentCount() const { return control_.SentCount(); }

}  // namespace dtu
