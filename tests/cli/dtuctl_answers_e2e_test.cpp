// dtuctl takes only the answer to the line it sent: a module's start-up
// message, or anything else that is not that answer, is waited past within
// the reply time-out, then the run's one recovery follows; a step that still
// gets no answer names what came instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "CtlProcess.h"
#include "ScriptedModule.h"

namespace dtu::cli::test {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;
using Lines = std::vector<std::string>;


const std::string kBanner = "\r\nline 7\r\n";

TEST(DtuctlAnswers, AStartUpMessageInPlaceOfAnAnswerIsWaitedPastAndTheEntryRecovers) {
  // Restarting: the first time `line` comes, it is lost and the start-up
  // message comes in its place; the line sent again in the recovery is
  // answered.
  const std::string lines[] = {"+++", "AT+WKMOD?\r\n"};
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    ScriptedModule module([&line](const std::string& text, int seen) -> std::optional<std::string> {
      if (text == line && seen == 0) return kBanner;
      return std::nullopt;
    });
    ASSERT_TRUE(module.Ok());
    TempDir dir;
    WriteFileBytes(dir.File("cfg.ini"), "[WKMOD]\r\nWKMOD=NET\r\n");
    const CtlResult run = RunCtl(dir, {"apply", "--port", module.Path(), "--config", dir.File("cfg.ini"),
                                       "--reply-timeout", "1000", "--verify", "-v"});
    // The work mode reads back as the generic module's "1": the verification
    // ran to its end, with the value of the recovered query.
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "mismatch WKMOD: sent 'NET', module has '1'")) << run.out;
    const Lines received = module.Received();
    EXPECT_GE(std::count(received.begin(), received.end(), line), 2);
    EXPECT_TRUE(std::find(received.begin(), received.end(), "AT+WKMOD=NET\r\n") != received.end());
  }
}

TEST(DtuctlAnswers, AStepThatGetsOnlyOtherTextNamesIt) {
  struct Case {
    const char* what;
    std::string line;    // the line answered otherwise
    std::string answer;  // ... with this
    std::string reason;
  };
  const Case cases[] = {
      {"the start-up message for every +++", "+++", kBanner,
       "no answer to +++; the module sent \"line 7\" instead"},
      {"a version without its +VER: line", "AT+VER?\r\n", "V2.2.6\r\n\r\nOK\r\n\r\n",
       "the module's version reply was not understood: \"V2.2.6 OK\""},
      {"another command's reply", "AT+WKMOD?\r\n", "\r\n+SOCKA:TCP,h,1\r\n\r\nOK\r\n\r\n",
       "no answer to AT+WKMOD?; the module sent \"+SOCKA:TCP,h,1 OK\" instead"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedModule module([&c](const std::string& text, int) -> std::optional<std::string> {
      if (text == c.line) return c.answer;
      return std::nullopt;
    });
    ASSERT_TRUE(module.Ok());
    TempDir dir;
    const CtlResult run = RunCtl(dir, {"query", "--port", module.Path(), "--reply-timeout", "1000"});
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_TRUE(Has(run.err, c.reason)) << run.err;
  }
}

}  // namespace
}  // namespace dtu::cli::test
