// The payment windows: a client's invoice paid in part and then in full with
// its shortfall letter and receipt, a group's and a contract's through the
// twins, credits, logging, amounts typed wrong and an invoice paid meanwhile.

#include "billing/add_payment.h"
#include "billing/commands.h"
#include "core/commands.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/output.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using letters::ShortfallLetter;
using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

Money pounds(double amount) { return Money::fromDouble(amount); }

// Client 7 (with a health company) and invoice 100 of 100.00; group 500 and
// its invoice 200 of 0.30; contract 2 and its invoice 300 of 250.00; two
// payment methods.
class Practice : public testing::ProgramPractice {
public:
    // The statements are handed to the base class in order, with RESETGENS after the rows whose
    // numbers are given by hand. The body then works on the main window: client 7 is made current
    // and the account page shown, which is where most of the tests start.
    Practice()
        : ProgramPractice({
              u"update config set invoiceprefix = 'RP-'"_s,
              u"insert into methodpy (methodpay) values ('Cash')"_s,
              u"insert into methodpy (methodpay) values ('Cheque')"_s,
              u"insert into healthco (comnumber, name) values (3, 'Wellcare')"_s,
              u"insert into patper (accnumber, title, first, surname, add1, postcode, comnumber) "
              "values (7, 'Ms', 'Ann', 'Lee', '1 High St', 'AB1 2CD', 3)"_s,
              u"insert into invoice (invnumber, accnumber, dat_) values (100, 7, current_date)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
              "values (1, 7, current_date, 'Assessment', 60, 100)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
              "values (2, 7, current_date, 'Massage', 40, 100)"_s,
              u"insert into group_ (accnumber, name, add1, postcode) values (500, 'Riverside Runners', 'The Track', 'RR1 1RR')"_s,
              u"insert into patper (accnumber, first, surname, groupaccnu) values (8, 'Bob', 'Fry', 500)"_s,
              u"insert into invoice (invnumber, accnumber, dat_, isgroupinv, groupnum) values (200, 500, current_date, '1', 500)"_s,
              u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber, isgrouptreat) "
              "values (3, 8, current_date, 'Class', 0.30, 200, '1')"_s,
              u"insert into contracts (contractnum, name, add1) values (2, 'Acme Ltd', 'Acme House')"_s,
              u"insert into invoice (invnumber, accnumber, dat_, iscontractinv, contractamount) "
              "values (300, 2, current_date, '1', 250)"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
        // run() looks commands up on the main window by handler name, so they have to be attached
        // before any test calls it.
        billing::attachCommands(*mainform);
        makeCurrent(7);
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        // The destructor clears this hook, so a second Practice passes here only if start-up has
        // wired it again. A failed QVERIFY leaves the constructor at this point, with the hook
        // below not replaced.
        QVERIFY(TAddPayment::ShowShortfallLetter);  // the letters window's, wired at start-up
        // Collects the details instead of opening the letters window, so the tests can count the
        // letters and read their amounts.
        TAddPayment::ShowShortfallLetter = [this](const ShortfallLetter& details) { letters << details; };
    }
    // The hook holds a pointer to this object and must not outlive it.
    ~Practice() { TAddPayment::ShowShortfallLetter = nullptr; }

    // Checks that the command is available before running it, as a user could not choose a
    // disabled one. A failed QVERIFY returns from this function only; the calling test goes on,
    // already marked as failed.
    void run(const QString& handler)
    {
        const Command* command = mainform->command(handler);
        QVERIFY2(command && command->available(), qPrintable(handler));
        runCommand(*command, mainform->commandState());
    }
    // Counts what was applied to the invoice; money received beyond it is in PAYOVER and not
    // included.
    Money paidOn(int invoice)
    {
        return Money::fromVariant(value(u"select sum(payamount) from payment where invnumber = :i"_s, {{u"i"_s, invoice}}));
    }
    bool isPaid(int invoice)
    {
        return !value(u"select datepaid from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}).isNull();
    }
    // A null PARTPAID reads as zero, so a paid invoice gives Money() here; isPaid() tells it from
    // one with nothing paid yet.
    Money partPaid(int invoice)
    {
        return Money::fromVariant(value(u"select partpaid from invoice where invnumber = :i"_s, {{u"i"_s, invoice}}));
    }
    int payments() { return value(u"select count(*) from payment"_s).toInt(); }

    // Filled by the hook set in the constructor, in the order the letters were asked for.
    QList<ShortfallLetter> letters;
};

// The payment window as the user fills it in: the amount, the method, then a button.
void fillIn(TAddPayment& window, const QString& amount, const QString& method, QPushButton* button)
{
    // The click runs the window's handler at once, boxes included, so a test has to script the
    // boxes it expects before it calls this. A method that is not in the list gives index -1,
    // which chooses none.
    window.AmountEdit->setText(amount);
    window.MethodCombo->setCurrentIndex(window.MethodCombo->findText(method));
    button->click();
}

QStringList items(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

}  // namespace

// The client's window is modal: running the command does not return until it closes. Each test
// therefore registers a driver first, which checks and fills in the window while it is open and
// has to end with it closed.
class tst_PaymentWindows : public QObject {
    Q_OBJECT

private slots:
    // Part paid, then paid in full with the receipt: every amount to the penny.
    void clientInvoicePaidInPartThenInFull()
    {
        Practice p;
        // The command pays the invoice the account page's list stands on.
        QVERIFY(DataModule2->getinvoices.locate(u"INVNUMBER"_s, {100}));
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            QCOMPARE(window.windowTitle(), u"Add payment"_s);
            QCOMPARE(window.AmountLabel->text(), u"Amount required: "_s);
            QVERIFY(window.Note->isVisibleTo(&window));
            QCOMPARE(window.AmountEdit->text(), u"100.00"_s);
            // No method is chosen beforehand; the placeholder asks for one, so a payment is not
            // recorded under a method nobody picked.
            QCOMPARE(window.MethodCombo->currentIndex(), -1);
            QCOMPARE(window.MethodCombo->placeholderText(), u"Please select payment method"_s);
            // The client comes first and then the health company from the client's record.
            QCOMPARE(items(*window.ReceivedFrom), (QStringList{u"Ms Ann Lee"_s, u"Wellcare"_s}));
            // An invoice is being paid, so logging without one is off. The logging test below
            // finds the buttons the other way round.
            QVERIFY(!window.JustLog->isEnabled());
            fillIn(window, u"30"_s, u"Cheque"_s, window.JustPay);
        });
        // Scripted before the command runs, because the question comes up during it: 30 of 100
        // leaves 70 short.
        dialogs.expectQuestion("Do you wish to print a shortfall letter?", Answer::Yes);
        // A global flag, cleared first so that the check after the command shows that this payment
        // set it.
        PaymentMade = false;
        p.run(u"Payinvoice1Click"_s);
        QVERIFY(PaymentMade);
        QCOMPARE(p.partPaid(100), pounds(30));
        QVERIFY(!p.isPaid(100));
        QCOMPARE(p.letters.size(), 1);
        QCOMPARE(p.letters[0].invoiceAmount, pounds(100));
        QCOMPARE(p.letters[0].amountPaid, pounds(30));
        // The letter gets figures that agree with each other: 100 invoiced less 30 paid is 70.
        QCOMPARE(p.letters[0].shortfall, pounds(70));
        QCOMPARE(p.letters[0].surname, u"Lee"_s);
        QCOMPARE(p.letters[0].postCode, u"AB1 2CD"_s);
        // The account page shows the part payment, on the same invoice.
        QCOMPARE(DataModule2->getinvoices.field(u"INVNUMBER"_s).asInteger(), 100);
        // The list was open before the payment, so finding 30.00 here means it was read again and
        // put back on the same invoice.
        QCOMPARE(Money::fromVariant(DataModule2->getinvoices.field(u"PARTPAID"_s).value()), pounds(30));

        QStringList printed;
        // Catches the printed document's texts instead of printing. The handler refers to a local
        // variable, so the previous one is put back right after the command.
        const report::PrintHandler previous = report::setPrintHandler(
            [&](const report::Document& document, const QString&) { printed = document.allTexts(); });
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            // The window now offers what is left, 100 - 30, and not the invoice total.
            QCOMPARE(window.AmountEdit->text(), u"70.00"_s);
            fillIn(window, u"70.00"_s, u"Cash"_s, window.PayAndPrint);
        });
        p.run(u"Payinvoice1Click"_s);
        report::setPrintHandler(previous);
        QVERIFY(p.isPaid(100));
        // Once paid, PARTPAID is cleared; the 100 is found by adding up the two payments of 30 and
        // 70.
        QCOMPARE(p.partPaid(100), Money());
        QCOMPARE(p.paidOn(100), pounds(100));
        QVERIFY(printed.contains(u"Receipt for invoice RP-100"_s));
        QCOMPARE(p.letters.size(), 1);  // no shortfall, no letter
        // The second payment by cash must not have changed the method of the first.
        QCOMPARE(p.value(u"select methodpay from payment where payamount = 30"_s).toString(), u"Cheque"_s);

        // Paid now: the account page refuses to take it again.
        dialogs.expect(BoxKind::Info, "Invoice number 100 is already paid.");
        // The box comes from the command itself, before any payment window could take an amount.
        p.run(u"Payinvoice1Click"_s);
    }

    // The window is kept between payments: the next client's opening offers
    // his invoice, his payers and the methods as the database holds them
    // now, with nothing typed or chosen for the client before.
    void keptWindowShowsOnlyTheClientOpened()
    {
        Practice p;
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        // Kept to show that both openings use one window object, which is what makes leftovers
        // from the client before possible.
        QList<TAddPayment*> windows;
        QStringList seen;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            windows << &window;
            // One text for each opening, in the order amount, chosen method, methods, payers,
            // cheque number. It is taken before anything is typed, so it shows what the opening
            // itself put there.
            seen << QStringList{window.AmountEdit->text(), QString::number(window.MethodCombo->currentIndex()),
                                items(*window.MethodCombo).join(u','), items(*window.ReceivedFrom).join(u','),
                                window.ChequeNumber->text()}
                        .join(u'|');
            // Typed so that there is something to leave behind: the second opening must show this
            // field empty and the method unchosen.
            window.ChequeNumber->setText(u"000123"_s);
            fillIn(window, window.AmountEdit->text(), u"Cheque"_s, window.JustPay);
        });
        QVERIFY(DataModule2->getinvoices.locate(u"INVNUMBER"_s, {100}));
        p.run(u"Payinvoice1Click"_s);

        // Added between the two openings, so a method list filled just once would lack it.
        p.practice.exec(u"insert into methodpy (methodpay) values ('Card')"_s);
        p.practice.exec(u"insert into patper (accnumber, title, first, surname) values (9, 'Mr', 'Tim', 'Moss')"_s);
        p.practice.exec(u"insert into invoice (invnumber, accnumber, dat_) values (101, 9, current_date)"_s);
        p.practice.exec(u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
                        "values (4, 9, current_date, 'Review', 20, 101)"_s);
        // Client 9 and his invoice have to exist before he is made current, and the list must then
        // be moved to his invoice 101.
        p.makeCurrent(9);
        QVERIFY(DataModule2->getinvoices.locate(u"INVNUMBER"_s, {101}));
        p.run(u"Payinvoice1Click"_s);

        QCOMPARE(windows.size(), 2);
        QCOMPARE(windows.at(1), windows.at(0));
        // Card comes first although it was added last, so the methods are listed in alphabetical
        // order. Client 9 has no health company and is his own only payer.
        const QStringList expected = {
            u"100.00|-1|Cash,Cheque|Ms Ann Lee,Wellcare|"_s,
            u"20.00|-1|Card,Cash,Cheque|Mr Tim Moss|"_s,
        };
        QCOMPARE(seen, expected);
        // The driver does not choose a payer, so this is the one the window offered, and not Ms
        // Lee from before.
        QCOMPARE(p.value(u"select payfrom from payment where invnumber = 101"_s).toString(), u"Mr Tim Moss"_s);
    }

    void typedAmountsAreCheckedAndNothingIsRecorded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("letters") << "12a" << "\"12a\" is not an amount.";
        QTest::newRow("two points") << "1.2.3" << "\"1.2.3\" is not an amount.";
        // A third decimal is refused and not rounded, since either 10.00 or 10.01 would be a guess
        // at what was meant.
        QTest::newRow("three decimals") << "10.005" << "An amount has at most 2 decimal places.";
        QTest::newRow("negative") << "-10" << "The amount cannot be less than zero.";
    }
    void typedAmountsAreCheckedAndNothingIsRecorded()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        Practice p;
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        // One warning is scripted for one click; it comes up inside fillIn().
        dialogs.expect(BoxKind::Warning, warning);
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            fillIn(window, typed, u"Cash"_s, window.JustPay);
            QVERIFY(window.isVisible());  // still open for the amount to be put right
            // The refused amount left the window open, so it has to be closed here or the command
            // below would not return.
            window.Leave->click();
        });
        p.run(u"Payinvoice1Click"_s);
        QCOMPARE(p.payments(), 0);
        QVERIFY(!p.isPaid(100));
    }

    void paidMeanwhileAtAnotherStation()
    {
        Practice p;
        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            // The other station's payment is made while the window is open, after it has offered
            // 100.00 and before the click. The paid date is set as well, since it is what marks
            // the invoice as paid.
            p.practice.exec(u"execute procedure GEN_NEW_PAYMENT(7, 100, 'Ms Ann Lee', 'Cash', null, 100, 0)"_s);
            p.practice.exec(u"update invoice set datepaid = current_date where invnumber = 100"_s);
            dialogs.expect(BoxKind::Info, "Invoice number 100 is already paid.");
            fillIn(window, u"100"_s, u"Cash"_s, window.JustPay);
        });
        p.run(u"Payinvoice1Click"_s);
        // The one row is the other station's, so the click recorded nothing.
        QCOMPARE(p.payments(), 1);
        QCOMPARE(p.paidOn(100), pounds(100));
    }

    // Without an invoice nothing is required, so the amount starts at 0.00 and the two buttons
    // that pay an invoice are off. No method is chosen here, and the payment is logged all the
    // same.
    void loggedToTheAccount()
    {
        Practice p;
        ModalDrivers drivers;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            QCOMPARE(window.AmountEdit->text(), u"0.00"_s);
            QVERIFY(!window.PayAndPrint->isEnabled());
            QVERIFY(!window.JustPay->isEnabled());
            QVERIFY(window.JustLog->isEnabled());
            window.AmountEdit->setText(u"25"_s);
            window.JustLog->click();
        });
        p.run(u"SpeedButton10Click"_s);
        // All 25 is over-payment and nothing is applied, as there is no invoice for it to go to.
        QCOMPARE(p.value(u"select payover from payment where invnumber is null"_s).toDouble(), 25.0);
        QCOMPARE(p.value(u"select payamount from payment where invnumber is null"_s).toDouble(), 0.0);
        QCOMPARE(DataModule2->getpayments.recordCount(), 1);  // the account page shows it
    }

    // "Use Overpayment" on a payment with 50.00 left over, for the invoice of 100.00.
    void creditOfAnEarlierPayment()
    {
        Practice p;
        p.practice.exec(u"insert into invoice (invnumber, accnumber, dat_, datepaid) values (99, 7, '2024-03-01', '2024-03-01')"_s);
        p.practice.exec(u"insert into payment (paynumber, accnumber, invnumber, paydate, payamount, payover, bankslip) "
                        "values (50, 7, 99, '2024-03-01', 20, 50, 4)"_s);
        // Leaving the account page and coming back refreshes its lists, which were filled before
        // these rows were inserted; the locate calls below need them.
        mainform->PageControl1->setCurrentIndex(Tmainform::PersonalPage);
        mainform->PageControl1->setCurrentIndex(Tmainform::AccountPage);
        // Both lists matter here: the payment list gives the credit and the invoice list the
        // invoice it is used on.
        QVERIFY(DataModule2->getpayments.locate(u"PAYNUMBER"_s, {50}));
        QVERIFY(DataModule2->getinvoices.locate(u"INVNUMBER"_s, {100}));
        QVERIFY(mainform->SpeedButton9->isEnabled());
        ModalDrivers drivers;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            // The amount offered is already less the credit: 100 - 50 = 50.
            QCOMPARE(window.AmountEdit->text(), u"50.00"_s);
            fillIn(window, u"50"_s, u"Cash"_s, window.JustPay);
        });
        mainform->SpeedButton9->click();
        QVERIFY(p.isPaid(100));
        // 50 carried from payment 50 and 50 in cash. The earlier payment stays on invoice 99 with
        // its credit used up.
        QCOMPARE(p.paidOn(100), pounds(100));
        QCOMPARE(p.value(u"select invnumber from payment where paynumber = 50"_s).toInt(), 99);
        QCOMPARE(p.value(u"select payover from payment where paynumber = 50"_s).toDouble(), 0.0);
        // The carried row keeps the date and slip of the payment it came from, which is how it is
        // told from today's cash.
        QCOMPARE(p.value(u"select bankslip from payment where invnumber = 100 and paydate = '2024-03-01'"_s).toInt(), 4);
    }

    // A practice with no payment methods takes payments all the same: the
    // method list is empty, nothing is asked, and the payment has no method.
    void noPaymentMethods_data()
    {
        QTest::addColumn<bool>("logOnly");
        QTest::newRow("paying the invoice") << false;
        QTest::newRow("just logging a payment") << true;
    }
    void noPaymentMethods()
    {
        QFETCH(bool, logOnly);
        Practice p;
        p.practice.exec(u"delete from methodpy"_s);
        QVERIFY(DataModule2->getinvoices.locate(u"INVNUMBER"_s, {100}));
        ModalDrivers drivers;
        // No box is scripted, because a practice without methods must not be asked to choose one.
        ScriptedDialogs dialogs;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            QCOMPARE(window.MethodCombo->count(), 0);
            QCOMPARE(window.MethodCombo->placeholderText(), u"Please select payment method"_s);
            // Typed in both cases, since the logging window has no invoice to take an amount from.
            window.AmountEdit->setText(u"100.00"_s);
            (logOnly ? window.JustLog : window.JustPay)->click();
        });
        p.run(logOnly ? u"SpeedButton10Click"_s : u"Payinvoice1Click"_s);
        QCOMPARE(p.payments(), 1);
        QVERIFY(p.value(u"select methodpay from payment"_s).isNull());
        QCOMPARE(p.isPaid(100), !logOnly);
        // The sum is 100 either way: applied when the invoice is paid, over-payment when it is
        // only logged.
        QCOMPARE(Money::fromVariant(p.value(u"select payamount + payover from payment"_s)), pounds(100));
    }

    // The group's invoice from the main window's Groups page, in two part payments.
    void groupInvoiceFromTheGroupsPage()
    {
        Practice p;
        mainform->PageControl1->setCurrentIndex(Tmainform::GroupsPage);
        DataModule2->GetGroups.open();
        QVERIFY(DataModule2->GetGroups.locate(u"ACCNUMBER"_s, {500}));
        mainform->GroupChoice->findChild<QButtonGroup*>()->button(1)->setChecked(true);
        // Fills the page's invoice list for the chosen group, so it has to come after the group is
        // located and before invoice 200 is looked for.
        DataModule2->RefillGroupPage();
        QVERIFY(DataModule2->GetGroupInvoices.locate(u"INVNUMBER"_s, {200}));

        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            QCOMPARE(window.AmountEdit->text(), u"0.30"_s);
            // The group itself is the only payer, not Bob Fry, whose treatment is on the invoice.
            QCOMPARE(items(*window.ReceivedFrom), QStringList{u"Riverside Runners"_s});
            QVERIFY(window.PayAndPrint->isEnabled());  // the receipt is the group invoice document
            fillIn(window, u"0.10"_s, u"Cash"_s, window.JustPay);
        });
        dialogs.expectQuestion("Do you wish to print a shortfall letter?", Answer::Yes);
        p.run(u"PayInvoice2Click"_s);
        QCOMPARE(p.partPaid(200), pounds(0.10));
        QCOMPARE(p.letters.size(), 1);
        // Marks a letter that is addressed by name, as a group has no title or surname.
        QVERIFY(p.letters[0].groupOrContract);
        QCOMPARE(p.letters[0].name, u"Riverside Runners"_s);
        QCOMPARE(p.letters[0].add1, u"The Track"_s);
        QCOMPARE(p.letters[0].shortfall, pounds(0.20));

        drivers.on(u"TAddPayment"_s, [&](QDialog& dialog) {
            auto& window = static_cast<TAddPayment&>(dialog);
            // 0.30 - 0.10 has to show as 0.20 to the penny, though in doubles it falls just short
            // of it.
            QCOMPARE(window.AmountEdit->text(), u"0.20"_s);
            fillIn(window, u"0.20"_s, u"Cash"_s, window.JustPay);
        });
        p.run(u"PayInvoice2Click"_s);
        QVERIFY(p.isPaid(200));
        // QCOMPARE compares doubles with a small tolerance, so the sum of 0.10 and 0.20 may stand
        // against 0.30 here.
        QCOMPARE(p.value(u"select sum(payamount) from payment where accnumber = 500"_s).toDouble(), 0.30);

        dialogs.expect(BoxKind::Info, "Invoice number 200 is already paid.");
        p.run(u"PayInvoice2Click"_s);
    }

    // The twins of the account screens: the opener's lists and transaction,
    // the one payer, the cheque number only for cheques, the receipt previewed.
    void twins_data()
    {
        QTest::addColumn<bool>("contract");
        QTest::addColumn<int>("invoice");
        QTest::addColumn<int>("account");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("required");
        QTest::newRow("group") << false << 200 << 500 << "Add Group payment" << "Riverside Runners" << "0.30";
        QTest::newRow("contract") << true << 300 << 2 << "Add Contract Payment" << "Acme Ltd" << "250.00";
    }
    void twins()
    {
        QFETCH(bool, contract);
        QFETCH(int, invoice);
        QFETCH(int, account);
        QFETCH(QString, caption);
        QFETCH(QString, payer);
        QFETCH(QString, required);
        Practice p;
        // The account screen's own lists, on its own transaction.
        db::Transaction screen(DataModule2->IBDatabase1);
        // Declared after the transaction and before the window. They are destroyed in the reverse
        // order, so neither the lists nor the window outlive what they point to.
        db::Query invoices(DataModule2->IBDatabase1, &screen);
        invoices.setSQL(u"select * from invoice where accnumber = :account"_s);
        invoices.setParam(u"account"_s, account);
        // Lets the list find its invoice again when it is reopened after the payment, which the
        // check on INVNUMBER at the end relies on.
        invoices.setKeepRowKey(u"INVNUMBER"_s);
        invoices.open();
        QVERIFY(invoices.locate(u"INVNUMBER"_s, {invoice}));
        db::Query payments(DataModule2->IBDatabase1, &screen);
        payments.setSQL(u"select * from payment where accnumber = :account"_s);
        payments.setParam(u"account"_s, account);
        payments.open();

        QList<std::tuple<int, int, report::Destination>> receipts;
        // Stands in for the document window: it notes which receipt was asked for, for which
        // account and where it was to go.
        const auto receipt = [&](int number, int payerAccount, report::Destination destination) {
            receipts << std::tuple{number, payerAccount, destination};
        };
        (contract ? TAddPayment::ShowContractInvoice : TAddPayment::ShowGroupInvoice) = receipt;

        // Both twins are driven through the base class, so one set of checks covers them.
        std::unique_ptr<TAddPayment> window;
        if (contract)
            window = std::make_unique<TfrmContractPayment>();
        else
            window = std::make_unique<TAddGroupPayment>();
        // The invoice, the account and the two lists are set before the window is shown, because
        // showing it fills in the amount and the payer.
        window->PayInvoiceNumber = invoice;
        window->PayAccount = account;
        window->invoices = &invoices;
        window->payments = &payments;
        // Shown without being run modally, so the test goes on at once and needs no driver.
        window->show();
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(window->AmountLabel->text(), u"Amount tendered: "_s);
        QVERIFY(!window->Note->isVisibleTo(window.get()));
        QCOMPARE(window->AmountEdit->text(), required);
        QCOMPARE(items(*window->ReceivedFrom), QStringList{payer});
        // With a single payer there is nothing to choose, so the box is shown but disabled.
        QVERIFY(!window->ReceivedFrom->isEnabled());
        QVERIFY(!window->ChequeNumber->isEnabled());
        // Choosing this method is what enables the cheque number, so it has to come before the
        // number is typed, as it would for a user.
        window->MethodCombo->setCurrentIndex(window->MethodCombo->findText(u"Cheque"_s));
        QVERIFY(window->ChequeNumber->isEnabled());
        window->ChequeNumber->setText(u"000777"_s);
        window->PayAndPrint->click();
        // The hooks are shared by all payment windows and refer to a local list, so they are
        // cleared as soon as the click is done.
        TAddPayment::ShowGroupInvoice = nullptr;
        TAddPayment::ShowContractInvoice = nullptr;

        QCOMPARE(window->result(), int(QDialog::Accepted));
        QVERIFY(p.isPaid(invoice));
        QCOMPARE(p.value(u"select chequenum from payment where accnumber = :a"_s, {{u"a"_s, account}}).toString(),
                 u"000777"_s);
        QCOMPARE(p.value(u"select payfrom from payment where accnumber = :a"_s, {{u"a"_s, account}}).toString(), payer);
        // Committed with the screen's transaction, its lists open again on the invoice.
        QVERIFY(!screen.active() || !screen.hasPendingEdits());
        QVERIFY(invoices.isOpen());
        QCOMPARE(invoices.field(u"INVNUMBER"_s).asInteger(), invoice);
        // A paid date in the list shows that it was read again after the payment and not just left
        // open.
        QVERIFY(!invoices.field(u"DATEPAID"_s).isNull());
        QCOMPARE(receipts.size(), 1);
        // Exactly one receipt, for this invoice and account, and sent to the screen: the twins
        // preview it, while the client's window prints.
        QCOMPARE(receipts[0], (std::tuple{invoice, account, report::Destination::Screen}));
    }
};

QTEST_MAIN(tst_PaymentWindows)
#include "tst_paymentwindows.moc"
