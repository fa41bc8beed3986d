#pragma once
// Work that can wait until a window is on screen: it runs once, just after
// the window's first paint, so the window appears without waiting for it.

#include <functional>

class QWidget;

namespace dtu {

// Runs `work` once on the event loop after `window` is first painted; nothing
// runs if the window is destroyed first.
void WhenOnScreen(QWidget* window, std::function<void()> work);

}  // namespace dtu
