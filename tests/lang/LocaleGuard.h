#pragma once
// Sets the locale variables for one test and restores them afterwards.
#include <array>
#include <optional>
#include <string>

#include "common/Environment.h"

namespace dtu::test {

class LocaleGuard {
 public:
  static constexpr std::array<const char*, 4> kNames = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

  LocaleGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) {
      saved_[i] = Environment(kNames[i]);
    }
  }
  ~LocaleGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) Set(kNames[i], saved_[i]);
  }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

  // No value unsets the variable.
  static void Set(const char* name, const std::optional<std::string>& value) { SetEnvironment(name, value); }

 private:
  std::array<std::optional<std::string>, kNames.size()> saved_;
};

}  // namespace dtu::test
