// The port box on screen: the closed box shows the port's name as before;
// the open list shows each port's description beside its name and as its
// tool tip, and the box's tool tip is the selected port's description.
#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include "WindowFixture.h"
#include "gui/ItemDetailDelegate.h"

namespace dtu {
namespace {

using test::WindowFixture;

std::vector<TPortInfo> DescribedPorts() {
  std::vector<TPortInfo> ports = NamedPorts({"ttyS0", "ttyUSB0"});
  ports[1].VendorId = "1a86";
  ports[1].ProductId = "7523";
  ports[1].Product = "USB串口";  // UTF-8, as sysfs gives it
  return ports;
}

class PortBoxViewTest : public QObject {
  Q_OBJECT

 private slots:
  void ItemsShowNamesAndDescriptions() {
    WindowFixture f(false);
    f.core.ConfigSetup.ListPorts = [] { return DescribedPorts(); };
    f.core.PortListDropDown();
    f.core.PortListCloseUp();
    auto* combo = f.Widget<QComboBox>("cbbOpenCom");
    QVERIFY(combo != nullptr);
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(1), QStringLiteral("ttyUSB0"));
    const QString description = QString::fromUtf8("USB串口 (1a86:7523)");
    QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), description);
    QVERIFY(!combo->itemData(0, Qt::ToolTipRole).isValid());

    // The list as the user opens it.
    QVERIFY(f.Show());
    combo->showPopup();
    QTRY_VERIFY(combo->view()->isVisible());
    QCOMPARE(combo->view()->model()->rowCount(), 2);
    auto* delegate = qobject_cast<TItemDetailDelegate*>(combo->view()->itemDelegate());
    QVERIFY(delegate != nullptr);
    QCOMPARE(TItemDetailDelegate::RowText(QStringLiteral("ttyUSB0"), description),
             QString::fromUtf8("ttyUSB0  \u2014  USB串口 (1a86:7523)"));
    QCOMPARE(TItemDetailDelegate::RowText(QStringLiteral("ttyS0"), QString()), QStringLiteral("ttyS0"));
    // The row with a description is laid out wider than its name alone needs.
    const int described = combo->view()->sizeHintForIndex(combo->model()->index(1, 0)).width();
    QVERIFY2(described > combo->fontMetrics().horizontalAdvance(description), qPrintable(QString::number(described)));
    combo->hidePopup();

    f.form.cbbOpenCom.UserSelect(1);
    QCOMPARE(combo->currentText(), QStringLiteral("ttyUSB0"));
    QCOMPARE(combo->toolTip(), description);
    f.form.cbbOpenCom.UserSelect(0);
    QCOMPARE(combo->toolTip(), QString());
  }

  void ListsWithoutDetailsKeepTheStylesPainter() {
    WindowFixture f(false);
    auto* baud = f.Widget<QComboBox>("cbbOpenBaud");
    QVERIFY(baud != nullptr);
    QVERIFY(f.Show());
    baud->showPopup();
    QTRY_VERIFY(baud->view()->isVisible());
    QVERIFY(qobject_cast<TItemDetailDelegate*>(baud->view()->itemDelegate()) == nullptr);
    baud->hidePopup();
  }
};

}  // namespace
}  // namespace dtu

QTEST_MAIN(dtu::PortBoxViewTest)
#include "port_box_view_test.moc"
