#pragma once
// The program's icon, for the windows and the task bar.
#include <QIcon>

namespace dtu {

// The sizes of the window icon, from the resources (":/icons/dtuconf_<size>.png").
inline constexpr int kWindowIconSizes[] = {16, 24, 32, 48, 64};

// The window icon in every size of kWindowIconSizes.
QIcon ApplicationIcon();

}  // namespace dtu
