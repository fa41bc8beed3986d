#pragma once
// The system's sha256sum (on Windows its cryptographic provider) as the
// reference the tool's own hashes are checked against.
#include <string>

namespace dtu::test {

// The lower-case hex digest `sha256sum` prints for the file; empty when it failed.
std::string Sha256SumOf(const std::string& path);

}  // namespace dtu::test
