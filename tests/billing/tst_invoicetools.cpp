// The invoice search, the invoice editor, the payment methods editor and the
// balance notice.

#include "billing/commands.h"
#include "billing/invoiceeditor.h"
#include "billing/invoicesearch.h"
#include "billing/patbalance.h"
#include "billing/paymethods.h"
#include "core/commands.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Client 7 (reference "REF-7") with invoice 100 (lines 1 and 2) and payment
// 70 on it; client 8 current to begin with; group invoice 200; contract
// invoice 300 and its payment 80 on account 7 of the contracts.
class Practice : public testing::ProgramPractice {
public:
    // Client 7 is charged 40 + 30 = 70 on invoice 100 and has paid 20, which leaves 50 owed. The
    // partpaid column is set by hand to agree with payment 70. Invoice 300 also carries account
    // number 7, but its iscontractinv flag makes that a contract's number and not Ann Lee's.
    // RESETGENS runs last, after the rows with fixed numbers are in.
    Practice()
        : ProgramPractice({
              u"insert into patper (accnumber, title, first, surname, pager) values (7, 'Ms', 'Ann', 'Lee', 'REF-7')"_s,
              u"insert into patper (accnumber, first, surname) values (8, 'Bob', 'Fry')"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (100, 7, current_date)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
              "values (1, 7, current_date, 'Assessment', 40, 100)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
              "values (2, 7, current_date, 'Massage', 30, 100)"_s,
              u"insert into payment (paynumber, accnumber, invnumber, paydate, payamount, payover, methodpay) "
              "values (70, 7, 100, current_date, 20, 0, 'Voucher')"_s,
              u"update invoice set partpaid = 20 where invnumber = 100"_s,
              u"insert into group_ (accnumber, name) values (500, 'Riverside Runners')"_s,
              u"insert into invoice (invnumber, accnumber, dat_, isgroupinv) values (200, 500, current_date, '1')"_s,
              u"insert into contracts (contractnum, name) values (7, 'Acme Ltd')"_s,
              u"insert into invoice (invnumber, accnumber, dat_, iscontractinv, contractamount) "
              "values (300, 7, current_date, '1', 250)"_s,
              u"insert into payment (paynumber, accnumber, invnumber, paydate, payamount, payover) "
              "values (80, 7, 300, current_date, 250, 0)"_s,
              u"insert into methodpy (methodpay) values ('Cash')"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
        // The commands must be attached before paymentMethods can look one up by name on the main
        // form. Client 8 is made current so that a search that finds client 7 shows as a change,
        // and a refused search as no change.
        billing::attachCommands(*mainform);
        makeCurrent(8);
    }
    // Reads the client from the shared data module, not from the form under test, so it shows what
    // the search did to the program as a whole.
    int current() { return int(DataModule2->Patient_search.field(u"ACCNUMBER"_s).asInteger()); }
};

void typeInto(QLineEdit& edit, const QString& text)
{
    // Selecting everything first makes the keys replace the old content; without it, 45 would be
    // typed into the charge of 40 already there. Real key clicks also raise the edit's textEdited
    // signal, which setText() does not.
    edit.selectAll();
    QTest::keyClicks(&edit, text);
}

// Searches as the user does and gives the page shown afterwards.
int search(TInvoiceSearchForm& form, TInvoiceSearchForm::SearchOption option, const QString& text)
{
    // The option and the text must both be in place before the click, because click() runs the
    // search before it returns. That is also why the page index can be read straight afterwards.
    form.setOption(option);
    form.Edit1->setText(text);
    form.GoButton->click();
    return mainform->PageControl1->currentIndex();
}

}  // namespace

// Each test builds its own Practice before any form, so no test sees rows changed by another, and
// a form on the stack is destroyed while its Practice still exists.
class tst_InvoiceTools : public QObject {
    Q_OBJECT

private slots:
    void searchFindsTheClient()
    {
        Practice p;
        TInvoiceSearchForm form;
        QCOMPARE(form.windowTitle(), u"Invoice Search Form"_s);
        // A new form starts on the search by invoice number.
        QVERIFY(form.SearchOptions->button(TInvoiceSearchForm::InvoiceNumber)->isChecked());

        QCOMPARE(search(form, TInvoiceSearchForm::InvoiceNumber, u"100"_s), int(Tmainform::AccountPage));
        QCOMPARE(p.current(), 7);
        QCOMPARE(DataModule2->getinvoices.field(u"INVNUMBER"_s).asInteger(), 100);

        // Going back to client 8 keeps the next check honest: client 7 would otherwise still be
        // current from the search before.
        p.makeCurrent(8);
        // The blanks around 70 must not count as a typing error. The search opens the client's
        // accounts and also leaves the payments dataset on the payment asked for.
        QCOMPARE(search(form, TInvoiceSearchForm::PaymentNumber, u" 70 "_s), int(Tmainform::AccountPage));
        QCOMPARE(p.current(), 7);
        QCOMPARE(DataModule2->getpayments.field(u"PAYNUMBER"_s).asInteger(), 70);

        p.makeCurrent(8);
        // The reference is matched against the pager column of patper. It names a client and no
        // invoice, so the personal page is shown instead of the accounts.
        QCOMPARE(search(form, TInvoiceSearchForm::ReferenceNumber, u"REF-7"_s), int(Tmainform::PersonalPage));
        QCOMPARE(p.current(), 7);
    }

    void searchRefusals_data()
    {
        // The enum values travel through the table as int and are cast back in the test.
        QTest::addColumn<int>("option");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const int info = int(BoxKind::Info);
        // The text 12a is refused as a number before any lookup, with a warning. The same text is
        // a valid reference further down, where it is merely not found and gives an information
        // box.
        QTest::newRow("not a number") << int(TInvoiceSearchForm::InvoiceNumber) << "12a" << int(BoxKind::Warning)
                                      << "Invalid number, please re-check typing.";
        // Numbers must be whole, so 7.5 is refused in the same way as letters are.
        QTest::newRow("payment not a number") << int(TInvoiceSearchForm::PaymentNumber) << "7.5" << int(BoxKind::Warning)
                                              << "Invalid number, please re-check typing.";
        QTest::newRow("no such invoice") << int(TInvoiceSearchForm::InvoiceNumber) << "999" << info
                                         << "999 not found, please re-try";
        QTest::newRow("no such reference") << int(TInvoiceSearchForm::ReferenceNumber) << "12a" << info
                                           << "12a not found, please re-try";
        // Invoice 200 exists, but its isgroupinv flag is set and its account 500 is a group, so
        // there is no client to make current.
        QTest::newRow("group invoice") << int(TInvoiceSearchForm::InvoiceNumber) << "200" << info
                                       << "Group info, please go to the groups tab";
        QTest::newRow("contract invoice") << int(TInvoiceSearchForm::InvoiceNumber) << "300" << info
                                          << "Contract info, please go to the contracts screen";
        // Payment 80 has no flag of its own; its invoice 300 says that it belongs to a contract.
        // Going by account number 7 alone would open Ann Lee instead.
        QTest::newRow("contract payment") << int(TInvoiceSearchForm::PaymentNumber) << "80" << info
                                          << "Contract info, please go to the contracts screen";
    }
    void searchRefusals()
    {
        QFETCH(int, option);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, message);
        Practice p;
        TInvoiceSearchForm form;
        ScriptedDialogs dialogs;
        // The message has to be scripted before the search, since the box opens while the click is
        // still being handled.
        dialogs.expect(BoxKind(kind), message);
        search(form, TInvoiceSearchForm::SearchOption(option), text);
        QCOMPARE(p.current(), 8);  // the current client stays
    }

    void editorAsksBeforeChangingAPaidInvoice()
    {
        Practice p;
        TInvEditor editor;
        // The invoice number is given before show(), and the lines are looked at only afterwards.
        editor.EditInvoiceNumber = 100;
        editor.show();
        QCOMPARE(editor.windowTitle(), u"Kestrix Invoice Editor"_s);
        QCOMPARE(editor.lines.recordCount(), 2);
        // The footer adds up the charges, 40 + 30, and does not take off the 20 already paid.
        QCOMPARE(editor.Grid->footerText(u"CHARGE"_s), u"Sum is 70.00"_s);
        // isVisibleTo() tells whether the button itself is hidden, whatever the state of the
        // window around it.
        QVERIFY(!editor.Navigator->button(db::NavigatorButton::Insert)->isVisibleTo(&editor));
        QVERIFY(editor.lines.locate(u"TREATNUM"_s, {1}));

        ScriptedDialogs dialogs;
        // Invoice 100 counts as part paid through its 20, so each attempt to edit one of its lines
        // brings up this question.
        const QString question = u"Invoice number 100 has been paid or part paid.\rChanging or deleting its lines "
                                 "changes what is owed on it.\rDo you wish to continue?"_s;
        dialogs.expectQuestion(question, Answer::No);
        editor.Navigator->button(db::NavigatorButton::Edit)->click();
        // After No the line must not be left in edit state.
        QCOMPARE(editor.lines.state(), db::DatasetState::Browse);

        // The question comes again on the second attempt, because the earlier answer is not
        // remembered.
        dialogs.expectQuestion(question, Answer::Yes);
        editor.Navigator->button(db::NavigatorButton::Edit)->click();
        typeInto(*editor.ChargeEdit, u"45"_s);
        // This changes another column of the line while it is being edited. Posting must write the
        // new charge without putting the old text 'Assessment' back over it, and must not fail
        // because the row has changed.
        p.practice.exec(u"update pattreat set line = 'Changed elsewhere' where treatnum = 1"_s);  // another station
        editor.Navigator->button(db::NavigatorButton::Post)->click();
        // Both values are read from the database and not from the editor's dataset, so they show
        // what was really stored.
        QCOMPARE(p.value(u"select charge from pattreat where treatnum = 1"_s).toDouble(), 45.0);
        QCOMPARE(p.value(u"select line from pattreat where treatnum = 1"_s).toString(), u"Changed elsewhere"_s);
        QCOMPARE(editor.lines.field(u"TREATNUM"_s).asInteger(), 1);  // back on the line after the commit
        QVERIFY_THROWS_EXCEPTION(db::Error, editor.lines.append());  // no lines are added here
    }

    void editorDeletesAnUnpaidLineAfterAsking()
    {
        Practice p;
        // Both signs of payment are removed, the payment row and the partpaid amount. The invoice
        // then counts as unpaid, and the plain delete question is the one scripted below.
        p.practice.exec(u"delete from payment where paynumber = 70"_s);
        p.practice.exec(u"update invoice set partpaid = null where invnumber = 100"_s);
        TInvEditor editor;
        editor.EditInvoiceNumber = 100;
        editor.show();
        QVERIFY(editor.lines.locate(u"TREATNUM"_s, {2}));
        ScriptedDialogs dialogs;
        dialogs.expectQuestion("Delete this treatment line?", Answer::Yes);
        editor.Navigator->button(db::NavigatorButton::Delete)->click();
        QCOMPARE(p.value(u"select count(*) from pattreat where invnumber = 100"_s).toInt(), 1);
        QCOMPARE(editor.lines.recordCount(), 1);
    }

    void paymentMethods()
    {
        Practice p;
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        // The driver is registered before the command runs, because the window is modal and
        // runCommand() does not return until it closes. Everything inside happens while the window
        // is open, and the cast relies on the class name given here.
        drivers.on(u"Tpaymentmethods"_s, [&](QDialog& dialog) {
            auto& window = static_cast<Tpaymentmethods&>(dialog);
            QCOMPARE(window.windowTitle(), u"Payment Method options"_s);
            window.methods.append();
            typeInto(*window.MethodEdit, u"Card"_s);
            window.Navigator->button(db::NavigatorButton::Post)->click();
            QCOMPARE(p.value(u"select count(*) from methodpy"_s).toInt(), 2);

            // The same method again is refused, and the row stays to be put right.
            window.methods.append();
            typeInto(*window.MethodEdit, u"Cash"_s);
            dialogs.expect(BoxKind::Info, "Payment methods must be unique.\rPlease check that you do not already "
                                          "have this method in the table");
            window.Navigator->button(db::NavigatorButton::Post)->click();
            // Staying in insert state keeps what the user typed. The refused row then has to be
            // cancelled before moving to another one.
            QCOMPARE(window.methods.state(), db::DatasetState::Insert);
            window.methods.cancel();

            // A method still on old payments can go; the payments keep it.
            QVERIFY(window.methods.locate(u"METHODPAY"_s, {u"Cash"_s}));
            window.Navigator->button(db::NavigatorButton::Delete)->click();
            // Closing the window lets runCommand() return, so the checks after it can run.
            dialog.reject();
        });
        const Command* command = mainform->command(u"Paymentmethodeditor1Click"_s);
        // The pointer is tested first, so a command that was not found fails the test instead of
        // being dereferenced.
        QVERIFY(command && command->available());
        runCommand(*command, mainform->commandState());
        // Card alone shows three things at once: the new method was saved, the refused duplicate
        // was not, and Cash was deleted.
        QCOMPARE(p.value(u"select list(methodpay) from methodpy"_s).toString(), u"Card"_s);
        QCOMPARE(p.value(u"select methodpay from payment where paynumber = 70"_s).toString(), u"Voucher"_s);
    }

    void balanceNotice_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // A negative balance is money the client owes, shown black on red; a positive one is
        // credit, shown white on black.
        QTest::newRow("owes") << -25.0 << QColor(Qt::red) << QColor(Qt::black);
        QTest::newRow("in credit") << 12.5 << QColor(Qt::black) << QColor(Qt::white);
    }
    void balanceNotice()
    {
        QFETCH(double, balance);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        Practice p;
        mainform->ShowBalanceNotice(balance);
        // The notice is a child of the main form, which is how it can be found here. It is not
        // modal, so the call above returns while it is still open.
        const QList<Tpatbalancefrm*> notices = mainform->findChildren<Tpatbalancefrm*>();
        QCOMPARE(notices.size(), 1);
        Tpatbalancefrm& notice = *notices.first();
        QVERIFY(notice.isVisible());
        QVERIFY(!notice.isModal());
        QCOMPARE(notice.Panel1->text(), u"Patient balance: "_s + Money::fromDouble(balance).toString());
        QCOMPARE(notice.Panel1->palette().color(QPalette::Window), background);
        QCOMPARE(notice.Panel1->palette().color(QPalette::WindowText), text);
        QVERIFY(notice.CloseButton->isDefault());
        // The guarded pointer is taken before the click, since the reference dangles once the
        // notice is deleted. QTRY_VERIFY keeps events running, so a deferred deletion is also
        // seen.
        QPointer<Tpatbalancefrm> gone(&notice);
        notice.CloseButton->click();
        QTRY_VERIFY(gone.isNull());  // it frees itself
    }

    // The main window's check when a client becomes current.
    void balanceNoticeOnlyWhenOwedAndWanted()
    {
        Practice p;
        // With the contract's payment and invoice gone, account 7 has just invoice 100, and the
        // balance is 20 - 70 = -50.
        p.practice.exec(u"delete from payment where paynumber = 80"_s);
        p.practice.exec(u"delete from invoice where invnumber = 300"_s);
        mainform->AutoShowBalance = true;
        p.makeCurrent(8);
        mainform->CheckPatientBalance();
        QVERIFY(mainform->findChildren<Tpatbalancefrm*>().isEmpty());  // nothing owed
        p.makeCurrent(7);
        mainform->CheckPatientBalance();
        QCOMPARE(mainform->findChildren<Tpatbalancefrm*>().size(), 1);
        QCOMPARE(mainform->findChildren<Tpatbalancefrm*>().first()->Panel1->text(),
                 u"Patient balance: "_s + Money::fromDouble(-50).toString());
        mainform->CheckPatientBalance();  // the next client's notice takes the place of the last
        // The replaced notice may live on until the event loop deletes it, so the count is retried
        // until one is left.
        QTRY_COMPARE(mainform->findChildren<Tpatbalancefrm*>().size(), 1);
        mainform->AutoShowBalance = false;
        // findChildren() returns a list of its own, so deleting the notices does not disturb the
        // loop. Direct deletion takes effect at once, and a notice found afterwards could only be
        // a new one.
        for (Tpatbalancefrm* notice : mainform->findChildren<Tpatbalancefrm*>())
            delete notice;
        mainform->CheckPatientBalance();
        QVERIFY(mainform->findChildren<Tpatbalancefrm*>().isEmpty());
    }
};

QTEST_MAIN(tst_InvoiceTools)
#include "tst_invoicetools.moc"
