// The command buttons' flow layout: a layout pass narrower than its minimum
// width (the first one at start, before the window's own size reaches the
// panel) must not ask for the height of fewer columns than the minimum, or
// the window grows for good past the screen it was fitted to.
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "gui/ButtonFlowLayout.h"

namespace dtu {

class ButtonFlowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void ANarrowPassKeepsTheMinimumColumns() {
    QWidget panel;
    auto* layout = new TButtonFlowLayout(&panel, 6, 2);
    for (int i = 0; i < 11; ++i) layout->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i), &panel));
    const int minimumWidth = layout->minimumSize().width();
    const int twoColumns = layout->heightForWidth(minimumWidth);

    layout->setGeometry(QRect(0, 0, minimumWidth / 3, 100));
    QCOMPARE(panel.minimumHeight(), twoColumns);
    // Wider, more columns and fewer rows.
    layout->setGeometry(QRect(0, 0, minimumWidth * 2, 100));
    QVERIFY(panel.minimumHeight() < twoColumns);
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::ButtonFlowLayoutTest)
#include "button_flow_layout_test.moc"
