/*
 * Turns each chunk into one printable line with EscapeBytes, then has Line stamp it with the time
 * since the origin given to Open and append it to the file. Until Open succeeds, every line is
 * silently dropped.
 */
#include "Transcript.h"

namespace dtu::sim {

std::string EscapeBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          out += c;
        } else {
          out += "\\x";
          // High nibble first, so the byte 0x1B becomes \x1B.
          out += kHex[b >> 4];
          out += kHex[b & 0x0F];
        }
    }
  }
  return out;
}

Transcript::~Transcript() {
  if (file_) std::fclose(file_);
}

bool Transcript::Open(const std::string& path, Micros origin) {
  file_ = std::fopen(path.c_str(), "wb");
  origin_ = origin;
  return file_ != nullptr;
}

void Transcript::Line(std::string_view kind, const std::string& text, Micros now) {
  if (!file_) return;
  Micros t = now - origin_;
  // Whole seconds, then the remainder below a second, zero-padded to six digits.
  std::fprintf(file_, "%lld.%06lld %.*s %s\n", static_cast<long long>(t / kSeconds),
               static_cast<long long>(t % kSeconds), static_cast<int>(kind.size()), kind.data(), text.c_str());
  std::fflush(file_);  // readers follow the file while the module runs
}

}  // namespace dtu::sim
