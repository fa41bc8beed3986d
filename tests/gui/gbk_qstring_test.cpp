// GBK bytes of the core against Qt strings.
#include <QTest>

#include <string>

#include "gui/GbkQString.h"

namespace dtu {

class GbkQStringTest : public QObject {
  Q_OBJECT

 private slots:
  void RoundTripsChineseAsciiAndZeroBytes_data() {
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("AT+VER?\r\n") << QStringLiteral("AT+VER?\r\n");
    // 串口已打开 OK
    QTest::newRow("chinese") << QByteArray("\xB4\xAE\xBF\xDA\xD2\xD1\xB4\xF2\xBF\xAA OK")
                             << QString::fromUtf8("\xE4\xB8\xB2\xE5\x8F\xA3\xE5\xB7\xB2\xE6\x89\x93\xE5\xBC\x80 OK");
    QTest::newRow("zero byte") << QByteArray("a\0b", 3) << QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b");
  }
  void RoundTripsChineseAsciiAndZeroBytes() {
    QFETCH(QByteArray, gbk);
    QFETCH(QString, text);
    const std::string bytes(gbk.constData(), static_cast<std::size_t>(gbk.size()));
    QCOMPARE(ToQString(bytes), text);
    QCOMPARE(FromQString(text), bytes);
  }

  void WhatOneSideCannotHoldIsReplaced() {
    // 0xFF is never GBK; a lone lead byte at the end is cut short.
    QCOMPARE(ToQString("a\xFF" "b"), QStringLiteral("a") + QChar(0xFFFD) + QStringLiteral("b"));
    QCOMPARE(ToQString("ab\xB4"), QStringLiteral("ab") + QChar(0xFFFD));
    // A character outside the BMP (a surrogate pair in UTF-16) is one '?'.
    QCOMPARE(FromQString(QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("y")),
             std::string("x?y"));
  }
};

}  // namespace dtu

QTEST_APPLESS_MAIN(dtu::GbkQStringTest)
#include "gbk_qstring_test.moc"
