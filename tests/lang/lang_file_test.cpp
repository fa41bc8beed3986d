
/*
 * Tests the lang.txt file of TLangList. SaveToFile writes a fixed header, then one
 * name|Chinese|English line per built-in row with CR LF endings. LoadFromFile appends each line of
 * a file to the File* vectors by the rules listed in the parameterised cases. InitLanguage, under
 * the Chinese locale set by LangFileStart, writes lang.txt from the catalogue when it is missing
 * and only reads it when present. Results are compared as Row triples gathered from the parallel
 * vectors, and the LangFileStart tests share the global LangTable, which the fixture frees after
 * each test.
 */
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

using test::kHeader;
using test::LangFileStart;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The defaulted == lets whole vectors of rows be compared in one EXPECT_EQ.
struct Row {
  std::string name, cn, en;
  bool operator==(const Row&) const = default;
};

// gtest finds this by argument lookup and prints a failing row as {name|cn|en} rather than as raw
// bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << "{" << row.name << "|" << row.cn << "|" << row.en << "}"; }

// Checks that the three file vectors have equal length, then zips them by index into rows.
std::vector<Row> FileRows(const TLangList& table) {
  std::vector<Row> rows;
  EXPECT_EQ(table.FileCnTexts.size(), table.FileNames.size());
  EXPECT_EQ(table.FileEnTexts.size(), table.FileNames.size());
  for (size_t i = 0; i < table.FileNames.size(); ++i) {
    rows.push_back({table.FileNames[i], table.FileCnTexts[i], table.FileEnTexts[i]});
  }
  return rows;
}

// Zips the built-in vectors the same way, so catalogue tables can be compared row for row.
std::vector<Row> BuiltinRows(const TLangList& table) {
  std::vector<Row> rows;
  for (size_t i = 0; i < table.Names.size(); ++i) rows.push_back({table.Names[i], table.CnTexts[i], table.EnTexts[i]});
  return rows;
}

// The expected bytes show each writer rule. The Chinese text is written as GBK bytes, and an empty
// row keeps both bars. Each CR LF inside a text becomes ///, so two in a row give //////. A lone
// CR is written as is, and file rows are left out.
TEST(LangFileSave, WritesHeaderAndRowsAsCrLfLines) {
  TempDir dir;
  TLangList table;
  table.AddText("lang_a", Gbk("发送"), "Send ");
  table.AddText("lang_Menu_DownUrl", "", "");
  table.AddText("lang_b", "one\r\ntwo", " x\r\n\r\ny");
  table.AddText("lang_c", "lone\rcr", "");
  table.FileNames.push_back("file_only");  // file rows are never written
  table.FileCnTexts.push_back("f");
  table.FileEnTexts.push_back("f");

  table.SaveToFile(dir.File("lang.txt"));
  EXPECT_EQ(ReadFileBytes(dir.File("lang.txt")), kHeader +
                                                     "lang_a|\xB7\xA2\xCB\xCD|Send \r\n"
                                                     "lang_Menu_DownUrl||\r\n"
                                                     "lang_b|one///two| x//////y\r\n"
                                                     "lang_c|lone\rcr|\r\n");
}

// A 5000-byte file shrinks to the header alone: an empty table writes no rows and nothing of the
// old content remains.
TEST(LangFileSave, TruncatesAnExistingFile) {
  TempDir dir;
  WriteFileBytes(dir.File("lang.txt"), std::string(5000, 'x'));
  TLangList table;
  table.SaveToFile(dir.File("lang.txt"));
  EXPECT_EQ(ReadFileBytes(dir.File("lang.txt")), kHeader);
}

// A fresh file from the whole catalogue: every row on its own line, and read
// back it gives exactly the built-in texts.
TEST(LangFileSave, CatalogueRoundTripsExactly) {
  TempDir dir;
  TLangList table;
  AddBuiltinTexts(table);
  table.SaveToFile(dir.File("lang.txt"));

  const std::string bytes = ReadFileBytes(dir.File("lang.txt"));
  ASSERT_TRUE(bytes.starts_with(kHeader));
  EXPECT_NE(bytes.find("\r\nlang_Menu_DownUrl||\r\n"), std::string::npos);
  size_t lines = 0;
  // Each LF found must follow a CR. The header starts with a semicolon, so the first LF is never
  // at offset 0 and pos - 1 stays in range. The search restarts one byte past each LF.
  for (size_t pos = 0; (pos = bytes.find('\n', pos)) != std::string::npos; ++pos) {
    EXPECT_EQ(bytes[pos - 1], '\r');
    ++lines;
  }
  // Three header lines plus one line per catalogue row.
  EXPECT_EQ(lines, 3u + 142u);
  EXPECT_TRUE(bytes.ends_with("\r\n"));

  // On reading back, the header's two comment lines are skipped. Its one-space line has no bar, so
  // it becomes an all-empty row ahead of the catalogue rows.
  TLangList reread;
  reread.LoadFromFile(dir.File("lang.txt"));
  std::vector<Row> expected = {{"", "", ""}};  // the one-space line
  for (const Row& row : BuiltinRows(table)) expected.push_back(row);
  EXPECT_EQ(FileRows(reread), expected);
}

// what names the case in traces and output, content is the whole file, and rows is what FileRows
// must give.
struct ParseCase {
  const char* what;
  std::string content;
  std::vector<Row> rows;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.what; }

class LangFileLoad : public ::testing::TestWithParam<ParseCase> {};

// Each case loads into an empty table, so the only file rows are the ones its content makes.
TEST_P(LangFileLoad, RowsFollowTheLineAndFieldRules) {
  const ParseCase& c = GetParam();
  SCOPED_TRACE(c.what);
  TempDir dir;
  WriteFileBytes(dir.File("lang.txt"), c.content);
  TLangList table;
  table.LoadFromFile(dir.File("lang.txt"));
  EXPECT_EQ(FileRows(table), c.rows);
}

// Taken together, the cases show these rules. Lines end at LF, and only one CR directly before the
// LF is dropped. Empty lines and lines starting with a semicolon are skipped. The name is the
// first field, Chinese the second and English the last; one bar leaves Chinese empty, and no bar
// gives an all-empty row. Nothing is trimmed, and /// becomes LF in texts only, read left to
// right. Other bytes, NUL included, are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, LangFileLoad,
    ::testing::Values(
        ParseCase{"two delimiters, CR LF", "k|cn|en\r\n", {{"k", "cn", "en"}}},
        ParseCase{"LF only, several lines", "a|1|one\nb|2|two\n", {{"a", "1", "one"}, {"b", "2", "two"}}},
        ParseCase{"empty Chinese field", "lang_btnSend||Send\n", {{"lang_btnSend", "", "Send"}}},
        ParseCase{"one delimiter", "k|text\n", {{"k", "", "text"}}},
        ParseCase{"no delimiter", "no delimiter here\r\n \r\n", {{"", "", ""}, {"", "", ""}}},
        ParseCase{"middle fields ignored", "k|a|mid|more|e\n", {{"k", "a", "e"}}},
        ParseCase{"empty fields", "|||\n", {{"", "", ""}}},
        ParseCase{"nothing trimmed", " k | a | b \n", {{" k ", " a ", " b "}}},
        ParseCase{"/// in texts, not in the name", "n///x|a///b|c//////d\n", {{"n///x", "a\nb", "c\n\nd"}}},
        ParseCase{"//// gives LF then slash", "k|////|x/////\n", {{"k", "\n/", "x\n//"}}},
        ParseCase{"comments and blank lines", ";a|b|c\r\n\r\n\n,comma|x|y\n;\n", {{",comma", "x", "y"}}},
        ParseCase{"semicolon later is text", " ;k|a;b|c;\n", {{" ;k", "a;b", "c;"}}},
        ParseCase{"only comments", ";one\r\n;two|x|y\r\n;", {}},
        ParseCase{"empty file", "", {}},
        ParseCase{"no trailing newline", "a|1|one\r\nb|2|two", {{"a", "1", "one"}, {"b", "2", "two"}}},
        ParseCase{"CR without LF is text", "k|a\rb|c\rd", {{"k", "a\rb", "c\rd"}}},
        ParseCase{"lone CR at the end stays", "k|a|b\r", {{"k", "a", "b\r"}}},
        ParseCase{"only the CR before LF goes", "k|a|b\r\r\n\r\r\n", {{"k", "a", "b\r"}, {"", "", ""}}},
        ParseCase{"CR alone ends no line", "a|1|one\rb|2|two\r", {{"a", "1", "two\r"}}},
        ParseCase{"bytes invalid in GBK kept", std::string("\xFF\x80|\x81|\xFE\xFF\x00z\n", 10),
                  {{"\xFF\x80", "\x81", std::string("\xFE\xFF\x00z", 4)}}},
        ParseCase{"GBK texts", "k|\xB7\xA2\xCB\xCD|Send\r\n", {{"k", "\xB7\xA2\xCB\xCD", "Send"}}},
        ParseCase{"UTF-8 byte-order mark is not special", "\xEF\xBB\xBF;x|y|z\n", {{"\xEF\xBB\xBF;x", "y", "z"}}}));

// A 100000-byte line and 5000 short lines read back exactly. The last line has no newline and only
// one bar, so its text becomes the English field and Chinese stays empty.
TEST(LangFileLoad, VeryLongLinesAndManyLines) {
  TempDir dir;
  const std::string longText(100000, 'x');
  std::string content = "before|b|B\r\nlong|" + longText + "|" + longText + "y\r\n";
  std::vector<Row> expected = {{"before", "b", "B"}, {"long", longText, longText + "y"}};
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    // The remainder i % 97 gives Chinese fields of 0 to 96 bytes, so rows such as k0 and k97 have
    // an empty Chinese text.
    content += "k" + n + "|" + std::string(static_cast<size_t>(i % 97), 'c') + "|e" + n + "\r\n";
    expected.push_back({"k" + n, std::string(static_cast<size_t>(i % 97), 'c'), "e" + n});
  }
  content += "last|" + longText;  // no trailing newline
  expected.push_back({"last", "", longText});
  WriteFileBytes(dir.File("lang.txt"), content);

  TLangList table;
  table.LoadFromFile(dir.File("lang.txt"));
  EXPECT_EQ(FileRows(table), expected);
}

// Wherever the file is cut into read blocks, a CR LF split between two blocks
// still ends the line without its CR.
TEST(LangFileLoad, CrLfAcrossEveryPowerOfTwoOffset) {
  TempDir dir;
  // Twelve boundaries, from 512 up to 1048576.
  for (size_t boundary = 512; boundary <= (1u << 20); boundary *= 2) {
    SCOPED_TRACE(boundary);
    // The prefix a| plus boundary - 3 x's is boundary - 1 bytes long. For 512 it fills offsets 0
    // to 510, putting the CR at 511 and the LF at 512.
    const std::string first = "a|" + std::string(boundary - 3, 'x');  // its CR at boundary - 1
    const std::string content = first + "\r\nb|c|d\r\n";
    ASSERT_EQ(content[boundary - 1], '\r');
    WriteFileBytes(dir.File("lang.txt"), content);
    TLangList table;
    table.LoadFromFile(dir.File("lang.txt"));
    // With one bar, the x's are the English text and the Chinese text is empty.
    EXPECT_EQ(FileRows(table), (std::vector<Row>{{"a", "", std::string(boundary - 3, 'x')}, {"b", "c", "d"}}));
  }
}

TEST(LangFileLoad, UnreadableSourcesAddNothingAndKeepRows) {
  TempDir dir;
  TLangList table;
  table.FileNames = {"kept"};
  table.FileCnTexts = {"c"};
  table.FileEnTexts = {"e"};
  std::filesystem::create_directory(dir.File("folder"));
  // An empty path, a missing file, a folder and a path under a missing folder: no load may throw
  // or touch the rows already present.
  for (const std::string& path : {std::string(), dir.File("missing.txt"), dir.File("folder"), dir.File("missing/x")}) {
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(table.LoadFromFile(path));
    EXPECT_EQ(FileRows(table), (std::vector<Row>{{"kept", "c", "e"}}));
  }
}

// Loading never clears earlier file rows, so the second file's rows follow the first's.
TEST(LangFileLoad, AppendsAfterEarlierFileRows) {
  TempDir dir;
  WriteFileBytes(dir.File("a.txt"), "a|1|one\n");
  WriteFileBytes(dir.File("b.txt"), "b|2|two\n");
  TLangList table;
  table.LoadFromFile(dir.File("a.txt"));
  table.LoadFromFile(dir.File("b.txt"));
  EXPECT_EQ(FileRows(table), (std::vector<Row>{{"a", "1", "one"}, {"b", "2", "two"}}));
}

TEST_F(LangFileStart, MissingFileIsWrittenFromTheCatalogueAndRead) {
  // There is no lang.txt in the folder yet. With LC_ALL and LC_MESSAGES unset by the fixture,
  // LANG=zh_CN is expected to make the table Chinese.
  InitLanguage(dir_.Path());
  ASSERT_NE(LangTable, nullptr);
  EXPECT_TRUE(LangTable->IsChinese);

  TLangList catalogue;
  AddBuiltinTexts(catalogue);
  EXPECT_EQ(BuiltinRows(*LangTable), BuiltinRows(catalogue));
  const std::string written = ReadFileBytes(dir_.File("lang.txt"));
  // The written file must equal, byte for byte, what SaveToFile gives for a fresh catalogue table.
  TLangList copy;
  AddBuiltinTexts(copy);
  copy.SaveToFile(dir_.File("expected.txt"));
  EXPECT_EQ(written, ReadFileBytes(dir_.File("expected.txt")));
  // 142 catalogue rows plus the all-empty row from the header's one-space line.
  ASSERT_EQ(LangTable->FileNames.size(), 143u);

  // Every key gives the built-in text in both languages.
  for (bool chinese : {true, false}) {
    // LangText follows the global table's IsChinese. The catalogue copy is switched along so that
    // GetText answers in the same language.
    LangTable->IsChinese = chinese;
    catalogue.IsChinese = chinese;
    for (const std::string& key : catalogue.Names) EXPECT_EQ(LangText(key), catalogue.GetText(key)) << key;
  }
  LangTable->IsChinese = true;
  EXPECT_EQ(LangText("lang_btnSend"), Gbk("发送"));
}

TEST_F(LangFileStart, ExistingFileIsReadNotRewritten) {
  // The file's Chinese text for lang_btnSend must win over the built-in one. The second key, which
  // differs only in letter case, must not replace it, and a key found only in the file must
  // answer.
  const std::string content =
      "lang_btnSend|\xB7\xA2\xB3\xF6|Go\r\n"  // 发出
      "LANG_BTNSEND|2|second\r\n"
      "lang_Menu_WorkOrderUrl||http://example.invalid/\r\n";
  WriteFileBytes(dir_.File("lang.txt"), content);
  InitLanguage(dir_.Path());

  // An existing file is only read: it stays byte for byte as written.
  EXPECT_EQ(ReadFileBytes(dir_.File("lang.txt")), content);
  EXPECT_EQ(LangText("lang_btnSend"), "\xB7\xA2\xB3\xF6");
  LangTable->IsChinese = false;
  EXPECT_EQ(LangText("lang_btnSend"), "Go");
  EXPECT_EQ(LangText("lang_Menu_WorkOrderUrl"), "http://example.invalid/");
  EXPECT_EQ(LangText("lang_btnOpen"), "Open PC Serial");  // built-in rows still answer
}

TEST_F(LangFileStart, SecondStartFindsTheSameTexts) {
  InitLanguage(dir_.Path());
  const std::string first = ReadFileBytes(dir_.File("lang.txt"));
  // A rewrite would fail for a non-root user.
  namespace fs = std::filesystem;
  fs::permissions(dir_.File("lang.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  InitLanguage(dir_.Path());  // replaces the first table
  EXPECT_EQ(ReadFileBytes(dir_.File("lang.txt")), first);
  // The replacing table holds 142 built-in and 143 file rows, the same counts as after one start,
  // not doubled.
  EXPECT_EQ(LangTable->Names.size(), 142u);
  EXPECT_EQ(LangTable->FileNames.size(), 143u);
}

TEST_F(LangFileStart, FolderWithoutTrailingSeparator) {
  std::string folder = dir_.Path();
  // Drops the last character of dir_.Path(), which for this test must be its trailing separator.
  // lang.txt must still land inside the folder.
  folder.pop_back();
  InitLanguage(folder);
  EXPECT_TRUE(ReadFileBytes(dir_.File("lang.txt")).starts_with(kHeader));
}

}  // namespace
}  // namespace dtu
