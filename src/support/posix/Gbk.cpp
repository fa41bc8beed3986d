#include "support/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace dtu {
namespace {

// One conversion with iconv. `replacement` stands in for every input byte
// sequence that cannot be converted; the byte that failed is skipped.
std::string Convert(const char* to, const char* from, std::string_view in, std::string_view replacement) {
  const bool utf8Source = std::string_view(from) == "UTF-8";
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  std::string out;
  out.reserve(in.size() * 3 / 2 + 8);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ (invalid or unmappable) or EINVAL (truncated sequence at the end).
    out.append(replacement);
    ++src;
    --srcLeft;
    // From UTF-8, one replacement per character: skip its continuation bytes too.
    while (utf8Source && srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
      ++src;
      --srcLeft;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) { return Convert("GBK", "UTF-8", utf8, "?"); }

std::string GbkToUtf8(std::string_view gbk) { return Convert("UTF-8", "GBK", gbk, "\xEF\xBF\xBD"); }

bool IsGbk(std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert GBK to UTF-8");
  char* src = const_cast<char*>(bytes.data());
  size_t srcLeft = bytes.size();
  bool valid = true;
  char buf[1024];
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    valid = false;  // EILSEQ, or EINVAL: a lead byte at the end
    break;
  }
  iconv_close(cd);
  return valid;
}

}  // namespace dtu
