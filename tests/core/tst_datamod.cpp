// The two shared data modules on a fresh practice, driven as the windows drive them.

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/statementcounts.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QScopeGuard>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

const char* UpdateMessage = "This practice needs updating.\rKestrix will now update this practice";
const char* WorkstationRefusal = "Please perform all updates on the server computer";

// The start-up objects of the program on a temporary practice.
class Program {
public:
    // A member is built before the constructor body and destroyed after the destructor body, so
    // the practice is there before the data modules and outlives their connection.
    testing::TempPractice practice;

    // Builds the objects in the order they depend on each other: TDatamodule3 takes a reference to
    // DataModule2, and AttachMainWindow() comes once both it and mainform exist. The flags are
    // globals that outlive a Program, so they are cleared here; otherwise one test's open lists
    // would carry over into the next.
    Program()
    {
        DataModule2 = new TDataModule2;
        mainform = new Tmainform;
        Datamodule3 = new TDatamodule3(*DataModule2);
        Datamodule3->AttachMainWindow();
        PatientSelected = TreatmentsOpen = InvoicesOpen = PaymentsOpen = GroupInvoicesOpen = false;
    }
    // Closing the connection still changes the main window, switching off its menus, so it comes
    // before the window is deleted. DataModule2 goes last because Datamodule3 was built on a
    // reference to it.
    ~Program()
    {
        DataModule2->IBDatabase1.close();
        delete mainform;
        delete Datamodule3;
        delete DataModule2;
    }

    // Runs a statement on the practice itself, apart from DataModule2's shared transaction. Tests
    // use it to prepare data and, once connected, to play another station.
    void exec(const QString& sql) { practice.exec(sql); }
    void setVersion(const QString& version)
    {
        exec(QStringLiteral("insert into config (yearstart, ver) values (current_date, '%1')").arg(version));
    }
    // The names have to be set before open(): the version check and the preparing of the main
    // window run while the connection opens, and the check depends on who logs in.
    void connect(const QString& login = QStringLiteral("SYSDBA"))
    {
        db::Connection& c = DataModule2->IBDatabase1;
        c.setDatabaseName(practice.path());
        c.setUserName(login);
        mainform->UserName = login;  // as the login sets it
        c.open();
    }
    // Reads the first column of the first row through a connection and transaction of its own.
    // Work that IBTransaction1 has not committed is not counted, which is why some tests commit
    // first.
    qint64 count(const QString& sql)
    {
        db::Transaction t(practice.connection());
        db::Query q(practice.connection(), &t);
        q.setSQL(sql);
        q.open();
        return q.fieldAt(0).asInteger();
    }
    // A parameter takes effect at the next open, hence the close first. Opening Patient_search is
    // also what sets the caption, the quota notice and the recent clients of the main window, so
    // calling this again for the same client refreshes them.
    void makeCurrent(int account)
    {
        db::Query& q = DataModule2->Patient_search;
        q.close();
        q.setParam(QStringLiteral("account"), account);
        q.open();
        PatientSelected = true;
    }
    // The practice of this version with one client, 7, connected and current.
    void connectWithCurrentClient()
    {
        setVersion(QStringLiteral("2.4.0.4"));
        exec(QStringLiteral("insert into patper (accnumber, surname) values (7, 'Hale')"));
        connect();
        makeCurrent(7);
    }
    // Same close, set and open as makeCurrent(), for a list of the client; it leaves
    // PatientSelected and the current client alone.
    void openForClient(db::Query& q, int account)
    {
        q.close();
        q.setParam(QStringLiteral("account"), account);
        q.open();
    }
};

}  // namespace

// Each test method builds its own Program: a new practice, new data modules and a new main window,
// so tests and data rows do not depend on their order.
class TestDataModules : public QObject {
    Q_OBJECT

private slots:
    void versionCheck_data()
    {
        QTest::addColumn<QString>("config");  // "<none>" for an empty CONFIG table
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("updateOffered");
        QTest::addColumn<QString>("login");
        QTest::newRow("equal") << "2.4.0.4" << "srv" << false << "SYSDBA";
        QTest::newRow("padded") << "  2.4.0.4 " << "srv" << false << "SYSDBA";
        QTest::newRow("older at a workstation") << "2.4.0.3" << "srv" << true << "SYSDBA";
        QTest::newRow("older on the server") << "2.4.0.3" << "Local" << true << "SYSDBA";
        QTest::newRow("older on the server, not the administrator") << "2.4.0.3" << "Local" << true << "anne";
        QTest::newRow("no version") << "" << "srv" << true << "SYSDBA";
        QTest::newRow("empty CONFIG") << "<none>" << "srv" << true << "SYSDBA";
    }
    // The boxes are scripted in the order they must come, and before connect(), because the check
    // runs as the connection opens. After the offer the server name decides first: away from the
    // server the update is refused. On the server a login other than SYSDBA is refused, and SYSDBA
    // gets a question, answered No here.
    void versionCheck()
    {
        QFETCH(QString, config);
        QFETCH(QString, server);
        QFETCH(bool, updateOffered);
        QFETCH(QString, login);
        Program program;
        if (config != QLatin1String("<none>"))
            program.setVersion(config);
        mainform->ActiveServerName = server;
        bool updateRan = false;
        // Stands in for the update itself and just notes that it was called. No row reaches it,
        // since the question is answered No.
        mainform->RunMetadataUpdate = [&] { updateRan = true; };
        ScriptedDialogs dialogs;
        if (updateOffered) {
            dialogs.expect(BoxKind::Info, UpdateMessage);
            if (server != QLatin1String("Local"))
                dialogs.expect(BoxKind::Warning, WorkstationRefusal);
            else if (login != QLatin1String("SYSDBA"))  // the update writes the rights, which only SYSDBA may
                dialogs.expect(BoxKind::Warning,
                               kxtest::TextMatch::startsWith(QStringLiteral("Only the SYSDBA can update a practice.")));
            else
                dialogs.expectQuestion(kxtest::TextMatch::startsWith(QStringLiteral("You have selected to update")),
                                       ui::Answer::No);
        }
        program.connect(login);
        dialogs.verifyDone();
        QVERIFY(!updateRan);
        // Holds for the empty CONFIG table too: connecting adds the missing row, with today as the
        // start of the year, and does not add a second one where one exists.
        QCOMPARE(program.count(QStringLiteral("select count(*) from config")), 1);
        QCOMPARE(program.count(QStringLiteral("select count(*) from config where yearstart = current_date")), 1);
        // The check itself never writes the version.
        if (config == QLatin1String("2.4.0.3"))
            QCOMPARE(program.count(QStringLiteral("select count(*) from config where ver = '2.4.0.3'")), 1);
    }

    void connectionPreparesTheMainWindow()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("update config set pracname = 'Riverside Physio'"));
        // Written in capitals here and as Local in versionCheck; both must be taken as the server
        // computer.
        mainform->ActiveServerName = QStringLiteral("LOCAL");
        program.connect();
        QVERIFY(mainform->windowTitle().startsWith(QLatin1String("Current Practice: practice")));
        QCOMPARE(mainform->PracticeName, QStringLiteral("Riverside Physio"));
        QCOMPARE(mainform->StatusPanel1->text(), QStringLiteral("MESSAGE: This computer is responsible for backing up!"));
        QCOMPARE(mainform->StatusPanel0->text(), QStringLiteral("practice.gdb"));
        QVERIFY(mainform->CreateNewPractice1->isEnabled());
        QVERIFY(mainform->Tables1->menuAction()->isEnabled());
        QVERIFY(DataModule2->GetPhysios.isOpen() && DataModule2->getreferrals.isOpen());
        QVERIFY(Datamodule3->contracts.isOpen());
        DataModule2->IBDatabase1.close();
        QVERIFY(!mainform->CreateNewPractice1->isEnabled());
        QVERIFY(!mainform->Tables1->menuAction()->isEnabled());
        QVERIFY(!DataModule2->GetHealthCos.isOpen());
    }

    void reopenLookupsFollowsTheFlags_data()
    {
        QTest::addColumn<bool>("patient");
        QTest::addColumn<bool>("treatments");
        QTest::addColumn<bool>("invoices");
        QTest::addColumn<bool>("payments");
        // Flags left over from an earlier client must not open lists when no client is selected.
        QTest::newRow("no client, flags ignored") << false << true << true << true;
        QTest::newRow("client only") << true << false << false << false;
        QTest::newRow("client with events") << true << true << false << false;
        QTest::newRow("client with account") << true << false << true << true;
    }
    void reopenLookupsFollowsTheFlags()
    {
        QFETCH(bool, patient);
        QFETCH(bool, treatments);
        QFETCH(bool, invoices);
        QFETCH(bool, payments);
        Program program;
        program.connectWithCurrentClient();
        // CloseAllQueries() ends the shared transaction as well, so ReopenLookups() starts from
        // nothing and has to begin a new one. The flags are set after it, as the state to restore.
        DataModule2->CloseAllQueries();
        QVERIFY(!DataModule2->IBTransaction1.active());
        PatientSelected = patient;
        TreatmentsOpen = treatments;
        InvoicesOpen = invoices;
        PaymentsOpen = payments;
        DataModule2->ReopenLookups();
        QVERIFY(DataModule2->IBTransaction1.active());
        // The six shared lists open whatever the flags say.
        for (db::Query* q : {&DataModule2->GetHealthCos, &DataModule2->GetPhysios, &DataModule2->getgps,
                             &DataModule2->GetCons, &DataModule2->GetGroups, &DataModule2->getreferrals})
            QVERIFY(q->isOpen());
        QCOMPARE(DataModule2->Patient_search.isOpen(), patient);
        QCOMPARE(Datamodule3->treatmentquery.isOpen(), patient && treatments);
        QCOMPARE(DataModule2->getinvoices.isOpen(), patient && invoices);
        QCOMPARE(DataModule2->getpayments.isOpen(), patient && payments);
        // The list must be opened for client 7, not just opened: PatientSelected says that there
        // is a client, not which one.
        if (patient && invoices)
            QCOMPARE(DataModule2->getinvoices.param(QStringLiteral("account")).toInt(), 7);
    }

    // A shared list that fails to open is told, and the client's own lists
    // are opened all the same.
    void reopenLookupsGoesOnAfterAFailure()
    {
        Program program;
        program.connectWithCurrentClient();
        DataModule2->CloseAllQueries();
        // Makes the open of GetCons fail. GetPhysios comes before it and is open afterwards;
        // getreferrals comes after it and stays closed, which shows that the shared lists are
        // opened one by one in a fixed order up to the failure.
        DataModule2->GetCons.setSQL(QStringLiteral("select * from no_such_table"));
        DataModule2->getreferrals.close();
        TreatmentsOpen = InvoicesOpen = PaymentsOpen = true;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::any());
        DataModule2->ReopenLookups();
        dialogs.verifyDone();
        QVERIFY(DataModule2->GetPhysios.isOpen());
        QVERIFY(!DataModule2->getreferrals.isOpen());  // the shared step ended at the failure
        for (db::Query* q : {&Datamodule3->treatmentquery, &DataModule2->getinvoices, &DataModule2->getpayments}) {
            QVERIFY(q->isOpen());
            QCOMPARE(q->param(QStringLiteral("account")).toInt(), 7);
        }
    }

    // After a commit of the shared transaction a lookup list is read again
    // when its table changed, and only then.
    void lookupsReadAgainWhenTheirTableChanged_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("commit");
        QTest::addColumn<bool>("practitionersRead");
        QTest::addColumn<bool>("companiesRead");
        const QString addPractitioner =
            QStringLiteral("insert into physio (phynumber, surname) values (90, 'Quill')");
        QTest::newRow("practitioner added") << addPractitioner << true << true << false;
        QTest::newRow("practitioner added, rolled back") << addPractitioner << false << false << false;
        // The insert happens inside the procedure, so the change has to be noticed in the table
        // and not read from the text of the statement.
        QTest::newRow("company added by its procedure")
            << "execute procedure insert_healthco 'Bupa', null, null, null, null, null, null, null" << true << false
            << true;
        QTest::newRow("client's line added") << "insert into pattreat (accnumber, charge) values (7, 10)" << true
                                             << false << false;
    }
    void lookupsReadAgainWhenTheirTableChanged()
    {
        QFETCH(QString, statement);
        QFETCH(bool, commit);
        QFETCH(bool, practitionersRead);
        QFETCH(bool, companiesRead);
        Program program;
        program.connectWithCurrentClient();
        // Run once before the counters are attached, so that they count just the reads caused by
        // the statement below.
        DataModule2->ReopenLookups();
        int practitionerReads = 0, companyReads = 0;
        DataModule2->GetPhysios.afterOpen.add(nullptr, [&](db::Query&) { ++practitionerReads; });
        DataModule2->GetHealthCos.afterOpen.add(nullptr, [&](db::Query&) { ++companyReads; });

        // The statement runs on the shared transaction, as the windows' own work does. Commit and
        // rollback both end it, and ReopenLookups() follows either one.
        db::Query work(DataModule2->IBDatabase1, &DataModule2->IBTransaction1);
        work.setSQL(statement);
        work.execSQL();
        commit ? DataModule2->IBTransaction1.commit() : DataModule2->IBTransaction1.rollback();
        DataModule2->ReopenLookups();

        QCOMPARE(practitionerReads, int(practitionersRead));
        QCOMPARE(companyReads, int(companiesRead));
        // The name is found in the list after a commit and not after a rollback; for the other
        // rows it was never added.
        QCOMPARE(DataModule2->GetPhysios.locate(QStringLiteral("SURNAME"), {QStringLiteral("Quill")}),
                 practitionersRead);
        QVERIFY(DataModule2->Patient_search.isOpen());
    }

    // What another station commits to the current client and to the
    // registers shows after this station's next commit, also one that wrote
    // nothing of them.
    void anotherStationsChangesShowAfterACommit()
    {
        Program program;
        program.connectWithCurrentClient();
        TreatmentsOpen = true;
        DataModule2->ReopenLookups();
        QCOMPARE(Datamodule3->treatmentquery.recordCount(), 0);
        int practitionerReads = 0;
        DataModule2->GetPhysios.afterOpen.add(nullptr, [&](db::Query&) { ++practitionerReads; });

        program.exec(QStringLiteral("update patper set first = 'Jo' where accnumber = 7"));
        program.exec(QStringLiteral("insert into pattreat (accnumber, charge) values (7, 10)"));
        program.exec(QStringLiteral("insert into physio (phynumber, surname) values (91, 'Reed')"));
        // This station has written nothing itself; its commit ends the transaction in which the
        // old data was seen, and the next one can see what the others committed.
        DataModule2->IBTransaction1.commit();
        DataModule2->ReopenLookups();

        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("FIRST")).asString(), QStringLiteral("Jo"));
        QCOMPARE(Datamodule3->treatmentquery.recordCount(), 1);
        QVERIFY(DataModule2->GetPhysios.locate(QStringLiteral("SURNAME"), {QStringLiteral("Reed")}));

        // A practitioner changed there, the list's rows as many as before.
        program.exec(QStringLiteral("update physio set surname = 'Reid' where phynumber = 91"));
        DataModule2->IBTransaction1.commit();
        DataModule2->ReopenLookups();
        QVERIFY(DataModule2->GetPhysios.locate(QStringLiteral("SURNAME"), {QStringLiteral("Reid")}));
        QCOMPARE(practitionerReads, 2);
    }

    // The caption's items on loan are counted with the stamps after a
    // commit, another station's loans and returns included; the client's
    // row and the stamps are all that is read. A client made current
    // without a commit is counted on its own.
    void loansCountedWithTheStamps_data()
    {
        QTest::addColumn<QString>("elsewhere");
        QTest::addColumn<int>("loans");  // the client's after the commit
        QTest::newRow("nothing changed") << QString() << 1;
        QTest::newRow("item lent") << "insert into loan (accnumber, dateout) values (7, current_date)" << 2;
        // Setting DATEIN returns the item: an entry counts as on loan while DATEIN is null.
        QTest::newRow("item returned") << "update loan set datein = current_date where accnumber = 7" << 0;
        // Client 8's loan changes the table but must not change the count of client 7.
        QTest::newRow("another client's loan") << "insert into loan (accnumber, dateout) values (8, current_date)" << 1;
    }
    void loansCountedWithTheStamps()
    {
        QFETCH(QString, elsewhere);
        QFETCH(int, loans);
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("insert into patper (accnumber, title, first, surname) values (7, 'Mrs', 'Ann', 'Hale')"));
        program.exec(QStringLiteral("insert into loan (accnumber, dateout) values (7, current_date)"));
        program.connect();
        program.makeCurrent(7);
        DataModule2->ReopenLookups();
        // Without loans the caption has no ending at all, not a 0.
        const auto caption = [](int count) {
            return QStringLiteral("Account: 7 Mrs Ann Hale") +
                   (count > 0 ? QStringLiteral(" %1 items on loan").arg(count) : QString());
        };

        if (!elsewhere.isEmpty())
            program.exec(elsewhere);
        DataModule2->IBTransaction1.commit();
        // The counter runs on through the program, so the difference of two readings is taken. Two
        // statements are allowed, one for the client's row and one for the stamps; a separate
        // count of the loans would make it three.
        const db::StatementCounts before = db::statementCounts();
        DataModule2->ReopenLookups();
        QCOMPARE((db::statementCounts() - before).executed, quint64(2));
        QCOMPARE(mainform->panel12->text(), caption(loans));

        // Written after the last commit, so the stamps read then know nothing of it. makeCurrent()
        // has to count this client's loans itself: after "item lent" that gives 2 + 1 = 3.
        program.exec(QStringLiteral("insert into loan (accnumber, dateout) values (7, current_date)"));
        program.makeCurrent(7);
        QCOMPARE(mainform->panel12->text(), caption(loans + 1));
    }

    // After a commit the Health Co. page's members are read again while the
    // page shows, else as it is entered, with a client another station put
    // into the company.
    void membersReadWhenTheirPageShows_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("page shown") << true;
        QTest::newRow("page entered after the commit") << false;
    }
    void membersReadWhenTheirPageShows()
    {
        QFETCH(bool, shown);
        Program program;
        program.exec(QStringLiteral("insert into healthco (comnumber, name) values (3, 'Westcare')"));
        program.connectWithCurrentClient();
        DataModule2->ReopenLookups();
        // Chosen after the lists are open, so in the first row the members have been read while
        // the page shows, and found empty as client 7 has no company yet.
        mainform->PageControl1->setCurrentIndex(shown ? Tmainform::HealthCoPage : Tmainform::PersonalPage);
        db::Query& members = DataModule2->gethealthpats;
        QCOMPARE(members.recordCount(), 0);

        program.exec(QStringLiteral("update patper set comnumber = 3 where accnumber = 7"));
        DataModule2->IBTransaction1.commit();
        DataModule2->ReopenLookups();
        // On a hidden page the old, empty list stays, which spares a read; entering the page below
        // brings it up to date.
        QCOMPARE(members.recordCount(), shown ? 1 : 0);
        mainform->PageControl1->setCurrentIndex(Tmainform::HealthCoPage);
        QCOMPARE(members.recordCount(), 1);
    }

    void invoiceCalculatedFields_data()
    {
        // The balance is the part paid less charge and VAT, so money owed is negative: 20.5 - 50 =
        // -29.5 for the part paid invoice, 10 - (50 + 8.75) = -48.75 with VAT. The amount written
        // off is the same sum with the sign turned, and null while the invoice is not written off.
        QTest::addColumn<double>("charge");
        QTest::addColumn<QVariant>("vat");
        QTest::addColumn<double>("partPaid");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("writtenOff");
        QTest::addColumn<double>("balance");
        QTest::addColumn<QVariant>("writtenOffAmount");
        const QVariant none;
        QTest::newRow("unpaid") << 50.0 << none << 0.0 << false << "0" << -50.0 << QVariant();
        QTest::newRow("part paid") << 50.0 << none << 20.5 << false << "0" << -29.5 << QVariant();
        QTest::newRow("paid") << 50.0 << none << 50.0 << true << "0" << 0.0 << QVariant();
        QTest::newRow("written off") << 50.0 << none << 10.0 << false << "1" << -40.0 << QVariant(40.0);
        // 0.1 + 0.2 is a little more than 0.3 in a double. Unrounded, the balance would be a tiny
        // negative number and the invoice would look unpaid.
        QTest::newRow("residue rounds to zero") << 0.1 + 0.2 << none << 0.3 << false << "0" << 0.0 << QVariant();
        QTest::newRow("VAT is owed") << 50.0 << QVariant(8.75) << 10.0 << false << "0" << -48.75 << QVariant();
        QTest::newRow("VAT written off") << 50.0 << QVariant(8.75) << 0.0 << false << "1" << -58.75 << QVariant(58.75);
    }
    void invoiceCalculatedFields()
    {
        QFETCH(double, charge);
        QFETCH(QVariant, vat);
        QFETCH(double, partPaid);
        QFETCH(bool, paid);
        QFETCH(QString, writtenOff);
        QFETCH(double, balance);
        QFETCH(QVariant, writtenOffAmount);
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("insert into patper (accnumber, surname) values (7, 'Hale')"));
        program.exec(QStringLiteral("insert into invoice (invnumber, accnumber, isgroupinv, ishealthinv, partpaid, "
                                    "datepaid, writtenoff) values (100, 7, '1', '0', %1, %2, '%3')")
                         .arg(partPaid)
                         .arg(paid ? QStringLiteral("current_date") : QStringLiteral("null"), writtenOff));
        // Seventeen significant digits carry a double over unchanged. The default of six would
        // write 0.3 and lose the residue that the rounding row is about.
        program.exec(QStringLiteral("insert into pattreat (accnumber, charge, vat, invnumber) values (7, %1, %2, 100)")
                         .arg(charge, 0, 'g', 17)
                         .arg(vat.isNull() ? QStringLiteral("null") : vat.toString()));
        program.connect();
        db::Query& invoices = DataModule2->getinvoices;
        program.openForClient(invoices, 7);
        // The invoice was written with ISGROUPINV 1 and ISHEALTHINV 0, which calc1 and calc2 show
        // as Yes and as an empty text.
        QCOMPARE(invoices.field(QStringLiteral("calc1")).asString(), QStringLiteral("Yes"));
        QCOMPARE(invoices.field(QStringLiteral("calc2")).asString(), QString());
        // QCOMPARE allows doubles a relative difference, which is nothing at all when 0 is
        // expected, so the zero balances must be exact.
        QCOMPARE(invoices.field(QStringLiteral("balance")).asFloat(), balance);
        QVERIFY(!invoices.field(QStringLiteral("balance")).displayText().contains(QLatin1Char('-')) || balance < 0);
        QCOMPARE(invoices.field(QStringLiteral("WRITTENOFFAMOUNT")).value(), writtenOffAmount);
        QCOMPARE(invoices.field(QStringLiteral("WRITTENOFF")).displayText(),
                 writtenOff == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No"));
        // The client's balance owes what the account page shows owed on the
        // invoices still counted (a written-off invoice is owed no more).
        program.makeCurrent(7);
        QCOMPARE(mainform->PatientBalance(), writtenOff == QLatin1String("1") ? 0.0 : balance);
    }

    void newInvoiceBelongsToTheAccount()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("insert into patper (accnumber, surname) values (7, 'Hale')"));
        program.connect();
        db::Query& invoices = DataModule2->getinvoices;
        program.openForClient(invoices, 7);
        // The account number is not set by hand. The new row has to get it from the client the
        // list was opened for, or the count below finds nothing.
        invoices.append();
        invoices.field(QStringLiteral("DAT_")).setValue(QDate(2026, 1, 5));
        QVERIFY(invoices.post());
        DataModule2->IBTransaction1.commit();
        QCOMPARE(program.count(QStringLiteral("select count(*) from invoice where accnumber = 7")), 1);
    }

    void deleteGuards()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("insert into patper (accnumber, surname) values (7, 'Hale')"));
        program.exec(QStringLiteral("insert into invoice (invnumber, accnumber, partpaid) values (100, 7, 10)"));
        program.exec(QStringLiteral("insert into payment (paynumber, accnumber, invnumber, payamount) values (1, 7, 100, 10)"));
        program.connect();
        ScriptedDialogs dialogs;
        program.openForClient(DataModule2->getinvoices, 7);
        dialogs.expect(BoxKind::Warning,
                       "Payments have been found for this invoice.\rPlease unpay this invoice before deleting it");
        // remove() gives false when the guard refuses. The two guards point at each other's side:
        // an invoice with payments must be unpaid first, and a payment goes by unpaying its
        // invoice.
        QVERIFY(!DataModule2->getinvoices.remove());
        program.openForClient(DataModule2->getpayments, 7);
        dialogs.expect(BoxKind::Info,
                       "This payment is assigned to an invoice.\rPlease remove it by unpaying the invoice concerned");
        QVERIFY(!DataModule2->getpayments.remove());
        dialogs.verifyDone();
        // Committed before counting, so that a row deleted in spite of the refusal would be
        // missing from the counts.
        DataModule2->IBTransaction1.commit();
        QCOMPARE(program.count(QStringLiteral("select count(*) from payment")), 1);
        QCOMPARE(program.count(QStringLiteral("select count(*) from invoice")), 1);
    }

    void accountCaption_data()
    {
        QTest::addColumn<int>("loans");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << 0 << QString() << "Account: 7 Mrs Ann Hale";
        QTest::newRow("loans") << 2 << QString() << "Account: 7 Mrs Ann Hale 2 items on loan";
        // The company name is cut after ten characters, Northern C, and three dots are added.
        QTest::newRow("health company") << 1 << "Northern Counties Mutual" << "Account: 7 Mrs Ann Hale 1 items on loan Northern C...";
    }
    void accountCaption()
    {
        QFETCH(int, loans);
        QFETCH(QString, company);
        QFETCH(QString, caption);
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("insert into healthco (comnumber, name) values (3, '%1')").arg(company));
        program.exec(QStringLiteral("insert into patper (accnumber, title, first, surname, comnumber) "
                                    "values (7, 'Mrs', 'Ann', 'Hale', %1)")
                         .arg(company.isEmpty() ? QStringLiteral("null") : QStringLiteral("3")));
        for (int i = 0; i < loans; ++i)
            program.exec(QStringLiteral("insert into loan (accnumber, dateout) values (7, current_date)"));
        // An item already returned, which must stay out of the count: the second row has three
        // loans in the table and shows 2.
        program.exec(QStringLiteral("insert into loan (accnumber, dateout, datein) values (7, current_date, current_date)"));
        program.connect();
        program.makeCurrent(7);
        QCOMPARE(mainform->panel12->text(), caption);
        QVERIFY(mainform->panel12->isEnabled());
    }

    void quotaNoticeAndRecentClients()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        // Client 7 may have two treatments and client 8 has no limit. With one line the notice is
        // hidden, with the second it shows; for the null limit it stays hidden.
        program.exec(QStringLiteral("insert into patper (accnumber, title, first, surname, maxtreatnum) values (7, 'Mr', 'Al', 'Ray', 2)"));
        program.exec(QStringLiteral("insert into patper (accnumber, title, first, surname, maxtreatnum) values (8, 'Mr', 'Al', 'Ray', null)"));
        program.exec(QStringLiteral("insert into pattreat (accnumber, charge) values (7, 10)"));
        program.connect();
        program.makeCurrent(7);
        // isHidden() is the widget's own state. isVisible() would be false here in any case, as
        // the test does not show the main window.
        QVERIFY(mainform->QuotaNotice->isHidden());
        program.exec(QStringLiteral("insert into pattreat (accnumber, charge) values (7, 10)"));
        program.makeCurrent(7);
        QVERIFY(!mainform->QuotaNotice->isHidden());
        program.makeCurrent(8);
        QVERIFY(mainform->QuotaNotice->isHidden());
        program.makeCurrent(7);
        // Same name, two accounts: two entries, each opening its own client.
        QCOMPARE(mainform->ComboBox1->count(), 2);
        // The entry is told by its account number, and going back to client 7 selects the entry it
        // already has.
        QCOMPARE(mainform->ComboBox1->currentData().toInt(), 7);
    }

    void treatmentEntryRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("stored");
        QTest::newRow("group without group") << "ISGROUPTREAT" << "Yes" << false << "This patient is not assigned to a group." << "0";
        QTest::newRow("group with group") << "ISGROUPTREAT" << "Yes" << true << "" << "1";
        QTest::newRow("health without company") << "ISHEALTHTREAT" << "Yes" << false << "This patient is not assigned to a Health Company." << "0";
        QTest::newRow("health with company") << "ISHEALTHTREAT" << "Yes" << true << "" << "1";
        QTest::newRow("contract without contract") << "ISCONTRACTTREAT" << "Yes" << false << "This patient is not assigned to a contract" << "0";
        QTest::newRow("contract with contract") << "ISCONTRACTTREAT" << "Yes" << true << "" << "1";
        // Exactly Yes is taken as yes. Other text, lower case and added blanks included, is stored
        // as 0 without a warning.
        QTest::newRow("other text") << "ISGROUPTREAT" << "No" << true << "" << "0";
        QTest::newRow("yes in lower case") << "ISGROUPTREAT" << "yes" << true << "" << "0";
        QTest::newRow("Yes with blanks") << "ISHEALTHTREAT" << " Yes " << true << "" << "0";
    }
    // Tests typing into a Yes/No field: setText() runs the rule, and a Yes the client does not
    // qualify for is warned about and stored as 0.
    void treatmentEntryRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, assigned);
        QFETCH(QString, warning);
        QFETCH(QString, stored);
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        // Without a group or company the number is null, while 0 stands for no contract. When
        // assigned, the numbers on the client are enough; the test writes no group, company or
        // contract rows for them.
        program.exec(assigned ? QStringLiteral("insert into patper (accnumber, surname, groupaccnu, comnumber, contractnum) values (7, 'Hale', 50, 3, 60)")
                              : QStringLiteral("insert into patper (accnumber, surname, contractnum) values (7, 'Hale', 0)"));
        // The line starts as a group treatment, Y being the old form of 1, so a refused Yes has to
        // turn that field to 0 and not leave it as it was.
        program.exec(QStringLiteral("insert into pattreat (treatnum, accnumber, charge, isgrouptreat) values (1, 7, 10, 'Y')"));
        program.connect();
        program.makeCurrent(7);
        db::Query& lines = Datamodule3->treatmentquery;
        program.openForClient(lines, 7);
        QCOMPARE(lines.field(QStringLiteral("ISGROUPTREAT")).displayText(), QStringLiteral("Yes"));  // legacy "Y"
        ScriptedDialogs dialogs;
        if (!warning.isEmpty())
            dialogs.expect(BoxKind::Warning, warning);
        lines.edit();
        lines.field(field).setText(typed);
        QCOMPARE(lines.field(field).asString(), stored);
    }

    void treatmentLinesRepositionAndRefuseTwoPayers()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.exec(QStringLiteral("insert into patper (accnumber, surname, groupaccnu, comnumber) values (7, 'Hale', 50, 3)"));
        program.exec(QStringLiteral("insert into pattreat (treatnum, accnumber, dat_, charge) values (1, 7, '2026-01-01', 10)"));
        program.exec(QStringLiteral("insert into pattreat (treatnum, accnumber, dat_, charge) values (2, 7, '2026-02-01', 10)"));
        program.exec(QStringLiteral("insert into pattreat (treatnum, accnumber, dat_, charge) values (3, 7, '2026-02-01', 10)"));
        program.connect();
        program.makeCurrent(7);
        db::Query& lines = Datamodule3->treatmentquery;
        program.openForClient(lines, 7);
        QCOMPARE(lines.field(QStringLiteral("TREATNUM")).asInteger(), 3);  // a plain open ends on the last line
        lines.first();
        lines.edit();
        lines.field(QStringLiteral("NOTE")).setValue(QStringLiteral("seen"));
        QVERIFY(lines.post());
        DataModule2->IBTransaction1.commit();
        TreatmentsOpen = true;
        DataModule2->ReopenLookups();
        QCOMPARE(lines.field(QStringLiteral("TREATNUM")).asInteger(), 1);  // the edited line is current again

        ScriptedDialogs dialogs;
        const QString refusal = QStringLiteral(
            "This treatment cannot be both a Group Treatment and a Health Company Treatment\r"
            "Please cancel your changes by pressing the black \"X\"");
        for (bool inserting : {false, true}) {
            dialogs.expect(BoxKind::Warning, refusal);
            inserting ? lines.append() : lines.edit();
            // setValue() writes the stored 1 directly, so the check under test is the one made at
            // post(), not the one made on typed text.
            lines.field(QStringLiteral("ISGROUPTREAT")).setValue(QStringLiteral("1"));
            lines.field(QStringLiteral("ISHEALTHTREAT")).setValue(QStringLiteral("1"));
            QVERIFY(!lines.post());
            // post() has failed and the row is still being edited; cancel() drops it so that the
            // next round can start with append().
            lines.cancel();
        }
    }

    void diaryTransferRunTwice()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        // Without a surname the resource has to be called Jo. In SQL a text joined to null is
        // null, so the missing part must not wipe out the first name.
        program.exec(QStringLiteral("insert into physio (phynumber, first, surname) values (4, 'Jo', null)"));
        program.exec(QStringLiteral("insert into diary (patname, appdate, timestart, timefinish, account, phynumber) "
                                    "values ('Hale', '2004-03-01', '09:00', '09:30', 7, 4)"));
        // Start and finish are equal, which the transfer turns into half an hour. 23:45 and 30
        // minutes would pass midnight, so the end is held at 23:59:59; the row below goes from
        // 10:00 to 10:30.
        program.exec(QStringLiteral("insert into diary (patname, appdate, timestart, timefinish, account, phynumber) "
                                    "values ('Late', '2004-03-01', '23:45', '23:45', 8, 4)"));
        program.exec(QStringLiteral("insert into diary (patname, appdate, timestart, timefinish, account, phynumber) "
                                    "values ('Zero', '2004-03-02', '10:00', '10:00', 9, 4)"));
        program.connect();
        // The other stations' diaries are told of the appointments copied.
        QList<std::pair<int, int>> announced;
        TDataModule2::AnnounceDiaryChange = [&](int kind, int id) { announced << std::pair(kind, id); };
        // AnnounceDiaryChange is static and its function refers to the local list, so it has to be
        // cleared on each way out, a failed QCOMPARE included.
        const auto forget = qScopeGuard([] { TDataModule2::AnnounceDiaryChange = nullptr; });
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Diary and Resource update completed successfully");
        DataModule2->TransferOldDiary();
        // One announcement for the whole transfer, not one for each of the three appointments.
        QCOMPARE(announced, (QList<std::pair<int, int>>{{2, 0}}));
        QCOMPARE(program.count(QStringLiteral("select count(*) from diarytwo")), 3);
        QCOMPARE(program.count(QStringLiteral("select count(*) from diarytwo where account = 7 and starttime = '09:00:00' and endtime = '09:30:00'")), 1);
        QCOMPARE(program.count(QStringLiteral("select count(*) from diarytwo where account = 9 and endtime = '10:30:00'")), 1);
        QCOMPARE(program.count(QStringLiteral("select count(*) from diarytwo where account = 8 and endtime = '23:59:59'")), 1);
        QCOMPARE(program.count(QStringLiteral("select count(*) from resources where caption = 'Jo'")), 1);

        // A second run finds the resources there, fails, and changes nothing.
        dialogs.expect(BoxKind::Warning, kxtest::TextMatch::startsWith(QStringLiteral("Diary transfer failed...\r")));
        // The failure must undo the whole run: three appointments stay three, and nothing is
        // announced.
        DataModule2->TransferOldDiary();
        dialogs.verifyDone();
        QCOMPARE(announced.size(), 1);
        QCOMPARE(program.count(QStringLiteral("select count(*) from diarytwo")), 3);
    }

    void contractsStayCurrentAfterPost()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.connect();
        db::Query& contracts = Datamodule3->contracts;
        QVERIFY(contracts.isOpen());
        contracts.append();
        QCOMPARE(contracts.field(QStringLiteral("INCLUDEINBILLING")).asString(), QStringLiteral("1"));
        contracts.field(QStringLiteral("NAME")).setValue(QStringLiteral("Acme Ltd"));
        contracts.field(QStringLiteral("MONTHLYAMOUNT")).setValue(120.0);
        // The field starts at 1, so the refused yes in lower case shows as a change to 0. As with
        // the treatment lines, the text has to be exactly Yes.
        contracts.field(QStringLiteral("INCLUDEINBILLING")).setText(QStringLiteral("yes"));
        QCOMPARE(contracts.field(QStringLiteral("INCLUDEINBILLING")).asString(), QStringLiteral("0"));
        contracts.field(QStringLiteral("INCLUDEINBILLING")).setText(QStringLiteral("Yes"));
        QCOMPARE(contracts.field(QStringLiteral("INCLUDEINBILLING")).asString(), QStringLiteral("1"));
        // The test does not commit, yet count() sees the contract through its own connection, so
        // the work is committed by post(). The list must be open after that and stand on the new
        // row with its number given.
        QVERIFY(contracts.post());
        QVERIFY(contracts.isOpen());
        QCOMPARE(contracts.field(QStringLiteral("NAME")).asString(), QStringLiteral("Acme Ltd"));
        QVERIFY(contracts.field(QStringLiteral("CONTRACTNUM")).asInteger() > 0);
        QCOMPARE(program.count(QStringLiteral("select count(*) from contracts")), 1);
    }

    void gridFilterTitle()
    {
        Program program;
        program.setVersion(QStringLiteral("2.4.0.4"));
        program.connect();
        Datamodule3->gridfilters.open();
        QCOMPARE(Datamodule3->gridfilters.field(QStringLiteral("FILTERNAME")).displayLabel(), QStringLiteral("Grid filter title"));
    }

    void practiceNameWithoutSettingsRow()
    {
        Program program;
        // CONFIG is empty, so the update is offered and, srv not being this computer, refused.
        // Connecting goes on all the same and leaves the practice name empty.
        mainform->ActiveServerName = QStringLiteral("srv");
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, UpdateMessage);
        dialogs.expect(BoxKind::Warning, WorkstationRefusal);
        program.connect();
        QCOMPARE(mainform->PracticeName, QString());
    }
};

QTEST_MAIN(TestDataModules)
#include "tst_datamod.moc"
