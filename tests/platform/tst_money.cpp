#include "platform/ui/money.h"

#include <QLocale>
#include <QTest>

class tst_Money : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatMoney_data();
    void formatMoney();
};

void tst_Money::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void tst_Money::formatMoney_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");

    QTest::newRow("thousands") << 1234.5 << QStringLiteral("£1,234.50");
    QTest::newRow("zero") << 0.0 << QStringLiteral("£0.00");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("£0.00");
    QTest::newRow("tiny negative") << -0.004 << QStringLiteral("£0.00");
    QTest::newRow("half cent stored below") << 1.005 << QStringLiteral("£1.01");
    QTest::newRow("half cent stored below, 2") << 2.675 << QStringLiteral("£2.68");
    QTest::newRow("negative half cent") << -12.345 << QStringLiteral("(£12.35)");
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << QStringLiteral("£0.30");
    QTest::newRow("just under a cent") << 0.00999 << QStringLiteral("£0.01");
}

void tst_Money::formatMoney()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QCOMPARE(ui::formatMoney(amount), shown);
}

QTEST_GUILESS_MAIN(tst_Money)
#include "tst_money.moc"
