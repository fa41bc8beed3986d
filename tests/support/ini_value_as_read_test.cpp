// TIniFile::ValueAsRead gives what the same text after "key=" in a real file reads back as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TempDir.h"
#include "support/IniFile.h"

namespace dtu {
namespace {

TEST(IniValueAsRead, TheTextReadsAsItWouldInAFile) {
  const std::vector<std::string> texts = {
      "plain", " 61 ", "\t61", "\"quoted\"", "'single'", " \"in blanks\" ", "\"unmatched'", "\"\"", "'",
      "a \"b\" c", "" , std::string(3000, 'v'), "TCP,10.0.0.1,5000",
  };
  dtu::test::TempDir dir;
  for (const std::string& text : texts) {
    const std::string path = dir.File("one.ini");
    dtu::test::WriteFileBytes(path, "[S]\r\nK=" + text + "\r\n");
    EXPECT_EQ(TIniFile::ValueAsRead(text), TIniFile(path).ReadString("S", "K", "absent")) << text;
  }
  EXPECT_EQ(TIniFile::ValueAsRead(" 'x' "), "x");
  EXPECT_EQ(TIniFile::ValueAsRead(std::string(3000, 'v')).size(), TIniFile::MaxValueLength);
}

}  // namespace
}  // namespace dtu
