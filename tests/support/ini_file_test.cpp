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

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The profile file `bytes` as a fresh TIniFile would read it.
TIniFile Loaded(const TempDir& dir, const std::string& bytes) {
  WriteFileBytes(dir.File("Cfg.ini"), bytes);
  return TIniFile(dir.File("Cfg.ini"));
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(IniFile, ReadStringFollowsTheClassicLookupRules) {
  struct Case {
    const char* what;
    std::string file, section, key, def, expected;
  };
  const std::string gbk = Gbk("串口已打开");
  const Case cases[] = {
      {"case-insensitive", "[System]\r\nLanguage=1\r\n", "SYSTEM", "language", "d", "1"},
      {"blanks around names and value", "[ Heart ]\n \t HEARTDT  =  a  b \t\n", "heart", " HEARTDT ", "d", "a  b"},
      {"double quotes stripped", "[S]\nk=\" a b \"\n", "S", "k", "d", " a b "},
      {"single quotes stripped", "[S]\nk='x'\n", "S", "k", "d", "x"},
      {"only one pair stripped", "[S]\nk=\"\"x\"\"\n", "S", "k", "d", "\"x\""},
      {"mismatched quotes kept", "[S]\nk=\"x'\n", "S", "k", "d", "\"x'"},
      {"lone quote kept", "[S]\nk=\"\n", "S", "k", "d", "\""},
      {"empty quotes", "[S]\nk=''\n", "S", "k", "d", ""},
      {"empty value is no default", "[S]\nk=\n", "S", "k", "d", ""},
      {"missing key", "[S]\nk=1\n", "S", "x", "d", "d"},
      {"missing section", "[S]\nk=1\n", "T", "k", "d", "d"},
      {"default loses trailing blanks", "", "S", "k", "d  \t", "d"},
      {"first duplicate key wins", "[S]\nk=1\nK=2\n", "S", "k", "d", "1"},
      {"first duplicate section wins", "[S]\na=1\n[s]\na=2\nb=3\n", "S", "b", "d", "d"},
      {"line without '=' is no key", "[S]\nk\nk2=2\n", "S", "k", "d", "d"},
      {"comment is no key", "[S]\n;k=1\n", "S", ";k", "d", "d"},
      {"'=' in the value", "[S]\nk=a=b\n", "S", "k", "d", "a=b"},
      {"key before any section", "k=1\n[S]\n", "S", "k", "d", "d"},
      {"no final newline", "[S]\nk=last", "S", "k", "d", "last"},
      {"mixed line ends", "[A]\r\na=1\n[B]\nb=2\r\n", "B", "b", "d", "2"},
      {"text after the header", "[S] ; note\nk=1\n", "S", "k", "d", "1"},
      {"GBK value unchanged", "[S]\nk=" + gbk + "\n", "S", "k", "d", gbk},
      {"GBK key, case kept in trail bytes", "[S]\n\x81\x61=1\n", "S", "\x81\x41", "d", "d"},
      {"GBK key found", "[S]\n\x81\x61=1\n", "s", "\x81\x61", "d", "1"},
      {"zero and high bytes kept", std::string("[S]\nk=a\0\xFF" "b\n", 11), "S", "k", "d", std::string("a\0\xFF" "b", 4)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const TIniFile ini = Loaded(dir, c.file);
    EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.expected) << c.what;
  }
}

TEST(IniFile, LongTextsComeBackCutTo2047Bytes) {
  TempDir dir;
  const std::string x3000(3000, 'x');
  // A double-byte character across the cut is dropped whole.
  const std::string straddling = std::string(2046, 'a') + "\xB4\xAE" + "tail";
  const TIniFile ini =
      Loaded(dir, "[S]\nplain=" + x3000 + "\nquoted=\"" + x3000 + "\"\ngbk=" + straddling + "\n");
  EXPECT_EQ(ini.ReadString("S", "plain", ""), std::string(2047, 'x'));
  EXPECT_EQ(ini.ReadString("S", "quoted", ""), std::string(2047, 'x'));
  EXPECT_EQ(ini.ReadString("S", "gbk", ""), std::string(2046, 'a'));
  EXPECT_EQ(ini.ReadString("S", "missing", x3000), std::string(2047, 'x'));
}

TEST(IniFile, ReadIntegerTakesDecimalAndHexOnly) {
  struct Case {
    const char* value;
    std::int32_t expected;  // default is -99
  };
  const Case cases[] = {
      {"1", 1},          {"0x1", 1},          {"0X1f", 31},         {"'0x10'", 16},
      {"-5", -5},        {"+7", 7},           {"007", 7},           {" 42 ", 42},
      {"0xFFFFFFFF", -1}, {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
      {"2147483648", -99}, {"0x100000000", -99}, {"0x", -99},        {"0xG", -99},
      {"12a", -99},      {"1 2", -99},        {"abc", -99},         {"", -99},
      {"-", -99},        {"$1A", -99},        {"1.5", -99},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const TIniFile ini = Loaded(dir, std::string("[System]\nSendShortCutTag=") + c.value + "\n");
    EXPECT_EQ(ini.ReadInteger("System", "SendShortCutTag", -99), c.expected) << c.value;
  }
  TempDir dir;
  const TIniFile ini = Loaded(dir, "[S]\nzero=0\ntwo=2\nhex0=0x0\nword=yes\n");
  EXPECT_EQ(ini.ReadInteger("S", "missing", 5), 5);
  EXPECT_FALSE(ini.ReadBool("S", "zero", true));
  EXPECT_TRUE(ini.ReadBool("S", "two", false));
  EXPECT_FALSE(ini.ReadBool("S", "hex0", true));
  EXPECT_TRUE(ini.ReadBool("S", "word", true));
  EXPECT_FALSE(ini.ReadBool("S", "word", false));
  EXPECT_TRUE(ini.ReadBool("S", "missing", true));
}

TEST(IniFile, WritesReplaceInPlaceAppendToTheSectionOrAppendTheSection) {
  struct Case {
    const char* what;
    std::string file, section, key, value, expected;
  };
  const Case cases[] = {
      {"replace keeps the key's own spelling", "[A]\nKey=1\nm=2\n[B]\nkey=3\n", "a", "KEY", "9",
       "[A]\r\nKey=9\r\nm=2\r\n[B]\r\nkey=3\r\n"},
      {"replace the first of duplicates", "[A]\nk=1\nk=2\n", "A", "k", "9", "[A]\r\nk=9\r\nk=2\r\n"},
      {"append after the last non-blank line", "[A]\nk=1\n;note\n\n[B]\nx=1\n", "A", "new", "v",
       "[A]\r\nk=1\r\n;note\r\nnew=v\r\n\r\n[B]\r\nx=1\r\n"},
      {"append to the first section of a name", "[A]\n[B]\n[a]\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n[a]\r\n"},
      {"append a missing section", "[A]\nk=1\n", "C", "k", "v", "[A]\r\nk=1\r\n[C]\r\nk=v\r\n"},
      {"no final newline", "[A]\nk=1", "A", "m", "2", "[A]\r\nk=1\r\nm=2\r\n"},
      {"into an empty file", "", " S ", " k ", "v", "[S]\r\nk=v\r\n"},
      {"other lines kept byte for byte", "x\r\n[A] ;c\nk\n\xFF\x01\n", "A", "k", "v",
       "x\r\n[A] ;c\r\nk\r\n\xFF\x01\r\nk=v\r\n"},
      {"GBK value unchanged", "[A]\n", "A", "k", Gbk("注册包"), "[A]\r\nk=" + Gbk("注册包") + "\r\n"},
      {"blanks quoted so they survive", "[A]\n", "A", "k", " v ", "[A]\r\nk=\" v \"\r\n"},
      {"enclosing quotes quoted again", "[A]\n", "A", "k", "'v'", "[A]\r\nk=\"'v'\"\r\n"},
      {"a line break ends the value", "[A]\n", "A", "k", "a\r\n[B]\r\nz=1", "[A]\r\nk=a\r\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TIniFile ini = Loaded(dir, c.file);
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(ini.Content(), c.expected) << c.what;
  }
}

TEST(IniFile, WrittenValuesReadBackExactly) {
  TempDir dir;
  const std::string values[] = {"", " lead", "trail ", "\"q\"", "'", "\"", "a\"b'", Gbk("串口 已打开"),
                                std::string("z\0z", 3), std::string(2047, 'y')};
  {
    TIniFile ini(dir.File("Cfg.ini"));
    for (std::size_t i = 0; i < std::size(values); ++i) ASSERT_TRUE(ini.WriteString("S", "k" + std::to_string(i), values[i]));
    EXPECT_TRUE(ini.WriteInteger("S", "int", -12));
    EXPECT_TRUE(ini.WriteBool("S", "flag", true));
    ASSERT_TRUE(ini.UpdateFile().ok);
  }
  const TIniFile back(dir.File("Cfg.ini"));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(back.ReadString("s", "K" + std::to_string(i), "d"), values[i]) << i;
  }
  EXPECT_EQ(back.ReadInteger("S", "int", 0), -12);
  EXPECT_EQ(back.ReadString("S", "flag", ""), "1");
}

TEST(IniFile, UnchangedValueKeepsTheLineAndBadNamesAreRefused) {
  TempDir dir;
  TIniFile ini = Loaded(dir, "[A]\n k = 1 \n");
  EXPECT_TRUE(ini.WriteString("A", "K", "1"));
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(ini.Content(), "[A]\r\n k = 1 \r\n");
  for (auto [section, key] : {std::pair{"", "k"}, {"A", " "}, {"A]", "k"}, {"A\nB", "k"}, {"A", "k=v"},
                              {"A", "[k]"}, {"A", ";k"}, {"A", "k\nx"}}) {
    EXPECT_FALSE(ini.WriteString(section, key, "v")) << section << "/" << key;
  }
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(ini.Content(), "[A]\r\n k = 1 \r\n");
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

TEST(IniFile, SaveIntoAMissingFolderReportsUnableToWrite) {
  TempDir dir;
  WriteFileBytes(dir.File("plain"), "not a folder");
  std::filesystem::create_directory(dir.File("gone"));
  WriteFileBytes(dir.File("gone/Cfg.ini"), "[A]\nk=1\n");
  TIniFile underFile(dir.File("plain/Cfg.ini"));
  TIniFile vanished(dir.File("gone/Cfg.ini"));
  EXPECT_EQ(vanished.ReadString("A", "k", ""), "1");
  std::filesystem::remove_all(dir.File("gone"));
  for (TIniFile* ini : {&underFile, &vanished}) {
    ini->WriteString("A", "k", "2");
    const TIniSaveResult saved = ini->UpdateFile();
    EXPECT_FALSE(saved.ok) << ini->FileName();
    EXPECT_EQ(saved.message, "Unable to write to " + ini->FileName());
    EXPECT_NE(saved.error, 0);
    EXPECT_TRUE(ini->IsModified());
  }
  EXPECT_EQ(underFile.FileName(), dir.File("plain/Cfg.ini"));
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "not a folder");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"plain"});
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

// Another program (or a second window) adds keys and sections while this
// object holds the file: the save sets its own keys into the file as it is
// by then, as writing key by key would.
TEST(IniFile, SaveKeepsWhatOthersAddedMeanwhile) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  TIniFile window = Loaded(dir, "[A]\nk=1\nold=x\n");
  TIniFile second(path);
  second.WriteString("A", "fromSecond", "2");
  second.WriteString("Second", "s", "yes");
  ASSERT_TRUE(second.UpdateFile().ok);
  WriteFileBytes(path, ReadFileBytes(path) + "[Other]\nadded=by hand\n");

  window.WriteString("A", "k", "9");
  window.WriteString("A", "k", "10");  // the last write of a key counts
  window.WriteString("B", "new", "n");
  ASSERT_TRUE(window.UpdateFile().ok);
  EXPECT_EQ(ReadFileBytes(path),
            "[A]\r\nk=10\r\nold=x\r\nfromSecond=2\r\n[Second]\r\ns=yes\r\n[Other]\r\nadded=by hand\r\n"
            "[B]\r\nnew=n\r\n");
  EXPECT_EQ(window.ReadString("Other", "added", ""), "by hand") << "the object now holds the merged file";

  // Writes that leave the file as it is do not touch it.
  WriteFileBytes(path, "[A]\nk=10\n");
  window.WriteString("A", "k", "10");
  ASSERT_TRUE(window.UpdateFile().ok);
  EXPECT_EQ(ReadFileBytes(path), "[A]\nk=10\n");
}

// Bytes read by the caller are the file as it was read: the file changing
// on disk afterwards changes nothing of what the object holds.
TEST(IniFile, BytesReadByTheCallerAreTheContent) {
  TempDir dir;
  const std::string path = dir.File("line.ini");
  const std::string bytes = "[Heart]\r\nHEARTTM = 60\r\n[heart]\r\nHEARTTM=61\r\n";
  WriteFileBytes(path, bytes);
  const TIniFile fromFile(path);
  const TIniFile fromBytes(path, TIniFile::TFromBytes{}, bytes);
  WriteFileBytes(path, "[Heart]\nHEARTTM=99\n");
  EXPECT_EQ(fromBytes.ReadString("HEART", "hearttm", ""), "60");
  EXPECT_EQ(fromBytes.Content(), fromFile.Content());
  EXPECT_EQ(fromBytes.FileName(), fromFile.FileName());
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

TEST(IniFile, TenThousandSectionsReadAndWrite) {
  TempDir dir;
  std::string file;
  for (int i = 0; i < 10000; ++i) file += "[Sec" + std::to_string(i) + "]\nA=" + std::to_string(i) + "\nB=x\n\n";
  TIniFile ini = Loaded(dir, file);
  EXPECT_EQ(ini.ReadString("sec0", "a", ""), "0");
  EXPECT_EQ(ini.ReadString("SEC9999", "A", ""), "9999");
  EXPECT_EQ(ini.ReadInteger("Sec5000", "A", -1), 5000);
  EXPECT_EQ(ini.ReadString("Sec10000", "A", "none"), "none");
  for (int i = 0; i < 10000; i += 7) ini.WriteString("Sec" + std::to_string(i), "C", "c" + std::to_string(i));
  ini.WriteString("New", "k", "v");
  ASSERT_TRUE(ini.UpdateFile().ok);

  const TIniFile back(dir.File("Cfg.ini"));
  EXPECT_EQ(back.ReadString("Sec7", "C", ""), "c7");
  EXPECT_EQ(back.ReadString("Sec9996", "C", ""), "c9996");
  EXPECT_EQ(back.ReadString("Sec9996", "A", ""), "9996");
  EXPECT_EQ(back.ReadString("Sec8", "C", "none"), "none");
  EXPECT_EQ(back.ReadString("new", "K", ""), "v");
}

TEST(IniFile, BinaryGarbageNeitherCrashesNorBlocksWriting) {
  std::mt19937 random(20240517);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string garbage;
  for (int i = 0; i < 200000; ++i) {
    const int b = byte(random);
    // Sprinkle the characters the parser looks at.
    garbage += static_cast<char>(b < 8 ? "[]=;\r\n\"'"[b] : b);
  }
  TempDir dir;
  TIniFile ini = Loaded(dir, garbage);
  (void)ini.ReadString("System", "Language", "d");
  (void)ini.ReadInteger("System", "Language", 0);
  ASSERT_TRUE(ini.WriteString("System", "Language", "1"));
  ASSERT_TRUE(ini.UpdateFile().ok);
  const TIniFile back(dir.File("Cfg.ini"));
  EXPECT_EQ(back.ReadString("System", "Language", "d"), "1");
}

}  // namespace
}  // namespace dtu
