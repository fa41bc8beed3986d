/*
 * Tests how TLangList::GetText picks the text for a key, and how the process-wide LangText uses
 * LangTable. Each case builds a table from built-in rows added with AddText and file rows pushed
 * into the three parallel File vectors, sets IsChinese, then looks up one key. The cases fix the
 * search order: every file-row search comes before any built-in search. Within each set, names are
 * tried before Chinese texts, and Chinese texts before English texts. ASCII letters match in any
 * case, but GBK two-byte characters must match exactly. A key nothing matches comes back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lang/LangTable.h"
#include "support/Gbk.h"

namespace dtu {
namespace {

// One table row: the key name, its Chinese text and its English text.
struct Row {
  std::string name, cn, en;
};

// File rows bypass AddText and go straight into FileNames, FileCnTexts and FileEnTexts. A row is
// the same index in all three, so the three pushes must stay together.
TLangList MakeTable(const std::vector<Row>& builtin, const std::vector<Row>& file) {
  TLangList table;
  for (const Row& row : builtin) table.AddText(row.name, row.cn, row.en);
  for (const Row& row : file) {
    table.FileNames.push_back(row.name);
    table.FileCnTexts.push_back(row.cn);
    table.FileEnTexts.push_back(row.en);
  }
  return table;
}

// `what` names the case in failure output, and `chinese` is copied into IsChinese before the
// lookup.
struct LookupCase {
  const char* what;
  std::vector<Row> builtin;
  std::vector<Row> file;
  bool chinese;
  std::string key;
  std::string expected;
};

// Makes gtest print the case name instead of the struct's bytes.
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.what; }

class LangLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LangLookup, FindsTheRowTheRulesName) {
  const LookupCase& c = GetParam();
  SCOPED_TRACE(c.what);
  TLangList table = MakeTable(c.builtin, c.file);
  // IsChinese only decides which text of the matched row is returned, so it can be set after the
  // rows are in.
  table.IsChinese = c.chinese;
  EXPECT_EQ(table.GetText(c.key), c.expected);
}

// Two built-in rows shared by most cases. The Chinese text goes through Gbk, like the Chinese keys
// and expectations below.
const std::vector<Row> kSend = {{"lang_btnOpen", "open-cn", "Open"}, {"lang_btnSend", Gbk("发送"), "Send"}};

INSTANTIATE_TEST_SUITE_P(
    Cases, LangLookup,
    ::testing::Values(
        LookupCase{"by name, English", kSend, {}, false, "lang_btnSend", "Send"},
        LookupCase{"by name, Chinese", kSend, {}, true, "lang_btnSend", Gbk("发送")},
        LookupCase{"name in other case", kSend, {}, true, "LANG_btnSEND", Gbk("发送")},
        LookupCase{"English text as key gives Chinese", kSend, {}, true, "sEND", Gbk("发送")},
        LookupCase{"Chinese text as key gives English", kSend, {}, false, Gbk("发送"), "Send"},
        LookupCase{"unknown key is returned", kSend, {}, true, "lang_Menu_WorkOrderUrl", "lang_Menu_WorkOrderUrl"},
        LookupCase{"prefix is no match", kSend, {}, false, "lang_btnSen", "lang_btnSen"},
        LookupCase{"empty text is returned as it is", {{"lang_Menu_DownUrl", "", ""}}, {}, false,
                   "lang_Menu_DownUrl", ""},
        // A later row's name beats an earlier row's Chinese text, and a later
        // row's Chinese text beats an earlier row's English text.
        LookupCase{"name before Chinese text", {{"a", "k", "a-en"}, {"k", "k-cn", "k-en"}}, {}, false, "k", "k-en"},
        LookupCase{"Chinese before English text", {{"a", "a-cn", "t"}, {"b", "t", "b-en"}}, {}, false, "t", "b-en"},
        LookupCase{"first of two equal names", {{"k", "1", "one"}, {"k", "2", "two"}}, {}, false, "k", "one"},
        // Every search in the file rows comes before any in the built-in rows.
        LookupCase{"file row overrides in English", kSend, {{"lang_btnSend", "f-cn", "F-en"}}, false,
                   "lang_btnSend", "F-en"},
        LookupCase{"file row overrides in Chinese", kSend, {{"LANG_BTNSEND", "f-cn", "F-en"}}, true,
                   "lang_btnSend", "f-cn"},
        LookupCase{"file row's empty text, no fall-back", kSend, {{"lang_btnSend", "", "F-en"}}, true,
                   "lang_btnSend", ""},
        LookupCase{"file English text before built-in name", kSend, {{"x", "x-cn", "lang_btnSend"}}, true,
                   "lang_btnSend", "x-cn"},
        LookupCase{"first of two file rows", kSend, {{"lang_btnSend", "1", "one"}, {"lang_btnSend", "2", "two"}},
                   false, "lang_btnSend", "one"},
        LookupCase{"file supplies a missing key", kSend, {{"lang_Menu_WorkOrderUrl", "", "http://x"}}, false,
                   "lang_Menu_WorkOrderUrl", "http://x"},
        LookupCase{"file supplies an empty built-in text", {{"lang_About_Tel", "", ""}},
                   {{"lang_About_Tel", "1", "555"}}, false, "lang_About_Tel", "555"},
        // 0x81 0x41 and 0x81 0x61 are two different GBK characters; their second
        // bytes are ASCII letters that must not be folded.
        LookupCase{"GBK second byte is not case folded", {{"k", "\x81\x41", "A-en"}}, {}, false, "\x81\x61",
                   "\x81\x61"},
        LookupCase{"GBK character compared exactly", {{"k", "\x81\x41x", "A-en"}}, {}, false, "\x81\x41X", "A-en"},
        LookupCase{"letter after an invalid lone byte still folded", {{"\xFF" "a", "c", "e"}}, {}, false,
                   "\xFF" "A", "e"}));

// LangText answers from the global LangTable, and gives the key back while that pointer is null.
TEST(LangText, UsesTheProcessTableAndFallsBackToTheKey) {
  // Needs no earlier test in the process to have left a table behind.
  ASSERT_EQ(LangTable, nullptr);
  EXPECT_EQ(LangText("lang_btnSend"), "lang_btnSend");

  // The table is made with new and released by FreeLanguage, which the test expects to set
  // LangTable back to null.
  LangTable = new TLangList;
  LangTable->AddText("lang_btnSend", Gbk("发送"), "Send");
  LangTable->IsChinese = true;
  EXPECT_EQ(LangText("lang_btnSend"), Gbk("发送"));
  LangTable->IsChinese = false;
  // The name matches despite the different letter case, and the English text comes back because
  // IsChinese is now false.
  EXPECT_EQ(LangText("Lang_BtnSend"), "Send");
  FreeLanguage();

  EXPECT_EQ(LangTable, nullptr);
  EXPECT_EQ(LangText("lang_btnSend"), "lang_btnSend");
}

}  // namespace
}  // namespace dtu
