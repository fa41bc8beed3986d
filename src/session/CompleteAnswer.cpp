/*
 * Decides, from the bytes gathered so far and the last text sent, whether the module's answer is
 * finished.
 */
#include "session/CompleteAnswer.h"

#include "session/AtLines.h"
#include "session/Markers.h"

namespace dtu {

bool EndsWithCompleteAnswer(std::string_view gathered, std::string_view lastSent) {
  using namespace markers;
  if (gathered.ends_with(Success)) return true;
  if (gathered.ends_with(ReplyEnd)) {
    // The error code lies between the marker and the end.
    const std::size_t error = gathered.rfind(Error);
    // The marker must end before the final CR LF CR LF: "+ERR:5" CR LF CR LF is 10 bytes, marker
    // at 0, and 0+5 <= 6.
    if (error != std::string_view::npos && error + Error.size() <= gathered.size() - ReplyEnd.size()) return true;
  }
  if (gathered == AnswerToA || gathered.ends_with(ConfigEntered)) return true;
  return gathered == AnswerToPlus && lastSent == EntryPlus;
}

}  // namespace dtu
