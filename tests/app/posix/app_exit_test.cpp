// The end of the core, as at the window's exit or the end of a dtuctl
// command: what was sent last still reaches the module, which reads only
// afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "app/AppCore.h"
#include "common/ManualLoop.h"
#include "serial/PtyPair.h"

namespace dtu {
namespace {

TEST(AppCoreExit, LastOutputReachesTheModule) {
  test::PtyPair pty;
  // Held open throughout, so that the core's close is no hang-up of the
  // terminal: after one, the kernel may report the end to the reader before
  // it has passed on the last bytes written, whatever the writer waited for.
  const int held = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  test::ManualMainThread mainThread;
  test::ManualTimerFactory timers;
  auto core = std::make_unique<TAppCore>(mainThread, timers);
  core->CommControl().Line.Port = pty.SlavePath();
  core->CommControl().Line.Baud = 115200;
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
  ::close(held);
}

}  // namespace
}  // namespace dtu
