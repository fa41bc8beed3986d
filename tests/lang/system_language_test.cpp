/*
 * Tests TLangList::SystemLanguageIsChinese against the locale environment variables. Each case
 * sets or unsets LC_ALL, LC_MESSAGES, LANG and LANGUAGE through LocaleGuard, then asks once. The
 * cases show that the first non-empty of LC_ALL, LC_MESSAGES and LANG decides, and that LANGUAGE
 * is not consulted. A value counts as Chinese when it begins with "zh" in either case, so "zh" is
 * true and "z", "C" and "POSIX" are false.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lang/LangTable.h"
#include "lang/LocaleGuard.h"

namespace dtu {
namespace {

using Var = std::optional<std::string>;
// The empty optional, passed to Set for a variable that should not be set.
const Var unset;

// An optional tells an unset variable from one set to "". The cases show both being passed over on
// the way to the next variable.
struct LocaleCase {
  Var lcAll, lcMessages, lang, language;
  bool chinese;
};

// Prints the four values in field order, each quoted or shown as "unset", so a failure names its
// environment.
void PrintTo(const LocaleCase& c, std::ostream* os) {
  for (const Var& v : {c.lcAll, c.lcMessages, c.lang, c.language}) *os << (v ? "'" + *v + "' " : "unset ");
}

class SystemLanguage : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(SystemLanguage, FollowsTheMessageLocale) {
  const LocaleCase& c = GetParam();
  test::LocaleGuard guard;
  test::LocaleGuard::Set("LC_ALL", c.lcAll);
  test::LocaleGuard::Set("LC_MESSAGES", c.lcMessages);
  test::LocaleGuard::Set("LANG", c.lang);
  test::LocaleGuard::Set("LANGUAGE", c.language);
  // Reads the variables as they are at the moment of the call.
  EXPECT_EQ(TLangList::SystemLanguageIsChinese(), c.chinese);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLanguage,
    ::testing::Values(LocaleCase{unset, unset, unset, unset, false},
                      LocaleCase{"", "", "", "", false},
                      LocaleCase{unset, unset, "zh_CN.UTF-8", unset, true},
                      LocaleCase{unset, unset, "zh_TW.Big5", unset, true},
                      LocaleCase{unset, unset, "ZH_cn.gbk", unset, true},
                      LocaleCase{unset, unset, "zh", unset, true},
                      LocaleCase{unset, unset, "z", unset, false},
                      LocaleCase{unset, unset, "en_US.UTF-8", "zh_CN", false},
                      LocaleCase{unset, unset, "C", unset, false},
                      LocaleCase{unset, unset, "POSIX", unset, false},
                      // The first non-empty of LC_ALL, LC_MESSAGES, LANG decides.
                      LocaleCase{"C", unset, "zh_CN.UTF-8", unset, false},
                      LocaleCase{"zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8", unset, true},
                      LocaleCase{"", "zh_SG", "en_GB", unset, true},
                      LocaleCase{"", "de_DE", "zh_CN", unset, false},
                      LocaleCase{"", "", "zh_HK.UTF-8", unset, true}));

}  // namespace
}  // namespace dtu
