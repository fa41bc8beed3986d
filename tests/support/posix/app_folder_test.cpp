#include "support/AppFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "common/FileSystemTraps.h"
#include "common/TempDir.h"

namespace dtu {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(AppFolder, ProgramFolderIsTheFolderOfTheTestProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::equivalent(folder, DTUCONF_BIN_DIR)) << folder;
}

TEST(AppFolder, InstalledProgramFoldersAreToldFromCopies) {
  struct Case {
    const char* folder;
    const char* path;
    bool dataBesidePrefix;
    bool installed;
  };
  const Case cases[] = {
      {"/usr/bin/", "", false, true},
      {"/usr/bin", "", false, true},
      {"/usr/local/bin/", "", false, true},
      {"/bin/", "", false, true},
      {"/usr/sbin/", "", false, true},
      {"/usr//bin/", "", false, true},
      {"/usr/local/../bin/", "", false, true},
      {"/opt/dtuconf/bin/", "", false, true},
      {"/opt/dtuconf/", "", false, true},
      {"/home/ann/.local/bin/", "", false, true},
      {"/home/ann/.local/bin/", "/usr/bin:/bin", false, true},
      {"/home/ann/tools/", "/usr/bin:/home/ann/tools:/bin", false, true},
      {"/home/ann/tools/", "/usr/bin:/home/ann/tools/", false, true},
      {"/home/ann/tools/", "/home/ann/tools/../tools", false, true},
      {"/home/ann/prefix/bin/", "", true, true},  // ../share/dtuconf/ beside it
      // Copies in a folder of their own, and the build tree.
      {"/home/ann/tools/", "/usr/bin:/bin", false, false},
      {"/home/ann/tools/", "", false, false},
      {"/home/ann/dtuconf/build/bin/", "/usr/local/bin:/usr/bin", false, false},
      {"/home/ann/tools/", "/home/ann/tools/sub:/home/ann/tool", false, false},
      {"/home/bob/.local/bin/", "", false, false},  // another user's
      {"/usr/bin/dtu/", "", false, false},
      {"/optional/", "", false, false},
      {"/opt", "", false, false},
      // Empty and relative PATH entries are the working folder, not a place.
      {"/home/ann/tools/", ":.:tools::", false, false},
      {"", "", false, false},
      {"relative/bin/", "relative/bin", false, false},
  };
  for (const Case& c : cases) {
    const TInstallSigns signs{c.path, "/home/ann", c.dataBesidePrefix};
    EXPECT_EQ(IsInstalledProgramFolder(c.folder, signs), c.installed)
        << "folder '" << c.folder << "', PATH '" << c.path << "', data beside " << c.dataBesidePrefix;
  }
  // Without a home folder only the other signs count.
  EXPECT_FALSE(IsInstalledProgramFolder("/.local/bin/", TInstallSigns{"", "", false}));
}

// Both program folders can be written: an installed program (its data in
// share/dtuconf beside its prefix, as a package unpacked anywhere has it) still
// keeps its files in the config folder; a copy in a plain folder beside itself.
TEST(AppFolder, InstalledProgramUsesTheConfigFolderACopyItsOwn) {
  test::TempDir dir;
  const std::string config = dir.Path() + "config";
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  ScopedEnv path("PATH", "/usr/bin:/bin");
  const std::string prefix = dir.Path() + "root/usr/";
  fs::create_directories(prefix + "bin");
  fs::create_directories(prefix + "share/dtuconf");
  const std::string copy = dir.Path() + "copy/";
  fs::create_directories(copy);

  EXPECT_EQ(AppDataFolderFor(prefix + "bin/"), config + "/dtuconf/");
  EXPECT_TRUE(fs::is_directory(config + "/dtuconf/"));
  EXPECT_EQ(AppDataFolderFor(copy), copy);

  // On PATH, the copy's folder is an installed one too.
  const std::string withCopy = "/usr/bin:" + copy;
  ScopedEnv onPath("PATH", withCopy.c_str());
  EXPECT_EQ(AppDataFolderFor(copy), config + "/dtuconf/");
}

TEST(AppFolder, WritableProgramFolderIsUsed) {
  test::TempDir dir;
  EXPECT_EQ(AppDataFolderFor(dir.Path()), dir.Path());
  // The slash is added when missing.
  std::string noSlash = dir.Path();
  noSlash.pop_back();
  EXPECT_EQ(AppDataFolderFor(noSlash), dir.Path());
}

// A folder that does not exist cannot be written, even by root.
TEST(AppFolder, UnwritableProgramFolderFallsBackToXdgConfigHome) {
  test::TempDir dir;
  const std::string config = dir.Path() + "nested/config";
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  const std::string folder = AppDataFolderFor(dir.Path() + "missing/");
  EXPECT_EQ(folder, config + "/dtuconf/");
  EXPECT_TRUE(fs::is_directory(folder));
  // A second call finds it in place.
  EXPECT_EQ(AppDataFolderFor(dir.Path() + "missing/"), folder);
}

TEST(AppFolder, WithoutAbsoluteXdgConfigHomeTheHomeConfigFolderIsUsed) {
  test::TempDir dir;
  ScopedEnv home("HOME", dir.Path().c_str());
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    ScopedEnv xdgEnv("XDG_CONFIG_HOME", xdg);
    const std::string folder = AppDataFolderFor(dir.Path() + "missing/");
    EXPECT_EQ(folder, dir.Path() + ".config/dtuconf/") << (xdg ? xdg : "(unset)");
    EXPECT_TRUE(fs::is_directory(folder));
  }
}

TEST(AppFolder, ConfigFolderThatCannotBeCreatedIsStillNamed) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("plainfile"), "x");
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.File("plainfile").c_str());
  const std::string folder = AppDataFolderFor(dir.Path() + "missing/");
  EXPECT_EQ(folder, dir.File("plainfile") + "/dtuconf/");
  EXPECT_FALSE(fs::exists(folder));
}

// The folder for the tool's files is the user's alone, whatever the umask;
// a folder that cannot be made gives the error of the step that failed.
TEST(AppFolder, ConfigFolderIsPrivateAndItsFailureNamesTheCause) {
  test::TempDir dir;
  const std::string config = dir.Path() + "home/.config";
  ScopedEnv xdg("XDG_CONFIG_HOME", config.c_str());
  const mode_t umaskBefore = ::umask(0);
  const std::string folder = AppDataFolderFor(dir.Path() + "missing/");
  ::umask(umaskBefore);
  for (const std::string& made : {config, folder}) {
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  EXPECT_EQ(MakePrivateFolder(folder), 0) << "an existing folder is fine";

  test::WriteFileBytes(dir.Path() + "plain", "x");
  EXPECT_EQ(MakePrivateFolder(dir.Path() + "plain/sub/"), ENOTDIR);

  const std::string locked = dir.Path() + "locked/";
  fs::create_directory(locked);
  const test::ReadOnlyFolder readOnly(locked);
  ASSERT_EQ(readOnly.Failure(), "");
  EXPECT_EQ(MakePrivateFolder(locked + "config/dtuconf/"), readOnly.ReadOnlyFileSystem() ? EROFS : EACCES);
  EXPECT_FALSE(fs::exists(locked + "config"));
}

}  // namespace
}  // namespace dtu
