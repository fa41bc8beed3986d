#pragma once
// The open list of a combo box whose items carry a detail text (the port
// box's device descriptions): each row shows its item text with the detail
// beside it, while the closed box shows the item text alone.
#include <QStyledItemDelegate>

namespace dtu {

// The item data role that holds an item's detail text.
inline constexpr int kItemDetailRole = Qt::UserRole + 1;

class TItemDetailDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The text a row of the open list shows.
  static QString RowText(const QString& item, const QString& detail);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace dtu
