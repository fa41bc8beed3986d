// The end of the core, as at the window's exit or the end of a dtuctl
// command: what was sent last still reaches the module, which reads only
// afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppCore.h"
#include "common/ManualLoop.h"
#include "serial/PtyPair.h"

namespace dtu {
namespace {

TEST(AppCoreExit, LastOutputReachesTheModule) {
  test::PtyPair pty;
  test::ManualMainThread mainThread;
  test::ManualTimerFactory timers;
  auto core = std::make_unique<TAppCore>(mainThread, timers);
  TOpenSelections& toolbar = core->CommControl().Toolbar;
  toolbar.PortName = pty.SlavePath();
  toolbar.BaudText = "115200";
  toolbar.DataBitsIndex = 1;
  toolbar.StopBitsIndex = 0;
  ASSERT_TRUE(core->CommControl().OpenComPort()) << core->CommControl().LastOpenFailure();

  // More than the pseudo-terminal's reader buffer: the rest waits in the driver.
  std::string text(6000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  core->CommControl().SendText(text);
  core->CommControl().SendText("R");  // the restart after an upgrade
  core.reset();

  const std::string got = pty.Read(text.size() + 1, 10000);
  EXPECT_EQ(got.size(), text.size() + 1);
  EXPECT_TRUE(got == text + "R");
}

}  // namespace
}  // namespace dtu
