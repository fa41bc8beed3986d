// The firmware image on Windows: names that are no regular file are refused,
// and an image deleted after its selection still reaches the module whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/TempDir.h"
#include "support/FilePath.h"
#include "upgrade/UpgradeTestImages.h"

namespace dtu::test {
namespace {

TEST(UpgradeImage, UnusableChoicesAreRefusedAndLeaveNoImage) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"missing file", dir.File("absent.bin")},
      {"folder", dir.Path()},
      {"device without an end", "NUL"},
      {"empty name", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectChoiceRefused(dir.File("good.bin"), c.path);
  }
}

// The image stays open while the module flashes it; deleting it (or another
// program's replacing it) does not cut the transfer short.
TEST(UpgradeImage, DeletedAfterSelectionStillArrivesWhole) {
  TempDir dir;
  const std::string image = ImageBytes(1000, 11);
  WriteFileBytes(dir.File("fw.bin"), image);
  UpgradeHarness h;
  ASSERT_TRUE(h.upgrade->OpenImage(dir.File("fw.bin")));
  ASSERT_TRUE(std::filesystem::remove(PathOf(dir.File("fw.bin"))));
  h.upgrade->StartAwaitingTransfer();
  XModemReceiverModel rx;
  RunTransfer(h, rx);
  EXPECT_EQ(rx.received, PaddedImage(image));
  EXPECT_TRUE(h.log.Has(LogColour::Info, "Firmware upgrade success"));
}

}  // namespace
}  // namespace dtu::test
