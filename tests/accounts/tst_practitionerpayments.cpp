// Practitioner payments: the dues of an invoice paid in two payments listed
// and reported once each, the shares rounded to the penny with footers that
// add up the column, the pay and unpay runs beside pending edits and another
// station, and the period report's groups.

#include "accounts/dailypractitionertreats.h"
#include "accounts/individualpractionertreatments.h"
#include "accounts/practionertreatments.h"
#include "accounts/practitionerpayments.h"
#include "accounts/practitionershare.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dates.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QLocale>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Ada Lane (40%) gave client 7 an assessment (60.00) and a massage (40.00)
// today on invoice 100, paid 33.33 in cash and then 66.67 by cheque: three
// dues, 33.33 and 26.67 for the assessment and 40.00 for the massage. Tom
// Lane, of the same surname, has no rate.
class Practice : public testing::ProgramPractice {
public:
    Practice()
        : ProgramPractice({
              u"update config set pracname = 'Riverside Physiotherapy'"_s,
              u"insert into physio (phynumber, title, first, surname, percentage) values (61, 'Mrs', 'Ada', 'Lane', 40)"_s,
              u"insert into physio (phynumber, first, surname) values (62, 'Tom', 'Lane')"_s,
              u"insert into patper (accnumber, title, first, surname) values (7, 'Ms', 'Ann', 'Lee')"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (100, 7, current_date)"_s,
              u"insert into pattreat (treatnum, accnumber, phynumber, dat_, line, charge, invnumber) "
              "values (1, 7, 61, current_date, 'Assessment', 60, 100)"_s,
              u"insert into pattreat (treatnum, accnumber, phynumber, dat_, line, charge, invnumber) "
              "values (2, 7, 61, current_date, 'Massage', 40, 100)"_s,
              u"execute procedure RESETGENS"_s,
              u"execute procedure GEN_NEW_PAYMENT (7, 33.33, 'Ann', 'Cash', null, 100, 0)"_s,
              u"execute procedure GEN_NEW_PAYMENT (7, 66.67, 'Ann', 'Cheque', null, 100, 0)"_s,
          })
    {
    }
    QString paidState(int due)
    {
        return value(u"select ptoc || ':' || coalesce(datepaid, '') from pracpayments where pracpayment = :P"_s,
                     {{u"P"_s, due}})
            .toString();
    }
};

QString today() { return QDate::currentDate().toString(Qt::ISODate); }

template <class Report>
QStringList reportTexts(Report& report)
{
    if (!report.Load())
        return {};
    return report.Prepare().allTexts();
}

}  // namespace

class tst_PractitionerPayments : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void share_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QVariant>("rate");
        QTest::addColumn<double>("share");
        QTest::newRow("40% of 50") << 50.0 << QVariant(40) << 20.0;
        QTest::newRow("a half penny up") << 0.05 << QVariant(50) << 0.03;
        QTest::newRow("a third of a penny down") << 33.33 << QVariant(40) << 13.33;
        QTest::newRow("a refund") << -0.05 << QVariant(50) << -0.03;
        QTest::newRow("no rate") << 80.0 << QVariant() << 0.0;
    }
    void share()
    {
        QFETCH(double, amount);
        QFETCH(QVariant, rate);
        QFETCH(double, share);
        QCOMPARE(accounts::practitionerShare(Money::fromDouble(amount), rate), Money::fromDouble(share));
    }

    // Two payments on one invoice: each due once, the method of the latest
    // payment, and footers that add up the amounts and the shares shown.
    void duesListedOnce()
    {
        Practice p;
        TfrmPractitionerPayments screen;
        db::Query& dues = screen.Data.gettreatments;
        QCOMPARE(dues.recordCount(), 3);
        QStringList rows;
        dues.forEachRow([&](const db::RowRef& row) {
            rows << row.displayText(u"AMOUNTPAID"_s) + u" "_s + row.displayText(u"physiopercentage"_s) + u" "_s +
                        row.displayText(u"METHODPAY"_s);
            return true;
        });
        QCOMPARE(rows, (QStringList{u"£33.33 £13.33 Cheque"_s, u"£26.67 £10.67 Cheque"_s, u"£40.00 £16.00 Cheque"_s}));
        QCOMPARE(screen.PaymentsGrid->footerText(u"AMOUNTPAID"_s), u"Sum is 100.00"_s);
        QCOMPARE(screen.PaymentsGrid->footerText(u"physiopercentage"_s), u"Sum is 40.00"_s);

        // Shares rounded one by one: three dues of 0.05 at 50% are 0.03 each,
        // and the footer says 0.09, not the 0.08 of the unrounded sum.
        p.practice.exec(u"delete from pracpayments"_s);
        for (int i = 0; i < 3; ++i)
            p.practice.exec(u"insert into pracpayments (treatnum, phynumber, amountpaid, ptoc) values (1, 61, 0.05, '0')"_s);
        p.practice.exec(u"update physio set percentage = 50 where phynumber = 61"_s);
        screen.Data.open();
        QCOMPARE(screen.PaymentsGrid->footerText(u"physiopercentage"_s), u"Sum is 0.09"_s);
    }

    // The reports count each treatment once and what was received once per
    // invoice, whatever the number of payments.
    void reportsCountEachTreatmentOnce()
    {
        Practice p;
        TTreatsbyPrac all(DataModule2->IBDatabase1);
        const QStringList daily = reportTexts(all);
        for (const QString& text : {u"Treatment count: 2"_s, u"Practitioner payment @ 40% £40.00"_s, u"Total: £100.00"_s})
            QVERIFY2(daily.contains(text), qPrintable(daily.join(u'\n')));

        TsingleTreatsbyPrac one(DataModule2->IBDatabase1);
        one.Practitioner = 61;
        const QStringList single = reportTexts(one);
        for (const QString& text : {u"Number of treatments: 2"_s, u"7 Ms Ann Lee"_s, u"£100.00"_s})
            QVERIFY2(single.contains(text), qPrintable(single.join(u'\n')));
        QVERIFY2(!single.contains(u"£200.00"_s) && !single.contains(u"£133.34"_s), qPrintable(single.join(u'\n')));
    }

    // A pay run commits the edits typed into the list first (they would
    // otherwise meet the run row by row), marks the highlighted dues and
    // leaves the others; a treatment not fully paid is refused with the
    // database's message while the rest are marked; unpaying clears them.
    void payAndUnpay()
    {
        Practice p;
        p.practice.exec(u"update pattreat set amount = 10 where treatnum = 2"_s);
        ScriptedDialogs dialogs;
        TfrmPractitionerPayments screen;
        db::Query& dues = screen.Data.gettreatments;
        QVariantList all;
        dues.forEachRow([&](const db::RowRef& row) {
            all << row.value(u"PRACPAYMENT"_s);
            return true;
        });
        // A date typed on the first due, not yet posted.
        dues.first();
        dues.edit();
        dues.field(u"DATEPAID"_s).setValue(QDate(2025, 1, 2));
        dialogs.expect(BoxKind::Info, "Sorry, this treatment is not fully paid and cannot be paid to the practitioner");
        QVERIFY(screen.Data.markPaid(all, true));
        QCOMPARE(p.paidState(all[0].toInt()), u"1:"_s + today());
        QCOMPARE(p.paidState(all[1].toInt()), u"1:"_s + today());
        QCOMPARE(p.paidState(all[2].toInt()), u"0:"_s);  // the massage, 10.00 of 40.00 received

        QVERIFY(screen.Data.markPaid({all[1]}, false));
        QCOMPARE(p.paidState(all[1].toInt()), u"0:"_s);
        QCOMPARE(dialogs.boxes().size(), 1);
    }

    // Two stations mark the same dues: a due the other station holds is
    // refused with the known text while the rest are marked; a due it has
    // already paid keeps the day it was paid.
    void twoStations()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TfrmPractitionerPayments screen;
        QVariantList all;
        screen.Data.gettreatments.forEachRow([&](const db::RowRef& row) {
            all << row.value(u"PRACPAYMENT"_s);
            return true;
        });
        p.practice.exec(u"update pracpayments set ptoc = '1', datepaid = '2025-01-02' where pracpayment = %1"_s
                            .arg(all[0].toInt()));
        db::Transaction other(p.practice.connection());
        db::Query holding(p.practice.connection(), &other);
        holding.setSQL(u"update pracpayments set ptoc = '1', datepaid = current_date where pracpayment = :P"_s);
        holding.setParam(u"P"_s, all[1]);
        holding.execSQL();

        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(u"This record is being changed at another computer"_s));
        QVERIFY(screen.Data.markPaid(all, true));
        other.rollback();
        QCOMPARE(p.paidState(all[0].toInt()), u"1:2025-01-02"_s);
        QCOMPARE(p.paidState(all[1].toInt()), u"0:"_s);
        QCOMPARE(p.paidState(all[2].toInt()), u"1:"_s + today());
    }

    // The period report: practitioners of one surname in groups of their
    // own, a treatment without a practitioner at 0%, one practitioner alone
    // without the report's total, and a period without treatments.
    void periodReport()
    {
        Practice p;
        p.practice.exec(u"insert into pattreat (accnumber, phynumber, dat_, line, charge) "
                        "values (7, 62, current_date, 'Massage', 30)"_s);
        p.practice.exec(u"insert into pattreat (accnumber, dat_, line, charge) values (7, current_date, 'Class', 10)"_s);
        TselectedTreatsbyPrac all(DataModule2->IBDatabase1);
        all.StartDate = all.EndDate = QDate::currentDate();
        const QStringList texts = reportTexts(all);
        for (const QString& text :
             {u"Ada Lane"_s, u"Tom Lane"_s, u"Practitioner payment @ 40% £40.00"_s,
              u"Practitioner payment @ 0% £0.00"_s, u"Number of treatments: 2"_s, u"Total: £140.00"_s,
              u"Total Remainder: £100.00"_s})
            QVERIFY2(texts.contains(text), qPrintable(text + u"\n"_s + texts.join(u'\n')));
        QCOMPARE(texts.count(u"Practitioner payment @ 0% £0.00"_s), 2);  // Tom Lane and nobody

        TselectedTreatsbyPrac one(DataModule2->IBDatabase1);
        one.StartDate = one.EndDate = QDate::currentDate();
        one.Practitioner = 62;
        one.Detailed = false;
        const QStringList tom = reportTexts(one);
        QVERIFY2(tom.contains(u"Tom Lane"_s) && !tom.contains(u"Ada Lane"_s), qPrintable(tom.join(u'\n')));
        QVERIFY(!tom.contains(u"Massage"_s));
        QVERIFY(std::none_of(tom.begin(), tom.end(), [](const QString& t) { return t.startsWith(u"Total"_s); }));

        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "No treatments for this date");
        TselectedTreatsbyPrac none(DataModule2->IBDatabase1);
        none.StartDate = none.EndDate = QDate(2001, 1, 1);
        QVERIFY(!none.Load());
    }
};

QTEST_MAIN(tst_PractitionerPayments)
#include "tst_practitionerpayments.moc"
