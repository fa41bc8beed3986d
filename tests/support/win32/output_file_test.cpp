// Output files on Windows: a file on disk is replaced whole, a device is
// written into, a folder or a missing folder is refused with its reason.
#include "support/OutputFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/TempDir.h"
#include "support/FilePath.h"
#include "support/IniFile.h"
#include "support/RegularFile.h"

namespace dtu {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The same INI bytes as the POSIX tests, with CRLF line ends.
const std::string kBytes = "[System]\r\nLanguage=0\r\n";

// Counts a folder's entries, to show that no temporary file is left beside the target.
std::size_t Entries(const std::string& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(PathOf(folder))) ++n;
  return n;
}

TEST(WriteOutputFile, ReplacesAFileWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string file = dir.File("unit.ini");
  // The old contents are longer than kBytes, so leftovers from an untruncated rewrite would show.
  WriteFileBytes(file, std::string(5000, 'x'));
  ASSERT_TRUE(WriteOutputFile(file, kBytes).ok);
  EXPECT_EQ(ReadFileBytes(file), kBytes);
  // Only unit.ini may remain after the replacement.
  EXPECT_EQ(Entries(dir.Path()), 1u);
}

TEST(WriteOutputFile, CreatesAMissingFileAndFailsInAMissingFolder) {
  TempDir dir;
  ASSERT_TRUE(WriteOutputFile(dir.File("new.ini"), kBytes, 0600).ok);
  EXPECT_EQ(ReadFileBytes(dir.File("new.ini")), kBytes);
  // A name in UTF-8 is the file's name, not bytes of the ANSI code page.
  ASSERT_TRUE(WriteOutputFile(dir.File("\xE9\x85\x8D\xE7\xBD\xAE.ini"), kBytes).ok);
  // The same name spelled in UTF-16 must exist, proving the UTF-8 bytes were not taken as ANSI
  // characters.
  EXPECT_TRUE(fs::exists(PathOf(dir.Path()) / L"\u914D\u7F6E.ini"));

  const TOutputFileResult missing = WriteOutputFile(dir.File("no\\such\\folder.ini"), kBytes);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, ENOENT);
  const TOutputFileResult folder = WriteOutputFile(dir.Path(), kBytes);
  EXPECT_FALSE(folder.ok);
  EXPECT_EQ(folder.error, EISDIR);
  // An empty path must fail; no particular error is checked.
  EXPECT_FALSE(WriteOutputFile("", kBytes).ok);
}

TEST(WriteOutputFile, TheNulDeviceIsWrittenIntoNotReplaced) {
  // NUL is the Windows null device. The error is streamed only to explain a failure.
  const TOutputFileResult result = WriteOutputFile("NUL", kBytes);
  EXPECT_TRUE(result.ok) << result.error;
}

TEST(WriteOutputFile, AReadOnlyFileIsRefusedAndKept) {
  TempDir dir;
  const std::string file = dir.File("unit.ini");
  WriteFileBytes(file, "old");
  // All write permissions are removed, leaving only read bits.
  fs::permissions(PathOf(file), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const TOutputFileResult result = WriteOutputFile(file, kBytes);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.error, EACCES);
  EXPECT_EQ(ReadFileBytes(file), "old");
  // A refused replacement must not leave its temporary file behind.
  EXPECT_EQ(Entries(dir.Path()), 1u) << "no temporary file left";
}

TEST(RegularFile, DevicesAndFoldersAreNoRegularFiles) {
  TempDir dir;
  std::string bytes;
  // A device is refused with EINVAL and the reason text "not a regular file", distinct from EISDIR
  // for a folder.
  EXPECT_EQ(ReadRegularFile("NUL", bytes).error, EINVAL);
  EXPECT_EQ(ReadRegularFile("NUL", bytes).reason, "not a regular file");
  EXPECT_EQ(ReadRegularFile(dir.Path(), bytes).error, EISDIR);
  EXPECT_EQ(ReadRegularFile(dir.File("missing"), bytes).error, ENOENT);
  // ReplaceFile is likewise expected to refuse a folder and a device with EINVAL.
  EXPECT_EQ(ReplaceFile(dir.Path(), "x", std::nullopt).error, EINVAL);
  EXPECT_EQ(ReplaceFile("NUL", "x", std::nullopt).error, EINVAL);
}

// A file that another program holds open for reading and writing (as an
// editor might) is still replaced whole.
TEST(RegularFile, AFileOpenElsewhereIsStillReplaced) {
  TempDir dir;
  const std::string file = dir.File("lang.txt");
  WriteFileBytes(file, "old");
  TRegularFileReader reader;
  // Open and ReplaceFile give a value that tests false on success, hence ASSERT_FALSE.
  ASSERT_FALSE(reader.Open(file));
  ASSERT_FALSE(ReplaceFile(file, "new bytes", std::nullopt));
  EXPECT_EQ(ReadFileBytes(file), "new bytes");
  // The reader still reads what it opened.
  char buffer[16];
  TFileFailure failure;
  // The open reader still sees the 3 old bytes, not "new bytes".
  EXPECT_EQ(reader.Read(buffer, sizeof buffer, failure), 3);
  EXPECT_EQ(std::string(buffer, 3), "old");
}

TEST(IniFile, AReadOnlyFileIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  WriteFileBytes(path, "[A]\r\nk=1\r\n");
  fs::permissions(PathOf(path), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  TIniFile ini(path);
  ASSERT_TRUE(ini.WriteString("A", "k", "2"));
  // WriteString changed only the in-memory copy; UpdateFile is what must fail with EACCES.
  const TIniSaveResult saved = ini.UpdateFile();
  EXPECT_FALSE(saved.ok);
  EXPECT_EQ(saved.error, EACCES);
  EXPECT_EQ(ReadFileBytes(path), "[A]\r\nk=1\r\n");

  // Once write permission is added back, the same TIniFile still holds k=2 and saves it.
  fs::permissions(PathOf(path), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(ini.UpdateFile().ok);
  // A fresh TIniFile reads the saved file, confirming the value reached disk.
  EXPECT_EQ(TIniFile(path).ReadString("A", "k", ""), "2");
}

}  // namespace
}  // namespace dtu
