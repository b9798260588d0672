// Paying in at the bank: slips of payments made, refused and taken away,
// banks taken away with their slips, and the printed slips.

#include "billing/bankslip.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/report/output.h"
#include "platform/report/previewwindow.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using billing::PayingIn;
using billing::TBankslipForm;
using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Bank 1 (Northbank) and bank 2; client 7 with payments 1 (cash 40.00) and
// 2 (cheque 25.00 with 5.00 over); payment 3 of client 8 (cash 10.00) on
// slip 50 of bank 2, with income line 60 of source 5; income line 61 on no
// slip. The next slip number is 51.
class Practice : public testing::ProgramPractice {
public:
    // Payments 1 and 2 are inserted without a slip number, and that null is what marks them as
    // waiting to be paid in. RESETGENS runs after slip 50 is in, so the first slip created gets
    // 51. The waiting payments come to 40 cash and 25 + 5 by cheque, 70 in all.
    Practice()
        : ProgramPractice({
              u"insert into bank (bank, name, accname, account, sortcode) values (1, 'Northbank', 'Clinic', '123', '10-20-30')"_s,
              u"insert into bank (bank, name, accname) values (2, 'Southbank', 'Clinic 2')"_s,
              u"insert into patper (accnumber, title, first, surname) values (7, 'Ms', 'Ann', 'Lee')"_s,
              u"insert into patper (accnumber, first, surname) values (8, 'Bob', 'Fry')"_s,
              u"insert into payment (paynumber, accnumber, paydate, payamount, payover, methodpay, payfrom) "
              "values (1, 7, '2024-03-01', 40, 0, 'Cash', 'Ann Lee')"_s,
              u"insert into payment (paynumber, accnumber, paydate, payamount, payover, methodpay, chequenum, payfrom) "
              "values (2, 7, '2024-03-02', 25, 5, 'Cheque', '100200', 'Ann Lee')"_s,
              u"insert into bankslip (bankslip, bank, dat_, otherincome) values (50, 2, '2024-02-01', '0')"_s,
              u"insert into payment (paynumber, accnumber, paydate, payamount, payover, methodpay, bankslip) "
              "values (3, 8, '2024-01-30', 10, 0, 'Cash', 50)"_s,
              u"insert into incacc (incaccnum, name) values (5, 'Room hire')"_s,
              u"insert into incsub (prim, incaccnum, dat_, amount, quantity, slipnum) values (60, 5, '2024-01-30', 20, 1, 50)"_s,
              u"insert into incsub (prim, incaccnum, dat_, amount, quantity) values (61, 5, '2024-01-31', 15, 1)"_s,
              u"execute procedure RESETGENS"_s,
          })
    {
    }
    QVariant count(const QString& sql) { return value(sql); }
    // The payments on some slip, by number.
    QList<int> banked()
    {
        // The numbers are tried in ascending order, so the result can be compared directly with a
        // sorted list. A payment whose slip number is null is left out.
        QList<int> numbers;
        for (int payment : {1, 2, 3}) {
            if (!value(u"select bankslip from payment where paynumber = :p"_s, {{u"p"_s, payment}}).isNull())
                numbers << payment;
        }
        return numbers;
    }
    int slipOf(int payment)
    {
        // A payment on no slip gives 0, because a null value converts to 0.
        return value(u"select bankslip from payment where paynumber = :p"_s, {{u"p"_s, payment}}).toInt();
    }
    // Counts the slips of all banks together; the count is 1 to begin with, for slip 50.
    int slips() { return value(u"select count(*) from bankslip"_s).toInt(); }
};

// Selects the rows of the payments with these numbers, as Ctrl+click does.
void select(TBankslipForm& window, const QList<int>& numbers)
{
    QCoreApplication::processEvents();  // the grid shows the rows read again
    QTableView& view = window.PaymentGrid->view();
    // The old selection is cleared once, and then each row is added to the new one, so exactly the
    // payments asked for end up selected.
    view.selectionModel()->clearSelection();
    // A row's place in the dataset is used as its row in the grid, so both must be in the same
    // order. A number that is not listed is passed over silently.
    for (int row = 0; row < window.payments.fetchedCount(); ++row) {
        if (numbers.contains(window.payments.rowAt(row).value(u"PAYNUMBER"_s).toInt()))
            view.selectionModel()->select(window.PaymentGrid->model().index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QList<int> listed(TBankslipForm& window)
{
    QList<int> numbers;
    // Returning true carries the walk on to the next row. The numbers come in the order of the
    // window's dataset, which the tests compare as well.
    window.payments.forEachRow([&](const db::RowRef& row) {
        numbers << row.value(u"PAYNUMBER"_s).toInt();
        return true;
    });
    return numbers;
}

// A failed QVERIFY leaves just this helper: the test is marked as failed, but its remaining lines
// still run.
void goToBank(TBankslipForm& window, int bank) { QVERIFY(window.banks.locate(u"BANK"_s, {bank})); }
void goToSlip(TBankslipForm& window, int slip) { QVERIFY(window.slips.locate(u"BANKSLIP"_s, {slip})); }

// The same text is thrown as the error and expected in the message box, which shows that the user
// sees the database error unchanged.
QString fault() { return u"The disk is full"_s; }

}  // namespace

// Most tests look at both sides: the tables through Practice, and the window's own list, which has
// to be read again after each change.
class tst_PayingInSlips : public QObject {
    Q_OBJECT

private slots:
    void slipHoldsTheChosenPayments()
    {
        Practice p;
        TBankslipForm window;
        QCOMPARE(window.windowTitle(), u"Bank Paying In Slips"_s);
        // Payments of every client are offered as long as they have no slip; payment 3 is missing
        // because it is on slip 50.
        QCOMPARE(listed(window), (QList<int>{1, 2}));
        goToBank(window, 1);
        window.NewSlipDate->setDate(QDate(2024, 3, 8));
        select(window, {1, 2});
        // The button can be used while payments are selected. It is disabled again below, when
        // none are left to choose.
        QVERIFY(window.CreateButton->isEnabled());
        window.CreateButton->click();

        QCOMPARE(p.slipOf(1), 51);
        QCOMPARE(p.slipOf(2), 51);
        // The slip carries the date chosen in the window, not the day it was made.
        QCOMPARE(p.value(u"select dat_ from bankslip where bankslip = 51"_s).toDate(), QDate(2024, 3, 8));
        QCOMPARE(p.value(u"select bank from bankslip where bankslip = 51"_s).toInt(), 1);
        // A slip made from payments is marked '0'; a slip of other income is marked '1' and prints
        // different lines.
        QCOMPARE(p.value(u"select otherincome from bankslip where bankslip = 51"_s).toString(), u"0"_s);
        QVERIFY(listed(window).isEmpty());
        QCOMPARE(window.slips.field(u"BANKSLIP"_s).asInteger(), 51);  // newest first
        QVERIFY(!window.CreateButton->isEnabled());

        // Printed: a line a payment, a line a method, amounts and over-payments together.
        QStringList printed;
        // The handler takes the document instead of a printer. It writes to a local list by
        // reference, so the previous handler must be put back before this test ends.
        const report::PrintHandler previous =
            report::setPrintHandler([&](const report::Document& document, const QString&) { printed = document.allTexts(); });
        window.PrintClick();
        report::setPrintHandler(previous);
        // 40.00 is the cash payment and 5.00 the amount over on the cheque. 30.00 is on no single
        // payment: it is the cheque method's line, 25.00 + 5.00.
        for (const QString& text : {u"Paying-in Slip Number"_s, u"51"_s, u"Northbank"_s, u"10-20-30"_s, u"Ms Ann Lee"_s,
                                    u"100200"_s, Money::fromPennies(4000).toString(), Money::fromPennies(500).toString(),
                                    Money::fromPennies(3000).toString()})
            QVERIFY2(printed.contains(text), qPrintable(text));
        // The total takes in the amount over: 40.00 + 25.00 + 5.00 = 70.00.
        QVERIFY(printed.contains(u"Total payments and overpayments banked:  "_s + Money::fromPennies(7000).toString()));
    }

    // The slip is written whole or not at all, whatever step fails.
    void failingSlipLeavesNothing_data()
    {
        QTest::addColumn<int>("failingStep");
        // The rows stop the work at three points: with nothing written yet, with payments stamped
        // but no slip, and with both written.
        QTest::newRow("slip number drawn") << int(PayingIn::Step::NumberDrawn);
        QTest::newRow("payments stamped") << int(PayingIn::Step::PaymentsStamped);
        QTest::newRow("slip inserted") << int(PayingIn::Step::SlipInserted);
    }
    void failingSlipLeavesNothing()
    {
        QFETCH(int, failingStep);
        Practice p;
        ScriptedDialogs dialogs;
        TBankslipForm window;
        goToBank(window, 1);
        // The hook is called at each step of making the slip and throws at the chosen one, so the
        // failure strikes in the middle of the work. The other steps pass untouched.
        window.payingIn.onStep = [failingStep](PayingIn::Step step) {
            if (int(step) == failingStep)
                throw db::Error(fault());
        };
        select(window, {1, 2});
        dialogs.expect(BoxKind::Info, fault());
        // The window must catch the error and show it; if it escaped from here, the test would end
        // at this call.
        window.CreateSlipClick();
        // Payments 1 and 2 must have lost any stamp, no second slip may exist, and the window must
        // offer both payments again.
        QCOMPARE(p.banked(), QList<int>{3});
        QCOMPARE(p.slips(), 1);
        QCOMPARE(listed(window), (QList<int>{1, 2}));

        // Nothing was left half done: the next slip is whole.
        window.payingIn.onStep = nullptr;
        // Choosing payment 2 alone shows that the retry takes what is selected now and nothing
        // from the failed attempt: payment 1 stays unbanked, and slip 50 is joined by one new
        // slip.
        select(window, {2});

        window.CreateSlipClick();
        QCOMPARE(p.banked(), (QList<int>{2, 3}));
        QCOMPARE(p.slips(), 2);
    }

    // Another station, between this one's choosing and its "Create": the
    // payment goes on one slip only; a bank taken away takes no slip.
    void anotherStationMeanwhile_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QList<int>>("banked");
        // One payment taken elsewhere refuses the whole slip. Payment 1 was still free, yet it is
        // not banked either, so the result is 2 and 3.
        QTest::newRow("banks payment 2")
            << u"update payment set bankslip = 50 where paynumber = 2"_s
            << u"Payment 2 is no longer waiting to be paid in: it has been banked on another slip or removed "
               "meanwhile, so nothing was banked.\rPlease select the payments again."_s
            << QList<int>{2, 3};
        // The payments are still free here, but the slip would belong to a bank that no longer
        // exists.
        QTest::newRow("deletes the bank") << u"delete from bank where bank = 1"_s
                                          << u"This bank account has been removed by another user meanwhile.\r"
                                             "Please choose the bank again."_s
                                          << QList<int>{3};
    }
    void anotherStationMeanwhile()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, refusal);
        QFETCH(QList<int>, banked);
        Practice p;
        ScriptedDialogs dialogs;
        TBankslipForm window;
        goToBank(window, 1);
        select(window, {1, 2});
        // The change comes after the selection, so the window still lists the old rows. The
        // refusal must therefore come from a check against the database when the slip is made.
        p.practice.exec(meanwhile);
        dialogs.expect(BoxKind::Info, refusal);
        window.CreateSlipClick();
        QCOMPARE(p.banked(), banked);
        QCOMPARE(p.slips(), 1);
        // Payment 3 was not part of the selection, and its slip must be untouched in both cases.
        QCOMPARE(p.slipOf(3), 50);
    }

    // A station still writing the payment holds it: this one's slip is refused.
    void paymentBeingBankedElsewhere()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TBankslipForm window;
        goToBank(window, 1);
        select(window, {1, 2});
        // This transaction stays open with its update uncommitted, so it holds payment 1 while the
        // window tries to bank it.
        db::Transaction other(p.practice.connection());
        db::Query stamp(p.practice.connection(), &other);
        stamp.setSQL(u"update payment set bankslip = 50 where paynumber = 1"_s);
        stamp.execSQL();
        // Any wording is accepted; what counts is that the user is told.
        dialogs.expect(BoxKind::Info, TextMatch::any());
        window.CreateSlipClick();
        // The other station's change is undone before the tables are read, so a stamp found on
        // payment 1 or 2 could only come from the refused slip.
        other.rollback();
        QCOMPARE(p.banked(), QList<int>{3});
        QCOMPARE(p.slips(), 1);
    }

    // Taking a slip or a bank away frees what was banked with it.
    void deletingFreesWhatWasBanked_data()
    {
        QTest::addColumn<bool>("wholeBank");
        QTest::newRow("the slip") << false;
        QTest::newRow("its bank") << true;
    }
    void deletingFreesWhatWasBanked()
    {
        QFETCH(bool, wholeBank);
        Practice p;
        ScriptedDialogs dialogs;
        TBankslipForm window;
        if (wholeBank) {
            goToBank(window, 2);
            // Deleting a bank asks first because its slips go with it. Deleting a single slip has
            // no question scripted in the other branch.
            dialogs.expectQuestion("Warning! Deleting a bank account removes bankslips too.\rRemove this bank?",
                                   Answer::Yes);
            window.BankNavigator->button(db::NavigatorButton::Delete)->click();
            QCOMPARE(p.value(u"select count(*) from bank"_s).toInt(), 1);
        } else {
            goToSlip(window, 50);
            window.SlipNavigator->button(db::NavigatorButton::Delete)->click();
            QCOMPARE(p.value(u"select count(*) from bank"_s).toInt(), 2);
        }
        // Slip 50 was the one slip there, so both ways must end with none.
        QCOMPARE(p.slips(), 0);
        QVERIFY(p.banked().isEmpty());
        QVERIFY(p.value(u"select slipnum from incsub where prim = 60"_s).isNull());
        // Payment 3 is waiting again and must appear in the window without its being reopened.
        QCOMPARE(listed(window), (QList<int>{1, 2, 3}));
    }

    void bankKeptWhenTheUserSaysNo()
    {
        Practice p;
        ScriptedDialogs dialogs;
        TBankslipForm window;
        goToBank(window, 2);
        // The start of the question is enough here, as the full wording is checked in the test
        // above.
        dialogs.expectQuestion(TextMatch::startsWith(u"Warning! Deleting a bank account"_s), Answer::No);
        window.BankNavigator->button(db::NavigatorButton::Delete)->click();
        QCOMPARE(p.value(u"select count(*) from bank"_s).toInt(), 2);
        QCOMPARE(p.slipOf(3), 50);
    }

    // Payments are taken back by unpaying their invoice, never here.
    void unbankedPaymentsAreNeitherAddedNorDeleted()
    {
        Practice p;
        TBankslipForm window;
        QVERIFY(!window.PaymentNavigator->button(db::NavigatorButton::Delete)->isVisibleTo(&window));
        QVERIFY(!window.PaymentNavigator->button(db::NavigatorButton::Insert)->isVisibleTo(&window));
        // Hiding the buttons is not enough, since code or a key can reach the dataset directly.
        // The dataset itself has to refuse both calls.
        QVERIFY_THROWS_EXCEPTION(db::Error, window.payments.remove());
        QVERIFY_THROWS_EXCEPTION(db::Error, window.payments.append());
        window.PaymentGrid->view().setFocus();
        // The Insert key in the grid is another way to start a row; the dataset must stay in
        // browse state.
        QTest::keyClick(&window.PaymentGrid->view(), Qt::Key_Insert);
        QCOMPARE(window.payments.state(), db::DatasetState::Browse);
        QCOMPARE(p.value(u"select count(*) from payment"_s).toInt(), 3);
    }

    void otherIncomeSlipPrintsItsLines()
    {
        Practice p;
        // Switching the mark to '1' makes slip 50 print its income lines in place of its payments.
        p.practice.exec(u"update bankslip set otherincome = '1' where bankslip = 50"_s);
        p.practice.exec(u"insert into incsub (prim, incaccnum, dat_, amount, vat, quantity, slipnum, chequenum) "
                        "values (62, 5, '2024-01-30', 10, 2, 3, 50, '7')"_s);
        ModalDrivers drivers;
        QStringList printed;
        // The preview is modal, so its driver is set before PreviewClick(). The texts are copied
        // out while the window is still open, and reject() then lets the call return.
        drivers.on(u"report::PreviewWindow"_s, [&](QDialog& dialog) {
            printed = static_cast<report::PreviewWindow&>(dialog).document().allTexts();
            dialog.reject();
        });
        TBankslipForm window;
        goToSlip(window, 50);
        window.PreviewClick();
        QVERIFY(printed.contains(u"Room hire"_s));
        QVERIFY(printed.contains(Money::fromPennies(2000).toString()));
        QVERIFY(printed.contains(Money::fromPennies(3600).toString()));  // 3 x (10.00 + 2.00)
        QVERIFY(printed.contains(u"Total payments banked:  "_s + Money::fromPennies(5600).toString()));
        // Bob Fry's payment 3 is still stamped with slip 50, but a slip of other income does not
        // list payments.
        QVERIFY(!printed.contains(u"Bob Fry"_s));
    }
};

QTEST_MAIN(tst_PayingInSlips)
#include "tst_payinginslips.moc"
