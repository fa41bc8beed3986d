#pragma once
// Buttons in rows of equal cells: as many columns as the width allows, so a
// narrow window stacks them and a wide one lines them up. Hidden buttons take
// no cell. The panel's minimum height follows the rows its width needs, so
// that no button is ever cut off; its minimum width holds `minColumns`
// columns, so that a narrow window does not stack the buttons into one tall
// column at the expense of what lies under them.
#include <QLayout>
#include <QList>

namespace dtu {

class TButtonFlowLayout : public QLayout {
  Q_OBJECT

 public:
  explicit TButtonFlowLayout(QWidget* parent = nullptr, int spacing = 6, int minColumns = 1);
  ~TButtonFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

  // The columns the buttons take at `width`.
  int ColumnsAt(int width) const;

 private:
  QSize CellSize() const;
  int VisibleCount() const;
  int Arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int gap_;
  int minColumns_;
};

}  // namespace dtu
