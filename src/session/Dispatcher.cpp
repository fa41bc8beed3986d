#include "session/Dispatcher.h"

#include <string>

#include "session/AwaitedAnswer.h"
#include "session/Markers.h"
#include "session/ReplyParser.h"
#include "session/Sequencer.h"

namespace dtu {
namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// An answer that advances the run: a whole reply (start, separator and end),
// the success line, the configuration-state confirmation, or one of the two
// answers to the entry sequence.
// What is gathered for one answer at most; a longer stream keeps its end.
constexpr std::size_t kMaxGathered = 1 << 20;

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
  if (MatchAnswers) {
    DispatchMatched(rx);
    return;
  }
  DispatchDialogue(rx);
}

std::string_view TDispatcher::Unanswered() const {
  return gatheredFor_ == port_.SentCount() ? std::string_view(gathered_) : std::string_view();
}

void TDispatcher::DispatchMatched(std::string_view rx) {
  const std::string& sent = port_.LastSentText();
  if (gatheredFor_ != port_.SentCount()) {
    gathered_.clear();
    gatheredFor_ = port_.SentCount();
  }
  gathered_ += rx;
  if (gathered_.size() > kMaxGathered) gathered_.erase(0, gathered_.size() - kMaxGathered);
  const TAwaitedAnswer answer = FindAwaitedAnswer(gathered_, sent);
  switch (answer.Kind) {
    case TAnswerKind::Unknown:
      gathered_.clear();
      DispatchDialogue(rx);
      return;
    case TAnswerKind::Pending:
      log_.LogInfo(rx);
      return;
    case TAnswerKind::Error: {
      // Shown whole, also when its start came in an earlier block.
      const std::string error = rx.find(markers::Error) != std::string_view::npos ? std::string(rx)
                                                                                   : gathered_.substr(answer.Start);
      gathered_.clear();
      sequencer_.tmrRcv().Stop();
      log_.LogError(error);
      ++sequencer_.Orders().OrderIndex;
      sequencer_.SendCurrentOrder();
      return;
    }
    case TAnswerKind::Answer: {
      const std::string reply = gathered_.substr(answer.Start);
      gathered_.clear();
      sequencer_.tmrRcv().Stop();
      log_.LogReceived(rx);
      parser_.TakeReply(reply);
      sequencer_.AdvanceOrders();
      return;
    }
  }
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
