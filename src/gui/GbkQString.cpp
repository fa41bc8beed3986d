#include "gui/GbkQString.h"

#include <algorithm>

#include <QByteArray>

#include "support/Gbk.h"

namespace dtu {
namespace {

// ASCII is the same in GBK, UTF-8 and Latin-1; most dialog lines are ASCII
// and skip the code-page conversion.
bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

QString ToQString(std::string_view gbk) {
  if (IsAscii(gbk)) return QString::fromLatin1(gbk.data(), static_cast<qsizetype>(gbk.size()));
  const std::string utf8 = GbkToUtf8(gbk);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string FromQString(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
  // UTF-8 bytes below 0x80 are ASCII characters, and then so is the whole text.
  if (IsAscii(bytes)) return std::string(bytes);
  return Utf8ToGbk(bytes);
}

}  // namespace dtu
