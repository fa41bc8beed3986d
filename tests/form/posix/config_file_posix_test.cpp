// Cfg.ini loaded into the form model and saved back, on real files.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FileSystemTraps.h"
#include "common/TempDir.h"
#include "lang/LangTable.h"
#include "form/ConfigFile.h"
#include "support/AppFolder.h"
#include "support/Gbk.h"
#include "form/ConfigFileFixture.h"
#include "form/FormFixture.h"
#include "vocab/ParameterTable.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

// The same fixture, for the tests of POSIX files.
class ConfigFilePosixTest : public ConfigFileTest {};

// A refused save shows the message with the full path, leaves the previous
// file as it was and can be retried.
TEST_F(ConfigFilePosixTest, RefusedSaveShowsUnableToWriteAndLeavesThePreviousFile) {
  // The folder vanished while the window was open and cannot be made again:
  // a dangling link stands in its way.
  std::filesystem::create_directory(dir.File("gone"));
  WriteFileBytes(dir.File("gone/Cfg.ini"), "[Heart]\nHEARTTM=1\n");
  auto vanished = Load(form, dir.File("gone/sub/"));
  std::filesystem::remove_all(dir.File("gone"));
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("gone"));
  EXPECT_FALSE(SaveConfigFile(form, *vanished));
  EXPECT_EQ(messages, std::vector<std::string>{"Unable to write to " + dir.File("gone/sub/Cfg.ini") +
                                               "\nNo such file or directory"});
  std::filesystem::remove(dir.File("gone"));

  // The folder is a regular file.
  messages.clear();
  WriteFileBytes(dir.File("plain"), "not a folder");
  auto underFile = Load(form, dir.File("plain/"));
  EXPECT_FALSE(SaveConfigFile(form, *underFile));
  EXPECT_EQ(messages, std::vector<std::string>{"Unable to write to " + dir.File("plain/Cfg.ini") + "\nNot a directory"});
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "not a folder");

  // The disk fills up in the middle of the save.
  messages.clear();
  const std::string old = "[Heart]\nHEARTTM=1\n";
  WriteFileBytes(dir.File("Cfg.ini"), old);
  auto full = Load(form, dir.Path());
  form.edtHTPHD.SetText(std::string(2000, 'h'));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 512;
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = SaveConfigFile(form, *full);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(messages, std::vector<std::string>{"Unable to write to " + dir.File("Cfg.ini") + "\nFile too large"});
  EXPECT_EQ(ReadFileBytes(dir.File("Cfg.ini")), old);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Cfg.ini", "plain"}));

  ASSERT_TRUE(SaveConfigFile(form, *full));
  EXPECT_EQ(TIniFile(dir.File("Cfg.ini")).ReadString("HTTPD", "HTPHD", ""), std::string(2000, 'h'));
}

// A folder that vanished while the window was open is made again, for the
// user alone, and the settings land in it.
TEST_F(ConfigFilePosixTest, SaveMakesAVanishedFolderAgain) {
  const std::string folder = dir.File("gone/");
  std::filesystem::create_directory(folder);
  auto vanished = Load(form, folder);
  std::filesystem::remove_all(folder);
  form.edtHTPHD.SetText("kept");
  ASSERT_TRUE(SaveConfigFile(form, *vanished)) << (messages.empty() ? "" : messages[0]);
  EXPECT_EQ(TIniFile(folder + "Cfg.ini").ReadString("HTTPD", "HTPHD", ""), "kept");
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
}

// The tool's folder could not be made on a read-only file system: the save
// says why, not that the file is missing.
TEST_F(ConfigFilePosixTest, UnmakeableFolderGivesItsOwnReason) {
  const std::string locked = dir.File("locked/");
  std::filesystem::create_directory(locked);
  const ReadOnlyFolder readOnly(locked);
  ASSERT_EQ(readOnly.Failure(), "");
  if (!readOnly.ReadOnlyFileSystem()) GTEST_SKIP() << "a read-only file system needs root";
  auto ini = Load(form, locked + "dtuconf/");
  EXPECT_FALSE(SaveConfigFile(form, *ini));
  EXPECT_EQ(messages, std::vector<std::string>{"Unable to write to " + locked + "dtuconf/Cfg.ini" +
                                               "\nRead-only file system"});
}

}  // namespace
}  // namespace dtu::test
