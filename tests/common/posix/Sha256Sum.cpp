/*
 * Returns a file's SHA-256 as the first 64 characters printed by sha256sum, or an empty string
 * when the command fails or prints less.
 */
#include "common/Sha256Sum.h"

#include <cstdio>

namespace dtu::test {

std::string Sha256SumOf(const std::string& path) {
  std::string quoted = "'";
  // Each quote becomes '\'' so the shell reads the path literally: a'b becomes 'a'\''b'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* pipe = ::popen(("sha256sum -b -- " + quoted).c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (::pclose(pipe) != 0 || out.size() < 64) return {};
  return out.substr(0, 64);
}

}  // namespace dtu::test
