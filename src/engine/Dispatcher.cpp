#include "engine/Dispatcher.h"

#include <string>

#include "engine/Markers.h"
#include "engine/ReplyParser.h"
#include "engine/Sequencer.h"

namespace dtu {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An answer that advances the run: a whole reply (start, separator and end),
// the success line, the configuration-state confirmation, or one of the two
// answers to the entry sequence.
bool IsAdvancingReply(std::string_view rx) {
  using namespace markers;
  const bool wholeReply = Contains(rx, ReplyStart) && Contains(rx, ReplySeparator) && Contains(rx, ReplyEnd);
  return wholeReply || Contains(rx, Success) || Contains(rx, ConfigEntered) || rx == AnswerToPlus ||
         rx == AnswerToA;
}

}  // namespace

TDispatcher::TDispatcher(TSequencer& sequencer, TReplyParser& parser, const ITextPort& port, IDialogLog& log)
    : sequencer_(sequencer), parser_(parser), port_(port), log_(log) {}

void TDispatcher::DispatchReceived(const char* data, std::uint16_t count) {
  if (data == nullptr || count == 0) {
    Dispatch({});
    return;
  }
  Dispatch(std::string_view(data, count));
}

void TDispatcher::Dispatch(std::string_view rx) {
  if (DispatchUpgradeBlock && DispatchUpgradeBlock(rx)) return;
  DispatchDialogue(rx);
}

void TDispatcher::DispatchDialogue(std::string_view rx) {
  // The echo of what was just sent is no answer: the wait goes on.
  if (rx != port_.LastSentText()) sequencer_.tmrRcv().Stop();

  if (Contains(rx, markers::Error)) {
    // Shown in red and skipped; the end of the list is not checked.
    log_.LogError(rx);
    ++sequencer_.Orders().OrderIndex;
    sequencer_.SendCurrentOrder();
  } else if (IsAdvancingReply(rx)) {
    parser_.HandleReply(rx);
    sequencer_.AdvanceOrders();
  } else {
    log_.LogInfo(rx);
  }
}

}  // namespace dtu
