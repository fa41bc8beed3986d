/*
 * Checks the built-in catalogue that AddBuiltinTexts puts into a TLangList. It checks the row
 * count, byte-exact sample rows at fixed positions and the exact set of rows left empty. It also
 * checks that every key and text would pass through lang.txt unchanged. Each test gets a table
 * freshly filled by the fixture, and the tests only read it, so they share no state.
 */
#include "lang/Catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "lang/LangTable.h"

namespace dtu {
namespace {

// One expected row. Subtracting one from number gives the vector index, so row 1 is Names[0] and
// row 142 is the last entry.
struct ExpectedRow {
  int number;  // 1-based position in the catalogue
  const char* key;
  const char* cn;  // GBK bytes
  const char* en;
};

// Written as GBK bytes, independent of the codec that builds the catalogue.
const ExpectedRow kSamples[] = {
    {1, "lang_Main_Title", "Talvik-TALVIK-QX500", "Talvik-TALVIK-QX500"},
    {6, "lang_Menu_Cn", "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4", "\xBC\xF2\xCC\xE5\xD6\xD0\xCE\xC4"},  // 简体中文
    {13, "lang_Menu_DownUrl", "", ""},
    {15, "lang_lblOpenCom", "[PC\xB4\xAE\xBF\xDA\xB2\xCE\xCA\xFD] : \xB4\xAE\xBF\xDA\xBA\xC5",
     "[PC Serial Parameters] : ComName"},                                       // [PC串口参数] : 串口号
    {18, "lang_lblOpenFlow", "\xC1\xF7\xBF\xD8 ", "Flow Control"},               // "流控 "
    {22, "lang_rzgrpbxWkmod", " \xD1\xA1\xD4\xF1\xB9\xA4\xD7\xF7\xC4\xA3\xCA\xBD", " Choose Work Mode"},
    {27, "lang_rzgrpbxPara", "\xCF\xE0\xB9\xD8\xB2\xCE\xCA\xFD", " parameters"},  // 相关参数
    {54, "lang_lblCloudPa",
     "\xCD\xA8\xD1\xB6\xC3\xDC\xC2\xEB:\xB9\xB2" "8\xCE\xBB,\xB2\xBB\xD7\xE3" "8\xCE\xBB\xD4\xDA\xC7\xB0\xC3\xE6\xB2\xB9'0'.",
     "Communication Code:Length is 8,if less than 8,fill Char '0' in the front"},  // 通讯密码:共8位,不足8位在前面补'0'.
    {107, "lang_About_Description", "", ""},
    {109, "lang_About_Website", "", ""},
    {120, "hint_imgGif", "\xB2\xD8\xD5\xE2\xC3\xB4\xD1\xCF\xA3\xAC\xBB\xB9\xCA\xC7\xB1\xBB\xB7\xA2\xCF\xD6\xC1\xCB ^_^ ",
     "Hide so strict,also be discovered ^_^ "},  // 藏这么严，还是被发现了 ^_^
    {123, "info_ComOpenNo",
     "\xB4\xAE\xBF\xDA\xB4\xF2\xBF\xAA\xCA\xA7\xB0\xDC\xA3\xAC\xC7\xEB\xBC\xEC\xB2\xE9\xB8\xC3\xB4\xAE\xBF\xDA\xCA\xC7"
     "\xB7\xF1\xB1\xBB\xC6\xE4\xCB\xFB\xC8\xED\xBC\xFE\xD5\xBC\xD3\xC3\xA3\xA1",
     "Failure , please close other software which use this Com Port."},  // 串口打开失败，请检查该串口是否被其他软件占用！
    {128, "info_Start2", "2. \xB4\xF2\xBF\xAA\xB4\xAE\xBF\xDA;", "2. Click \"Open PC serial\""},  // 2. 打开串口;
    {134, "info_FwUpTime", "\xBA\xC4\xCA\xB1(\xC3\xEB): ", "Used time (s): "},                   // 耗时(秒):
    {142, "info_PlsUpFw", "\xC7\xEB\xC9\xFD\xBC\xB6\xB9\xCC\xBC\xFE\xA3\xA1", "Please upgrade the firmware!"},  // 请升级固件！
};

// Fills a new table before every test, so no test sees another's changes.
class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override { AddBuiltinTexts(table_); }
  TLangList table_;
};

TEST_F(CatalogueTest, SampleRowsAreByteExactAtTheirPositions) {
  // Names, CnTexts and EnTexts are parallel: index i in all three is one row. All three must hold
  // 142 entries before any sample number is used as an index.
  ASSERT_EQ(table_.Names.size(), 142u);
  ASSERT_EQ(table_.CnTexts.size(), 142u);
  ASSERT_EQ(table_.EnTexts.size(), 142u);
  for (const ExpectedRow& row : kSamples) {
    // Tags any failure with the sample's catalogue number, such as 54, so a mismatch names its
    // row.
    SCOPED_TRACE(row.number);
    const size_t i = static_cast<size_t>(row.number - 1);
    EXPECT_EQ(table_.Names[i], row.key);
    EXPECT_EQ(table_.CnTexts[i], row.cn);
    EXPECT_EQ(table_.EnTexts[i], row.en);
  }
}

TEST_F(CatalogueTest, ExactlyFourRowsAreEmptyPlusTheEmptyDescription) {
  std::set<std::string> empty;
  for (size_t i = 0; i < table_.Names.size(); ++i) {
    // A row is caught if either language is empty. The next check then demands that both are
    // empty, so a row with only one empty text fails but is still recorded in the set.
    if (table_.CnTexts[i].empty() || table_.EnTexts[i].empty()) {
      EXPECT_TRUE(table_.CnTexts[i].empty() && table_.EnTexts[i].empty()) << table_.Names[i];
      empty.insert(table_.Names[i]);
    }
  }
  // The comparison is exact, so an extra empty row fails, and so does a filled-in row among these
  // five. The std::set makes it ignore catalogue order.
  EXPECT_EQ(empty, (std::set<std::string>{"lang_Menu_DownUrl", "lang_About_Description", "lang_About_Website",
                                          "lang_About_Tel", "lang_About_Email"}));
}

// Unique keys with their kind prefix, and no byte that the language file
// would change: otherwise a written lang.txt would not read back unchanged.
TEST_F(CatalogueTest, KeysAreUniqueAndTextsSurviveTheLanguageFile) {
  std::set<std::string> keys;
  for (size_t i = 0; i < table_.Names.size(); ++i) {
    const std::string& key = table_.Names[i];
    // The second member of insert's result is false for a key already seen, which reports the
    // duplicate.
    EXPECT_TRUE(keys.insert(key).second) << "duplicate " << key;
    EXPECT_TRUE(key.starts_with("lang_") || key.starts_with("hint_") || key.starts_with("info_")) << key;
    // The key is held to the same byte rules as the texts because it is written as the first field
    // of its line.
    for (const std::string& text : {key, table_.CnTexts[i], table_.EnTexts[i]}) {
      // Read back, a bar would split a field and a CR or LF would end the line early.
      EXPECT_EQ(text.find_first_of("|\r\n"), std::string::npos) << key;
      // Loading turns /// in a text into a line break, so a text holding it would come back
      // changed.
      EXPECT_EQ(text.find("///"), std::string::npos) << key;
      EXPECT_EQ(text.find('?'), std::string::npos) << key << ": a character GBK cannot hold";
    }
  }
}

}  // namespace
}  // namespace dtu
