// Where the tool keeps its files on Windows: %APPDATA%\dtuconf for an
// installed program, beside the program for a copy run from its own folder.
#include "support/AppFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/Environment.h"
#include "common/TempDir.h"
#include "support/FilePath.h"

namespace dtu {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;

TEST(AppFolder, ProgramFolderIsTheFolderOfTheTestProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_TRUE(fs::exists(PathOf(folder + "core_tests.exe"))) << folder;
}

TEST(AppFolder, InstalledProgramFoldersAreToldFromCopies) {
  struct Case {
    const char* folder;
    bool dataBesidePrefix;
    bool installed;
  };
  const Case cases[] = {
      {"C:\\Program Files\\dtuconf\\", false, true},
      {"C:\\Program Files\\dtuconf", false, true},
      {"c:/program files/dtuconf/bin/", false, true},
      {"C:\\Program Files (x86)\\dtuconf\\", false, true},
      {"C:\\Program Files\\x\\..\\dtuconf\\", false, true},
      {"D:\\tools\\bin\\", true, true},  // ..\share\dtuconf\ beside it
      // Copies in a folder of their own, and the build tree.
      {"C:\\Users\\ann\\tools\\", false, false},
      {"C:\\Program Filesx\\dtuconf\\", false, false},
      {"C:\\Program Files\\..\\tools\\", false, false},
      {"D:\\Program Files\\dtuconf\\", false, false},
      {"Program Files\\dtuconf\\", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    TInstallSigns signs;
    signs.ProgramFiles = "C:\\Program Files;C:\\Program Files (x86)";
    signs.DataBesidePrefix = c.dataBesidePrefix;
    EXPECT_EQ(IsInstalledProgramFolder(c.folder, signs), c.installed)
        << "folder '" << c.folder << "', data beside " << c.dataBesidePrefix;
  }
  // Without %ProgramFiles% only the data beside the prefix counts.
  TInstallSigns signs;
  EXPECT_FALSE(IsInstalledProgramFolder("C:\\Program Files\\dtuconf\\", signs));
}

// Both program folders can be written: an installed program (under
// %ProgramFiles%, or with its data in share\dtuconf beside its prefix) keeps
// its files in %APPDATA%\dtuconf, a copy in a plain folder beside itself.
TEST(AppFolder, InstalledProgramUsesTheAppDataFolderACopyItsOwn) {
  test::TempDir dir;
  const std::string appData = dir.Path() + "Roaming";
  ScopedEnv appDataEnv("APPDATA", appData.c_str());
  const std::string programFiles = dir.Path() + "Program Files";
  ScopedEnv programFilesEnv("ProgramFiles", programFiles.c_str());
  const std::string prefix = dir.Path() + "prefix\\";
  fs::create_directories(PathOf(prefix + "bin"));
  fs::create_directories(PathOf(prefix + "share\\dtuconf"));
  const std::string installed = programFiles + "\\dtuconf\\";
  fs::create_directories(PathOf(installed));
  const std::string copy = dir.Path() + "copy\\";
  fs::create_directories(PathOf(copy));

  EXPECT_EQ(AppDataFolderFor(prefix + "bin\\"), appData + "\\dtuconf\\");
  EXPECT_TRUE(fs::is_directory(PathOf(appData + "\\dtuconf\\")));
  EXPECT_EQ(AppDataFolderFor(installed), appData + "\\dtuconf\\");
  EXPECT_EQ(AppDataFolderFor(copy), copy);
  // The separator is added when missing.
  EXPECT_EQ(AppDataFolderFor(copy.substr(0, copy.size() - 1)), copy);
}

// A folder that does not exist cannot be written.
TEST(AppFolder, UnwritableProgramFolderFallsBackToAppData) {
  test::TempDir dir;
  const std::string appData = dir.Path() + "nested\\Roaming";
  ScopedEnv appDataEnv("APPDATA", appData.c_str());
  const std::string folder = AppDataFolderFor(dir.Path() + "missing\\");
  EXPECT_EQ(folder, appData + "\\dtuconf\\");
  EXPECT_TRUE(fs::is_directory(PathOf(folder)));
  // A second call finds it in place.
  EXPECT_EQ(AppDataFolderFor(dir.Path() + "missing\\"), folder);
}

TEST(AppFolder, WithoutAppDataTheProfilesRoamingFolderIsUsed) {
  test::TempDir dir;
  ScopedEnv appDataEnv("APPDATA", nullptr);
  ScopedEnv profile("USERPROFILE", dir.Path().c_str());
  const std::string folder = AppDataFolderFor(dir.Path() + "missing\\");
  EXPECT_EQ(folder, dir.Path() + "AppData\\Roaming\\dtuconf\\");
  EXPECT_TRUE(fs::is_directory(PathOf(folder)));
}

TEST(AppFolder, MakePrivateFolderMakesEveryMissingParentAndNamesItsFailure) {
  test::TempDir dir;
  const std::string deep = dir.Path() + "a\\b/c\\";
  EXPECT_EQ(MakePrivateFolder(deep), 0);
  EXPECT_TRUE(fs::is_directory(PathOf(deep)));
  EXPECT_EQ(MakePrivateFolder(deep), 0) << "an existing folder is fine";

  test::WriteFileBytes(dir.Path() + "plain", "x");
  EXPECT_EQ(MakePrivateFolder(dir.Path() + "plain\\sub\\"), ENOTDIR);
  EXPECT_EQ(MakePrivateFolder(dir.Path() + "plain"), ENOTDIR);
}

}  // namespace
}  // namespace dtu
