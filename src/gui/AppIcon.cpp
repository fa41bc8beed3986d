#include "gui/AppIcon.h"

#include <QDir>
#include <QStringList>

namespace dtu {

QIcon ApplicationIcon() {
  QIcon icon;
  const QDir folder(QStringLiteral(":/icons"));
  for (const QString& name : folder.entryList({QStringLiteral("dtuconf_*.png")}, QDir::Files)) {
    icon.addFile(folder.filePath(name));
  }
  return icon;
}

}  // namespace dtu
