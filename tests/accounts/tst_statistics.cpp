// Statistics: the monthly report over a period crossing a year with months
// missing from some of its sources, the charts against it, registrations
// with no referral source, the items report after a price change, a day's
// figures, periods with nothing in them and the date range's Cancel.

#include "accounts/chartform.h"
#include "accounts/commands.h"
#include "accounts/datepicker.h"
#include "accounts/individualpractionertreatments.h"
#include "accounts/patientregistrations.h"
#include "accounts/qritemsrep.h"
#include "accounts/statsform.h"
#include "accounts/yearlystatistics.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QLocale>
#include <QtTest>

using accounts::ChartSeries;
using accounts::MonthFigure;
using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

const QDate From(2024, 1, 1);
const QDate To(2025, 3, 31);

// Treatments in January, November and December 2024 and January (two) and
// March 2025; invoices in December 2024 and March 2025; payments in January
// and February 2025; clients registered in January 2024 and February 2025.
class Practice : public testing::ProgramPractice {
public:
    Practice()
        : ProgramPractice({
              u"insert into patper (accnumber, first, surname, reg, referral) values (7, 'Ann', 'Lee', '2024-01-10', 'GP')"_s,
              u"insert into patper (accnumber, first, surname, reg) values (8, 'Bob', 'Fry', '2025-02-01')"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (100, 7, '2024-12-31')"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (101, 7, '2025-03-05')"_s,
              u"insert into pattreat (accnumber, dat_, line, charge) values (7, '2024-01-10', 'Assessment', 10)"_s,
              u"insert into pattreat (accnumber, dat_, line, charge) values (7, '2024-11-05', 'Massage', 20)"_s,
              u"insert into pattreat (accnumber, dat_, line, charge, invnumber) values (7, '2024-12-03', 'Massage', 30, 100)"_s,
              u"insert into pattreat (accnumber, dat_, line, charge) values (7, '2025-01-07', 'Massage', 40)"_s,
              u"insert into pattreat (accnumber, dat_, line, charge) values (8, '2025-01-20', 'Massage', 45)"_s,
              u"insert into pattreat (accnumber, dat_, line, charge, invnumber) values (7, '2025-03-04', 'Massage', 50, 101)"_s,
              u"insert into payment (accnumber, invnumber, paydate, payamount) values (7, 100, '2025-01-15', 30)"_s,
              u"insert into payment (accnumber, invnumber, paydate, payamount) values (7, 101, '2025-02-10', 20)"_s,
          })
    {
    }
};

QString figure(const std::optional<MonthFigure>& f)
{
    return f ? QString::number(f->count) + u" "_s + f->amount.toString() : u"-"_s;
}

// The texts printed on the line of the first text `text`, left to right.
QStringList printedLine(const report::Document& document, const QString& text)
{
    const std::optional<report::Found> start = document.findText(text);
    if (!start)
        return {};
    std::vector<report::Item> items;
    for (const report::Item& item : document.pages[size_t(start->page)].items) {
        if (item.kind == report::Item::Kind::Text && qAbs(item.rect.top() - start->item.rect.top()) < 0.5)
            items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.rect.left() < b.rect.left(); });
    QStringList texts;
    for (const report::Item& item : items)
        texts << item.text;
    return texts;
}

}  // namespace

class tst_Statistics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    // One line per month with any figure, keyed by year and month, each
    // column its own month's figures and blank where there are none.
    void monthlyReport()
    {
        Practice p;
        TfrmYearlyStatistics report(DataModule2->IBDatabase1);
        report.StartDate = From;
        report.EndDate = To;
        QVERIFY(report.Load());
        QStringList lines;
        for (const accounts::MonthlyLine& line : report.lines())
            lines << accounts::monthLabel(line.key, true) + u": "_s + figure(line.invoices) + u" | "_s +
                         figure(line.payments) + u" | "_s + figure(line.treatments);
        QCOMPARE(lines, (QStringList{u"Jan 2024: - | - | 1 £10.00"_s, u"Nov 2024: - | - | 1 £20.00"_s,
                                     u"Dec 2024: 1 £30.00 | - | 1 £30.00"_s, u"Jan 2025: - | 1 £30.00 | 2 £85.00"_s,
                                     u"Feb 2025: - | 1 £20.00 | -"_s, u"Mar 2025: 1 £50.00 | - | 1 £50.00"_s}));
        const report::Document document = report.Prepare();
        QCOMPARE(printedLine(document, u"Feb 2025"_s), (QStringList{u"Feb 2025"_s, u"1"_s, u"£20.00"_s}));
        QCOMPARE(printedLine(document, u"Jan 2025"_s),
                 (QStringList{u"Jan 2025"_s, u"1"_s, u"£30.00"_s, u"2"_s, u"£85.00"_s}));
        QCOMPARE(printedLine(document, u"£195.00"_s),  // the summary
                 (QStringList{u"2"_s, u"£80.00"_s, u"2"_s, u"£50.00"_s, u"6"_s, u"£195.00"_s}));
        QVERIFY(document.findText(u"Dates: 01/01/2024-31/03/2025"_s));

        // Within one year the months go by their names alone.
        TfrmYearlyStatistics year(DataModule2->IBDatabase1);
        year.StartDate = QDate(2025, 1, 1);
        year.EndDate = To;
        QVERIFY(year.Load());
        QVERIFY(year.Prepare().findText(u"Feb"_s));
    }

    // The charts open on this year to today and count per month what the
    // monthly report counts.
    void chartAgreesWithReport()
    {
        Practice p;
        TfrmChartForm charts;
        QCOMPARE(charts.StartDate->date(), QDate(QDate::currentDate().year(), 1, 1));
        QCOMPARE(charts.EndDate->date(), QDate::currentDate());
        charts.StartDate->setDate(From);
        charts.EndDate->setDate(To);
        for (QAction* option : charts.Options)
            option->setChecked(true);

        TfrmYearlyStatistics report(DataModule2->IBDatabase1);
        report.StartDate = From;
        report.EndDate = To;
        QVERIFY(report.Load());
        const auto counted = [&](ChartSeries series) {
            QStringList months;
            for (const accounts::ChartPoint& point : charts.points(series))
                months << u"%1 %2"_s.arg(accounts::monthLabel(point.month, true)).arg(point.count);
            return months;
        };
        const auto reported = [&](std::optional<MonthFigure> accounts::MonthlyLine::*column) {
            QStringList months;
            for (const accounts::MonthlyLine& line : report.lines()) {
                if (line.*column)
                    months << u"%1 %2"_s.arg(accounts::monthLabel(line.key, true)).arg((line.*column)->count);
            }
            return months;
        };
        QCOMPARE(counted(ChartSeries::Treatments), reported(&accounts::MonthlyLine::treatments));
        QCOMPARE(counted(ChartSeries::Invoices), reported(&accounts::MonthlyLine::invoices));
        QCOMPARE(counted(ChartSeries::Payments), reported(&accounts::MonthlyLine::payments));
        QCOMPARE(counted(ChartSeries::Registrations), (QStringList{u"Jan 2024 1"_s, u"Feb 2025 1"_s}));
        // The points lie at their month's place in the period.
        QCOMPARE(charts.points(ChartSeries::Payments).front().x, 12);
        QVERIFY(charts.NothingToShow->isHidden());
    }

    // Clients with no referral source are counted on a blank line and in the total.
    void registrationsByReferral()
    {
        Practice p;
        p.practice.exec(u"insert into patper (first, surname, reg, referral) values ('Cat', 'Cole', '2024-06-01', '')"_s);
        p.practice.exec(u"insert into patper (first, surname, reg, referral) values ('Dan', 'Dale', '2024-06-02', 'GP')"_s);
        TfrmPatientRegistrations report(DataModule2->IBDatabase1);
        report.StartDate = From;
        report.EndDate = To;
        QVERIFY(report.Load());
        const report::Document document = report.Prepare();
        QCOMPARE(printedLine(document, u"GP"_s), (QStringList{u"GP"_s, u"2"_s}));
        QVERIFY2(document.findText(u"Total registrations 4"_s), qPrintable(document.toText()));
        QVERIFY(document.findText(u"2"_s));  // Bob and Cat on the blank line
        QCOMPARE(document.allTexts().count(u"2"_s), 2);
    }

    // The cost is the item's as it stands, found by its line, also for
    // items sold at an old price; without margins the charges are blank.
    void itemsReport()
    {
        Practice p;
        p.practice.exec(u"insert into item (line, charge, suppcharge) values ('Knee brace', 25, 10)"_s);
        for (int i = 0; i < 2; ++i)
            p.practice.exec(u"insert into pattreat (accnumber, dat_, line, charge) values (7, '2024-05-02', 'Knee brace', 20)"_s);
        TfrmQRItemsRep report(DataModule2->IBDatabase1);
        report.StartDate = From;
        report.EndDate = To;
        QVERIFY(report.Load());
        QCOMPARE(printedLine(report.Prepare(), u"02/05/2024"_s),
                 (QStringList{u"02/05/2024"_s, u"Ann Lee"_s, u"2"_s, u"£40.00"_s, u"£20.00"_s, u"£20.00"_s}));
        report.ShowMargins = false;
        QCOMPARE(printedLine(report.Prepare(), u"02/05/2024"_s),
                 (QStringList{u"02/05/2024"_s, u"Ann Lee"_s, u"2"_s, u"£20.00"_s}));
    }

    // A day of 6 treatments for 4 clients, 100.00 received, 20.00 of other
    // income and 50.00 spent.
    void todaysFigures()
    {
        Practice p;
        for (int i = 0; i < 6; ++i)
            p.practice.exec(u"insert into pattreat (accnumber, dat_, line, charge) values (%1, current_date, 'Massage', 10)"_s
                                .arg(i < 3 ? 7 : 8 + i));
        for (int account : {11, 12, 13})
            p.practice.exec(u"insert into patper (accnumber, surname) values (%1, 'Seen')"_s.arg(account));
        p.practice.exec(u"insert into payment (accnumber, paydate, payamount) values (7, current_date, 100)"_s);
        p.practice.exec(u"insert into incsub (dat_, line, total) values (current_date, 'Room hire', 20)"_s);
        p.practice.exec(u"insert into accsub (dat_, line, total) values (current_date, 'Towels', 50)"_s);
        // Work of the main window not yet saved stays as it is: the figures
        // are read on a transaction of the window's own.
        db::Transaction& shared = DataModule2->IBTransaction1;
        shared.ensureStarted();
        db::Query pending(DataModule2->IBDatabase1, &shared);
        pending.setSQL(u"update patper set surname = 'Leigh' where accnumber = 7"_s);
        pending.execSQL();
        Tstatsform window;
        QVERIFY(shared.active());
        QCOMPARE(p.value(u"select surname from patper where accnumber = 7"_s).toString(), u"Lee"_s);
        shared.rollback();
        QCOMPARE(window.figures().averageText(), u"    1.50"_s);
        QCOMPARE(window.shownValue(u"Balance"_s), u"£70.00"_s);
        QCOMPARE(window.shownValue(u"Number of treatments:"_s), u"6"_s);
        QVERIFY(window.PrintButton->isEnabled());
    }

    // A period with nothing in it is said so, and nothing is previewed.
    void nothingToPrint_data()
    {
        QTest::addColumn<int>("report");
        QTest::addColumn<QString>("message");
        QTest::newRow("monthly") << 0 << u"No invoices, payments or treatments in this period"_s;
        QTest::newRow("registrations") << 1 << u"No clients were registered in this period"_s;
        QTest::newRow("items") << 2 << u"No items were given in this period"_s;
        QTest::newRow("one practitioner today") << 3 << u"No practitioner information to show"_s;
    }
    void nothingToPrint()
    {
        QFETCH(int, report);
        QFETCH(QString, message);
        Practice p;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, message);
        db::Connection& connection = DataModule2->IBDatabase1;
        const QDate empty(2001, 1, 1);
        const auto period = [&](auto& document) {
            document.StartDate = document.EndDate = empty;
            return document.Load();
        };
        if (report == 0) {
            TfrmYearlyStatistics document(connection);
            QVERIFY(!period(document));
        } else if (report == 1) {
            TfrmPatientRegistrations document(connection);
            QVERIFY(!period(document));
        } else if (report == 2) {
            TfrmQRItemsRep document(connection);
            QVERIFY(!period(document));
        } else {
            TsingleTreatsbyPrac document(connection);
            document.Practitioner = 61;
            QVERIFY(!document.Load());
        }
    }

    void chartWithNothingToShow()
    {
        Practice p;
        TfrmChartForm charts;
        charts.StartDate->setDate(QDate(2001, 1, 1));
        charts.EndDate->setDate(QDate(2001, 12, 31));
        charts.Options[0]->setChecked(true);
        QVERIFY(charts.NothingToShow->isVisibleTo(&charts));
    }

    // An end before the start is refused with a message, the window kept.
    void endBeforeStart()
    {
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(u"The end date is before the start date"_s));
        TfrmDatePicker picker;
        picker.DateTimePicker1->setDate(To);
        picker.DateTimePicker2->setDate(From);
        picker.accept();
        QCOMPARE(picker.result(), int(QDialog::Rejected));
    }

    // Cancel in the date range cancels the monthly report; OK previews it.
    void dateRangeCancel()
    {
        Practice p;
        accounts::attachCommands(*mainform);
        ModalDrivers drivers;
        drivers.on(u"TfrmDatePicker"_s, [](QDialog& d) { d.reject(); });
        const Command* yearly = mainform->command(u"Yearlystatistics1Click"_s);
        QVERIFY(yearly && yearly->available());
        runCommand(*yearly, mainform->commandState());
        QCOMPARE(drivers.shown(), QStringList{u"TfrmDatePicker"_s});

        drivers.on(u"TfrmDatePicker"_s, [](QDialog& d) {
            auto& picker = static_cast<TfrmDatePicker&>(d);
            picker.DateTimePicker1->setDate(From);
            picker.DateTimePicker2->setDate(To);
            picker.accept();
        });
        drivers.on(u"report::PreviewWindow"_s, [](QDialog& d) { d.reject(); });
        runCommand(*yearly, mainform->commandState());
        QCOMPARE(drivers.shown().last(), u"report::PreviewWindow"_s);
    }
};

QTEST_MAIN(tst_Statistics)
#include "tst_statistics.moc"
