#pragma once
// A page stack as large as the page it shows, not as its largest page, so a
// scroll area around it scrolls only as far as the shown page needs.
#include <QStackedWidget>

namespace dtu {

class TCurrentPageStack : public QStackedWidget {
  Q_OBJECT

 public:
  explicit TCurrentPageStack(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};

}  // namespace dtu
