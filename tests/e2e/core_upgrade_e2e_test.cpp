// The firmware upgrade as the application core wires it: the dispatcher hands
// the boot loader's blocks to the upgrade, which answers them and sends the
// image through the real serial component to dtusim's boot loader.
#include <random>
#include <string>

#include "ToolSession.h"

namespace dtu::sim::test {
namespace {

TEST(CoreUpgradeEndToEnd, ImageChosenThroughTheCoreReachesTheBootLoader) {
  dtu::test::TempDir dir;
  std::string image(1000, '\0');
  std::mt19937 random(5);
  for (char& b : image) b = static_cast<char>(random() & 0xFF);
  dtu::test::WriteFileBytes(dir.File("fw.bin"), image);

  simpeer::SimProcess sim;
  ASSERT_TRUE(sim.Start(kSimProgram, {"--boot", "--image", dir.File("received.bin")}, kWaitMs));
  ToolSession tool;
  ASSERT_TRUE(tool.Open(sim.Path())) << tool.DialogText();
  std::string offeredTitle;
  tool.core.ChooseFirmwareFile = [&](const FirmwareDialogTexts& texts) -> std::optional<std::string> {
    offeredTitle = texts.Title;
    return dir.File("fw.bin");
  };
  tool.core.SelectFirmwareImage();
  ASSERT_TRUE(tool.core.Upgrade().HasImage()) << tool.DialogText();
  EXPECT_EQ(offeredTitle, LangText("info_SlctFwFile"));

  // Under way the port cuts replies after the short gap; finished, the AT interval is back.
  ASSERT_TRUE(tool.RunUntil([&] { return tool.core.Upgrade().BlocksSent() >= 2; }, 60000)) << tool.DialogText();
  EXPECT_TRUE(tool.core.CommControl().TransferLine());
  EXPECT_EQ(tool.core.cm1().ReadIntervalTimeout(), 2u);
  const std::string over = LangText("info_FwUpOver");
  ASSERT_TRUE(tool.RunUntil([&] { return tool.CountLines(TLineColour::WindowText, over) == 1; }, 60000))
      << tool.DialogText();
  EXPECT_FALSE(tool.core.CommControl().TransferLine());
  EXPECT_EQ(tool.core.cm1().ReadIntervalTimeout(), 60u);
  EXPECT_EQ(tool.CountLines(TLineColour::Error), 0) << tool.DialogText();
  EXPECT_FALSE(tool.form.rzpbWhile.Visible());
  EXPECT_EQ(tool.core.CommControl().LastSentText(), "Y");  // the handshake went through SendText

  std::string expected = image + std::string(1024 - image.size(), '\x1A');  // eight blocks, padded
  ASSERT_TRUE(tool.RunUntil([&] { return dtu::test::ReadFileBytes(dir.File("received.bin")).size() == 1024; }));
  EXPECT_EQ(dtu::test::ReadFileBytes(dir.File("received.bin")), expected);
}

}  // namespace
}  // namespace dtu::sim::test
