/*
 * Tests of TIniFile, the profile-file reader and writer: each test writes a file into a fresh
 * TempDir, loads it, and checks what ReadString, ReadInteger and ReadBool return. WriteString
 * changes only the text the object holds, which Content() shows with every line ending in CRLF,
 * and UpdateFile() then saves it. The later tests cover saves that fail, saves that merge with
 * changes other objects made to the file meanwhile, content given as bytes, ten thousand sections,
 * and random bytes. Loaded is the shared helper, so every case starts from bytes on disk rather
 * than from a written object.
 */
#include "support/IniFile.h"

#include <gtest/gtest.h>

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
  // The bytes go to disk before the constructor runs, because TIniFile reads the file when it is
  // constructed; calling this again on the same dir overwrites the same Cfg.ini.
  WriteFileBytes(dir.File("Cfg.ini"), bytes);
  return TIniFile(dir.File("Cfg.ini"));
}

TEST(IniFile, ReadStringFollowsTheClassicLookupRules) {
  struct Case {
    const char* what;
    std::string file, section, key, def, expected;
  };
  // GBK bytes include values above 0x7F, so this case shows that values pass through without any
  // conversion.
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
    // A fresh TempDir for each case keeps one case's file from being read by the next.
    TempDir dir;
    const TIniFile ini = Loaded(dir, c.file);
    EXPECT_EQ(ini.ReadString(c.section, c.key, c.def), c.expected) << c.what;
  }
}

// Any value longer than 2047 bytes is cut. The straddling case has 2046 'a' followed by a two-byte
// character that would fill bytes 2047 and 2048; only its lead byte fits, so the whole character
// goes and 2046 bytes come back.
TEST(IniFile, LongTextsComeBackCutTo2047Bytes) {
  TempDir dir;
  const std::string x3000(3000, 'x');
  // A double-byte character across the cut is dropped whole.
  const std::string straddling = std::string(2046, 'a') + "\xB4\xAE" + "tail";
  const TIniFile ini =
      Loaded(dir, "[S]\nplain=" + x3000 + "\nquoted=\"" + x3000 + "\"\ngbk=" + straddling + "\n");
  EXPECT_EQ(ini.ReadString("S", "plain", ""), std::string(2047, 'x'));
  // The quotes are stripped before the cut, so the quoted value still keeps 2047 'x'.
  EXPECT_EQ(ini.ReadString("S", "quoted", ""), std::string(2047, 'x'));
  EXPECT_EQ(ini.ReadString("S", "gbk", ""), std::string(2046, 'a'));
  // The default is cut in the same way as a value found in the file.
  EXPECT_EQ(ini.ReadString("S", "missing", x3000), std::string(2047, 'x'));
}

TEST(IniFile, ReadIntegerTakesDecimalAndHexOnly) {
  struct Case {
    const char* value;
    std::int32_t expected;  // default is -99
  };
  // -99 marks text that was refused. 0xFFFFFFFF fits in 32 bits and wraps to -1, but 0x100000000
  // needs 33 bits and decimal 2147483648 is above INT32_MAX, so both give the default.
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
  // ReadBool goes through the integer value: 0 and 0x0 read as false, and 2 reads as true. "yes"
  // is not an integer, so the default comes back, as the two calls with opposite defaults show.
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
  // Every rewritten line ends in CRLF. A new key goes after the section's last non-blank line, so
  // blank lines before the next header stay below it. A value that starts or ends with a blank or
  // a quote is written inside double quotes. Text after a line break in a value is dropped.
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
    // Content() is checked before any UpdateFile, so these expectations are about the object's
    // text alone, not the disk.
    ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value)) << c.what;
    EXPECT_EQ(ini.Content(), c.expected) << c.what;
  }
}

TEST(IniFile, WrittenValuesReadBackExactly) {
  TempDir dir;
  // Each value is chosen to need quoting or to sit at a limit. 2047 'y' is exactly the cap, so it
  // survives whole.
  const std::string values[] = {"", " lead", "trail ", "\"q\"", "'", "\"", "a\"b'", Gbk("串口 已打开"),
                                std::string("z\0z", 3), std::string(2047, 'y')};
  {
    TIniFile ini(dir.File("Cfg.ini"));
    for (std::size_t i = 0; i < std::size(values); ++i) ASSERT_TRUE(ini.WriteString("S", "k" + std::to_string(i), values[i]));
    EXPECT_TRUE(ini.WriteInteger("S", "int", -12));
    EXPECT_TRUE(ini.WriteBool("S", "flag", true));
    // The writer saves inside its own block, so back reads only what reached the disk.
    ASSERT_TRUE(ini.UpdateFile().ok);
  }
  const TIniFile back(dir.File("Cfg.ini"));
  for (std::size_t i = 0; i < std::size(values); ++i) {
    // The lower-case section and upper-case key show that names stay case-insensitive after a
    // round trip.
    EXPECT_EQ(back.ReadString("s", "K" + std::to_string(i), "d"), values[i]) << i;
  }
  EXPECT_EQ(back.ReadInteger("S", "int", 0), -12);
  // WriteBool(true) is stored as the text "1".
  EXPECT_EQ(back.ReadString("S", "flag", ""), "1");
}

TEST(IniFile, UnchangedValueKeepsTheLineAndBadNamesAreRefused) {
  TempDir dir;
  // Writing the same value that already reads back from " k = 1 " leaves that line as it is and
  // IsModified() false; only the line endings differ, because Content() gives CRLF.
  TIniFile ini = Loaded(dir, "[A]\n k = 1 \n");
  EXPECT_TRUE(ini.WriteString("A", "K", "1"));
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(ini.Content(), "[A]\r\n k = 1 \r\n");
  // Each pair is refused: an empty section, a blank key, ']' or a line break in a section, and
  // '=', a leading '[' or ';', or a line break in a key. None of these changes the text.
  for (auto [section, key] : {std::pair{"", "k"}, {"A", " "}, {"A]", "k"}, {"A\nB", "k"}, {"A", "k=v"},
                              {"A", "[k]"}, {"A", ";k"}, {"A", "k\nx"}}) {
    EXPECT_FALSE(ini.WriteString(section, key, "v")) << section << "/" << key;
  }
  EXPECT_FALSE(ini.IsModified());
  EXPECT_EQ(ini.Content(), "[A]\r\n k = 1 \r\n");
}

TEST(IniFile, SaveIntoAMissingFolderReportsUnableToWrite) {
  TempDir dir;
  // Two ways a save fails: the parent path is a regular file, or the folder vanished after the
  // load.
  WriteFileBytes(dir.File("plain"), "not a folder");
  std::filesystem::create_directory(dir.File("gone"));
  WriteFileBytes(dir.File("gone/Cfg.ini"), "[A]\nk=1\n");
  TIniFile underFile(dir.File("plain/Cfg.ini"));
  TIniFile vanished(dir.File("gone/Cfg.ini"));
  // Reading "1" first proves the file was loaded while its folder still existed.
  EXPECT_EQ(vanished.ReadString("A", "k", ""), "1");
  std::filesystem::remove_all(dir.File("gone"));
  for (TIniFile* ini : {&underFile, &vanished}) {
    ini->WriteString("A", "k", "2");
    const TIniSaveResult saved = ini->UpdateFile();
    EXPECT_FALSE(saved.ok) << ini->FileName();
    EXPECT_EQ(saved.message, "Unable to write to " + ini->FileName());
    EXPECT_NE(saved.error, 0);
    // A failed save leaves the object modified, so a later UpdateFile can try the same writes
    // again.
    EXPECT_TRUE(ini->IsModified());
  }
  EXPECT_EQ(underFile.FileName(), dir.File("plain/Cfg.ini"));
  EXPECT_EQ(ReadFileBytes(dir.File("plain")), "not a folder");
  // Only "plain" is left in the folder, unchanged: a failed save leaves no temporary file and
  // recreates no folder.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"plain"});
}

// Another program (or a second window) adds keys and sections while this
// object holds the file: the save sets its own keys into the file as it is
// by then, as writing key by key would.
TEST(IniFile, SaveKeepsWhatOthersAddedMeanwhile) {
  TempDir dir;
  const std::string path = dir.File("Cfg.ini");
  // window loads the file before second saves its additions and before the hand edit, so its own
  // text is out of date when it saves.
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
  // The save applies window's keys to the file as it is now. k is replaced in place, fromSecond,
  // [Second] and [Other] are kept, and the new [B] goes at the end.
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
  // The second [heart] section is a duplicate of [Heart] under case-insensitive names, so only the
  // first section's 60 is found.
  const std::string bytes = "[Heart]\r\nHEARTTM = 60\r\n[heart]\r\nHEARTTM=61\r\n";
  WriteFileBytes(path, bytes);
  const TIniFile fromFile(path);
  const TIniFile fromBytes(path, TIniFile::TFromBytes{}, bytes);
  // The file is rewritten after both objects are built; fromBytes keeps the bytes it was given.
  WriteFileBytes(path, "[Heart]\nHEARTTM=99\n");
  EXPECT_EQ(fromBytes.ReadString("HEART", "hearttm", ""), "60");
  EXPECT_EQ(fromBytes.Content(), fromFile.Content());
  EXPECT_EQ(fromBytes.FileName(), fromFile.FileName());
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
  // Steps of 7 reach 9996 (7 × 1428), so Sec9996 gets a C key and Sec8 does not.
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
  // A fixed seed makes the same garbage on every run, so any failure can be reproduced.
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
