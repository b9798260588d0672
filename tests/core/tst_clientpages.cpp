// The client pages and the current client.

#include "core/clientpages.h"
#include "clients/commands.h"
#include "login_fixture.h"
#include "platform/db/lookupcombo.h"
#include "support/dropdown.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/money.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTableView>
#include <QTabWidget>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

// A connected practice with two clients.
class ClientPages : public LoginFixture {
public:
    // The base constructor has already created the data modules and the main window, so this one
    // adds the data and opens the program's connection itself, without the login window. The rows
    // go in through exec(), which commits them, before that connection opens.
    ClientPages()
    {
        const QString path = makePractice(QStringLiteral("clinic.gdb"));
        // The tests lean on the differences between the two clients: 7 has an e-mail address and
        // one treatment that is on no invoice, 8 has neither. ANNE's attributes are a bit mask: 32
        // is 1 shifted left by 5, so right 5 is set and the others are clear.
        exec(path, {QStringLiteral("insert into patper (accnumber, title, first, surname, email) values (7, 'Mrs', 'Ann', 'Hale', 'ann@example.org')"),
                    QStringLiteral("insert into patper (accnumber, title, first, surname) values (8, 'Mr', 'Bo', 'Ray')"),
                    QStringLiteral("insert into pattreat (accnumber, charge) values (7, 30)"),
                    QStringLiteral("insert into sec (username, attributes) values ('ANNE', 32)")});
        // A login would have set this name. The page guards read the user's rights through it, and
        // pageGuards() changes it halfway to become another user.
        mainform->UserName = QStringLiteral("SYSDBA");
        DataModule2->IBDatabase1.setDatabaseName(path);
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
    }
    // What another connection reads: the first value of `sql`.
    QVariant committed(const QString& sql)
    {
        // The connection and its transaction are new on each call, so a change the program has
        // made but not committed doesn't show here. Callers pass statements that yield a row,
        // since the first field is read without a check for an empty result.
        db::Connection other;
        other.setDatabaseName(DataModule2->IBDatabase1.databaseName());
        other.setUserName(QStringLiteral("SYSDBA"));
        other.open();
        db::Transaction read(other);
        db::Query q(other, &read);
        q.setSQL(sql);
        q.open();
        return q.fieldAt(0).value();
    }
    // Reads the client's row by hand and has the main window show it. Unlike OpenClient(), it
    // leaves the dataset open but empty when the account doesn't exist, which
    // giveTreatmentChecks() uses with account 0.
    void makeCurrent(int account)
    {
        db::Query& q = DataModule2->Patient_search;
        // Closing first makes open() run the query again with the new parameter, so changes
        // committed by another connection since the last read are picked up as well.
        q.close();
        q.setParam(QStringLiteral("account"), account);
        q.open();
        mainform->ShowSelectedPatient();
    }
};

}  // namespace

// Runs the client pages of the main window against a real practice database, after a few
// table-driven checks of plain functions that need no window. Each test that needs the program
// builds its own ClientPages, which replaces the global data modules and main window, so two of
// them must not be alive at once. ScriptedDialogs are declared after the fixture and therefore go
// before it. Most expectations are checked on the widgets and on the datasets behind them, and
// some through a second connection, to show that a change was committed.
class TestClientPages : public QObject {
    Q_OBJECT

private slots:
    // The three flags are passed as text, as the function takes them, and daysAgo is counted back
    // from a fixed day, with 0 meaning today. The last column names an entry of the colour map in
    // rowColours().
    void rowColours_data()
    {
        QTest::addColumn<QString>("health");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("contract");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<bool>("todayInBlack");
        QTest::addColumn<QString>("background");
        QTest::newRow("private") << "0" << "0" << "0" << 3 << true << "private";
        QTest::newRow("health company") << "1" << "0" << "0" << 3 << true << "health";
        QTest::newRow("group") << "0" << "1" << "0" << 3 << true << "group";
        QTest::newRow("health and contract: contract wins") << "1" << "0" << "1" << 3 << true << "contract";
        QTest::newRow("legacy Y is not a flag") << "Y" << "0" << "0" << 3 << true << "private";
        // Black needs both a date of today and the option switched on, and it then beats even the
        // contract colour. The next row has today's date with the option off and falls back to its
        // group colour.
        QTest::newRow("today in black") << "1" << "0" << "1" << 0 << true << "black";
        QTest::newRow("today, option off") << "0" << "1" << "0" << 0 << false << "group";
    }
    void rowColours()
    {
        QFETCH(QString, health);
        QFETCH(QString, group);
        QFETCH(QString, contract);
        QFETCH(int, daysAgo);
        QFETCH(bool, todayInBlack);
        QFETCH(QString, background);
        // The colours stand in the order private, health company, group, contract, text. All
        // differ, so a mix-up shows: a row with health "1" and contract "1" must come out green
        // with dark blue text.
        const GridColours colours{Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::darkBlue};
        // The day is handed to the function instead of read from the clock, so the rows give the
        // same result whenever the test runs.
        const QDate today(2026, 12, 12);
        const grid::RowColours row = eventRowColours(colours, health, group, contract, today.addDays(-daysAgo), todayInBlack, today);
        // Black isn't among the configured colours: the function supplies it itself, along with
        // white text in place of the configured text colour.
        const std::map<QString, QColor> expected = {{"private", Qt::white}, {"health", Qt::yellow}, {"group", Qt::cyan},
                                                    {"contract", Qt::green}, {"black", Qt::black}};
        QCOMPARE(row.background, expected.at(background));
        QCOMPARE(row.text, background == QLatin1String("black") ? QColor(Qt::white) : QColor(Qt::darkBlue));
        // An invoice row whose first flag is "1" takes the same health company colour as an event
        // row.
        QCOMPARE(invoiceRowColours(colours, QStringLiteral("1")).background, QColor(Qt::yellow));
    }

    // The address must stay one address in the link. A "?" would start the headers and a "," would
    // add a recipient, so they are expected as %3F and %2C, and "=" as %3D, while "@" stays
    // readable. The one bare "?" left in the link begins the subject.
    void mailtoLink_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "ann@example.org" << "mailto:ann@example.org?subject=%5BEnter%20subject%20here%5D";
        QTest::newRow("cannot add headers") << "ann@example.org?bcc=x@evil.test"
                                            << "mailto:ann@example.org%3Fbcc%3Dx@evil.test?subject=%5BEnter%20subject%20here%5D";
        QTest::newRow("cannot add recipients") << "a@b.c,d@e.f" << "mailto:a@b.c%2Cd@e.f?subject=%5BEnter%20subject%20here%5D";
    }
    void mailtoLink()
    {
        QFETCH(QString, email);
        QFETCH(QString, url);
        // The encoded form is compared because QUrl's default text form decodes some escapes, such
        // as %20, and would hide a difference.
        QCOMPARE(QString::fromLatin1(clientMailtoUrl(email).toEncoded()), url);
    }

    // Amounts that come to less than a cent are rounding residue and give no notice: -0.004 is
    // ignored and -0.01 is reported. The sign doesn't matter, as the credit of 12.5 is reported
    // too.
    void balanceNotice_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("notice");
        QTest::newRow("zero") << 0.0 << false;
        QTest::newRow("residue") << -0.004 << false;
        QTest::newRow("a cent") << -0.01 << true;
        QTest::newRow("credit") << 12.5 << true;
    }
    void balanceNotice()
    {
        QFETCH(double, balance);
        QFETCH(bool, notice);
        QCOMPARE(balanceNeedsNotice(balance), notice);
    }

    // With a client's pages up the window still fits a 1280-pixel laptop
    // screen: no row of a page may force it wider.
    void loggedInWindowFitsALaptopScreen()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        // isVisibleTo() asks whether the pages would show if the window did. The window is never
        // shown here, so isVisible() would be false in any case.
        QVERIFY(mainform->PageControl1->isVisibleTo(mainform));
        const int width = mainform->minimumSizeHint().width();
        QVERIFY2(width <= 1280, qPrintable(QStringLiteral("minimum width %1").arg(width)));
    }

    // Walks through the page changes in one session. A refused change shows a message and puts the
    // tab back on the page it came from; an accepted one opens the queries of the new page and
    // closes those of the page left behind.
    void pageGuards()
    {
        ClientPages pages;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Please search for a patient");
        // No client is current yet, so the events page is refused and the personal page stays.
        mainform->PageControl1->setCurrentIndex(Tmainform::EventsPage);
        QCOMPARE(mainform->currentPage(), int(Tmainform::PersonalPage));

        pages.makeCurrent(7);
        mainform->PageControl1->setCurrentIndex(Tmainform::EventsPage);
        // The global flags such as TreatmentsOpen must change together with the datasets they
        // describe, so both are checked on the way in and on the way out.
        QVERIFY(Datamodule3->treatmentquery.isOpen());
        QVERIFY(TreatmentsOpen);
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        QVERIFY(!Datamodule3->treatmentquery.isOpen() && !TreatmentsOpen);
        QVERIFY(DataModule2->getinvoices.isOpen() && DataModule2->getpayments.isOpen());
        QVERIFY(InvoicesOpen && PaymentsOpen);

        // ANNE holds right 5 (event listing) only.
        mainform->UserName = QStringLiteral("anne");
        // The invoice listing asks for a right that ANNE lacks. The tab must return to the account
        // page, the last one accepted, and not to the first page.
        dialogs.expect(BoxKind::Info, "Sorry, you are not authorised to view these details");
        mainform->PageControl1->setCurrentIndex(Tmainform::InvoiceListingPage);
        QCOMPARE(mainform->currentPage(), int(Tmainform::AccountPage));
        mainform->PageControl1->setCurrentIndex(Tmainform::EventListingPage);
        QCOMPARE(mainform->currentPage(), int(Tmainform::EventListingPage));
        // The refused change left the account page in place; its queries close now that the event
        // listing has been accepted.
        QVERIFY(!DataModule2->getinvoices.isOpen() && !InvoicesOpen);
        mainform->PageControl1->setCurrentIndex(Tmainform::GroupsPage);
        QVERIFY(GroupInvoicesOpen);
    }

    // The client's commands (Delete, the account caption, the side bar's
    // client pages) stay on from one client to the next and go off when no
    // client is current, however the client's row was read again. A client
    // not stored (removed at another station) leaves the one before current.
    void clientCommandsFollowTheCurrentClient_data()
    {
        // The key is a QVariant so that the last row can pass text where a number belongs, which
        // makes the read itself fail instead of finding nothing.
        QTest::addColumn<QVariant>("next");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("current");  // the surname in the account caption
        QTest::newRow("another client") << QVariant(8) << true << "Ray";
        QTest::newRow("no such client") << QVariant(99) << true << "Hale";
        QTest::newRow("the row cannot be read") << QVariant(QStringLiteral("not a number")) << false << "";
    }
    void clientCommandsFollowTheCurrentClient()
    {
        QFETCH(QVariant, next);
        QFETCH(bool, on);
        QFETCH(QString, current);
        ClientPages pages;
        // A client is made current first, so that each row tests the step from a client to the
        // next state and not from an empty start.
        QVERIFY(DataModule2->OpenClient(7));
        const auto commandsOn = [] {
            return mainform->DeletePatientButton->isEnabled() && mainform->panel12->isEnabled() &&
                   mainform->ClientLettersPage->isEnabled() && mainform->LoanedItemsPage->isEnabled();
        };
        QVERIFY(commandsOn());
        try {
            // toInt() gives 8, 99 and 0 for the three rows, so true is expected for client 8
            // alone. With the text key the call may throw before it returns anything, and the
            // handler then checks that no half-read client stays open.
            QCOMPARE(DataModule2->OpenClient(next), next.toInt() == 8);
        } catch (const db::Error&) {
            QVERIFY(!DataModule2->Patient_search.isOpen());
        }
        QCOMPARE(commandsOn(), on);
        // commandsOn() turns false as soon as one of its four controls is off, so the delete
        // button is checked by itself as well.
        QCOMPARE(mainform->DeletePatientButton->isEnabled(), on);
        if (on) {
            // The caption and the dataset must name the same client. After the failed search for
            // 99 both must still say Hale, so the row read before has to be back and not just the
            // caption left standing.
            QVERIFY(mainform->panel12->text().contains(current));
            QVERIFY(DataModule2->Patient_search.field(QStringLiteral("SURNAME")).asString() == current);
        }
    }

    // With no client current, a client not stored leaves none current.
    void noClientStaysNoClient()
    {
        ClientPages pages;
        // A search that finds nothing must leave the dataset closed here, not open and empty,
        // because other code takes an open dataset as a sign that a search was made.
        QVERIFY(!DataModule2->OpenClient(99));
        QVERIFY(!DataModule2->Patient_search.isOpen());
        QVERIFY(!mainform->DeletePatientButton->isEnabled());
    }

    // The lookups of the personal page drop down with the mouse showing
    // their rows; a practitioner picked so is saved with the client.
    void lookupsDropDownWithTheMouse()
    {
        ClientPages pages;
        // The rows committed through the program's connection: the lists
        // are read again with them.
        db::Query add(DataModule2->IBDatabase1, &DataModule2->IBTransaction1);
        for (const QString& statement : testing::oneRowInEachRegister()) {
            add.setSQL(statement);
            add.execSQL();
        }
        DataModule2->CloseAllQueries();
        DataModule2->ReopenLookups();
        // The contracts list belongs to Datamodule3, not to DataModule2 like the lists above, and
        // is reopened by a call of its own.
        Datamodule3->contracts.reopen();
        pages.makeCurrent(7);
        // The drop-downs are worked with real mouse events, which need a window on the screen.
        mainform->show();
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalPage);
        db::LookupCombo* practitioner = nullptr;
        const QList<db::LookupCombo*> lookups = mainform->PersonalEdits->findChildren<db::LookupCombo*>();
        // The fixed count keeps the loop from passing because it found no lookups, and shows when
        // one is added or lost.
        QCOMPARE(lookups.size(), 7);
        for (db::LookupCombo* lookup : lookups) {
            // The helper returns an empty text when all went well and otherwise says what went
            // wrong. The list's SQL is put in front of it, as the lookups are otherwise hard to
            // tell apart in a failure message.
            const QString wrong = kxtest::dropDownWithMouse(*lookup);
            QVERIFY2(wrong.isEmpty(), qPrintable(lookup->list()->sql() + QLatin1String(": ") + wrong));
            lookup->hidePopup();
            // The practitioner lookup is recognised by the dataset it lists, compared by address.
            if (lookup->list() == &DataModule2->GetPhysios)
                practitioner = lookup;
        }
        QVERIFY(practitioner);
        const QString wrong = kxtest::pickWithMouse(*practitioner, 1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        mainform->SaveChangesClick();
        // 62 is the practitioner number expected for the row picked. It is read through another
        // connection, so the save must have been committed and not just posted.
        QCOMPARE(pages.committed(QStringLiteral("select phynumber from patper where accnumber = 7")).toInt(), 62);
        mainform->hide();
    }

    void recentClientsMakeTheChosenClientCurrent()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        pages.makeCurrent(8);
        QCOMPARE(mainform->ComboBox1->count(), 2);
        // The handler is called directly with an index into the list. Index 0 is client 7, the
        // first of the two made current.
        mainform->ComboBox1Change(0);
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 7);
        QVERIFY(PatientSelected);
        // A client removed at another station since: the current one stays.
        mainform->ComboBox1Change(1);
        // exec() works apart from the program's own connection, so the list still holds client 7
        // after the row is gone.
        LoginFixture::exec(DataModule2->IBDatabase1.databaseName(), {QStringLiteral("delete from patper where accnumber = 7")});
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Mrs Ann Hale is no longer in this practice.");
        // The entry is found by the account number it carries, so the test doesn't depend on its
        // position in the list.
        mainform->ComboBox1Change(mainform->ComboBox1->findData(7));
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 8);
    }

    void deletingAClient()
    {
        ClientPages pages;
        pages.makeCurrent(8);
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(QStringLiteral("Do you really want to remove this patients details from Kestrix?"), ui::Answer::Yes);
        // The click asks first and deletes on Yes. The question is scripted beforehand because the
        // dialog runs inside this call.
        mainform->DeletePatientClick();
        db::Query count(DataModule2->IBDatabase1);
        count.setSQL(QStringLiteral("select count(*) as N from patper where accnumber = 8"));
        count.open();
        QCOMPARE(count.field(QStringLiteral("N")).asInteger(), 0);
    }

    void clearingLinksAndSaving()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        db::Query& client = DataModule2->Patient_search;
        // Both links are given a value and saved first, so that clearing them has something to
        // undo.
        client.edit();
        client.field(QStringLiteral("DOCNUMBER")).setValue(4);
        client.field(QStringLiteral("CONTRACTNUM")).setValue(9);
        mainform->SaveChangesClick();
        mainform->ClearPatientLink(QStringLiteral("DOCNUMBER"));
        mainform->ClearPatientLink(QStringLiteral("CONTRACTNUM"));
        QCOMPARE(client.state(), db::DatasetState::Edit);  // cleared, not posted
        mainform->SaveChangesClick();
        QVERIFY(client.isOpen());
        // The two links are cleared in different ways: the doctor becomes null while the contract
        // becomes 0. giveTreatmentChecks() relies on the same rule, where contractnum 0 counts as
        // no contract.
        QVERIFY(client.field(QStringLiteral("DOCNUMBER")).isNull());
        QCOMPARE(client.field(QStringLiteral("CONTRACTNUM")).asInteger(), 0);
    }

    // GiveTreatmentCheck() has three outcomes: a closed dataset and an open but empty one each
    // bring their own message and an empty result, and a current client gives the set of payers a
    // treatment could go to.
    void giveTreatmentChecks()
    {
        ClientPages pages;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "You have not selected a patient, please click Search to locate the required patient");
        QVERIFY(!mainform->GiveTreatmentCheck());
        LoginFixture::exec(DataModule2->IBDatabase1.databaseName(),
                           {QStringLiteral("update patper set groupaccnu = 50, contractnum = 0 where accnumber = 7"),
                            QStringLiteral("update patper set comnumber = 3, contractnum = 9 where accnumber = 8")});
        // Client 7 has group 50 and contract 0, so the group is the one payer found. Client 8
        // below has company 3 and contract 9, which gives two. makeCurrent() reads the rows anew,
        // so the updates above are seen.
        pages.makeCurrent(7);
        auto payers = mainform->GiveTreatmentCheck();
        QVERIFY(payers && payers->HasGroup && !payers->HasHealthCo && !payers->HasContract);
        pages.makeCurrent(8);
        payers = mainform->GiveTreatmentCheck();
        QVERIFY(payers && !payers->HasGroup && payers->HasHealthCo && payers->HasContract);
        pages.makeCurrent(0);  // no such client: the dataset is open but empty
        dialogs.expect(BoxKind::Info,
                       "There isn't an active patient, a treatment cannot be given until you search for a patient.");
        QVERIFY(!mainform->GiveTreatmentCheck());
    }

    void deletingSelectedPaymentsStopsAtAnAssignedOne()
    {
        ClientPages pages;
        // Payment 2 carries invoice 100 and is the assigned one; it stands between 1 and 3, which
        // are free, so the place where the deleting stops can be seen.
        LoginFixture::exec(DataModule2->IBDatabase1.databaseName(),
                           {QStringLiteral("insert into invoice (invnumber, accnumber, partpaid) values (100, 7, 5)"),
                            QStringLiteral("insert into payment (paynumber, accnumber, payamount) values (1, 7, 10)"),
                            QStringLiteral("insert into payment (paynumber, accnumber, payamount, invnumber) values (2, 7, 5, 100)"),
                            QStringLiteral("insert into payment (paynumber, accnumber, payamount) values (3, 7, 20)")});
        pages.makeCurrent(7);
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        db::Query& payments = DataModule2->getpayments;
        QCOMPARE(payments.recordCount(), 3);
        QCoreApplication::processEvents();  // the grid catches up with the rows fetched
        mainform->PaymentsGrid->view().selectAll();
        QCOMPARE(mainform->PaymentsGrid->selectedKeys().size(), 3);
        QVERIFY(mainform->PaymentsNavigator->button(db::NavigatorButton::Delete)->isEnabled());
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info,
                       "This payment is assigned to an invoice.\rPlease remove it by unpaying the invoice concerned");
        // The selected payments are deleted in turn: 1 goes, 2 brings the message and ends the
        // run, and 3 is not reached. That is why 2 and 3 are expected below, with the delete of 1
        // kept and committed.
        mainform->PaymentsNavigator->button(db::NavigatorButton::Delete)->click();
        dialogs.verifyDone();
        // Committed: another connection sees the deletes.
        QCOMPARE(pages.committed(QStringLiteral("select list(paynumber) from (select paynumber from payment order by paynumber)"))
                     .toString(),
                 QStringLiteral("2,3"));
    }

    void personalPageEditsTheCurrentClient()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        QVERIFY(mainform->PersonalEdits->isEnabled());
        QLineEdit* surname = nullptr;
        // The edit is found by the text it shows, which also proves that the client's surname has
        // reached the page.
        for (QLineEdit* edit : mainform->PersonalEdits->findChildren<QLineEdit*>()) {
            if (edit->text() == QLatin1String("Hale"))
                surname = edit;
        }
        QVERIFY(surname);
        QCOMPARE(surname->maxLength(), 60);  // the column's 30 characters, each of up to two units
        surname->setFocus();
        surname->selectAll();
        QTest::keyClicks(surname, QStringLiteral("Hale-Jones"));
        // Typing alone must put the dataset into the edit state; no edit() has been called.
        QCOMPARE(DataModule2->Patient_search.state(), db::DatasetState::Edit);
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info,
                       "You are currently in an editing session, please commit your\rchanges before adding a client");
        DataModule2->Patient_search.cancel();
        // An appended row that isn't posted counts as an editing session, and the "Add" command
        // must then show the message instead of opening the client form.
        DataModule2->Patient_search.append();
        clients::attachCommands(*mainform);  // "Add" opens the client form
        runCommand(*mainform->command(QStringLiteral("ToolButton5Click")), mainform->commandState());
        DataModule2->Patient_search.cancel();
        // The cancel has brought client 7 back, so this letter is added to the stored row. The
        // check looks at the last character alone.
        QTest::keyClicks(surname, QStringLiteral("x"));
        mainform->SaveChangesClick();
        db::Query check(DataModule2->IBDatabase1);
        check.setSQL(QStringLiteral("select surname from patper where accnumber = 7"));
        check.open();
        QVERIFY(check.field(QStringLiteral("SURNAME")).asString().endsWith(QLatin1Char('x')));
    }

    void emailOpensAMailtoLink()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        QList<QUrl> opened;
        // The hook replaces the call that would start a mail program; it notes the link and
        // returns true for success. It holds a reference to the local list, which is safe to use
        // while this test runs.
        mainform->OpenDocument = [&](const QUrl& url) { opened << url; return true; };
        mainform->EmailPatientClick();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().scheme(), QStringLiteral("mailto"));
        // A double click on the address does the same.
        QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once and doesn't take the event over, so one object on the stack
        // can be sent again for the next client.
        QApplication::sendEvent(mainform->EmailLink, &doubleClick);
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.last(), opened.first());
        pages.makeCurrent(8);
        QApplication::sendEvent(mainform->EmailLink, &doubleClick);  // no address: nothing
        QCOMPARE(opened.size(), 2);
        ScriptedDialogs dialogs;
        // For a client without an address the double click does nothing, but the command itself
        // warns.
        dialogs.expect(BoxKind::Warning, "Error sending email");
        mainform->EmailPatientClick();
    }

    // The Contacts page lists the address book while it shows; each post or
    // delete of its navigator is saved at once.
    void contactsPage()
    {
        ClientPages pages;
        db::Query& contacts = *mainform->ContactsGrid->dataset();
        QVERIFY(!contacts.isOpen());
        mainform->PageControl1->setCurrentIndex(Tmainform::ContactsPage);
        QVERIFY(contacts.isOpen());
        QCOMPARE(mainform->ContactsNavigator->dataset(), &contacts);
        contacts.append();
        // Typed into the grid's cell.
        grid::GridModel& model = mainform->ContactsGrid->model();
        // The model must offer the new row's cell for editing, or nothing could be typed there.
        // The value itself is then set through the field.
        QVERIFY(model.flags(model.index(contacts.currentRow(), 1)) & Qt::ItemIsEditable);
        contacts.field(QStringLiteral("SURNAME")).setValue(QStringLiteral("Okafor"));
        mainform->ContactsNavigator->button(db::NavigatorButton::Post)->click();
        // Saving at once must not close the list or lose the place: the new contact is still the
        // current row after the commit.
        QVERIFY(contacts.isOpen());
        QCOMPARE(contacts.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Okafor"));
        QCOMPARE(pages.committed(QStringLiteral("select count(*) from contact")).toInt(), 1);
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalPage);
        QVERIFY(!contacts.isOpen());
    }

    // The events page saves and cancels the client's changes as the personal
    // page does; the account page folds its side bar away; its two panes
    // never get smaller than 60 pixels.
    // The events grid shows its lines under their captions; keys and
    // bookkeeping marks stay out of sight.
    void eventsGridCaptions()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        mainform->PageControl1->setCurrentIndex(Tmainform::EventsPage);
        QHeaderView* header = mainform->EventsGrid->view().horizontalHeader();
        QStringList shown;
        // Columns can stand in another order than the model's, so the header is walked by position
        // on the screen and each position is turned into its model column. Hidden columns are left
        // out, and the list compared is what the user sees from left to right.
        for (int visual = 0; visual < header->count(); ++visual) {
            const int column = header->logicalIndex(visual);
            if (!header->isSectionHidden(column))
                shown << header->model()->headerData(column, Qt::Horizontal).toString();
        }
        QCOMPARE(shown, (QStringList{QStringLiteral("Episode"), QStringLiteral("Date"), QStringLiteral("Event"),
                                     QStringLiteral("Charge"), QStringLiteral("VAT"), QStringLiteral("Invoice"),
                                     QStringLiteral("Group Treatment"), QStringLiteral("Health Co Trmnt"),
                                     QStringLiteral("Contract Treatment"), QStringLiteral("Notes"), QStringLiteral("Claim"),
                                     QStringLiteral("Pre-Auth. Code"), QStringLiteral("Amount Paid"),
                                     QStringLiteral("Practitioner")}));
    }

    // The account page's grids show each column under a caption, never its
    // column name, and money in the money format.
    void accountGridsCaptionsAndMoney()
    {
        ClientPages pages;
        // One treatment of 53.50 on invoice 100 and one payment of 53.50 against it, so the
        // invoice's total and the payments made must show the same amount.
        LoginFixture::exec(DataModule2->IBDatabase1.databaseName(),
                           {QStringLiteral("insert into invoice (invnumber, accnumber, dat_) values (100, 7, current_date)"),
                            QStringLiteral("update pattreat set charge = 53.5, invnumber = 100 where accnumber = 7"),
                            QStringLiteral("insert into payment (paynumber, accnumber, invnumber, payamount, payover) "
                                           "values (1, 7, 100, 53.5, 0)")});
        pages.makeCurrent(7);
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        QCoreApplication::processEvents();  // the grids catch up with the rows read
        for (grid::DataGrid* grid : {mainform->InvoiceGrid, mainform->PaymentsGrid}) {
            const db::Query& rows = *grid->dataset();
            QVERIFY(rows.isOpen());
            for (int i = 0; i < rows.fieldCount(); ++i) {
                const QString name = rows.fieldAt(i).name();
                const int column = grid->columnOf(name);
                // A field without a column, or with a hidden one, never reaches the user and needs
                // no caption. For the rest, a header equal to the field's name means that no
                // caption was set.
                if (column < 0 || grid->isColumnHidden(name))
                    continue;
                const QString caption = grid->view().model()->headerData(column, Qt::Horizontal).toString();
                QVERIFY2(caption != name, qPrintable(name));
            }
        }
        const auto shown = [](grid::DataGrid* grid, const char* field) {
            return grid->view().model()->index(0, grid->columnOf(QLatin1String(field))).data().toString();
        };
        // The expected text comes from Money itself, so the currency sign may vary; the check for
        // "53.50" makes sure that two decimals are really there.
        const QString money = Money::fromDouble(53.5).toString();
        QVERIFY(money.contains(QStringLiteral("53.50")));
        QCOMPARE(shown(mainform->InvoiceGrid, "INVOICETOTAL"), money);
        QCOMPARE(shown(mainform->InvoiceGrid, "PAYMENTSMADE"), money);
        QCOMPARE(shown(mainform->PaymentsGrid, "PAYAMOUNT"), money);
        // The insert above gives none of these flags a value, and an unset flag must read "No" and
        // not be blank.
        for (const char* flag : {"ISGROUPINV", "ISHEALTHINV", "ISCONTRACTINV", "WRITTENOFF"})
            QCOMPARE(shown(mainform->InvoiceGrid, flag), QStringLiteral("No"));
    }

    void eventsAndAccountPageButtons()
    {
        ClientPages pages;
        pages.makeCurrent(7);
        QWidget* events = mainform->PageControl1->widget(Tmainform::EventsPage);
        QPushButton* save = nullptr;
        QPushButton* cancel = nullptr;
        // The search stays within the events page, because the personal page has its own way to
        // save and cancel.
        for (QPushButton* b : events->findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String("Save Changes"))
                save = b;
            if (b->text() == QLatin1String("Cancel Changes"))
                cancel = b;
        }
        QVERIFY(save && cancel);
        db::Query& client = DataModule2->Patient_search;
        client.edit();
        client.field(QStringLiteral("SURNAME")).setValue(QStringLiteral("Hale-Brown"));
        save->click();
        QCOMPARE(client.state(), db::DatasetState::Browse);
        QCOMPARE(client.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Hale-Brown"));
        client.edit();
        client.field(QStringLiteral("SURNAME")).setValue(QStringLiteral("Other"));
        cancel->click();
        // Cancelling returns to the surname saved a moment ago, not to the one the test started
        // with.
        QCOMPARE(client.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Hale-Brown"));

        QWidget* account = mainform->PageControl1->widget(Tmainform::AccountPage);
        QPushButton* toggle = nullptr;
        for (QPushButton* b : account->findChildren<QPushButton*>()) {
            if (b->text() == QLatin1String("Toggle side bar"))
                toggle = b;
        }
        QVERIFY(toggle);
        // isHidden() tells the panel's own state. The window isn't shown in this test, so
        // isVisible() would be false before and after the click.
        QVERIFY(!mainform->InvoiceOptions->isHidden());
        toggle->click();
        QVERIFY(mainform->InvoiceOptions->isHidden());
        toggle->click();
        QVERIFY(!mainform->InvoiceOptions->isHidden());

        QSplitter* splitter = mainform->AccountSplitter;
        splitter->resize(400, 600);
        // Asks for a pane of no height; the splitter must answer with at least 60 pixels. The
        // second request squeezes the other pane in the same way.
        splitter->setSizes({0, 600});
        QVERIFY2(splitter->sizes().first() >= 60, qPrintable(QString::number(splitter->sizes().first())));
        splitter->setSizes({600, 0});
        QVERIFY2(splitter->sizes().last() >= 60, qPrintable(QString::number(splitter->sizes().last())));
    }

    // A control's hint shows in status panel 0 while the mouse rests on it.
    void hintsInTheStatusBar()
    {
        ClientPages pages;
        // The panel's text is noted and not assumed to be empty, since each way of ending a hint
        // must bring back exactly this text.
        const QString before = mainform->StatusPanel0->text();
        QToolButton* clear = nullptr;
        for (QToolButton* b : mainform->findChildren<QToolButton*>()) {
            if (b->toolTip() == QLatin1String("Clear doctor"))
                clear = b;
        }
        QVERIFY(clear);
        QEvent enter(QEvent::Enter);
        QEvent leave(QEvent::Leave);
        // The events are sent straight to the button, so the test doesn't depend on where the real
        // mouse is.
        QApplication::sendEvent(clear, &enter);
        QCOMPARE(mainform->StatusPanel0->text(), QStringLiteral("Clear doctor"));
        QApplication::sendEvent(clear, &leave);
        QCOMPARE(mainform->StatusPanel0->text(), before);
        // A control closed under the mouse takes its hint with it.
        QApplication::sendEvent(clear, &enter);
        // A control that disappears may get no leave event, so the hide event has to clear the
        // hint too. It is only sent here; the button isn't really hidden.
        QHideEvent hidden;
        QApplication::sendEvent(clear, &hidden);
        QCOMPARE(mainform->StatusPanel0->text(), before);
        // Of a hint "short|long" the long part shows.
        mainform->AppHint(QStringLiteral("Log in|Log in to a practice"));
        QCOMPARE(mainform->StatusPanel0->text(), QStringLiteral("Log in to a practice"));
        // An empty hint means that nothing is pointed at, and the earlier text returns.
        mainform->AppHint(QString());
        QCOMPARE(mainform->StatusPanel0->text(), before);
    }

    // Alt+H opens the Help menu, never the "&Health Co." page, however often.
    void menusKeepTheirAccelerators()
    {
        ClientPages pages;
        mainform->show();
        // Shortcuts work in the active window alone, so the key must not be sent before the window
        // has become active.
        QVERIFY(QTest::qWaitForWindowActive(mainform));
        // When two controls claim the same key, Qt finds it ambiguous and offers it to them in
        // turn. One press could reach the menu by luck; the second would then go to the tab.
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(mainform, Qt::Key_H, Qt::AltModifier);
            QTRY_VERIFY(mainform->Help1->isVisible());
            QVERIFY(mainform->currentPage() != Tmainform::HealthCoPage);
            // An open menu takes the keyboard for itself, so it is closed, and the window made
            // active again, before the next press.
            mainform->Help1->close();
            QTRY_VERIFY(!mainform->Help1->isVisible());
            mainform->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(mainform));
        }
    }
};

// Supplies main() with an application object and runs the slots above. The moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestClientPages)
#include "tst_clientpages.moc"
