/*
 * Sets and reads environment variables with the Windows C runtime; _putenv_s with an empty value
 * removes the variable.
 */
#include "common/Environment.h"

#include <stdlib.h>

namespace dtu::test {

void SetEnvironment(const char* name, const std::optional<std::string>& value) {
  _putenv_s(name, value ? value->c_str() : "");
}

std::optional<std::string> Environment(const char* name) {
  if (const char* value = getenv(name)) return std::string(value);
  return std::nullopt;
}

}  // namespace dtu::test
