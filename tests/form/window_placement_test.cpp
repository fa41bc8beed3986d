/*
 * Tests that StartGeometry centres a preferred 1280 by 720 window in the available area, shrinks
 * it when the area is smaller, and keeps it between the given minimum and the area itself.
 */
#include "form/WindowPlacement.h"

#include <gtest/gtest.h>

namespace dtu {
namespace {

TEST(WindowPlacement, StartGeometryFitsTheAvailableArea) {
  struct Case {
    const char* what;
    TWindowRect available;
    int minimumWidth, minimumHeight;
    TWindowRect expected;
  };
  // At 1024x600 the window is 1024-16=1008 by 600-48=552, centred at 8,24. At 1920x1080 the whole
  // 1280x720 fits and is centred at 320,180. The area's own offset, from a panel or a second
  // screen, is added to the position.
  const Case cases[] = {
      {"room for the preferred size", {0, 0, 1920, 1080}, 900, 450, {320, 180, 1280, 720}},
      {"1024x600", {0, 0, 1024, 600}, 900, 450, {8, 24, 1008, 552}},
      {"1366x768, panel below", {0, 0, 1366, 736}, 900, 450, {43, 24, 1280, 688}},
      {"1366x768, panel above", {0, 32, 1366, 736}, 900, 450, {43, 56, 1280, 688}},
      {"1280x720, panel left", {48, 0, 1232, 720}, 900, 450, {56, 24, 1216, 672}},
      {"second screen", {1920, 0, 1024, 600}, 900, 450, {1928, 24, 1008, 552}},
      // The window never opens below its minimum, nor beyond the area.
      {"minimum above room", {0, 0, 1024, 600}, 1020, 580, {2, 10, 1020, 580}},
      {"minimum above area", {0, 0, 800, 480}, 1000, 500, {0, 0, 800, 480}},
      {"empty area", {0, 0, 0, 0}, 900, 450, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const TWindowRect got = StartGeometry(c.available, c.minimumWidth, c.minimumHeight);
    EXPECT_EQ(got, c.expected) << c.what << ": " << got.X << "," << got.Y << " " << got.Width << "x" << got.Height;
  }
}

}  // namespace
}  // namespace dtu
