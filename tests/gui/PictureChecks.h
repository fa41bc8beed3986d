#pragma once
// Looking at what a widget drew.
#include <QImage>
#include <QRect>

#include <cstdlib>

namespace dtu::test {

// Whether `area` of `image` holds a smooth background only: within each
// column no two neighbouring pixels differ as a letter's edge does.
inline bool IsPlain(const QImage& image, const QRect& area) {
  const QRect inside = area.intersected(image.rect());
  for (int x = inside.left(); x <= inside.right(); ++x) {
    for (int y = inside.top(); y < inside.bottom(); ++y) {
      if (std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1))) > 16) return false;
    }
  }
  return !inside.isEmpty();
}

}  // namespace dtu::test
