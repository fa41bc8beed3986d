#include "gui/DesktopFont.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

namespace dtu {

void UseDesktopFont() {
  const QString family = QStringLiteral("Noto Sans CJK SC");
  QFont font(family);
  font.setPointSize(9);
  // Asks for the one family the window uses; the list of every installed
  // family (QFontDatabase::families) would read the styles of all of them,
  // a good part of the start-up time.
  if (QFontInfo(font).family() != family) return;
  QApplication::setFont(font);
}

}  // namespace dtu
