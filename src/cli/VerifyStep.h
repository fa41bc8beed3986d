#pragma once
// The verification step on a port session: "Query all parameters" right
// after the set script, each value the script sent compared with the
// module's reply to its query.
#include <functional>

#include "cli/PortSession.h"
#include "cli/Verification.h"

namespace dtu::cli {

// Runs the query script on `session` and checks the set lines the session's
// last run sent (its order list) and the row's values in `leftOut`. `done`
// gets the query step's result and the verification; a step that did not
// end well leaves the values it did not read as mismatches.
void RunVerification(TPortSession& session, TLeftOutValues leftOut,
                     std::function<void(const TStepResult&, const TVerification&)> done);

}  // namespace dtu::cli
