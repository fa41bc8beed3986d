#pragma once
// The head of a written lang.txt, and a start of the language table in a
// Chinese locale with a fresh folder for lang.txt (the table is freed after
// each test).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/TempDir.h"
#include "lang/LangTable.h"
#include "lang/LocaleGuard.h"

namespace dtu::test {

// The head of every written lang.txt, as GBK bytes.
inline const std::string kHeader =
    ";\xD3\xEF\xD1\xD4\xCE\xC4\xBC\xFE\xB8\xF1\xCA\xBD\xCE\xAA: \xC3\xFB\xB3\xC6|\xD6\xD0\xCE\xC4|\xD3\xA2\xCE\xC4"
    "\xA3\xAC\xCA\xFA\xCF\xDF\xB7\xD6\xB8\xEE\xA3\xAC\xB6\xBA\xBA\xC5\xD3\xEB\xB7\xD6\xBA\xC5\xCE\xAA\xD7\xA2\xCA\xCD"
    "\xA3\xAC///\xCE\xAA\xBB\xBB\xD0\xD0\xA3\xAC\xBF\xD5\xD0\xD0\xD7\xD4\xB6\xAF\xBA\xF6\xC2\xD4\r\n"
    ";Language file format: Name|Chinese|English\xA3\xACvertical is delimiter\xA3\xAC comma or semicolon is "
    "Comments\xA3\xAC///is newline\xA3\xAC" "Empty lines automatically ignored\r\n"
    " \r\n";

class LangFileStart : public ::testing::Test {
 protected:
  void SetUp() override {
    LocaleGuard::Set("LC_ALL", std::nullopt);
    LocaleGuard::Set("LC_MESSAGES", std::nullopt);
    LocaleGuard::Set("LANG", "zh_CN.UTF-8");
  }
  void TearDown() override { FreeLanguage(); }

  LocaleGuard locale_;
  TempDir dir_;
};

}  // namespace dtu::test
