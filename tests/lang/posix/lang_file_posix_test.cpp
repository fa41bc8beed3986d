#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include "common/FileSystemTraps.h"
#include "common/TempDir.h"
#include "lang/Catalogue.h"
#include "lang/LangFileFixture.h"
#include "lang/LangTable.h"
#include "lang/LocaleGuard.h"
#include "support/Gbk.h"

namespace dtu {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

using test::kHeader;

// The same start, for the tests of POSIX folders and files.
class LangFilePosixStart : public test::LangFileStart {};

struct UnwritableCase {
  const char* what;
  std::string folder;  // relative to the test folder
  int error;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.what; }

class LangFileUnwritable : public LangFilePosixStart, public ::testing::WithParamInterface<UnwritableCase> {};

// The error reaches the caller; the language is not taken from the system, no
// file rows exist and the built-in rows still answer.
TEST_P(LangFileUnwritable, ErrorReachesTheCaller) {
  const UnwritableCase& c = GetParam();
  SCOPED_TRACE(c.what);
  WriteFileBytes(dir_.File("plain"), "x");
  std::filesystem::create_symlink(dir_.File("nowhere"), dir_.File("dangling"));
  const std::string folder = dir_.File(c.folder);
  const std::string path = folder + "lang.txt";

  try {
    InitLanguage(folder);
    FAIL() << "no error for " << path;
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), c.error);
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  ASSERT_NE(LangTable, nullptr);
  EXPECT_FALSE(LangTable->IsChinese);
  EXPECT_TRUE(LangTable->FileNames.empty());
  EXPECT_EQ(LangTable->Names.size(), 142u);
  EXPECT_EQ(LangText("lang_btnSend"), "Send");

  TLangList table;
  table.AddText("k", "c", "e");
  EXPECT_THROW(table.Load(path), std::system_error);
  EXPECT_FALSE(table.IsChinese);
  EXPECT_TRUE(table.FileNames.empty());
  EXPECT_EQ(table.GetText("k"), "e");
}

INSTANTIATE_TEST_SUITE_P(Cases, LangFileUnwritable,
                         ::testing::Values(UnwritableCase{"parent is a regular file", "plain/", ENOTDIR},
                                           UnwritableCase{"folder under a dangling link", "dangling/x/", ENOENT}));

// A folder that cannot be made on a read-only file system: the error says so,
// not that the file is missing.
TEST_F(LangFilePosixStart, UnmakeableFolderGivesItsOwnError) {
  const std::string locked = dir_.File("locked/");
  std::filesystem::create_directory(locked);
  const test::ReadOnlyFolder readOnly(locked);
  ASSERT_EQ(readOnly.Failure(), "");
  if (!readOnly.ReadOnlyFileSystem()) GTEST_SKIP() << "a read-only file system needs root";
  try {
    InitLanguage(locked + "dtuconf/");
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EROFS);
    EXPECT_NE(std::string(e.what()).find(locked + "dtuconf/lang.txt: Read-only file system"), std::string::npos)
        << e.what();
  }
}

TEST_F(LangFilePosixStart, MissingFolderIsMadeForTheUserAlone) {
  const std::string folder = dir_.File("a/b/");
  InitLanguage(folder);
  EXPECT_TRUE(ReadFileBytes(folder + "lang.txt").starts_with(kHeader));
  for (const std::string& made : {dir_.File("a"), folder}) {
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all) << made;
  }
}

// A disk that fills up while lang.txt is written leaves no file, so the next
// start writes it whole instead of taking a cut one for complete. The same
// for a file size limit.
TEST_F(LangFilePosixStart, FullDiskLeavesNoPartialFile) {
  {
    SCOPED_TRACE("full disk");
    const std::string folder = dir_.File("disk/");
    std::filesystem::create_directory(folder);
    test::SmallDisk disk(folder, 4096);
    if (disk.Failure().empty()) {
      try {
        InitLanguage(folder);
        ADD_FAILURE() << "no error";
      } catch (const std::system_error& e) {
        EXPECT_EQ(e.code().value(), ENOSPC);
      }
      EXPECT_TRUE(std::filesystem::is_empty(folder)) << "neither lang.txt nor a temporary file";
      disk.Resize(1024 * 1024);  // space freed
      InitLanguage(folder);
      EXPECT_EQ(LangTable->FileNames.size(), 143u);
      LangTable->IsChinese = false;
      EXPECT_EQ(LangText("lang_btnRELD"), "Restore default");
    }
  }
  SCOPED_TRACE("file size limit");
  const std::string folder = dir_.File("limited/");
  std::filesystem::create_directory(folder);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int error = 0;
  try {
    InitLanguage(folder);
  } catch (const std::system_error& e) {
    error = e.code().value();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(error, EFBIG);
  EXPECT_TRUE(std::filesystem::is_empty(folder)) << "neither lang.txt nor a temporary file";
  InitLanguage(folder);
  EXPECT_EQ(LangTable->FileNames.size(), 143u);
}

// A FIFO named lang.txt neither blocks the start nor gives rows.
TEST_F(LangFilePosixStart, FifoIsNotWaitedOn) {
  const std::string path = dir_.File("lang.txt");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  auto started = std::async(std::launch::async, [&] { InitLanguage(dir_.Path()); });
  if (started.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    // Let the blocked reader go: a writer that comes and goes gives it an end of file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    started.wait();
    FAIL() << "the start waited on the FIFO";
  }
  started.get();
  ASSERT_NE(LangTable, nullptr);
  EXPECT_TRUE(LangTable->FileNames.empty());
  EXPECT_EQ(LangTable->Names.size(), 142u);
}

TEST_F(LangFilePosixStart, ReadOnlyFolderReportsTheError) {
  const std::string folder = dir_.File("ro/");
  std::filesystem::create_directory(folder);
  const test::ReadOnlyFolder readOnly(folder);
  ASSERT_EQ(readOnly.Failure(), "");
  EXPECT_THROW(InitLanguage(folder), std::system_error);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  ASSERT_NE(LangTable, nullptr);
  EXPECT_FALSE(LangTable->IsChinese);
  EXPECT_EQ(LangText("lang_btnSend"), "Send");
}

// Something other than a file in its place (a FIFO here, a device alike) is
// reported and left as it is, never replaced.
TEST(LangFileSave, NoFileInItsPlaceIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.File("lang.txt");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  TLangList table;
  AddBuiltinTexts(table);
  try {
    table.SaveToFile(path);
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EINVAL);
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
  struct stat st {};
  ASSERT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file left";
}

}  // namespace
}  // namespace dtu
