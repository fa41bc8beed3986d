#pragma once
// A caption that takes one line when there is room and breaks into two when
// its row is short of width: its narrowest width is that of the longer half
// of the best two-line break, so a tool bar row shrinks without losing words.
#include <QLabel>

namespace dtu {

class TTwoLineLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TTwoLineLabel(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace dtu
