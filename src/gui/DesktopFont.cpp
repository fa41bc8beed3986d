#include "gui/DesktopFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace dtu {

void UseDesktopFont() {
  const QString family = QStringLiteral("Noto Sans CJK SC");
  if (!QFontDatabase::families().contains(family)) return;
  QFont font(family);
  font.setPointSize(9);
  QApplication::setFont(font);
}

}  // namespace dtu
