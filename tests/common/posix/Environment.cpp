/*
 * Sets, clears and reads process environment variables with setenv, unsetenv and getenv; an empty
 * optional means the variable is absent.
 */
#include "common/Environment.h"

#include <stdlib.h>

namespace dtu::test {

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    setenv(name, value->c_str(), 1);
  } else {
    unsetenv(name);
  }
}

std::optional<std::string> Environment(const char* name) {
  if (const char* value = getenv(name)) return std::string(value);
  return std::nullopt;
}

}  // namespace dtu::test
