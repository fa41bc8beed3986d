#include "cli/VerifyStep.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace dtu::cli {

void RunVerification(TPortSession& session, std::function<void(const TStepResult&, const TVerification&)> done) {
  TAppCore& core = session.Core();
  std::vector<TSentValue> sent = SentValues(core.Orders().Entries());
  // The values as the window's parser takes them from the replies, before
  // they land in the controls.
  auto replies = std::make_shared<std::map<std::string, std::string>>();
  core.Parser().OnValue = [replies](std::string_view name, std::string_view value) {
    (*replies)[KeyOfName(name)] = std::string(value);
  };
  session.RunButton(core.Form().btnAskAll, [&core, sent = std::move(sent), replies,
                                            done = std::move(done)](const TStepResult& result) {
    core.Parser().OnValue = nullptr;
    done(result, Verify(sent, QueriedKeys(core.Orders().Entries()), *replies));
  });
}

}  // namespace dtu::cli
