#include "gui/AppIcon.h"

#include <QString>

namespace dtu {

QIcon ApplicationIcon() {
  // The sizes window managers draw a window's icon at. Each file is read
  // when it is added and every size goes to the window system when the
  // window is made, so the large ones (128, 256) would only slow the start;
  // launchers take those from the icon theme (the desktop entry's Icon).
  QIcon icon;
  for (const int side : kWindowIconSizes) {
    icon.addFile(QStringLiteral(":/icons/dtuconf_%1.png").arg(side), QSize(side, side));
  }
  return icon;
}

}  // namespace dtu
