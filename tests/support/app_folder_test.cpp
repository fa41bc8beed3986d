/*
 * Tests how the tool picks its data folder. The folder is the program's own folder when writable.
 * Otherwise it is dtuconf/ under an absolute XDG_CONFIG_HOME, or else under HOME's .config, and
 * the tool creates it readable by the owner only. MakePrivateFolder returns 0 or the errno of the
 * step that failed. ScopedEnv changes one environment variable for a test's scope and restores it.
 */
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
  // Saves any old value before touching the variable. A null value unsets it instead of setting
  // it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores the value seen at construction, or unsets the variable when it had none.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  // Not copyable, so exactly one object restores each variable.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  // An empty optional means the variable was unset, which is not the same as set to an empty
  // string.
  std::optional<std::string> old_;
};

TEST(AppFolder, ProgramFolderIsTheFolderOfTheTestProgram) {
  const std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(fs::equivalent(folder, DTUCONF_BIN_DIR)) << folder;
}

TEST(AppFolder, WritableProgramFolderIsUsed) {
  test::TempDir dir;
  EXPECT_EQ(AppDataFolderFor(dir.Path()), dir.Path());
  // The slash is added when missing.
  std::string noSlash = dir.Path();
  // TempDir paths end in a slash, as the comparison above shows, so pop_back leaves the same path
  // without it.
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
  // An unset variable, an empty one and a relative path all fall back to the folder under HOME.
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
  // XDG_CONFIG_HOME names a plain file, so nothing can be made beneath it. The path is still
  // returned.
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
  // With the umask cleared, the owner-only modes below can only come from the code setting them
  // itself. The old umask is put back right after.
  const mode_t umaskBefore = ::umask(0);
  const std::string folder = AppDataFolderFor(dir.Path() + "missing/");
  ::umask(umaskBefore);
  for (const std::string& made : {config, folder}) {
    // Both the created parent folder and the tool's folder end up owner-only.
    EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
  }
  EXPECT_EQ(MakePrivateFolder(folder), 0) << "an existing folder is fine";

  test::WriteFileBytes(dir.Path() + "plain", "x");
  // A plain file partway along the path gives ENOTDIR.
  EXPECT_EQ(MakePrivateFolder(dir.Path() + "plain/sub/"), ENOTDIR);

  const std::string locked = dir.Path() + "locked/";
  fs::create_directory(locked);
  const test::ReadOnlyFolder readOnly(locked);
  ASSERT_EQ(readOnly.Failure(), "");
  // A read-only file system gives EROFS. Otherwise the locked folder gives EACCES.
  EXPECT_EQ(MakePrivateFolder(locked + "config/dtuconf/"), readOnly.ReadOnlyFileSystem() ? EROFS : EACCES);
  // The failure leaves no partly made folder behind.
  EXPECT_FALSE(fs::exists(locked + "config"));
}

}  // namespace
}  // namespace dtu
