/*
 * Checks how amounts of money are made from doubles and typed text, added, rounded and shown.
 * Money counts in ten-thousandths of a pound, so the tests compare whole units where a double
 * would carry binary noise. A _data method fills a table of rows, and the test of the same name
 * then runs once per row and fetches the columns by name. The default QLocale is shared state:
 * initTestCase makes it British before the tests run, and regionalLocale swaps it briefly and puts
 * it back.
 */
#include "platform/money.h"
#include "platform/ui/locale.h"
#include "platform/ui/money.h"

#include <QLocale>
#include <QTest>

class tst_Money : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void formatMoney_data();
    void formatMoney();
    void fromDouble_data();
    void fromDouble();
    void sumsAreExact();
    void parse_data();
    void parse();
    void fixedAndEditTexts_data();
    void fixedAndEditTexts();
    void regionalLocale_data();
    void regionalLocale();
};

void tst_Money::initTestCase()
{
    // The expected texts have a pound sign, grouping commas and a decimal point, so they must not
    // depend on the locale of the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
}

void tst_Money::formatMoney_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");

    QTest::newRow("thousands") << 1234.5 << QStringLiteral("£1,234.50");
    QTest::newRow("zero") << 0.0 << QStringLiteral("£0.00");
    QTest::newRow("negative zero") << -0.0 << QStringLiteral("£0.00");
    // The sign is judged after rounding: -0.004 comes to no pence, so it shows neither a minus nor
    // the brackets of a negative amount.
    QTest::newRow("tiny negative") << -0.004 << QStringLiteral("£0.00");
    // The double nearest 1.005 lies just below it, so rounding it straight to pence would give
    // 1.00. Counted as 10050 units first, it is a true half penny and goes up to 1.01.
    QTest::newRow("half cent stored below") << 1.005 << QStringLiteral("£1.01");
    QTest::newRow("half cent stored below, 2") << 2.675 << QStringLiteral("£2.68");
    // Halves go away from zero on both sides, and negative amounts stand in brackets.
    QTest::newRow("negative half cent") << -12.345 << QStringLiteral("(£12.35)");
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << QStringLiteral("£0.30");
    QTest::newRow("just under a cent") << 0.00999 << QStringLiteral("£0.01");
    QTest::newRow("millions") << 12345678.9 << QStringLiteral("£12,345,678.90");
}

void tst_Money::formatMoney()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QCOMPARE(ui::formatMoney(amount), shown);
    QCOMPARE(Money::fromDouble(amount).toString(), shown);
}

void tst_Money::fromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");

    QTest::newRow("pounds and pence") << 12.5 << qint64(125000);
    QTest::newRow("binary noise below") << 1.005 << qint64(10050);
    // 1.00005 is 10000.5 units, and the half goes up to 10001; the next row mirrors it below zero.
    QTest::newRow("half unit stored below") << 1.00005 << qint64(10001);
    QTest::newRow("negative half unit") << -1.00005 << qint64(-10001);
    // Converting NaN to an integer is undefined in C++, so it has to be caught beforehand and made
    // zero.
    QTest::newRow("not a number") << std::nan("") << qint64(0);
    // This count of units does not fit in 32 bits.
    QTest::newRow("large") << 9876543.2109 << qint64(98765432109);
}

void tst_Money::fromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, units);
    QCOMPARE(Money::fromDouble(value).units(), units);
}

void tst_Money::sumsAreExact()
{
    // Two part payments of 0.10 and 0.20 settle an invoice of 0.30 exactly.
    const Money total = Money::fromDouble(0.30);
    // As doubles 0.1 + 0.2 differs from 0.3; as units 1000 + 2000 is exactly 3000.
    Money paid = Money::fromDouble(0.10);
    paid += Money::fromDouble(0.20);
    QCOMPARE(paid, total);
    QVERIFY((total - paid).isZero());
    // A null variant and one holding text that is no number both read as zero.
    QCOMPARE(Money::fromVariant(QVariant()), Money());
    QCOMPARE(Money::fromVariant(QVariant(QStringLiteral("x"))), Money());
    QCOMPARE(Money::fromDouble(2.5).times(3), Money::fromDouble(7.5));
    // The product keeps its four decimals: 19.99 times 1.5 is 299850 units, and it takes
    // roundedToPenny to make that 299900.
    QCOMPARE(Money::fromDouble(19.99).times(1.5), Money::fromDouble(29.985));
    QCOMPARE(Money::fromDouble(29.985).roundedToPenny(), Money::fromDouble(29.99));
    QCOMPARE(Money::fromDouble(-29.985).roundedToPenny(), Money::fromDouble(-29.99));
    QVERIFY(Money::fromDouble(-0.01) < Money());
}

void tst_Money::parse_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("maxDecimals");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("error");

    const QString notAnAmount = QStringLiteral("\"%1\" is not an amount.");
    QTest::newRow("plain") << "12.50" << 2 << true << qint64(125000) << QString();
    QTest::newRow("whole") << "7" << 2 << true << qint64(70000) << QString();
    QTest::newRow("point first") << ".5" << 2 << true << qint64(5000) << QString();
    QTest::newRow("symbol and thousands") << " £1,234.5 " << 2 << true << qint64(12345000) << QString();
    QTest::newRow("negative") << "-3.25" << 2 << true << qint64(-32500) << QString();
    // Zeros at the end do not count against the limit, so four typed decimals pass where two are
    // allowed.
    QTest::newRow("trailing zeros") << "4.5000" << 2 << true << qint64(45000) << QString();
    QTest::newRow("four decimals allowed") << "0.1234" << 4 << true << qint64(1234) << QString();
    QTest::newRow("blank") << "  " << 2 << false << qint64(0) << QStringLiteral("Please enter an amount.");
    QTest::newRow("letters") << "12a" << 2 << false << qint64(0) << notAnAmount.arg("12a");
    QTest::newRow("several points") << "1.2.3" << 2 << false << qint64(0) << notAnAmount.arg("1.2.3");
    QTest::newRow("lone point") << "." << 2 << false << qint64(0) << notAnAmount.arg(".");
    // Surplus decimals are refused rather than rounded, so the user's figure is not changed
    // unnoticed.
    QTest::newRow("too many decimals") << "1.005" << 2 << false << qint64(0)
                                       << QStringLiteral("An amount has at most 2 decimal places.");
    QTest::newRow("beyond a unit") << "1.00001" << 4 << false << qint64(0)
                                   << QStringLiteral("An amount has at most 4 decimal places.");
    // As units this is about 1.2e18, which a qint64 could still hold; parse refuses it all the
    // same, so its own limit is lower.
    QTest::newRow("too large") << "123456789012345" << 2 << false << qint64(0) << notAnAmount.arg("123456789012345");
    QTest::newRow("other digits") << QString::fromUtf8("١٢") << 2 << false << qint64(0)
                                  << notAnAmount.arg(QString::fromUtf8("١٢"));
}

void tst_Money::parse()
{
    QFETCH(QString, typed);
    QFETCH(int, maxDecimals);
    QFETCH(bool, valid);
    QFETCH(qint64, units);
    QFETCH(QString, error);

    const std::optional<Money> parsed = Money::parse(typed, maxDecimals);
    QCOMPARE(parsed.has_value(), valid);
    // An empty optional must not be dereferenced, so the units are compared for valid rows alone.
    if (valid)
        QCOMPARE(parsed->units(), units);
    // parseError is asked for valid input too, where it must return an empty text.
    QCOMPARE(Money::parseError(typed, maxDecimals), error);
}

void tst_Money::fixedAndEditTexts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("edit");

    // toFixed pads on the left to eight characters, here four spaces and "5.00"; the wide row
    // shows that longer amounts are not cut.
    QTest::newRow("small") << 5.0 << QStringLiteral("    5.00") << QStringLiteral("5.00");
    QTest::newRow("rounded") << 12.345 << QStringLiteral("   12.35") << QStringLiteral("12.35");
    QTest::newRow("wide") << 1234567.891 << QStringLiteral("1234567.89") << QStringLiteral("1234567.89");
    QTest::newRow("negative") << -0.5 << QStringLiteral("   -0.50") << QStringLiteral("-0.50");
}

void tst_Money::fixedAndEditTexts()
{
    QFETCH(double, amount);
    QFETCH(QString, fixed);
    QFETCH(QString, edit);
    QCOMPARE(Money::fromDouble(amount).toFixed(), fixed);
    QCOMPARE(Money::fromDouble(amount).toEditText(), edit);
}

// A workstation without regional settings shows money as the practice's
// home does; one with settings of its own keeps them.
void tst_Money::regionalLocale_data()
{
    QTest::addColumn<QLocale>("workstation");
    QTest::addColumn<QString>("shown");
    QTest::newRow("C") << QLocale::c() << QStringLiteral("£1,234.50");
    QTest::newRow("POSIX") << QLocale(QStringLiteral("POSIX")) << QStringLiteral("£1,234.50");
    QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QStringLiteral("£1,234.50");
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << QStringLiteral("$1,234.50");
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << QStringLiteral("1.234,50\u00a0\u20ac");
}

void tst_Money::regionalLocale()
{
    QFETCH(QLocale, workstation);
    QFETCH(QString, shown);
    // A default-constructed QLocale is a copy of the current default, kept here to be restored.
    const QLocale before;
    QLocale::setDefault(ui::regionalLocale(workstation));
    const QString text = ui::formatMoney(1234.5);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the workstation's locale to later rows.
    QLocale::setDefault(before);
    QCOMPARE(text, shown);
}

QTEST_GUILESS_MAIN(tst_Money)
#include "tst_money.moc"

