#pragma once
// Environment variables set for one test and restored afterwards.
#include <optional>
#include <string>

namespace dtu::test {

// No value unsets the variable. (Windows knows no empty variable: an empty
// value unsets it there, which the tool reads the same way.)
void SetEnvironment(const char* name, const std::optional<std::string>& value);
std::optional<std::string> Environment(const char* name);

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name), old_(Environment(name)) {
    SetEnvironment(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  ~ScopedEnv() { SetEnvironment(name_, old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace dtu::test
