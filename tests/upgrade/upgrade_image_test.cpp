#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>


#include "UpgradeTestImages.h"
#include "common/TempDir.h"
#include "support/FilePath.h"

namespace dtu::test {
namespace {

TEST(UpgradeImage, PortMustBeOpenBeforeTheDialog) {
  UpgradeHarness h;
  h.portOpen = false;
  EXPECT_FALSE(h.upgrade->BeginImageSelection());
  ASSERT_EQ(h.log.lines.size(), 1u);
  EXPECT_EQ(h.log.lines[0], std::make_pair(LogColour::Error, std::string("info_ComNoOpen")));

  h.portOpen = true;
  EXPECT_TRUE(h.upgrade->BeginImageSelection());
  EXPECT_EQ(h.log.lines.back(), std::make_pair(LogColour::Info, std::string("info_SlctFwFile")));
  const FirmwareDialogTexts texts = h.upgrade->DialogTexts();
  EXPECT_EQ(texts.Title, "info_SlctFwFile");
  EXPECT_EQ(texts.FirmwareFilterName, "info_FwFile");
  EXPECT_EQ(texts.AllFilterName, "info_AllFile");
  EXPECT_EQ(texts.DefaultSuffix, "bin");
  EXPECT_TRUE(h.writes.empty());
  EXPECT_TRUE(h.sentTexts.empty());
}

TEST(UpgradeImage, OpeningLogsNameSizeAndHintWithTheFullPath) {
  TempDir dir;
  const std::string path = dir.File("fw 1.bin");
  WriteFileBytes(path, ImageBytes(300));
  UpgradeHarness h;
  // Named from the working folder (the temporary folder may lie on another
  // drive than the test's own).
  const std::filesystem::path working = std::filesystem::current_path();
  std::filesystem::current_path(PathOf(dir.Path()));
  const std::string relative = "fw 1.bin";
  const bool opened = h.upgrade->OpenImage(relative);
  const std::string absolute = TextOf(std::filesystem::absolute(PathOf(relative)));
  std::filesystem::current_path(working);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(h.upgrade->HasImage());
  ASSERT_EQ(h.log.lines.size(), 4u);
  EXPECT_EQ(h.log.lines[0].second, "");
  EXPECT_EQ(h.log.lines[1].second, "[ File name ]: " + absolute);
  EXPECT_EQ(h.log.lines[2].second, "[ File size ]: 300 Bytes");
  EXPECT_EQ(h.log.lines[3].second, "info_ReloadRepower");
  for (const auto& line : h.log.lines) EXPECT_EQ(line.first, LogColour::Info);
  EXPECT_TRUE(h.writes.empty());  // nothing goes to the module on selection
}

// Another image chosen under way must not be spliced into the running
// transfer: the transfer goes back to waiting for 'C', which then sends the new image.
TEST(UpgradeImage, NewSelectionUnderWayWaitsForANewStart) {
  TempDir dir;
  WriteFileBytes(dir.File("old.bin"), ImageBytes(1000, 1));
  const std::string fresh = ImageBytes(500, 2);
  WriteFileBytes(dir.File("new.bin"), fresh);
  UpgradeHarness h;
  ASSERT_TRUE(h.upgrade->OpenImage(dir.File("old.bin")));
  h.upgrade->StartAwaitingTransfer();
  h.Feed("C");
  h.Tick();
  h.Feed("\x06");
  h.Tick();
  ASSERT_EQ(h.State(), TUpgradeState::UpAwaitAck);

  ASSERT_TRUE(h.upgrade->OpenImage(dir.File("new.bin")));
  EXPECT_EQ(h.State(), TUpgradeState::UpAwaitStart);
  EXPECT_FALSE(h.progressVisible);
  h.Feed("\x06");  // a late ACK of the old transfer
  EXPECT_EQ(h.TickWrites(), "");

  XModemReceiverModel rx;
  RunTransfer(h, rx);
  EXPECT_EQ(rx.received, PaddedImage(fresh));
}

}  // namespace
}  // namespace dtu::test
