// Reconnect end to end: the application core on a dtusim link; dtusim is
// ended in the middle of a set run and started again on the same link.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ToolSession.h"

namespace dtu::sim::test {
namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(Reconnect, TheCoreReopensAModuleThatCameBackOnItsLink) {
  dtu::test::TempDir rig;
  const std::string link = rig.File("module");
  const std::string transcript = rig.File("t.txt");
  // Slow answers, so that the set run is still going when the module goes.
  auto module = std::make_unique<simpeer::SimProcess>();
  ASSERT_TRUE(module->Start(kSimProgram, {"--link", link, "--latency", "40", "--transcript", transcript}, kWaitMs));

  ToolSession tool;
  TFrm_Main& f = tool.form;
  tool.core.PortHandlers().cbbOpenComTextEntered(link);
  f.cbbOpenBaud.UserSelect(10);  // 115200
  f.cbbOpenD.UserSelect(1);
  f.cbbOpenS.UserSelect(0);
  f.btnOpenClose.Click();
  ASSERT_TRUE(tool.core.CommControl().PortIsOpen()) << tool.core.CommControl().LastOpenFailure();

  const int entered = tool.Completions();
  f.btnPPPA.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(entered));
  f.btnSetAll.Click();
  ASSERT_TRUE(tool.RunUntil([&] { return Contains(dtu::test::ReadFileBytes(transcript), "RX AT+HTPURL="); }));
  module->Stop();
  ASSERT_TRUE(tool.RunUntil([&] { return tool.core.Reconnect().Waiting(); })) << tool.DialogText();
  EXPECT_TRUE(Contains(tool.DialogText(), "The run that was under way has stopped; it is not resumed")) << tool.DialogText();
  EXPECT_EQ(f.btnOpenClose.Tag(), 2);

  module = std::make_unique<simpeer::SimProcess>();
  ASSERT_TRUE(module->Start(kSimProgram, {"--link", link}, kWaitMs));
  ASSERT_TRUE(tool.RunUntil([&] { return tool.core.CommControl().PortIsOpen(); })) << tool.DialogText();
  EXPECT_TRUE(Contains(tool.DialogText(), link + ": the device is back; the port is open again with the same settings"))
      << tool.DialogText();
  EXPECT_FALSE(f.rzpbWhile.Visible()) << "the stopped run stays stopped";

  // The reopened port works with the tool bar's settings: a whole query.
  const int before = tool.Completions();
  f.btnPPPA.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(before));
  f.btnAskAll.Click();
  ASSERT_TRUE(tool.RunUntilCompleted(before + 1)) << tool.DialogText();
}

}  // namespace
}  // namespace dtu::sim::test
