#pragma once
// The program's icon, for the windows and the task bar.
#include <QIcon>

namespace dtu {

// Every size of the icon in the resources (":/icons/dtuconf_<size>.png").
QIcon ApplicationIcon();

}  // namespace dtu
