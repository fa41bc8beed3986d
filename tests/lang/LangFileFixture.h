#pragma once
// A start of the language table in a Chinese locale, with a fresh folder for
// lang.txt; the table is freed after each test.
#include <gtest/gtest.h>

#include <optional>

#include "common/TempDir.h"
#include "lang/LangTable.h"
#include "lang/LocaleGuard.h"

namespace dtu::test {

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
