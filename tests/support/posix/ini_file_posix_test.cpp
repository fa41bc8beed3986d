#include "support/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <random>

#include "common/FileSystemTraps.h"
#include "common/TempDir.h"
#include "support/Gbk.h"

namespace dtu {
namespace {

using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The profile file `bytes` as a fresh TIniFile would read it.
TIniFile Loaded(const TempDir& dir, const std::string& bytes) {
  WriteFileBytes(dir.File("Cfg.ini"), bytes);
  return TIniFile(dir.File("Cfg.ini"));
}

TEST(IniFile, UpdateFileReplacesTheFileAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  TIniFile ini = Loaded(dir, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  EXPECT_TRUE(ini.UpdateFile().ok);  // nothing changed: nothing to do
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=1\n");
  ini.WriteString("A", "k", "2");
  const TIniSaveResult saved = ini.UpdateFile();
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.message, "");
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=2\r\n");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Cfg.ini"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  // Through a symbolic link the link stays and its target is replaced.
  const std::string link = dir.File("link.ini");
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  TIniFile viaLink(link);
  viaLink.WriteString("A", "k", "3");
  EXPECT_TRUE(viaLink.UpdateFile().ok);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=3\r\n");
}

// A disk that fills up in the middle of the save: the old file stays whole.
TEST(IniFile, FailedWriteLeavesThePreviousFileIntactAndCanBeRetried) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  const std::string old = "[A]\nk=1\n";
  TIniFile ini = Loaded(dir, old);
  ini.WriteString("A", "big", std::string(2000, 'b'));

  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 1024;
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const TIniSaveResult result = ini.UpdateFile();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.message, "Unable to write to " + path);
  EXPECT_EQ(result.error, EFBIG);
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"Cfg.ini"});

  ASSERT_TRUE(ini.UpdateFile().ok);
  EXPECT_EQ(TIniFile(path).ReadString("A", "big", ""), std::string(2000, 'b'));
}

TEST(IniFile, ReadOnlyFolderLeavesThePreviousFileIntact) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  TIniFile ini = Loaded(dir, "[A]\nk=1\n");
  ini.WriteString("A", "k", "2");
  TIniSaveResult saved;
  {
    const test::ReadOnlyFolder readOnly(dir.Path());
    ASSERT_EQ(readOnly.Failure(), "");
    saved = ini.UpdateFile();
    if (readOnly.ReadOnlyFileSystem()) {
      EXPECT_EQ(saved.reason, "Read-only file system");
    }
  }
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.message, "Unable to write to " + path);
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=1\n");
  ASSERT_TRUE(ini.UpdateFile().ok) << "writable again, the same writes go in";
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=2\r\n");
}

// A disk that is full: the old file stays whole, no temporary file is left,
// and the reason is the system's.
TEST(IniFile, FullDiskLeavesThePreviousFileIntact) {
  TempDir dir;
  const std::string folder = dir.File("disk");
  std::filesystem::create_directory(folder);
  test::SmallDisk disk(folder, 64 * 1024);
  if (!disk.Failure().empty()) GTEST_SKIP() << disk.Failure();
  const std::string path = folder + "/Cfg.ini";
  WriteFileBytes(path, "[A]\nk=1\n");
  TIniFile ini(path);
  ini.WriteString("A", "k", std::string(2000, 'v'));
  disk.Fill();
  const TIniSaveResult saved = ini.UpdateFile();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.error, ENOSPC);
  EXPECT_EQ(saved.reason, "No space left on device");
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=1\n");
  disk.Free();
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Cfg.ini"});
  ASSERT_TRUE(ini.UpdateFile().ok);
  EXPECT_TRUE(TIniFile(path).ReadString("A", "k", "") == std::string(2000, 'v'));
}

// A Cfg.ini that exists but cannot be read is not replaced by the few keys
// written since, which would lose the rest of it.
TEST(IniFile, UnreadableFileIsNeverOverwritten) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("Cfg.ini"));
  WriteFileBytes(dir.File("Cfg.ini/keep"), "x");
  TIniFile ini(dir.File("Cfg.ini"));
  EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
  ini.WriteString("A", "k", "v");
  const TIniSaveResult saved = ini.UpdateFile();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.message, "Unable to write to " + dir.File("Cfg.ini"));
  EXPECT_EQ(ReadFileBytes(dir.File("Cfg.ini/keep")), "x");
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Permission bits protect the file from the save, also for root, which the
// system would let replace it.
TEST(IniFile, ReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  TIniFile ini = Loaded(dir, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  ini.WriteString("A", "k", "2");
  const TIniSaveResult saved = ini.UpdateFile();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.message, "Unable to write to " + path);
  EXPECT_EQ(saved.error, EACCES);
  EXPECT_EQ(saved.reason, "Permission denied");
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=1\n");
  EXPECT_EQ(ModeOf(path), 0444u);

  // Unprotected again, the same writes go in.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  ASSERT_TRUE(ini.UpdateFile().ok);
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=2\r\n");
}

// The file may hold the module's command password: a new one is the user's
// alone whatever the umask; a replaced one keeps its mode.
TEST(IniFile, NewFileIsPrivateAndAReplacedOneKeepsItsMode) {
  TempDir dir;
  const mode_t umaskBefore = ::umask(0);
  TIniFile created(dir.File("Cfg.ini"));
  created.WriteString("Base", "CMDPW", "secret");
  const bool ok = created.UpdateFile().ok;
  ::umask(umaskBefore);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ModeOf(dir.File("Cfg.ini")), 0600u);

  ASSERT_EQ(::chmod(dir.File("Cfg.ini").c_str(), 0640), 0);
  created.WriteString("Base", "CMDPW", "other");
  ASSERT_TRUE(created.UpdateFile().ok);
  EXPECT_EQ(ModeOf(dir.File("Cfg.ini")), 0640u);
}

// A symbolic link is written through only when it and its target are the
// user's own and the target is a regular file.
TEST(IniFile, SymbolicLinksOfOthersOrToOtherThingsAreRefused) {
  struct Case {
    const char* name;
    bool linkOfOther;
    bool targetOfOther;
    bool targetIsFolder;
  };
  const bool root = ::geteuid() == 0;
  const uid_t other = 65534;
  for (const Case& c : {Case{"link of another user", true, false, false},
                        Case{"target of another user", false, true, false},
                        Case{"target is a folder", false, false, true}}) {
    if ((c.linkOfOther || c.targetOfOther) && !root) continue;  // only root can give files away
    TempDir dir;
    const std::string target = dir.File(c.targetIsFolder ? "folder" : "target");
    if (c.targetIsFolder) {
      std::filesystem::create_directory(target);
    } else {
      WriteFileBytes(target, "[Kept]\nline=1\n");
    }
    if (c.targetOfOther) {
      ASSERT_EQ(::chown(target.c_str(), other, other), 0) << c.name;
    }
    const std::string link = dir.File("Cfg.ini");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << c.name;
    if (c.linkOfOther) {
      ASSERT_EQ(::lchown(link.c_str(), other, other), 0) << c.name;
    }

    TIniFile ini(link);
    ini.WriteString("Mine", "k", "v");
    const TIniSaveResult saved = ini.UpdateFile();
    EXPECT_FALSE(saved.ok) << c.name;
    EXPECT_EQ(saved.message, "Unable to write to " + link) << c.name;
    EXPECT_NE(saved.reason, "") << c.name;
    EXPECT_TRUE(std::filesystem::is_symlink(link)) << c.name;
    if (!c.targetIsFolder) {
      EXPECT_EQ(ReadFileBytes(target), "[Kept]\nline=1\n") << c.name;
    }
  }
}

// A FIFO in place of the file neither blocks the load nor is replaced.
TEST(IniFile, FifoReadsAsUnreadableWithoutBlocking) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto loaded = std::async(std::launch::async, [&] {
    TIniFile ini(path);
    ini.WriteString("A", "k", "v");
    return ini.UpdateFile();
  });
  if (loaded.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the blocked reader go: a writer that comes and goes gives it an end of file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    FAIL() << "the load waited on the FIFO";
  }
  const TIniSaveResult saved = loaded.get();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.reason, "not a regular file");
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace dtu
