/*
 * Appends an item's detail text to its row in the open list.
 */
#include "gui/ItemDetailDelegate.h"

namespace dtu {

QString TItemDetailDelegate::RowText(const QString& item, const QString& detail) {
  if (detail.isEmpty()) return item;
  // For example, "COM3" with detail "USB" shows as "COM3  —  USB".
  return item + QString::fromUtf8("  \u2014  ") + detail;
}

void TItemDetailDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->text = RowText(option->text, index.data(kItemDetailRole).toString());
}

}  // namespace dtu
