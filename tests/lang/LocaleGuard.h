#pragma once
// Sets the locale variables for one test and restores them afterwards.
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>

namespace dtu::test {

class LocaleGuard {
 public:
  static constexpr std::array<const char*, 4> kNames = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

  LocaleGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) {
      if (const char* value = getenv(kNames[i])) saved_[i] = value;
    }
  }
  ~LocaleGuard() {
    for (size_t i = 0; i < kNames.size(); ++i) Set(kNames[i], saved_[i]);
  }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

  // No value unsets the variable.
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::array<std::optional<std::string>, kNames.size()> saved_;
};

}  // namespace dtu::test
