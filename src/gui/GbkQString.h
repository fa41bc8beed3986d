#pragma once
// The one place where the core's GBK byte strings meet Qt's UTF-16 strings.
#include <QString>
#include <string>
#include <string_view>

namespace dtu {

// GBK bytes to a QString; bytes that are not valid GBK show as U+FFFD.
QString ToQString(std::string_view gbk);

// A QString to GBK bytes; characters GBK cannot hold become '?'.
std::string FromQString(const QString& text);

}  // namespace dtu
