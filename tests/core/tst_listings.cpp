// The practice listing and statistics pages and the saved grid filters.

#include "core/gridfiltereditor.h"
#include "core/gridfilters.h"
#include "core/inputwp.h"
#include "core/listings.h"
#include "core/wait.h"
#include "login_fixture.h"
#include "support/scripted_dialogs.h"

#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridrows.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;

// Checks the practice listings, the saved grid filters and the statistics pages by driving the
// real main form against a small database built for each test. A fixture fills and opens that
// database, and its static helpers then work on the global form and data module, so an instance
// has to be alive before they are called. A typical test fetches a listing, reads the grid's
// footers, rows or filter, and queues the message boxes it expects before the action that shows
// them. The period arithmetic is tested alone, without form or database.
Q_DECLARE_METATYPE(Listing)
Q_DECLARE_METATYPE(Period)

namespace {

// A practice with March 2024 in its books: two clients, a group and a
// contract; treatments, invoices (a client's, a group's, a contract's
// without an amount, one written off) and payments (two by cheque, one of
// the group's).
class Practice : public LoginFixture {
public:
    // The expected figures further down all come from these rows. In March the treatments charge
    // 30 + 10 = 40 with 6 VAT; invoice 100 comes to 30 + 6 = 36 and invoice 103 to 10, together
    // 46; the payments are 36 + 50 + 2 = 88. Changing or adding a row here means working those
    // totals and counts out again.
    Practice()
    {
        const QString path = makePractice(QStringLiteral("clinic.gdb"));
        // The treatments of 2 April and of the current date lie outside March 2024, so they show
        // that a date range really cuts rows off. The one dated current_date takes its date from
        // the database server when it is inserted.
        exec(path, {
            QStringLiteral("insert into patper (accnumber, title, first, surname) values (7, 'Mrs', 'Ann', 'Hale')"),
            QStringLiteral("insert into patper (accnumber, title, first, surname) values (8, 'Mr', 'Bo', 'Ray')"),
            QStringLiteral("insert into group_ (accnumber, name) values (20, 'Walkers')"),
            QStringLiteral("insert into contracts (contractnum, name) values (30, 'Mill')"),
            QStringLiteral("insert into pattreat (accnumber, dat_, charge, vat, ishealthtreat, invnumber) "
                           "values (7, '2024-03-05', 30, 6, '1', 100)"),
            QStringLiteral("insert into pattreat (accnumber, dat_, charge, invnumber) values (8, '2024-03-10', 10, 103)"),
            QStringLiteral("insert into pattreat (accnumber, dat_, charge) values (8, '2024-04-02', 99)"),
            QStringLiteral("insert into pattreat (accnumber, dat_, charge) values (8, current_date, 1)"),
            QStringLiteral("insert into invoice (invnumber, accnumber, dat_) values (100, 7, '2024-03-06')"),
            QStringLiteral("insert into invoice (invnumber, accnumber, dat_, isgroupinv) values (101, 20, '2024-03-07', '1')"),
            QStringLiteral("insert into invoice (invnumber, accnumber, dat_, iscontractinv) values (102, 30, '2024-03-08', '1')"),
            QStringLiteral("insert into invoice (invnumber, accnumber, dat_, writtenoff, partpaid) "
                           "values (103, 8, '2024-03-11', '1', 2)"),
            QStringLiteral("insert into payment (accnumber, paydate, payamount, methodpay) values (7, '2024-03-08', 36, 'Cheque')"),
            QStringLiteral("insert into payment (accnumber, paydate, payamount, methodpay) values (20, '2024-03-09', 50, 'Cash')"),
            QStringLiteral("insert into payment (accnumber, paydate, payamount, methodpay) values (8, '2024-03-20', 2, 'Cheque')"),
            QStringLiteral("insert into sec (username, attributes) values ('ANNE', 32)")});
        // The database path and user are set before the connection is opened, and the client pages
        // are shown only once it is open.
        mainform->UserName = QStringLiteral("SYSDBA");
        DataModule2->IBDatabase1.setDatabaseName(path);
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
        mainform->SetClientPagesVisible(true);
    }

    static QWidget* pageOf(Listing listing)
    {
        switch (listing) {
        case Listing::Invoices:
            return mainform->PageControl1->widget(Tmainform::InvoiceListingPage);
        case Listing::Payments:
            return mainform->PageControl1->widget(Tmainform::PaymentListingPage);
        default:
            return mainform->PageControl1->widget(Tmainform::EventListingPage);
        }
    }

    // "Fetch Data" on the listing's page for the period.
    static void fetch(Listing listing, Period period, const QDate& from = {}, const QDate& to = {}, bool descending = false)
    {
        mainform->PageControl1->setCurrentWidget(pageOf(listing));
        // A reference, so the settings below go to the form's own controls and not to a copy.
        Tmainform::ListingControls& controls = mainform->ListingPanels[listing];
        // The buttons' ids in the group are the numeric values of Period, which is why the cast
        // finds the right one.
        controls.options->button(int(period))->click();
        // An invalid date, the default argument, becomes today's date. It matters only for the
        // date-ranged period; the others take their window from elsewhere.
        controls.from->setDate(from.isValid() ? from : QDate::currentDate());
        controls.to->setDate(to.isValid() ? to : QDate::currentDate());
        // Set on each call, so a descending fetch does not carry over into the next one on the
        // same panel.
        controls.descending->setChecked(descending);
        mainform->FetchListing(listing);
    }
    static void fetchMarch(Listing listing) { fetch(listing, Period::DateRanged, QDate(2024, 3, 1), QDate(2024, 3, 31)); }

    // Moves the grid's dataset to the row whose `field` holds `value`.
    static void goTo(int gridId, const char* field, const QVariant& value)
    {
        QVERIFY(mainform->GridById(gridId)->dataset()->locate(QLatin1String(field), {value}));
    }

    // The grid becomes the current one as it gets the focus.
    static void focus(int gridId)
    {
        // The event is sent straight to the grid's view, so the test does not depend on the window
        // system really giving the window the focus. sendEvent delivers it before returning and
        // takes no ownership, so the event can live on the stack.
        QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
        QApplication::sendEvent(&mainform->GridById(gridId)->view(), &in);
    }

    // "Save current grid filter..." answered with `title`.
    static void saveFilter(const QString& title)
    {
        // The title dialog is modal and blocks the click below until it closes, so its driver must
        // be registered first. The driver types the title and accepts; the message box that
        // follows is for the caller to expect.
        kxtest::ModalDrivers drivers;
        drivers.on(QStringLiteral("TfrmWPInputQuery"), [title](QDialog& d) {
            static_cast<TfrmWPInputQuery&>(d).Edit1->setText(title);
            d.accept();
        });
        mainform->Savecurrentgridfilter1Click();
    }

    // Finds a saved filter's menu entry by its full caption, which is the listing's name, a colon
    // and the title. Gives null when there is no such entry, so callers check the result before
    // triggering it.
    static QAction* loadItem(const QString& caption)
    {
        for (QAction* item : mainform->LoadGridFilter1->actions()) {
            if (item->text() == caption)
                return item;
        }
        return nullptr;
    }

    // The payment amounts in the order the grid shows them, after its filter and grouping. Lines
    // that stand for no dataset row, such as group headings, have a negative datasetRow and are
    // passed over, so a grouped grid gives the same kind of list as a flat one.
    static QList<double> shownAmounts(grid::DataGrid& grid)
    {
        QList<double> amounts;
        for (const grid::GridRows::Line& line : grid.allLines()) {
            if (line.datasetRow >= 0)
                amounts << grid.dataset()->valueAt(line.datasetRow, grid.dataset()->field(QStringLiteral("PAYAMOUNT")).index()).toDouble();
        }
        return amounts;
    }
};

}  // namespace

// Qt Test runs the private slots in turn and calls a slot once for each row of the function with
// the same name plus _data. Tests that need a database create their own Practice, so none relies
// on what another one left behind.
class TestListings : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the tests. Expected texts such as £40.00 need British formatting, whatever
    // the locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }

    void periodWindows_data()
    {
        QTest::addColumn<Listing>("listing");
        QTest::addColumn<Period>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");  // invalid: nothing read
        QTest::addColumn<QDate>("to");
        const QDate leap(2024, 3, 1);    // in a leap year
        const QDate common(2023, 3, 1);  // in a common year
        // Gives each case as one line; a pair of empty dates stands for a period that reads
        // nothing.
        const auto row = [](const char* name, Listing listing, Period period, QDate today, QDate from, QDate to) {
            QTest::newRow(name) << listing << period << today << from << to;
        };
        using L = Listing;
        using P = Period;
        row("none", L::Events, P::None, leap, {}, {});
        row("today", L::Payments, P::Today, leap, leap, leap);
        // Both ends count: 24 February to 1 March 2024 is six days in February, the 29th included,
        // plus one in March, so seven. The invoices and payments start a day earlier and cover
        // eight.
        row("events' week: 7 days", L::Events, P::Week, leap, QDate(2024, 2, 24), leap);
        row("invoices' week: 8 days", L::Invoices, P::Week, leap, QDate(2024, 2, 23), leap);
        row("payments' week: 8 days", L::Payments, P::Week, leap, QDate(2024, 2, 23), leap);
        row("month on its first day: that day", L::Events, P::Month, leap, leap, leap);
        // The month runs from its first day up to today and is not a sliding window of 30 days.
        row("month", L::Invoices, P::Month, QDate(2024, 2, 29), QDate(2024, 2, 1), QDate(2024, 2, 29));
        // The events' year follows the calendar: the start lies 365 days back when the year holds
        // 29 February, and 364 days back in the common year below.
        row("events' year in a leap year: 366 days", L::Events, P::Year, leap, QDate(2023, 3, 2), leap);
        row("events' year in a common year: 365 days", L::Events, P::Year, common, QDate(2022, 3, 2), common);
        // Here the start is 365 days back in a common year too, so with both ends counted the
        // window has 366 days, one more than the events' year.
        row("invoices' year in a common year: 366 days", L::Invoices, P::Year, common, QDate(2022, 3, 1), common);
        row("payments' year in a leap year: 366 days", L::Payments, P::Year, leap, QDate(2023, 3, 2), leap);
        row("date ranged", L::Payments, P::DateRanged, leap, QDate(2020, 1, 1), QDate(2020, 12, 31));
    }
    void periodWindows()
    {
        QFETCH(Listing, listing);
        QFETCH(Period, period);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The 2020 range is passed for every row but expected only by the date-ranged one, so the
        // other rows also prove that their periods ignore it.
        const std::optional<PeriodWindow> window = periodWindow(listing, period, today, QDate(2020, 1, 1), QDate(2020, 12, 31));
        // No window must come back exactly when the row gives no start date.
        QCOMPARE(window.has_value(), from.isValid());
        if (window) {
            QCOMPARE(window->from, from);
            QCOMPARE(window->to, to);
        }
    }

    void listingsShowTheirPeriodWithTotals_data()
    {
        QTest::addColumn<Listing>("listing");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("footers");  // field=text
        // The total is the sum of the charges alone, 30 + 10; the VAT of 6 has its own footer and
        // is not added.
        QTest::newRow("events") << Listing::Events << 4 << "£40.00"
                                << QStringList{"ACCNUMBER=Count is 2", "CHARGE=Sum is 40.00", "VAT=sum = 6.00"};
        // Invoices 101 and 102 have no treatments and add nothing to the total, but are counted.
        // Invoice 103 is written off with 2 of its 10 paid, which leaves 8 as the written-off
        // amount.
        QTest::newRow("invoices, no contract amount") << Listing::Invoices << 5 << "£46.00"
                                                      << QStringList{"INVNUMBER=Count is 4", "INVOICETOTAL=Sum is 46.00",
                                                                     "PARTPAID=Sum is 2.00", "WRITTENOFFAMOUNT=Sum = 8.00",
                                                                     "CONTRACTAMOUNT=sum = 0.00"};
        QTest::newRow("payments") << Listing::Payments << 6 << "£88.00"
                                  << QStringList{"PAYNUMBER=Count is 3", "PAYAMOUNT=Sum is 88.00"};
    }
    void listingsShowTheirPeriodWithTotals()
    {
        QFETCH(Listing, listing);
        QFETCH(int, id);
        QFETCH(QString, total);
        QFETCH(QStringList, footers);
        Practice practice;
        ScriptedDialogs dialogs;
        grid::DataGrid& grid = *mainform->GridById(id);
        Practice::fetchMarch(listing);
        QCOMPARE(mainform->ListingPanels[listing].total->text(), total);
        // Only the first equals sign separates field from text: "VAT=sum = 6.00" gives the field
        // VAT and the text "sum = 6.00", as the second section runs to the end of the string.
        for (const QString& footer : footers)
            QCOMPARE(grid.footerText(footer.section(u'=', 0, 0)), footer.section(u'=', 1));

        // Descending, the latest first.
        Practice::fetch(listing, Period::DateRanged, QDate(2024, 3, 1), QDate(2024, 3, 31), true);
        // This reference is used again after later fetches, so it relies on the grid keeping the
        // same dataset object.
        db::Query& rows = *grid.dataset();
        const QString dateField = listing == Listing::Payments ? QStringLiteral("PAYDATE") : QStringLiteral("DAT_");
        // The ends of the descending listing are compared, for the treatments 10 March against 5
        // March. The strict comparison would also fail on a result with a single row.
        rows.first();
        const QDate first = rows.field(dateField).asDate();
        rows.last();
        QVERIFY(first > rows.field(dateField).asDate());

        // A period with no rows: nothing to count, totals of nothing.
        Practice::fetch(listing, Period::DateRanged, QDate(2023, 1, 1), QDate(2023, 1, 31));
        QCOMPARE(mainform->ListingPanels[listing].total->text(), QStringLiteral("£0.00"));
        QCOMPARE(grid.footerText(footers.first().section(u'=', 0, 0)), QStringLiteral("Count is 0"));

        // The preview shows its box during the call, so the box has to be expected beforehand.
        dialogs.expect(BoxKind::Info, "No records to print");
        mainform->PreviewListing(id);

        // No period differs from an empty one: the dataset is closed and the total left blank,
        // where an empty period shows £0.00.
        Practice::fetch(listing, Period::None);
        QVERIFY(!rows.isOpen());
        QVERIFY(mainform->ListingPanels[listing].total->text().isEmpty());
    }

    // "Today" is the server's date.
    void todayIsTheServersDate()
    {
        Practice practice;
        Practice::fetch(Listing::Events, Period::Today);
        QCOMPARE(mainform->EventListingGrid->footerText(QStringLiteral("ACCNUMBER")), QStringLiteral("Count is 1"));
        QCOMPARE(mainform->ListingPanels[Listing::Events].total->text(), QStringLiteral("£1.00"));
    }

    void doubleClicks()
    {
        Practice practice;
        ScriptedDialogs dialogs;
        Practice::fetchMarch(Listing::Invoices);
        // Invoice 101 belongs to a group and 102 to a contract. Each is answered with a message
        // only, and the client search stays closed.
        Practice::goTo(5, "INVNUMBER", 101);
        dialogs.expect(BoxKind::Info, "Group invoice, please go to the Groups tab");
        mainform->ListingDoubleClick(5);
        Practice::goTo(5, "INVNUMBER", 102);
        dialogs.expect(BoxKind::Info, "Contract invoice, please go to the Contracts menu option");
        mainform->ListingDoubleClick(5);
        QVERIFY(!DataModule2->Patient_search.isOpen());

        // A group's payment with no client current before: still none after.
        Practice::fetchMarch(Listing::Payments);
        Practice::goTo(6, "ACCNUMBER", 20);
        const QString notAPatient =
            QStringLiteral("This account is not a patient, it may be a group. Please check\rthe groups tab to verify this");
        dialogs.expect(BoxKind::Info, notAPatient);
        mainform->ListingDoubleClick(6);
        // The search may have been opened for account 20 and found no one, or not opened at all;
        // either way no client may be current.
        QVERIFY(!DataModule2->Patient_search.isOpen() || DataModule2->Patient_search.isEmpty());
        QVERIFY(!mainform->commandState().clientCurrent);

        // A client's payment makes the client current; a group's then keeps him.
        Practice::goTo(6, "ACCNUMBER", 7);
        mainform->ListingDoubleClick(6);
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 7);
        QVERIFY(PatientSelected);
        // The name is put together from title, first name and surname, and the text can still be
        // read after the selection is done.
        QCOMPARE(mainform->WaitNotice->WaitText, QStringLiteral("Selecting information for Mrs Ann Hale"));
        Practice::goTo(6, "ACCNUMBER", 20);
        dialogs.expect(BoxKind::Info, notAPatient);
        mainform->ListingDoubleClick(6);
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 7);
    }

    // The payments grouped by date and filtered to cheques: saved, cleared,
    // loaded again; refused to a user without the right, and when damaged.
    void savedFilters()
    {
        Practice practice;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "You have not selected a grid, please click anywhere on the grid you wish to save");
        // No grid has had the focus yet, so the save stops at the message and never asks for a
        // title; that is why no dialog driver is set up here.
        mainform->Savecurrentgridfilter1Click();
        QVERIFY(!mainform->LoadGridFilter1->menuAction()->isEnabled());

        Practice::fetchMarch(Listing::Payments);
        grid::DataGrid& payments = *mainform->PaymentListingGrid;
        payments.setColumnFilter({QStringLiteral("METHODPAY"), grid::FilterOperator::Equal, {QStringLiteral("Cheque")}});
        payments.setGrouping({QStringLiteral("PAYDATE")});
        Practice::focus(6);
        QCOMPARE(mainform->CurrentGridId, 6);

        dialogs.expect(BoxKind::Info, "Please re-try but his time enter a title");
        Practice::saveFilter(QString());
        // A title is cut at the 100 characters the table holds.
        dialogs.expect(BoxKind::Info, "Filter saved successfully");
        // With 101 characters the title is one over the limit. It is saved without its last
        // character, not refused, and the menu shows the shortened form.
        Practice::saveFilter(QString(101, u'x'));
        QVERIFY(Practice::loadItem(QStringLiteral("Clinic Payment Listing: ") + QString(100, u'x')));
        dialogs.expect(BoxKind::Info, "Filter saved successfully");
        Practice::saveFilter(QStringLiteral("Cheques by day"));
        QAction* item = Practice::loadItem(QStringLiteral("Clinic Payment Listing: Cheques by day"));
        QVERIFY(item);
        QVERIFY(mainform->LoadGridFilter1->menuAction()->isEnabled());

        dialogs.expectQuestion(QStringLiteral("You have selected to reset all the grids\rOkay to continue?"), ui::Answer::Yes);
        dialogs.expect(BoxKind::Info, "All grids have been reset");
        mainform->Removeallactivegridfilters1Click();
        // The grouping is cleared explicitly, so that PAYDATE below can only have come from the
        // loaded filter.
        payments.setGrouping({});
        // Flat and unfiltered, the payments are back in date order: 8, 9 and 20 March. With the
        // filter loaded, the cash payment of 50 drops out.
        QCOMPARE(Practice::shownAmounts(payments), (QList<double>{36, 50, 2}));

        item->trigger();
        QCOMPARE(payments.grouping(), QStringList{QStringLiteral("PAYDATE")});
        QCOMPARE(Practice::shownAmounts(payments), (QList<double>{36, 2}));

        // ANNE may not see the payment listing.
        payments.clearFilter();
        // The filter was cleared just before, so an empty one after the refused load shows that
        // nothing was applied.
        mainform->UserName = QStringLiteral("anne");
        dialogs.expect(BoxKind::Info, "Sorry, you are not authorised to use this grid filter");
        item->trigger();
        QVERIFY(payments.filter().isEmpty());
        mainform->UserName = QStringLiteral("SYSDBA");

        // Damaged, or another grid's: the grid stays as it is.
        for (const char* damage : {"update gridfilters set filterbin = x'00ff00ff'",
                                   "update gridfilters set gridid = 5"}) {
            // The statements have no where clause and change both saved filters, so it does not
            // matter which of them is last in the menu. They bypass the form, which therefore has
            // to refill the menu, and the entry is then taken from the menu afresh.
            Practice::exec(DataModule2->IBDatabase1.databaseName(), {QLatin1String(damage)});
            mainform->FillGridFilterMenu();
            // A marker filter on a different column from the saved one: had the load gone through,
            // METHODPAY would have taken its place. Setting it again on the second pass must
            // replace it, as the grid may hold only one column filter.
            payments.setColumnFilter({QStringLiteral("PAYAMOUNT"), grid::FilterOperator::Greater, {40}});
            dialogs.expect(BoxKind::Warning, UnreadableFilterText);
            mainform->LoadGridFilter1->actions().last()->trigger();
            QCOMPARE(payments.filter().columns.size(), size_t(1));
            QCOMPARE(payments.filter().columns.front().field, QStringLiteral("PAYAMOUNT"));
        }
    }

    // The editor renames and deletes saved filters; the menu follows once it closes.
    void filterEditor()
    {
        Practice practice;
        ScriptedDialogs dialogs;
        // Focus alone makes the treatment grid current; a filter can be saved for it without
        // fetching its rows.
        Practice::focus(4);
        for (const char* title : {"first", "second"}) {
            dialogs.expect(BoxKind::Info, "Filter saved successfully");
            Practice::saveFilter(QLatin1String(title));
        }
        kxtest::ModalDrivers drivers;
        // Runs while the click on the menu command below is blocked in the modal editor. Capturing
        // by reference works because that click returns only after the dialog has closed.
        drivers.on(QStringLiteral("TfrmGridFilterEditor"), [&](QDialog& d) {
            auto& editor = static_cast<TfrmGridFilterEditor&>(d);
            db::Query& filters = *editor.cxGrid1->dataset();
            QVERIFY(filters.locate(QStringLiteral("FILTERNAME"), {QStringLiteral("first")}));
            filters.edit();
            filters.field(QStringLiteral("FILTERNAME")).setValue(QStringLiteral("renamed"));
            editor.DBNavigator1->button(db::NavigatorButton::Post)->click();
            // Keeps the event loop running until the dataset is open, so a refresh that follows
            // the post has time to finish. The renamed record must still be the current one
            // afterwards.
            QTRY_VERIFY(filters.isOpen());
            QCOMPARE(filters.field(QStringLiteral("FILTERNAME")).asString(), QStringLiteral("renamed"));
            QVERIFY(filters.locate(QStringLiteral("FILTERNAME"), {QStringLiteral("second")}));
            dialogs.expectQuestion(QStringLiteral("Delete record?"), ui::Answer::Yes);
            editor.DBNavigator1->button(db::NavigatorButton::Delete)->click();
            // Rejecting the dialog does not undo the rename or the deletion; both were already
            // carried out through the navigator.
            d.reject();
        });
        mainform->Deleteagridfilter1Click();
        QCOMPARE(mainform->LoadGridFilter1->actions().size(), 1);
        QVERIFY(Practice::loadItem(QStringLiteral("Clinic Treatment Listing: renamed")));
    }

    // A statistics page's rows are read while it shows, and let go after.
    void statisticsOpenWhileShown()
    {
        Practice practice;
        // Changing the page is all it takes: the form opens the datasets of the page it enters and
        // closes those of the page it leaves.
        mainform->PageControl1->setCurrentIndex(Tmainform::DiagnosticStatsPage);
        QVERIFY(mainform->Listings->STATS.isOpen());
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalStatsPage);
        QVERIFY(!mainform->Listings->STATS.isOpen());
        QVERIFY(mainform->Listings->patlisting.isOpen());
        // The two clients of the practice; the group and the contract are not counted.
        QCOMPARE(mainform->PersonalStatsGrid->footerText(QStringLiteral("ACCNUMBER")), QStringLiteral("Count is 2"));
        mainform->PageControl1->setCurrentIndex(Tmainform::OcpppPage);
        QVERIFY(!mainform->Listings->patlisting.isOpen());
        QVERIFY(mainform->Listings->ocpppforms.isOpen());
        // An ordinary client page, so both datasets of the page just left must be closed, with no
        // other statistics page taking over.
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalPage);
        QVERIFY(!mainform->Listings->ocpppforms.isOpen() && !mainform->Listings->ocppptrans.active());
    }
};

// Provides main, with an application object for the widgets. Because the test class is defined in
// a source file and uses Q_OBJECT, its moc output has to be included after the class.
QTEST_MAIN(TestListings)
#include "tst_listings.moc"
