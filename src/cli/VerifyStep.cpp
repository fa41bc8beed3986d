/*
 * Runs the query script after a set script and checks its replies. A hook on the engine's reply
 * parser collects each value under its canonical key while the query runs. When the step ends, the
 * hook is removed and the sent values are compared with what came back.
 */
#include "cli/VerifyStep.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace dtu::cli {

void RunVerification(TPortSession& session, TLeftOutValues leftOut,
                     std::function<void(const TStepResult&, const TVerification&)> done) {
  // Taken before the query runs, because afterwards the session's sent lines are the query
  // script's, which the completion reads for the queried keys.
  std::vector<TSentValue> sent = SentValues(session.SentLines());
  // The values as the parser takes them from the replies, before they are stored.
  auto replies = std::make_shared<std::map<std::string, std::string>>();
  TReplyParser& parser = session.CommandEngine().Parser();
  parser.OnValue = [replies](std::string_view name, std::string_view value) {
    (*replies)[KeyOfName(name)] = std::string(value);
  };
  session.QueryAll([&session, &parser, sent = std::move(sent), replies, leftOut = std::move(leftOut),
                    done = std::move(done)](const TStepResult& result) {
    // Unhooked before comparing, so replies of any later run no longer write into this map.
    parser.OnValue = nullptr;
    TVerification verification = Verify(sent, QueriedKeys(session.SentLines()), *replies, leftOut.RowValues);
    verification.NotSent = leftOut.Keys;
    done(result, verification);
  });
}

}  // namespace dtu::cli
