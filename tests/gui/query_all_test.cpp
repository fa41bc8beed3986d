// The window against the virtual module: the user types dtusim's terminal
// into the port box, opens it, presses "Query all parameters", and the
// widgets show the module's values. Waits are generous: the suite runs on a
// loaded machine under sanitizers.
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <string>
#include <vector>

#include "WindowFixture.h"
#include "gui/GbkQString.h"
#include "sim/SimPeer.h"
#include "support/Gbk.h"

namespace dtu {
namespace {

using test::WindowFixture;

constexpr int kWaitMs = 90000;

// Takes the module into its configuration state over its terminal and sets
// the given lines there, as another tool would have; then lets go of it.
bool SeedModule(const std::string& path, const std::vector<std::string>& setLines) {
  const int fd = simpeer::OpenRawTerminal(path);
  if (fd < 0) return false;
  bool ok = simpeer::WriteAll(fd, "+++") && simpeer::ReadUntilContains(fd, "a", kWaitMs).find('a') != std::string::npos &&
            simpeer::WriteAll(fd, "a") && simpeer::ReadUntilContains(fd, "+ok\r\n", kWaitMs).ends_with("+ok\r\n");
  for (const std::string& line : setLines) {
    if (!ok) break;
    ok = simpeer::WriteAll(fd, line + "\r\n") &&
         simpeer::ReadUntilContains(fd, "\r\nOK\r\n\r\n", kWaitMs).ends_with("\r\nOK\r\n\r\n");
  }
  close(fd);
  return ok;
}

}  // namespace

class QueryAllTest : public QObject {
  Q_OBJECT

 private slots:
  void QueryAllFillsTheWidgets() {
    simpeer::SimProcess sim;
    QVERIFY(sim.Start(DTUSIM_PROGRAM, {}));
    const std::string startMessage = Gbk("模块已上线");
    QVERIFY(SeedModule(sim.Path(), {"AT+WKMOD=NET", "AT+SOCKA=UDP,gui.example,7100", "AT+HEARTTM=77",
                                    "AT+HTPURL=/gui-test", "AT+STMSG=" + startMessage, "AT+UART=9600,8,1,EVEN,NFC"}));

    WindowFixture f(false);
    QVERIFY(f.Show());

    // The user types the terminal's path into the port box and opens it.
    auto* port = f.Widget<QComboBox>("cbbOpenCom");
    port->setFocus();
    port->lineEdit()->selectAll();
    QTest::keyClicks(port, QString::fromStdString(sim.Path()));
    QTest::keyClick(port, Qt::Key_Return);
    QCOMPARE(f.form.cbbOpenCom.Text(), sim.Path());
    auto* openClose = f.Widget<QPushButton>("btnOpenClose");
    QTest::mouseClick(openClose, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.core.CommControl().PortIsOpen(), kWaitMs);
    QCOMPARE(openClose->text(), QStringLiteral("Close PC Serial"));

    QTest::mouseClick(f.Widget<QPushButton>("btnAskAll"), Qt::LeftButton);
    const QString done = ToQString(LangText("info_DoOver"));
    auto* dialog = f.Widget<QPlainTextEdit>("edtDialog");
    QTRY_VERIFY_WITH_TIMEOUT(dialog->toPlainText().contains(done), kWaitMs);
    QVERIFY(f.Widget<QProgressBar>("rzpbWhile")->isHidden());

    // The module's values in the widgets, its work mode with its page.
    QVERIFY(f.Widget<QRadioButton>("rbNetTran")->isChecked());
    QVERIFY(f.Widget<QWidget>("rztbshtNetTran")->isVisible());
    QCOMPARE(f.Widget<QComboBox>("cbbProtocolA")->currentText(), QStringLiteral("UDP"));
    QVERIFY(f.Widget<QComboBox>("cbbASL")->isHidden());  // UDP: long connection only
    QCOMPARE(f.Widget<QLineEdit>("edtAddrA")->text(), QStringLiteral("gui.example"));
    QCOMPARE(f.Widget<QLineEdit>("edtPortA")->text(), QStringLiteral("7100"));
    QCOMPARE(f.Widget<QLineEdit>("edtHeartTm")->text(), QStringLiteral("77"));
    QCOMPARE(f.Widget<QLineEdit>("edtHTPURL")->text(), QStringLiteral("/gui-test"));
    QCOMPARE(f.Widget<QLineEdit>("lbledtStMsg")->text(), QStringLiteral("模块已上线"));
    QCOMPARE(f.Widget<QComboBox>("cbbBaud")->currentText(), QStringLiteral("9600"));
    QCOMPARE(f.Widget<QComboBox>("cbbP")->currentText(), QStringLiteral("EVEN"));
    // The replies are in the dialog pane.
    QVERIFY(dialog->toPlainText().contains(QStringLiteral("+SOCKA:UDP,gui.example,7100")));
  }
};

}  // namespace dtu

QTEST_MAIN(dtu::QueryAllTest)
#include "query_all_test.moc"
