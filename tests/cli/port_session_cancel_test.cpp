// A transfer that dtuctl's session ends under way is cancelled on the line:
// CAN CAN reaches the boot loader while the session still holds the port.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "FakeBootLoader.h"
#include "lang/BuiltinEnglish.h"
#include "cli/CliOptions.h"
#include "cli/PortSession.h"
#include "common/TempDir.h"
#include "support/EventLoop.h"

namespace dtu::cli::test {
namespace {

using dtu::test::TempDir;
using dtu::test::WriteFileBytes;

struct Outcome {
  std::optional<TStepResult> result;
  std::string seenByBootLoader;  // up to CAN CAN
  bool underWay = false;
};

// Runs an upgrade of a ten-block image against the fake boot loader, which
// plays `script` (given the image's path) on a thread of its own and then
// reads until CAN CAN.
Outcome Upgrade(int replyTimeoutMs, const std::function<bool(FakeBootLoader&, const std::string&)>& script) {
  TempDir dir;
  std::string image;
  for (int i = 0; i < 128 * 10; ++i) image += static_cast<char>(i * 13 + 1);
  WriteFileBytes(dir.File("fw.bin"), image);

  const TBuiltinEnglish language;
  TCliOptions options;
  options.ReplyTimeoutMs = replyTimeoutMs;
  FakeBootLoader boot;
  TEventLoop loop;
  TPortSession session(loop, boot.Path(), options);
  Outcome outcome;
  EXPECT_EQ(session.SelectLine(), "");
  if (!session.Open()) {
    ADD_FAILURE() << session.OpenFailure();
    return outcome;
  }
  std::thread bootLoader([&] {
    outcome.underWay = script(boot, dir.File("fw.bin"));
    outcome.seenByBootLoader = boot.UntilCancel();
  });
  session.Upgrade(dir.File("fw.bin"), false, 60, [&](const TStepResult& result) {
    outcome.result = result;
    loop.Quit();
  });
  loop.Run();
  bootLoader.join();  // the port is still open: nothing sent is flushed away
  return outcome;
}

TEST(PortSessionCancel, AnImageChangedUnderWayIsCancelledOnTheLine) {
  const Outcome o = Upgrade(5000, [](FakeBootLoader& boot, const std::string& image) {
    if (!boot.ToBlock(2)) return false;
    WriteFileBytes(image, "another image");
    boot.Ack();
    return true;
  });
  ASSERT_TRUE(o.underWay);
  ASSERT_TRUE(o.result.has_value());
  EXPECT_FALSE(o.result->Ok);
  EXPECT_NE(o.result->Failure.find("changed"), std::string::npos) << o.result->Failure;
  EXPECT_TRUE(o.seenByBootLoader.ends_with(FakeBootLoader::kCancel));
}

TEST(PortSessionCancel, ABootLoaderThatStopsAnsweringHasItsTransferCancelled) {
  // No answer to the fourth block.
  const Outcome o = Upgrade(300, [](FakeBootLoader& boot, const std::string&) { return boot.ToBlock(3); });
  ASSERT_TRUE(o.underWay);
  ASSERT_TRUE(o.result.has_value());
  EXPECT_FALSE(o.result->Ok);
  EXPECT_EQ(o.result->Failure, "the boot loader stopped answering");
  EXPECT_TRUE(o.seenByBootLoader.ends_with(FakeBootLoader::kCancel));
}

}  // namespace
}  // namespace dtu::cli::test
