// The client search window and the client information sheet on a temporary
// practice, driven as reception drives them.

#include "clients/commands.h"
#include "clients/newpatsearch.h"
#include "clients/patientsheet.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/money.h"
#include "platform/ui/dates.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/report/previewwindow.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

// The search window is typed into and clicked on a seeded practice, then checked for the listed
// clients, the information panel, the remembered mode and the client made current. The information
// sheet is prepared directly and also opened as a preview through the main window's command. Each
// test gets a new practice from init(), so deletions and settings stay within it. Modal windows
// block their caller, so their drivers and expected messages are set up before the action that
// opens them. Client 1 has every detail filled in, client 2 an unused billing address, client 3 a
// quote in the surname.
const QStringList Seed = {
    "insert into gp (docnumber, title, first, surname) values (1, 'Dr', 'Anna', 'Patel')",
    "insert into physio (phynumber, first, surname) values (1, 'Tom', 'Reed')",
    "insert into healthco (comnumber, name) values (1, 'Bupa')",
    "insert into patper (accnumber, title, first, surname, add1, add2, postcode, tel1, idcode, comnumber, docnumber, "
    "phynumber, reg, dob, gender, email, billingadd, billtitle, billfirst, billsurnam, billadd1, billpostcd) values "
    "(1, 'Mrs', 'Jane', 'Smith', '1 High St', 'Leeds', 'LS1 1AA', '0113 000', 'abc01', 1, 1, 1, "
    "'2020-03-01', '1970-05-02', 'Female', 'jane@example.org', '1', 'Mr', 'John', 'Smith', '9 Low Rd', 'LS9 9ZZ')",
    "insert into patper (accnumber, first, surname, billingadd, billadd1) values (2, 'Peter', 'Smithers', '0', 'Old Rd')",
    "insert into patper (accnumber, first, surname) values (3, 'Sam', 'O''Neil')",
    // Client 1 owes 40.00 on an unpaid invoice.
    "insert into invoice (invnumber, accnumber, dat_) values (100, 1, current_date)",
    "insert into pattreat (treatnum, accnumber, dat_, charge, invnumber) values (1, 1, current_date - 3, 40, 100)",
};

// Reads the dataset behind the grid, so it tells what the window lists and not what a query of its
// own would find. The grid must already have a dataset. The walk leaves the cursor at the end,
// which is why clickRow() sets the row afresh.
QList<int> listed(TfrmNewPatSearch& search)
{
    QList<int> accounts;
    db::Query& results = *search.cxGrid1->dataset();
    for (results.first(); !results.eof(); results.next())
        accounts << int(results.field(QStringLiteral("ACCNUMBER")).asInteger());
    return accounts;
}

// Makes the row current and calls the window's handler directly, without a mouse event. Rows count
// from 0 in the grid's order.
void clickRow(TfrmNewPatSearch& search, int row)
{
    QTableView& view = search.cxGrid1->view();
    view.setCurrentIndex(view.model()->index(row, 0));
    search.ShowClientInformation();
}

}  // namespace

class TestClientSearchWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<testing::ProgramPractice> practice_;

private slots:
    void init()
    {
        practice_ = std::make_unique<testing::ProgramPractice>(Seed);
        // Every test starts in surname mode, whatever mode an earlier one left in the settings.
        // The key is created before the value is written to it.
        settings::UserSettings key;
        key.createKey();
        key.writeInt(QStringLiteral("Default Search"), ClientSearch::Surname);
    }
    void cleanup() { practice_.reset(); }

    void typingSearchesAndTheRowShowsTheClientsInformation()
    {
        TfrmNewPatSearch search;
        search.show();
        // Keys arrive one by one, so the box passes through "s" and "sm" before the text that is
        // checked.
        QTest::keyClicks(search.Edit1, QStringLiteral("smi"));
        QCOMPARE(listed(search), QList<int>({1, 2}));
        QVERIFY(search.cxGrid1->isVisible());
        QCOMPARE(search.cxGrid1->footerText(QStringLiteral("ACCNUMBER")), QStringLiteral("Count is 2"));

        clickRow(search, 0);
        QVERIFY(search.InfoPanel->isVisible());
        // Money owed shows as a negative balance: the unpaid 40.00 is -4000 pennies, on a red
        // background.
        QCOMPARE(search.BalanceLabel->text(), Money::fromPennies(-4000).toString());
        QCOMPARE(search.BalanceLabel->palette().color(QPalette::Window), QColor(Qt::red));
        // The attendance comes from the seeded treatment of three days ago; the seed holds no
        // appointment, hence "None" below.
        QCOMPARE(search.LastAttendanceLabel->text(), ui::formatDate(QDate::currentDate().addDays(-3)));
        QCOMPARE(search.NextApptLabel->text(), QStringLiteral("None"));

        // Client 2 has no invoice or treatment. Going there straight from client 1 proves that the
        // red and the dates are not left over.
        clickRow(search, 1);
        QCOMPARE(search.BalanceLabel->text(), Money().toString());
        QVERIFY(search.BalanceLabel->palette().color(QPalette::Window) != QColor(Qt::red));
        for (QLabel* date : {search.LastAttendanceLabel, search.NextApptLabel, search.LastDischargeLabel})
            QCOMPARE(date->text(), QStringLiteral("None"));

        // Clearing the box leaves the last result; a quote is a letter.
        search.Edit1->clear();
        QCOMPARE(listed(search), QList<int>({1, 2}));
        QTest::keyClicks(search.Edit1, QStringLiteral("o'"));
        QCOMPARE(listed(search), QList<int>({3}));
        // setText() emits textChanged but not textEdited, so the search must also follow text that
        // was not typed. No surname starts with a percent sign, and the message takes the place of
        // the grid.
        search.Edit1->setText(QStringLiteral("%"));
        QVERIFY(search.cxGrid1->isHidden());
        QCOMPARE(search.ResultsBox->title(), QStringLiteral("No records found. Please try again"));
    }

    void modeIsRememberedAndAccountsMustBeNumbers()
    {
        {
            TfrmNewPatSearch search;
            search.show();
            search.SearchOptions->button(ClientSearch::AccountNumber)->click();
            ScriptedDialogs dialogs;
            // "1" and "12" are numbers, so only the third key brings the message, and it is
            // expected once.
            dialogs.expect(BoxKind::Info, "12a is not a proper number. Please try again");
            QTest::keyClicks(search.Edit1, QStringLiteral("12a"));
        }
        // The first window is gone by now, so the mode must have reached the settings by the time
        // it was destroyed.
        QCOMPARE(settings::UserSettings().readInt(QStringLiteral("Default Search")), int(ClientSearch::AccountNumber));
        TfrmNewPatSearch search;
        search.show();
        // Account number mode here can only come from the settings, since init() had stored
        // surname mode.
        QCOMPARE(search.mode(), ClientSearch::AccountNumber);
        QCOMPARE(search.ResultsBox->title(), QStringLiteral("Please perform a search"));
    }

    void selectMakesTheClientCurrent()
    {
        // The commands have to be attached before command() can look one up below.
        clients::attachCommands(*mainform);
        ModalDrivers drivers;
        // The driver runs inside the window's modal loop, while run() below is still waiting. Its
        // cast relies on the class name given here. A failed QCOMPARE in it leaves only the
        // driver, but still fails the test.
        drivers.on(QStringLiteral("TfrmNewPatSearch"), [](QDialog& d) {
            auto& search = static_cast<TfrmNewPatSearch&>(d);
            search.SearchOptions->button(ClientSearch::IdCode)->click();
            QTest::keyClicks(search.Edit1, QStringLiteral("ABC"));  // stored in lower case
            search.cxGrid1->view().setCurrentIndex(search.cxGrid1->view().model()->index(0, 0));
            search.SelectButton->click();
            QCOMPARE(search.SelectedName, QStringLiteral("Jane Smith"));
            QCOMPARE(search.SelectedAccount, 1);
        });
        mainform->command(QStringLiteral("ToolButton25Click"))->run();
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TfrmNewPatSearch")});
        // The choice has to reach the program's shared client query, not just the window's own
        // fields.
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 1);
        QVERIFY(PatientSelected);
    }

    // The client who was current stays current, with the main window's
    // commands for that client.
    void aClientDeletedMeanwhileIsNotMadeCurrent()
    {
        practice_->makeCurrent(1);
        TfrmNewPatSearch search;
        search.show();
        // The full surname leaves client 2 as the only row, so Select needs no row picked first.
        QTest::keyClicks(search.Edit1, QStringLiteral("smithers"));
        // Deleted after the search, so the list still offers a client who no longer exists.
        practice_->practice.exec(QStringLiteral("delete from patper where accnumber = 2"));
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info,
                       "Peter Smithers is no longer in this practice. The list has been searched again.");
        search.SelectButton->click();
        // Select did not accept the window, and account 0 stands for no choice. The repeated
        // search for "smithers" finds nobody, which hides the grid.
        QCOMPARE(search.result(), int(QDialog::Rejected));
        QCOMPARE(search.SelectedAccount, 0);
        QVERIFY(search.cxGrid1->isHidden());
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 1);
        QVERIFY(mainform->DeletePatientButton->isEnabled());
        QVERIFY(mainform->panel12->text().contains(QStringLiteral("Jane Smith")));
    }

    void sheetPrintsTheClientAndTheBillingAddressOnlyWhenAsked_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<QStringList>("printed");
        QTest::addColumn<QStringList>("absent");
        // Client 1 uses each joined line: title, first name and surname make "Mrs Jane Smith", and
        // the billing name is built the same way. Client 2 has no title, so that name keeps the
        // leading space.
        QTest::newRow("billed elsewhere")
            << 1
            << QStringList{"Private and Confidential", "Client Information", "Mrs Jane Smith", "1 High St", "Leeds",
                           "LS1 1AA", "Tom Reed", "Bupa", "Dr Anna Patel", "Female", "jane@example.org",
                           ui::formatDate(QDate(2020, 3, 1)), "Alternate Billing Address", "Mr John Smith", "9 Low Rd"}
            << QStringList{};
        // An old billing address stays off the sheet when the flag is "0".
        QTest::newRow("not billed elsewhere")
            << 2 << QStringList{" Peter Smithers"} << QStringList{"Alternate Billing Address", "Old Rd"};
    }
    void sheetPrintsTheClientAndTheBillingAddressOnlyWhenAsked()
    {
        QFETCH(int, account);
        QFETCH(QStringList, printed);
        QFETCH(QStringList, absent);
        TfrmPatientSheet sheet(DataModule2->IBDatabase1);
        // Prepare() takes the client from SheetAccount, so the account is set first. No window is
        // shown.
        sheet.SheetAccount = account;
        const report::Document document = sheet.Prepare();
        const QStringList texts = document.allTexts();
        QCOMPARE(document.pageCount(), 1);
        // contains() compares whole texts, so each expected string must be printed as one item;
        // part of a longer line would not count.
        for (const QString& text : printed)
            QVERIFY2(texts.contains(text), qPrintable(text + QLatin1Char('\n') + document.toText()));
        for (const QString& text : absent)
            QVERIFY2(!texts.contains(text), qPrintable(text));
        // Only the start is compared, because the rest changes with the time of printing.
        QVERIFY(std::any_of(texts.begin(), texts.end(), [](const QString& t) { return t.startsWith("Printed on: "); }));
        // Preparing the sheet must not leave its read transaction open.
        QVERIFY(!sheet.IBTransaction1.active());
    }

    void personalPagePreviewsTheSheet()
    {
        clients::attachCommands(*mainform);
        practice_->makeCurrent(1);
        ModalDrivers drivers;
        // Filled from inside the preview, whose document may not be used after it closes. If no
        // preview opens, the list stays empty and the last check fails.
        QStringList texts;
        drivers.on(QStringLiteral("report::PreviewWindow"), [&texts](QDialog& d) {
            texts = static_cast<report::PreviewWindow&>(d).document().allTexts();
            d.reject();
        });
        mainform->command(QStringLiteral("PatientSheetClick"))->run();
        QVERIFY(texts.contains(QStringLiteral("Mrs Jane Smith")));
    }
};

// The windows need a full GUI application, unlike the tests of the bare search.
QTEST_MAIN(TestClientSearchWindow)
#include "tst_clientsearchwindow.moc"
