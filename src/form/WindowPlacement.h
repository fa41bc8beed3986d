#pragma once
// Where the main window opens: decided from the screen area the desktop
// leaves to windows (the screen less its panels), not the whole screen.
namespace dtu {

struct TWindowRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TWindowRect&) const = default;
};

// The size the window asks for when the screen has room.
inline constexpr int kPreferredWindowWidth = 1280;
inline constexpr int kPreferredWindowHeight = 720;
// Room left around the window's client area for its frame and title bar.
inline constexpr int kWindowFrameWidth = 16;
inline constexpr int kWindowFrameHeight = 48;

// The client area at start: the preferred size made to fit `available` with
// room for the frame, never below the window's minimum, never above
// `available`; centred in `available`.
TWindowRect StartGeometry(const TWindowRect& available, int minimumWidth, int minimumHeight);

}  // namespace dtu
