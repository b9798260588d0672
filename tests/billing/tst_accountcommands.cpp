// The invoicing and payment commands of the events, account and Groups
// pages: what they invoice, their refusals, unpaying and writing off, and
// commands failing half-way leaving nothing behind.

#include "billing/commands.h"
#include "core/commands.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Builds the insert for one treatment line of client 7. Date and invoice go into the SQL unquoted,
// so a caller can pass an expression such as "current_date - 1" or the word null; the three flags
// are quoted there and come as 0 or 1.
QString line(int treatnum, double charge, const char* invoice, const char* group, const char* health,
             const char* contract, const char* date = "current_date")
{
    return u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber, isgrouptreat, ishealthtreat, "
           "iscontracttreat) values (%1, 7, %2, 'Line %1', %3, %4, '%5', '%6', '%7')"_s
        .arg(treatnum)
        .arg(QLatin1String(date))
        .arg(charge)
        .arg(QLatin1String(invoice), QLatin1String(group), QLatin1String(health), QLatin1String(contract));
}

// Client 7 (health company 3, group 500) with: invoice 100 (line 1, 40.00,
// unpaid), invoice 101 (line 2, 25.00, paid), uninvoiced private lines 3 and
// 4, a group line 5, health-company lines 6 and 7; payments 60, 61 and 62
// only logged (10.00, 30.00 and 5.00). Client 9 has no health company.
class Practice : public testing::ProgramPractice {
public:
    // Rows go in before the rows that refer to them: company and group, then clients, invoices,
    // lines and payments. The logged payments hold their money in payover with payamount 0, which
    // is how assignLoggedPayments can watch it move. RESETGENS comes last, when the hand-numbered
    // rows are in.
    Practice()
        : ProgramPractice({
              u"insert into healthco (comnumber, name) values (3, 'Wellcare')"_s,
              u"insert into group_ (accnumber, name) values (500, 'Riverside Runners')"_s,
              u"insert into patper (accnumber, title, first, surname, comnumber, groupaccnu) "
              "values (7, 'Ms', 'Ann', 'Lee', 3, 500)"_s,
              u"insert into patper (accnumber, first, surname) values (9, 'Joe', 'Bloggs')"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (100, 7, current_date)"_s,
              u"insert into invoice (invnumber, accnumber, dat_, datepaid) values (101, 7, current_date, current_date)"_s,
              line(1, 40, "100", "0", "0", "0"),
              line(2, 25, "101", "0", "0", "0"),
              line(3, 30, "null", "0", "0", "0"),
              line(4, 20, "null", "0", "0", "0"),
              line(5, 15, "null", "1", "0", "0", "current_date - 1"),
              line(6, 50, "null", "0", "1", "0"),
              line(7, 55, "null", "0", "1", "0"),
              u"insert into payment (paynumber, accnumber, paydate, payamount, payover) values (60, 7, current_date, 0, 10)"_s,
              u"insert into payment (paynumber, accnumber, paydate, payamount, payover) values (61, 7, current_date, 0, 30)"_s,
              u"insert into payment (paynumber, accnumber, paydate, payamount, payover) values (62, 7, current_date, 0, 5)"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
        // run() finds a command by its handler name on mainform, so the billing commands are
        // attached before a test can call it.
        billing::attachCommands(*mainform);
        makeCurrent(7);
    }

    // Runs a command by its handler name, but first requires that it exists and is available in
    // the present state; a refusal tested here is therefore one the command makes itself. A failed
    // check leaves this helper, not the test that called it.
    void run(const QString& handler)
    {
        const Command* command = mainform->command(handler);
        QVERIFY2(command && command->available(), qPrintable(handler));
        runCommand(*command, mainform->commandState());
    }
    // Goes by way of the personal page because a tab widget signals no change when it is set to
    // the page it already shows. A page asked for twice running is thus entered afresh each time.
    void showPage(Tmainform::Page page)
    {
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalPage);
        mainform->PageControl1->setCurrentIndex(page);
    }
    // Selects the rows as the user does with Ctrl, without moving the list.
    void selectRows(grid::DataGrid& grid, const char* keyField, const QList<int>& keys)
    {
        // The grid's own dataset translates keys to rows: the row number that reads the key here
        // also addresses the model below, so the two must stay in step.
        db::Query& list = *grid.dataset();
        const int key = list.field(QLatin1String(keyField)).index();
        // Each call replaces the selection of the one before, while the Select flag below adds row
        // by row to what this call has picked.
        grid.view().selectionModel()->clearSelection();
        // The model loads its rows in portions and rowCount() counts those loaded, so all are
        // fetched first; otherwise a key further down would be missed.
        while (grid.model().canFetchMore({}))
            grid.model().fetchMore({});
        for (int row = 0; row < grid.model().rowCount(); ++row) {
            if (keys.contains(list.valueAt(row, key).toInt()))
                grid.view().selectionModel()->select(grid.model().index(row, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        // Catches a key that is not in the list, which the loop would pass over silently. The keys
        // given must be distinct, as a repeated one selects a single row but counts twice.
        QCOMPARE(grid.selectedKeys().size(), keys.size());
    }
    // An empty list is allowed: it opens the events page with nothing selected, as the commands
    // that invoice everything need.
    void selectLines(const QList<int>& treatments)
    {
        showPage(Tmainform::EventsPage);
        selectRows(*mainform->EventsGrid, "TREATNUM", treatments);
    }
    // The page is opened before the search. The row that locate() lands on is the chosen invoice,
    // and tests read the same query afterwards to see that the choice was kept.
    void chooseInvoice(int invoice)
    {
        showPage(Tmainform::AccountPage);
        QVERIFY(DataModule2->getinvoices.locate(u"INVNUMBER"_s, {invoice}));
    }
    // Brings the Groups page to group 500 with its invoices listed. A test that needs a particular
    // invoice still has to locate it in GetGroupInvoices.
    void showGroupInvoices()
    {
        showPage(Tmainform::GroupsPage);
        DataModule2->GetGroups.open();
        QVERIFY(DataModule2->GetGroups.locate(u"ACCNUMBER"_s, {500}));
        // setChecked() emits toggled but not clicked, so the page is refilled explicitly on the
        // next line, after both the group and the choice are set.
        mainform->GroupChoice->findChild<QButtonGroup*>()->button(1)->setChecked(true);
        DataModule2->RefillGroupPage();
    }
    // An uninvoiced line gives an empty QVariant, so tests compare with QVariant() to say that a
    // line was left alone.
    QVariant invoiceOf(int treatment)
    {
        return value(u"select invnumber from pattreat where treatnum = :t"_s, {{u"t"_s, treatment}});
    }
    // Counts the invoices of all accounts; the fixture starts with two, 100 and 101.
    int invoices() { return value(u"select count(*) from invoice"_s).toInt(); }
    // A step of 0 reads the generator without advancing it, so looking takes no number. Generators
    // stand outside transactions, so a number drawn and then rolled back would still show here.
    int nextInvoiceNumber() { return value(u"select gen_id(invoice_num, 0) from rdb$database"_s).toInt(); }
};

}  // namespace

// Every test builds its own Practice, so it starts from the fixture's rows whatever ran before.
// Dialogs are scripted before the command that raises them, and results are read from the
// database, and where it matters from the page's own query too.
class tst_AccountCommands : public QObject {
    Q_OBJECT

private slots:
    void invoiceAllUninvoicedTreatments()
    {
        Practice p;
        p.showPage(Tmainform::EventsPage);
        // A global flag, cleared first so that a value left by an earlier command cannot satisfy
        // the check after the run.
        InvoiceCreated = false;
        p.run(u"ToolButton2Click"_s);
        QVERIFY(InvoiceCreated);
        const QVariant invoice = p.invoiceOf(3);
        QVERIFY(!invoice.isNull());
        QCOMPARE(p.invoiceOf(4), invoice);
        QCOMPARE(p.invoiceOf(5), QVariant());  // the group's
        QCOMPARE(p.invoiceOf(6), QVariant());  // the health company's
        QCOMPARE(p.value(u"select invoicetotal from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}).toDouble(), 50.0);
        // The events page shows the lines invoiced.
        QVERIFY(Datamodule3->treatmentquery.locate(u"TREATNUM"_s, {3}));
        // The test does not reopen the query itself, so the command must have refreshed it for the
        // new number to appear.
        QCOMPARE(Datamodule3->treatmentquery.field(u"INVNUMBER"_s).value(), invoice);

        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "There were no treatments to invoice");
        const int count = p.invoices();
        p.run(u"ToolButton2Click"_s);
        QCOMPARE(p.invoices(), count);
    }

    void invoiceSelectedTreatments()
    {
        Practice p;
        p.selectLines({3, 1});  // one uninvoiced, one invoiced already
        p.run(u"ToolButton3Click"_s);
        const QVariant invoice = p.invoiceOf(3);
        QVERIFY(!invoice.isNull());
        QCOMPARE(p.invoiceOf(4), QVariant());
        QCOMPARE(p.invoiceOf(1).toInt(), 100);
        QCOMPARE(p.value(u"select accnumber from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}).toInt(), 7);
    }

    void invoiceSelectedHealthCompanyTreatments()
    {
        Practice p;
        p.selectLines({6, 7});
        p.run(u"ToolButton33Click"_s);
        const QVariant invoice = p.invoiceOf(6);
        QVERIFY(!invoice.isNull());
        QCOMPARE(p.invoiceOf(7), invoice);
        // The flag marks the invoice as the health company's; both lines must share that one
        // invoice.
        QCOMPARE(p.value(u"select ishealthinv from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}).toString(), u"1"_s);
        QCOMPARE(p.value(u"select dat_ from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}).toDate(),
                 QDate::currentDate());
    }

    void invoiceAllHealthCompanyTreatments()
    {
        Practice p;
        p.showPage(Tmainform::EventsPage);
        p.run(u"ToolButton23Click"_s);
        QVERIFY(!p.invoiceOf(6).isNull());
        QCOMPARE(p.invoiceOf(7), p.invoiceOf(6));
        QCOMPARE(p.invoiceOf(3), QVariant());
    }

    // What each command refuses, in the words it uses, changing nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<int>("client");
        // A small script: steps parted by semicolons, each a name with an optional colon and
        // comma-separated numbers. An empty script leaves the program as makeCurrent left it.
        QTest::addColumn<QString>("setUp");  // "lines:3,5", "invoice:101;payments:60", "groupinvoice:201"
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const QString notInvoiced = u"Sorry, these treatments could not be invoiced\rCheck to see if the treatment is "
                                    "uninvoiced and that\rthe treatments are not group or health company treatments"_s;
        // The kinds travel through the table as int and are cast back to BoxKind when the dialog
        // is scripted.
        const int info = int(BoxKind::Info), warning = int(BoxKind::Warning);
        QTest::newRow("group line among private ones") << "ToolButton3Click" << 7 << "lines:3,5" << warning << notInvoiced;
        QTest::newRow("all invoiced already") << "ToolButton3Click" << 7 << "lines:1,2" << warning << notInvoiced;
        QTest::newRow("private line for the health company")
            << "ToolButton33Click" << 7 << "lines:6,3,4" << info
            << "You have selected 2 non health company treaments.\rPlease ensure that only health company treatments are selected";
        QTest::newRow("no health company, invoicing") << "ToolButton23Click" << 9 << "" << info
                                                      << "This patient is not assigned to a Health Company";
        QTest::newRow("no health company, marking") << "SendinvoicetoHealthCompany1Click" << 9 << "account" << info
                                                    << "This patient is not assigned to a Health Company";
        QTest::newRow("pay a paid invoice") << "Payinvoice1Click" << 7 << "invoice:101" << info
                                            << "Invoice number 101 is already paid.";
        QTest::newRow("write off a paid invoice") << "ToolButton27Click" << 7 << "invoice:101" << info
                                                  << "This invoice has already been settled";
        // Invoice 100 is unpaid and was not written off, so there is nothing to undo.
        QTest::newRow("undo a write-off never made") << "ToolButton28Click" << 7 << "invoice:100" << info
                                                     << "This invoice was never written off!";
        QTest::newRow("assign to a paid invoice") << "SpeedButton29Click" << 7 << "invoice:101;payments:60" << info
                                                  << "This invoice is already paid";
        // 10 + 30 + 5 = 45 against the 40 owed on invoice 100. Without payment 62 the sum is
        // exactly 40, which assignLoggedPayments shows being accepted.
        QTest::newRow("assign more than is owed") << "SpeedButton29Click" << 7 << "invoice:100;payments:60,61,62" << info
                                                  << "Kestrix cannot assign payments that are higher than the invoice amount";
        QTest::newRow("pay a paid group invoice") << "PayInvoice2Click" << 7 << "groupinvoice:201" << info
                                                  << "Invoice number 201 is already paid.";
        // Client 9 has no invoices, so opening the account page leaves none to act on.
        QTest::newRow("no invoice chosen") << "UnpayInvoice1Click" << 9 << "account" << info
                                           << "There is no invoice selected.";
    }
    void refusals()
    {
        QFETCH(QString, handler);
        QFETCH(int, client);
        QFETCH(QString, setUp);
        QFETCH(int, kind);
        QFETCH(QString, text);
        Practice p;
        // The group's paid invoice is added before any page is opened, so the lists read it when
        // the script shows them.
        p.practice.exec(u"insert into invoice (invnumber, accnumber, dat_, isgroupinv, datepaid) "
                        "values (201, 500, current_date, '1', current_date)"_s);
        p.makeCurrent(client);
        // Steps run in the order written. "payments" opens no page itself, so it has to follow an
        // "invoice" step, which brings up the account page.
        for (const QString& step : setUp.split(u';', Qt::SkipEmptyParts)) {
            const QString what = step.section(u':', 0, 0);
            QList<int> numbers;
            for (const QString& n : step.section(u':', 1).split(u',', Qt::SkipEmptyParts))
                numbers << n.toInt();
            if (what == u"lines")
                p.selectLines(numbers);
            else if (what == u"account")
                p.showPage(Tmainform::AccountPage);
            else if (what == u"invoice")
                p.chooseInvoice(numbers.value(0));
            else if (what == u"payments")
                p.selectRows(*mainform->PaymentsGrid, "PAYNUMBER", numbers);
            else if (what == u"groupinvoice") {
                p.showGroupInvoices();
                QVERIFY(DataModule2->GetGroupInvoices.locate(u"INVNUMBER"_s, {numbers.value(0)}));
            }
        }
        // Both readings are taken after the set-up, so any difference comes from the command
        // alone.
        const int before = p.nextInvoiceNumber();
        // LIST leaves nulls out, so coalesce keeps a place for each uninvoiced line: 100, 101 and
        // five zeros. A line stamped or cleared by mistake changes the text.
        const QVariant digest = p.value(u"select list(coalesce(invnumber, 0)) from pattreat"_s);
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind(kind), text);
        p.run(handler);
        QCOMPARE(p.nextInvoiceNumber(), before);  // no number taken
        QCOMPARE(p.value(u"select list(coalesce(invnumber, 0)) from pattreat"_s), digest);
        // The fixture's payments belong to no invoice, so one wrongly assigned is enough to make
        // this more than zero.
        QCOMPARE(p.value(u"select count(*) from payment where invnumber is not null"_s).toInt(), 0);
    }

    void assignLoggedPayments()
    {
        Practice p;
        p.chooseInvoice(100);
        p.selectRows(*mainform->PaymentsGrid, "PAYNUMBER", {60});
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Payments successfully assigned");
        p.run(u"SpeedButton29Click"_s);
        // 10 of the 40 is now paid, so the invoice carries a part payment and stays without a paid
        // date.
        QCOMPARE(p.value(u"select partpaid from invoice where invnumber = 100"_s).toDouble(), 10.0);
        QVERIFY(p.value(u"select datepaid from invoice where invnumber = 100"_s).isNull());
        // The selection is dropped after a success, so the next assignment starts from a fresh
        // choice.
        QVERIFY(mainform->PaymentsGrid->selectedKeys().isEmpty());

        // The rest, exactly: the invoice is paid today.
        p.selectRows(*mainform->PaymentsGrid, "PAYNUMBER", {60, 61});
        dialogs.expect(BoxKind::Info, "Payments successfully assigned");
        // Payment 60 is chosen again although its 10 is already used; it adds nothing more, and 10
        // + 30 settles the 40 exactly.
        p.run(u"SpeedButton29Click"_s);
        QCOMPARE(p.value(u"select datepaid from invoice where invnumber = 100"_s).toDate(), QDate::currentDate());
        // Once the invoice is fully paid the part payment is cleared to null, not left at 10 or
        // raised to 40.
        QVERIFY(p.value(u"select partpaid from invoice where invnumber = 100"_s).isNull());
        QCOMPARE(p.value(u"select sum(payamount) from payment where invnumber = 100"_s).toDouble(), 40.0);
        // The money has moved within the payment rows, from payover to payamount, so nothing of
        // the two payments remains unassigned.
        QCOMPARE(p.value(u"select sum(payover) from payment where invnumber = 100"_s).toDouble(), 0.0);
    }

    void unpayAndPayAgain()
    {
        Practice p;
        // Gives invoice 100 a real payment of 40 for unpaying to delete; the paid date is set
        // separately in the next statement.
        p.practice.exec(u"execute procedure GEN_NEW_PAYMENT(7, 40, 'Ms Ann Lee', 'Cash', null, 100, 0)"_s);
        p.practice.exec(u"update invoice set datepaid = current_date where invnumber = 100"_s);
        p.chooseInvoice(100);
        ScriptedDialogs dialogs;
        // The first question is matched word for word, as it warns of what is deleted; the second
        // run checks just its opening. Answering No must leave the payment in place.
        dialogs.expectQuestion(
            "You have selected to unpay this invoice\rUnpaying an invoice will delete the payments for this invoice AND \r"
            "remove any payments made to practitioners based on those payments\rAre you sure you wish to unpay this invoice?",
            Answer::No);
        p.run(u"UnpayInvoice1Click"_s);
        QCOMPARE(p.value(u"select count(*) from payment where invnumber = 100"_s).toInt(), 1);
        dialogs.expectQuestion(kxtest::TextMatch::startsWith(u"You have selected to unpay this invoice"_s), Answer::Yes);
        p.run(u"UnpayInvoice1Click"_s);
        QCOMPARE(p.value(u"select count(*) from payment where invnumber = 100"_s).toInt(), 0);
        // The whole table has to be empty, not just the rows tied to this invoice.
        QCOMPARE(p.value(u"select count(*) from pracpayments"_s).toInt(), 0);
        QVERIFY(p.value(u"select datepaid from invoice where invnumber = 100"_s).isNull());
        // The list is read again after the change and must come back to the same invoice, now
        // without a paid date.
        QCOMPARE(DataModule2->getinvoices.field(u"INVNUMBER"_s).asInteger(), 100);
        QVERIFY(DataModule2->getinvoices.field(u"DATEPAID"_s).isNull());
    }

    void unpayAGroupInvoiceAsksNothing()
    {
        // No dialogs are scripted here, since this command is expected to go ahead without a
        // question, unlike its counterpart on the account page.
        Practice p;
        p.practice.exec(u"insert into invoice (invnumber, accnumber, dat_, isgroupinv, datepaid) "
                        "values (201, 500, current_date, '1', current_date)"_s);
        p.practice.exec(u"execute procedure GEN_NEW_PAYMENT(500, 15, 'Riverside Runners', 'Cash', null, 201, 0)"_s);
        p.showGroupInvoices();
        QVERIFY(DataModule2->GetGroupInvoices.locate(u"INVNUMBER"_s, {201}));
        p.run(u"UnpayInvoice2Click"_s);
        QCOMPARE(p.value(u"select count(*) from payment where invnumber = 201"_s).toInt(), 0);
        QVERIFY(p.value(u"select datepaid from invoice where invnumber = 201"_s).isNull());
        // The group list must still stand on group 500 after the refresh.
        QCOMPARE(DataModule2->GetGroups.field(u"ACCNUMBER"_s).asInteger(), 500);
    }

    void writeOffAndUndo()
    {
        Practice p;
        p.chooseInvoice(100);
        ScriptedDialogs dialogs;
        dialogs.expectQuestion("You have selected to write this invoice off, continue?", Answer::Yes);
        p.run(u"ToolButton27Click"_s);
        QCOMPARE(p.value(u"select writtenoff from invoice where invnumber = 100"_s).toString(), u"1"_s);
        // The account page keeps its place on invoice 100 and already shows the new flag, without
        // the test reopening it.
        QCOMPARE(DataModule2->getinvoices.field(u"INVNUMBER"_s).asInteger(), 100);
        QCOMPARE(DataModule2->getinvoices.field(u"WRITTENOFF"_s).asString(), u"1"_s);
        // Undoing asks nothing, so no second question is scripted.
        p.run(u"ToolButton28Click"_s);
        // The flag returns to '0', not to null, while the date of the write-off is emptied.
        QCOMPARE(p.value(u"select writtenoff from invoice where invnumber = 100"_s).toString(), u"0"_s);
        QVERIFY(p.value(u"select writtenoffdate from invoice where invnumber = 100"_s).isNull());
    }

    void markAsPrivateChangesOnlyTheInvoice()
    {
        Practice p;
        // The invoice and its line are both marked as the health company's before the page opens,
        // so the checks can tell which of the two the command changes.
        p.practice.exec(u"update invoice set ishealthinv = '1' where invnumber = 100"_s);
        p.practice.exec(u"update pattreat set ishealthtreat = '1' where treatnum = 1"_s);
        p.chooseInvoice(100);
        p.run(u"Convertinvoicetoprivate1Click"_s);
        QCOMPARE(p.value(u"select ishealthinv from invoice where invnumber = 100"_s).toString(), u"0"_s);
        // The line keeps its own health flag, so the invoice and its line may differ after this
        // command.
        QCOMPARE(p.value(u"select ishealthtreat from pattreat where treatnum = 1"_s).toString(), u"1"_s);
        QCOMPARE(DataModule2->getinvoices.field(u"INVNUMBER"_s).asInteger(), 100);
        // The way back works because client 7 has a health company; for client 9 the same command
        // is refused.
        p.run(u"SendinvoicetoHealthCompany1Click"_s);
        QCOMPARE(p.value(u"select ishealthinv from invoice where invnumber = 100"_s).toString(), u"1"_s);
    }

    void invoiceDatedGroupItems()
    {
        Practice p;
        p.showGroupInvoices();
        mainform->GroupDate->setDate(QDate::currentDate().addDays(-1));
        ScriptedDialogs dialogs;
        // Answering No brings a second box with advice, and the two are scripted in the order they
        // appear. Nothing is invoiced on that path.
        dialogs.expectQuestion(kxtest::TextMatch::startsWith(u"Have you confirmed that ALL treatments"_s), Answer::No);
        dialogs.expect(BoxKind::Info, "Click on \"Preview Uninvoiced Group Treatments\" to check before invoicing");
        p.run(u"ToolButton16Click"_s);
        QCOMPARE(p.invoiceOf(5), QVariant());
        dialogs.expectQuestion(kxtest::TextMatch::startsWith(u"Have you confirmed that ALL treatments"_s), Answer::Yes);
        p.run(u"ToolButton16Click"_s);
        const QVariant invoice = p.invoiceOf(5);
        QVERIFY(!invoice.isNull());
        // The invoice is billed to the group's account, 500, although the line itself belongs to
        // client 7.
        QCOMPARE(p.value(u"select accnumber from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}).toInt(), 500);
        QVERIFY(DataModule2->GetGroupInvoices.locate(u"INVNUMBER"_s, {invoice}));  // the page shows it
    }

    // A step failing after others have run: nothing of the command is kept.
    void failingHalfWayLeavesNothing_data()
    {
        QTest::addColumn<QString>("handler");
        // Left empty for the commands that take all lines without a selection.
        QTest::addColumn<QString>("lines");
        QTest::newRow("invoice selected") << "ToolButton3Click" << "3,4";
        QTest::newRow("health company selected") << "ToolButton33Click" << "6,7";
        QTest::newRow("health company all") << "ToolButton23Click" << "";
        QTest::newRow("all uninvoiced") << "ToolButton2Click" << "";
    }
    void failingHalfWayLeavesNothing()
    {
        QFETCH(QString, handler);
        QFETCH(QString, lines);
        // Invoices 100 and 101 satisfy the check, so the constraint can be added; a new invoice
        // with a higher number is refused by the database.
        Practice p;
        // The invoice row is refused once the lines are stamped.
        p.practice.exec(u"alter table invoice add constraint no_new_invoices check (invnumber <= 101)"_s);
        QList<int> selected;
        for (const QString& n : lines.split(u',', Qt::SkipEmptyParts))
            selected << n.toInt();
        p.selectLines(selected);
        // Taken after the selection and before the command, so a stamp that outlived the failure
        // would change it.
        const QVariant digest = p.value(u"select list(coalesce(invnumber, 0)) from pattreat"_s);
        ScriptedDialogs dialogs;
        // Just the opening is matched, as the database goes on to name the constraint and the
        // table.
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(u"Operation violates CHECK constraint"_s));
        p.run(handler);
        QCOMPARE(p.value(u"select list(coalesce(invnumber, 0)) from pattreat"_s), digest);
        QCOMPARE(p.invoices(), 2);
        // The events page is back and still lists the lines uninvoiced.
        QVERIFY(Datamodule3->treatmentquery.isOpen());
        QVERIFY(Datamodule3->treatmentquery.locate(u"TREATNUM"_s, {6}));
        QVERIFY(Datamodule3->treatmentquery.field(u"INVNUMBER"_s).isNull());
    }
};

// The tests use widgets, and this macro supplies the application object they need. The moc file is
// included below it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_AccountCommands)
#include "tst_accountcommands.moc"
