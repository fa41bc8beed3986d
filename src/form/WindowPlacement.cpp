/*
 * Computes the window's opening rectangle: each side is fitted by Fit, then the result is centred
 * in the available area.
 */
#include "form/WindowPlacement.h"

#include <algorithm>

namespace dtu {
namespace {

int Fit(int preferred, int area, int frame, int minimum) {
  // E.g. area 700, frame 16, minimum 800: min(1280, 684) is 684, raised to 800, then capped at
  // 700. An area of 1366 keeps 1280.
  const int size = std::max(std::min(preferred, area - frame), minimum);
  return std::max(0, std::min(size, area));
}

}  // namespace

TWindowRect StartGeometry(const TWindowRect& available, int minimumWidth, int minimumHeight) {
  TWindowRect rect;
  rect.Width = Fit(kPreferredWindowWidth, available.Width, kWindowFrameWidth, minimumWidth);
  rect.Height = Fit(kPreferredWindowHeight, available.Height, kWindowFrameHeight, minimumHeight);
  rect.X = available.X + (available.Width - rect.Width) / 2;
  rect.Y = available.Y + (available.Height - rect.Height) / 2;
  return rect;
}

}  // namespace dtu
