// The payment engine: what each payment writes, the money received adding
// up, payments at two stations, and the amounts users type.

#include "billing/paymentengine.h"
#include "platform/db/transaction.h"
#include "support/temp_practice.h"

#include <QtTest>

using billing::PaymentEngine;
using billing::PaymentPlan;
using billing::PaymentRefused;
using billing::Tender;
using namespace Qt::StringLiterals;

namespace {

// The test tables hold doubles, and this turns them into Money before they are used or compared,
// so that sums such as 0.10 + 0.20 are checked as money and not as binary fractions.
Money pounds(double amount) { return Money::fromDouble(amount); }

// Client 7 pays `amount` on invoice 100, using the credit of `creditFrom` when given.
Tender payingInvoice100(double amount, std::optional<int> creditFrom = {})
{
    // Just these four fields are set. A test that checks the payer, the method or the cheque
    // number sets them on the tender it gets back.
    Tender tender;
    tender.account = 7;
    tender.invoice = 100;
    tender.creditFrom = creditFrom;
    tender.amount = pounds(amount);
    return tender;
}

// Client 7 with invoice 100 of `total` (two lines, one with VAT), `partPaid`
// of it paid before by payment 40, and payment 50 of an earlier, paid
// invoice 99 with `credit` over-paid on it, paid in on slip 3.
class Practice : public testing::TempPractice {
public:
    // Every test that needs a database starts from this state. The money received at the start is
    // 10 + partPaid + credit, in one payment row (50) or, with a part payment, two (40 and 50).
    Practice(double total, double partPaid, double credit)
    {
        exec(u"insert into patper (accnumber, title, first, surname) values (7, 'Ms', 'Ann', 'Lee')"_s);
        // PARTPAID repeats the amount of payment 40, so the invoice and its payments agree before
        // the engine runs. With nothing part paid the column holds 0 and not null.
        exec(u"insert into invoice (invnumber, accnumber, dat_, partpaid) values (100, 7, current_date, %1)"_s.arg(partPaid));
        // The second line below adds 0.40 and 0.10 VAT, so this one is charged 0.50 less than the
        // total: 99.50 for an invoice of 100.00. For the 0.30 invoice it comes to -0.20, which
        // still adds up to 0.30.
        exec(u"insert into pattreat (treatnum, accnumber, dat_, line, charge, vat, invnumber) "
             "values (1, 7, current_date, 'Assessment', %1, null, 100)"_s.arg(total - 0.5));
        exec(u"insert into pattreat (treatnum, accnumber, dat_, line, charge, vat, invnumber) "
             "values (2, 7, current_date, 'Tape', 0.4, 0.1, 100)"_s);
        // Payment 40 has no over-payment, which the refusal of a payment with no credit left
        // relies on.
        if (partPaid > 0)
            exec(u"insert into payment (paynumber, accnumber, invnumber, paydate, payamount, payover) "
                 "values (40, 7, 100, current_date, %1, 0)"_s.arg(partPaid));
        // The paid date is what makes invoice 99 a paid one. It has no treatment lines.
        exec(u"insert into invoice (invnumber, accnumber, dat_, datepaid) values (99, 7, '2024-01-05', '2024-01-05')"_s);
        // Payment 50 is there even when the credit is 0. Its past date, slip 3 and method Cash are
        // unlike those of any payment made by the tests, so a row carried from it can be
        // recognised.
        exec(u"insert into payment (paynumber, accnumber, invnumber, paydate, payamount, payover, bankslip, methodpay) "
             "values (50, 7, 99, '2024-01-05', 10, %1, 3, 'Cash')"_s.arg(credit));
        // Runs after the inserts, whose numbers are given by hand. The tests find new payments as
        // the highest number or as numbers above 50, so the numbers handed out next have to lie
        // above those used here.
        exec(u"execute procedure RESETGENS"_s);
    }

    QVariant value(const QString& sql) { return testing::valueOf(connection(), sql); }
    // Everything received on the account: what each row applied and what it left over.
    Money received() { return Money::fromVariant(value(u"select sum(payamount + payover) from payment"_s)); }
    // Counts the payments of all accounts, so a stray row for another account would show too.
    int rows() { return value(u"select count(*) from payment"_s).toInt(); }
    // What client 7 holds (positive) or owes (negative).
    Money balance()
    {
        // The procedure runs in a transaction of its own, which lasts for this call, and not in
        // the one the test pays in.
        db::Transaction read(connection());
        db::StoredProc balance(connection(), &read);
        balance.setProcedureName(u"PATBALANCE"_s);
        balance.setParam(u"ACCOUNT"_s, 7);
        balance.execProc();
        return Money::fromVariant(balance.output(u"BALANCE1"_s));
    }
};

}  // namespace

// Each test that touches the database builds its own Practice, so nothing carries over from one
// data row to the next. The tests check the tables as well as what the engine returns, since a
// right plan could still be written wrongly.
class tst_PaymentEngine : public QObject {
    Q_OBJECT

private slots:
    // Two sums hold in each row and should hold in new ones: tendered = applied + over, and
    // partPaid + creditUsed + applied + shortfall = total. For "credit smaller, with money" that
    // is 10 = 10 + 0 and 0 + 25 + 10 + 5 = 40.
    void plans_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("partPaid");
        QTest::addColumn<double>("credit");  // of payment 50; used only when > 0
        QTest::addColumn<double>("tendered");
        QTest::addColumn<double>("applied");    // the new payment's amount (none when nothing is tendered)
        QTest::addColumn<double>("over");       // and its over-payment
        QTest::addColumn<double>("creditUsed");  // the row carried from payment 50
        QTest::addColumn<QVariant>("paidAfter");  // PARTPAID, null once paid
        QTest::addColumn<double>("shortfall");
        // A default QVariant is null, which is how a row says that the invoice ends up paid:
        // DATEPAID set and nothing left in PARTPAID.
        const QVariant paid;
        QTest::newRow("exact") << 100.0 << 0.0 << 0.0 << 100.0 << 100.0 << 0.0 << 0.0 << paid << 0.0;
        QTest::newRow("short") << 100.0 << 0.0 << 0.0 << 30.0 << 30.0 << 0.0 << 0.0 << QVariant(30.0) << 70.0;
        QTest::newRow("over") << 100.0 << 0.0 << 0.0 << 120.0 << 100.0 << 20.0 << 0.0 << paid << 0.0;
        QTest::newRow("part paid, then the rest") << 100.0 << 30.0 << 0.0 << 70.0 << 70.0 << 0.0 << 0.0 << paid << 0.0;
        QTest::newRow("part paid, then short") << 100.0 << 30.0 << 0.0 << 20.0 << 20.0 << 0.0 << 0.0 << QVariant(50.0) << 50.0;
        QTest::newRow("part paid, then over") << 100.0 << 30.0 << 0.0 << 90.0 << 70.0 << 20.0 << 0.0 << paid << 0.0;
        // In doubles 0.30 - 0.10 - 0.20 is not quite zero, which would leave the invoice unpaid by
        // a sliver. It has to come out as paid.
        QTest::newRow("pennies add up") << 0.30 << 0.10 << 0.0 << 0.20 << 0.20 << 0.0 << 0.0 << paid << 0.0;
        // The credit is used before the money: 25 of the 40 comes from payment 50, then the 10
        // tendered, so PARTPAID becomes 35 and 5 is short.
        QTest::newRow("credit smaller, with money") << 40.0 << 0.0 << 25.0 << 10.0 << 10.0 << 0.0 << 25.0 << QVariant(35.0) << 5.0;
        QTest::newRow("credit equal") << 40.0 << 0.0 << 40.0 << 0.0 << 0.0 << 0.0 << 40.0 << paid << 0.0;
        QTest::newRow("credit larger") << 40.0 << 0.0 << 50.0 << 0.0 << 0.0 << 0.0 << 40.0 << paid << 0.0;
        // Only what is still owed is taken from the credit: 40 - 15 = 25, which leaves 25 of the
        // 50 on payment 50.
        QTest::newRow("credit larger, part paid") << 40.0 << 15.0 << 50.0 << 0.0 << 0.0 << 0.0 << 25.0 << paid << 0.0;
        // Since the credit goes first and covers all 40, none of the 5 tendered is applied and the
        // whole of it is over-payment.
        QTest::newRow("credit covers, money over") << 40.0 << 0.0 << 50.0 << 5.0 << 0.0 << 5.0 << 40.0 << paid << 0.0;
        // With no money and no credit no payment row is written, and PARTPAID stays at the 10 paid
        // before.
        QTest::newRow("nothing tendered") << 40.0 << 10.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << QVariant(10.0) << 30.0;
    }
    void plans()
    {
        QFETCH(double, total);
        QFETCH(double, partPaid);
        QFETCH(double, credit);
        QFETCH(double, tendered);
        QFETCH(double, applied);
        QFETCH(double, over);
        QFETCH(double, creditUsed);
        QFETCH(QVariant, paidAfter);
        QFETCH(double, shortfall);
        Practice p(total, partPaid, credit);
        // Read before the engine writes, so that the checks below measure just what this payment
        // added.
        const Money before = p.received();
        const int rowsBefore = p.rows();

        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        // Payment 50 is named only when it has credit, because a payment without an over-payment
        // is refused as a source of credit.
        Tender tender = payingInvoice100(tendered, credit > 0 ? std::optional<int>(50) : std::nullopt);
        // Longer than what is stored: the check on PAYFROM below expects the first 40 characters,
        // ending in the middle of "indeed".
        tender.payer = u"Ms Ann Lee, who has a very long name indeed to be cut"_s;
        tender.method = u"Cheque"_s;
        tender.cheque = u"000123"_s;
        const PaymentPlan plan = engine.pay(tender);
        transaction.commit();

        QCOMPARE(plan.shortfall, pounds(shortfall));
        QCOMPARE(plan.applied, pounds(applied));
        QCOMPARE(plan.over, pounds(over));
        QCOMPARE(plan.creditUsed, pounds(creditUsed));
        // The rows written add up to the money received.
        QCOMPARE(p.received(), before + pounds(tendered));
        // The two comparisons count as 0 or 1: one row for money tendered and one for credit
        // carried over. With both, as in "credit smaller, with money", the count goes from 1 to 3.
        // The credit row moves money already received, so it adds nothing to the sum above.
        QCOMPARE(p.rows(), rowsBefore + (tendered > 0) + (creditUsed > 0));

        // DATEPAID is null exactly when the row expects a PARTPAID value, so an invoice is either
        // part paid or paid.
        QCOMPARE(p.value(u"select datepaid from invoice where invnumber = 100"_s).isNull(), !paidAfter.isNull());
        if (paidAfter.isNull())
            QCOMPARE(p.value(u"select datepaid from invoice where invnumber = 100"_s).toDate(), QDate::currentDate());
        // Both sides go through the same conversion, so a null column meets a null expectation as
        // the same amount.
        QCOMPARE(Money::fromVariant(p.value(u"select partpaid from invoice where invnumber = 100"_s)),
                 Money::fromVariant(paidAfter));

        if (tendered > 0) {
            // The highest number has to be the row of the money tendered. When credit is used as
            // well, its row must therefore be numbered first: for "credit smaller, with money"
            // this finds the 10 and not the 25.
            const QString last = u"select %1 from payment where paynumber = (select max(paynumber) from payment)"_s;
            QCOMPARE(Money::fromVariant(p.value(last.arg(u"payamount"_s))), pounds(applied));
            QCOMPARE(Money::fromVariant(p.value(last.arg(u"payover"_s))), pounds(over));
            QCOMPARE(p.value(last.arg(u"invnumber"_s)).toInt(), 100);
            QCOMPARE(p.value(last.arg(u"payfrom"_s)).toString(), u"Ms Ann Lee, who has a very long name ind"_s);
            QCOMPARE(p.value(last.arg(u"methodpay"_s)).toString(), u"Cheque"_s);
            QCOMPARE(p.value(last.arg(u"paydate"_s)).toDate(), QDate::currentDate());
        }
        // The earlier payment keeps its invoice and what is left of its credit;
        // the credit used is a payment of this invoice from the same day and slip.
        QCOMPARE(p.value(u"select invnumber from payment where paynumber = 50"_s).toInt(), 99);
        // The credit used is taken off payment 50, so it cannot be spent twice: 50 - 40 leaves 10,
        // and 25 - 25 leaves 0.
        QCOMPARE(Money::fromVariant(p.value(u"select payover from payment where paynumber = 50"_s)),
                 pounds(credit - creditUsed));
        // The past date tells the carried row from the row of the money tendered, which is dated
        // today although it is for the same invoice.
        const QString carried =
            u"select %1 from payment where paynumber > 50 and invnumber = 100 and paydate = '2024-01-05'"_s;
        QCOMPARE(p.value(carried.arg(u"count(*)"_s)).toInt(), creditUsed > 0 ? 1 : 0);
        if (creditUsed > 0) {
            QCOMPARE(Money::fromVariant(p.value(carried.arg(u"payamount"_s))), pounds(creditUsed));
            QCOMPARE(p.value(carried.arg(u"bankslip"_s)).toInt(), 3);
            QCOMPARE(p.value(carried.arg(u"methodpay"_s)).toString(), u"Cash"_s);
        }
        // The practitioners' dues follow what the invoice received.
        QCOMPARE(Money::fromVariant(p.value(u"select sum(amountpaid) from pracpayments"_s)),
                 pounds(applied + creditUsed));
    }

    // A payment logged without an invoice is held wholly as over-payment: 12.50 in PAYOVER and 0
    // in PAYAMOUNT. That is the form in which assigning it later, or using it as credit, finds it.
    void loggingOnly()
    {
        Practice p(40, 0, 0);
        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        Tender tender;
        tender.account = 7;
        tender.amount = pounds(12.5);
        engine.log(tender);
        transaction.commit();
        const QString last = u"select %1 from payment where paynumber = (select max(paynumber) from payment)"_s;
        QCOMPARE(p.value(last.arg(u"invnumber"_s)), QVariant());
        QCOMPARE(Money::fromVariant(p.value(last.arg(u"payamount"_s))), Money());
        QCOMPARE(Money::fromVariant(p.value(last.arg(u"payover"_s))), pounds(12.5));
        QCOMPARE(p.value(last.arg(u"methodpay"_s)), QVariant());  // none chosen: no placeholder stored

        // Logging nothing is refused, while paying an invoice with nothing tendered is allowed, as
        // the plans above show.
        tender.amount = Money();
        QVERIFY_THROWS_EXCEPTION(PaymentRefused, engine.log(tender));
    }

    void assigningLoggedPayments_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("partPaid");
        // Both logged payments together come to 50, which the totals below are set against.
        QTest::addColumn<QList<int>>("chosen");  // 61 and 62 are logged (30 and 20), 50 is on invoice 99
        QTest::addColumn<QVariant>("paidAfter");  // PARTPAID; null once paid
        QTest::addColumn<QString>("refusal");
        QTest::newRow("settles exactly") << 50.0 << 0.0 << QList<int>{61, 62} << QVariant() << "";
        QTest::newRow("settles the rest") << 100.0 << 50.0 << QList<int>{61, 62} << QVariant() << "";
        QTest::newRow("part pays") << 100.0 << 0.0 << QList<int>{61, 62} << QVariant(50.0) << "";
        // Payment 50 belongs to invoice 99 already and is skipped without an error, its credit of
        // 5 included: 10 + 30 gives 40, not 45.
        QTest::newRow("assigned ones passed over") << 100.0 << 10.0 << QList<int>{50, 61} << QVariant(40.0) << "";
        // 50 chosen against 45 owed is refused as a whole. The engine does not assign a part and
        // leave the rest over.
        QTest::newRow("more than owed") << 45.0 << 0.0 << QList<int>{61, 62} << QVariant()
                                        << "Kestrix cannot assign payments that are higher than the invoice amount";
        // Skipping assigned payments leaves nothing to assign here, and that is refused instead of
        // passing as a success that did nothing.
        QTest::newRow("none unassigned") << 100.0 << 0.0 << QList<int>{50} << QVariant()
                                         << "None of the selected payments is waiting to be assigned to an invoice.";
    }
    void assigningLoggedPayments()
    {
        QFETCH(double, total);
        QFETCH(double, partPaid);
        QFETCH(QList<int>, chosen);
        QFETCH(QVariant, paidAfter);
        QFETCH(QString, refusal);
        Practice p(total, partPaid, 5);
        // Written as the engine logs them: no invoice, nothing applied, the whole amount over.
        p.exec(u"insert into payment (paynumber, accnumber, paydate, payamount, payover) values (61, 7, current_date, 0, 30)"_s);
        p.exec(u"insert into payment (paynumber, accnumber, paydate, payamount, payover) values (62, 7, current_date, 0, 20)"_s);
        const Money before = p.received();
        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        // One body serves both outcomes. If a refusal was expected and none came, the QVERIFY2
        // fails; if one came, the catch compares its text, and an unexpected refusal fails there
        // against the empty string.
        try {
            engine.assign(100, chosen);
            transaction.commit();
            QVERIFY2(refusal.isEmpty(), "assigned");
        } catch (const PaymentRefused& refused) {
            QCOMPARE(refused.text(), refusal);
            transaction.rollback();
            // Numbers above 60 leave out payment 40, which is on invoice 100 from the start when
            // it is part paid. Neither logged payment may have moved to the invoice after the
            // rollback.
            QCOMPARE(p.value(u"select count(*) from payment where invnumber = 100 and paynumber > 60"_s).toInt(), 0);
            return;
        }
        // Assigning moves money from PAYOVER to PAYAMOUNT within the payments, so the total
        // received must not change.
        QCOMPARE(p.received(), before);
        QCOMPARE(p.value(u"select datepaid from invoice where invnumber = 100"_s).isNull(), !paidAfter.isNull());
        QCOMPARE(Money::fromVariant(p.value(u"select partpaid from invoice where invnumber = 100"_s)),
                 Money::fromVariant(paidAfter));
        // Payment 61 is chosen in each row that succeeds and 62 is not, so the checks on a single
        // payment use 61.
        QCOMPARE(Money::fromVariant(p.value(u"select payamount from payment where paynumber = 61"_s)), pounds(30));
        QCOMPARE(Money::fromVariant(p.value(u"select payover from payment where paynumber = 61"_s)), Money());
        QCOMPARE(p.value(u"select invnumber from payment where paynumber = 61"_s).toInt(), 100);
        QCOMPARE(p.value(u"select invnumber from payment where paynumber = 50"_s).toInt(), 99);
    }

    // Unpaying an invoice paid partly from an earlier over-payment deletes
    // the money taken now and gives the credit back to the account.
    void unpayingGivesTheCreditBack()
    {
        // Received at the start is 10 + 25 = 35. The payment below adds 10 and carries the 25 to
        // invoice 100, which then has 35 of its 40.
        Practice p(40, 0, 25);
        const Money before = p.received();
        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        engine.pay(payingInvoice100(10, 50));
        transaction.commit();

        p.exec(u"execute procedure UNPAY_INVOICE 100"_s);
        QCOMPARE(p.received(), before);
        QCOMPARE(p.value(u"select count(*) from payment where invnumber = 100"_s).toInt(), 0);
        // Summed over all payments: payment 50 gave up its credit when it was used, and the 25 now
        // sits on a row without an invoice.
        QCOMPARE(Money::fromVariant(p.value(u"select sum(payover) from payment"_s)), pounds(25));
        // The returned credit keeps slip 3 of payment 50. Losing it would make money already paid
        // in look as if it still had to be banked.
        QCOMPARE(p.value(u"select bankslip from payment where invnumber is null"_s).toInt(), 3);

        // The credit given back can pay the invoice again.
        const int returned = p.value(u"select paynumber from payment where invnumber is null"_s).toInt();
        db::Transaction again(p.connection());
        PaymentEngine second(again, billing::InvoiceAmount::Lines);
        // The returned 25 and a new 15 make up the 40 exactly, so the row without an invoice
        // serves as a source of credit like any other over-payment.
        QVERIFY(second.pay(payingInvoice100(15, returned)).settles());
        again.commit();
        QCOMPARE(p.received(), before + pounds(15));
    }

    // Unpaying an invoice paid with more than it was for: the part that paid
    // it goes; what was received beyond it stays on the account as a logged
    // payment of its day and slip (less what of it paid another invoice since).
    void unpayingKeepsWhatWasReceivedBeyondTheInvoice_data()
    {
        QTest::addColumn<double>("tendered");
        QTest::addColumn<double>("usedElsewhere");  // of the excess, on invoice 101 before the unpay
        QTest::addColumn<double>("logged");         // left on the account
        QTest::newRow("exact") << 100.0 << 0.0 << 0.0;
        QTest::newRow("over-paid") << 120.0 << 0.0 << 20.0;
        // 120 on an invoice of 100 leaves 20 over; 15 of it pays invoice 101, and 5 is left to
        // keep when invoice 100 is unpaid.
        QTest::newRow("part of the excess used since") << 120.0 << 15.0 << 5.0;
    }
    void unpayingKeepsWhatWasReceivedBeyondTheInvoice()
    {
        QFETCH(double, tendered);
        QFETCH(double, usedElsewhere);
        QFETCH(double, logged);
        Practice p(100, 0, 0);
        const Money before = p.received();
        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        Tender paying = payingInvoice100(tendered);
        paying.method = u"Cheque"_s;
        engine.pay(paying);
        transaction.commit();
        const int over = p.value(u"select paynumber from payment where invnumber = 100"_s).toInt();
        // The slip is set after the payment, so the row left by the unpay can be checked for
        // having taken it over.
        p.exec(u"update payment set bankslip = 8 where paynumber = %1"_s.arg(over));
        if (usedElsewhere > 0) {
            p.exec(u"insert into invoice (invnumber, accnumber, dat_) values (101, 7, current_date)"_s);
            // Charged exactly what is to be used of the excess and without VAT, so that the credit
            // alone settles invoice 101.
            p.exec(u"insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
                   "values (3, 7, current_date, 'Review', %1, 101)"_s.arg(usedElsewhere));
            // No amount is set on this tender: the over-payment of the first payment is all that
            // pays.
            Tender credit;
            credit.account = 7;
            credit.invoice = 101;
            credit.creditFrom = over;
            QVERIFY(engine.pay(credit).settles());
            // The same engine and transaction are used for a second payment after the first
            // commit, so each commit covers one payment.
            transaction.commit();
        }

        p.exec(u"execute procedure UNPAY_INVOICE 100"_s);
        // Even the payment with money over is no longer on the invoice; what is kept of it has no
        // invoice number.
        QCOMPARE(p.value(u"select count(*) from payment where invnumber = 100"_s).toInt(), 0);
        // Only the 100.00 that paid invoice 100 is gone.
        QCOMPARE(p.received(), before + pounds(tendered - 100));
        QCOMPARE(Money::fromVariant(p.value(u"select sum(payover) from payment where invnumber is null"_s)),
                 pounds(logged));
        // What is kept has the form of a logged payment, with nothing applied. In the "exact" row
        // nothing is kept and the sum is null, which must convert to zero.
        QCOMPARE(Money::fromVariant(p.value(u"select sum(payamount) from payment where invnumber is null"_s)), Money());
        if (logged > 0) {
            // Joined in SQL so that one comparison covers both columns; a null in either would
            // make the whole text null and fail.
            QCOMPARE(p.value(u"select methodpay || ':' || bankslip from payment where invnumber is null"_s).toString(),
                     u"Cheque:8"_s);
        }
        // The account owes the invoice again, less what it holds as credit.
        QCOMPARE(p.balance(), pounds(logged - 100));
    }

    // A contract's invoice takes its total from its CONTRACTAMOUNT column. Invoice 300 has no
    // treatment lines, so adding up lines could not give the 250.00 expected here.
    void contractAmount()
    {
        Practice p(0, 0, 0);
        p.exec(u"insert into invoice (invnumber, accnumber, dat_, iscontractinv, contractamount) "
               "values (300, 2, current_date, '1', 250)"_s);
        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::ContractAmount);
        QCOMPARE(engine.readInvoice(300).total, pounds(250));
        Tender tender;
        tender.account = 2;
        tender.invoice = 300;
        tender.amount = pounds(250);
        QVERIFY(engine.pay(tender).settles());
    }

    void refusals_data()
    {
        QTest::addColumn<int>("invoice");
        // 0 stands for no credit offered; the test then leaves creditFrom unset instead of naming
        // a payment 0.
        QTest::addColumn<int>("credit");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("paid already") << 99 << 0 << 10.0 << "Invoice number 99 is already paid.";
        QTest::newRow("no such invoice") << 123 << 0 << 10.0 << "Invoice number 123 was not found.";
        QTest::newRow("no such payment") << 100 << 77 << 10.0 << "Payment number 77 was not found.";
        // Payment 40 is the part payment of 20.00 from the fixture, all of it applied to invoice
        // 100.
        QTest::newRow("no credit left") << 100 << 40 << 10.0 << "Payment number 40 has no over-payment left to use.";
        QTest::newRow("negative") << 100 << 0 << -5.0 << "The amount cannot be less than zero.";
    }
    void refusals()
    {
        QFETCH(int, invoice);
        QFETCH(int, credit);
        QFETCH(double, amount);
        QFETCH(QString, text);
        Practice p(100, 20, 0);
        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        Tender tender;
        tender.account = 7;
        tender.invoice = invoice;
        if (credit)
            tender.creditFrom = credit;
        tender.amount = pounds(amount);
        try {
            engine.pay(tender);
            QFAIL("paid");
        } catch (const PaymentRefused& refused) {
            QCOMPARE(refused.text(), text);
        }
        // Rolled back just when the refusal left the transaction active, so the test does not
        // depend on whether the engine had begun to read.
        if (transaction.active())
            transaction.rollback();
        // Still payments 40 and 50 alone, and PARTPAID still 20: a refusal must leave no trace.
        QCOMPARE(p.rows(), 2);
        QCOMPARE(Money::fromVariant(p.value(u"select partpaid from invoice where invnumber = 100"_s)), pounds(20));
    }

    // Two stations take the same invoice's payment: the second is told, and
    // nothing is recorded twice, whether the first has committed or not.
    void paidMeanwhileAtAnotherStation()
    {
        Practice p(100, 0, 0);
        // A second connection to the same database file plays the other station, with its own
        // transaction and its own engine.
        db::Connection other;
        other.setDatabaseName(p.path());
        other.setUserName(u"SYSDBA"_s);
        other.open();
        db::Transaction otherTransaction(other);
        PaymentEngine otherEngine(otherTransaction, billing::InvoiceAmount::Lines);

        db::Transaction transaction(p.connection());
        PaymentEngine engine(transaction, billing::InvoiceAmount::Lines);
        QVERIFY(!engine.readInvoice(100).paid);  // the window shows 100.00 required

        Tender tender;
        tender.account = 7;
        tender.invoice = 100;
        tender.amount = pounds(100);
        otherEngine.pay(tender);  // not committed yet: the row is locked
        // A locked row surfaces as a database error and not as PaymentRefused, so code that calls
        // the engine has to be ready for both.
        try {
            engine.pay(tender);
            QFAIL("paid while locked");
        } catch (const db::Error& e) {
            QVERIFY(e.isLockConflict());
        }
        // The failed attempt is given up before the other station commits. The second try then
        // starts afresh and sees the invoice as paid, with the same engine and tender.
        transaction.rollback();
        otherTransaction.commit();
        try {
            engine.pay(tender);
            QFAIL("paid twice");
        } catch (const PaymentRefused& refused) {
            QCOMPARE(refused.text(), u"Invoice number 100 is already paid."_s);
        }
        transaction.rollback();
        QCOMPARE(p.rows(), 2);
        // The 10 of payment 50 and the 100 taken once: 110. A second recording would give 210.
        QCOMPARE(p.received(), pounds(110));
    }

    // The parser returns either an amount or an error text for the user, and these rows fix which.
    // Zero is an amount; a blank field is not taken as zero.
    void typedAmounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("amount");  // -1: refused
        QTest::addColumn<QString>("error");
        QTest::newRow("plain") << "12.50" << 12.5 << "";
        QTest::newRow("whole") << "70" << 70.0 << "";
        QTest::newRow("zero") << "0" << 0.0 << "";
        QTest::newRow("letters") << "12a" << -1.0 << "\"12a\" is not an amount.";
        QTest::newRow("two points") << "1.2.3" << -1.0 << "\"1.2.3\" is not an amount.";
        QTest::newRow("three decimals") << "1.234" << -1.0 << "An amount has at most 2 decimal places.";
        QTest::newRow("negative") << "-5" << -1.0 << "The amount cannot be less than zero.";
        QTest::newRow("blank") << "" << -1.0 << "Please enter an amount.";
    }
    void typedAmounts()
    {
        QFETCH(QString, text);
        QFETCH(double, amount);
        QFETCH(QString, error);
        const billing::TypedAmount typed = billing::parseTenderedAmount(text);
        QCOMPARE(typed.error, error);
        // -1 marks a refused text, so any expected amount from 0 up means that a value must be
        // present.
        QCOMPARE(typed.amount.has_value(), amount >= 0);
        if (typed.amount)
            QCOMPARE(*typed.amount, pounds(amount));
    }
};

// The .moc file is included below because the class with Q_OBJECT is defined in this .cpp and not
// in a header.
QTEST_MAIN(tst_PaymentEngine)
#include "tst_paymentengine.moc"
