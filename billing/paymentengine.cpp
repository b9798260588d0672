/*
 * Divides money received, and any earlier credit, over an invoice and writes the outcome as
 * payment rows and a stamp on the invoice. The arithmetic stands apart in planPayment, which
 * touches no database; the engine locks the rows, feeds the amounts it reads into the plan and
 * writes what the plan says. The statements are prepared once in the constructor and run again
 * with new parameters, so each is closed after reading. Paying and assigning make their own
 * refusals before their first write. The transaction is started here when needed but not
 * committed, so the locks last until the caller ends it.
 */
#include "billing/paymentengine.h"

#include "platform/db/transaction.h"
#include "platform/ui/textlimit.h"

#include <algorithm>

namespace billing {

namespace {

// Turns a negative amount into zero, which keeps bad input or a negative column from raising what
// is owed or lending credit that is not there.
Money atLeastZero(Money amount) { return amount.isNegative() ? Money() : amount; }

// An empty QVariant stands for null, so a field left blank is passed as no value and not as an
// empty string.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// Closes the query before throwing, because the statements passed in are members of the engine and
// would otherwise stay open after the refusal.
void refuseIfNotFound(db::Query& query, const QString& text)
{
    if (query.isEmpty()) {
        query.close();
        throw PaymentRefused(text);
    }
}

QString invoiceNotFound(int invoice) { return QStringLiteral("Invoice number %1 was not found.").arg(invoice); }

}  // namespace

// Example: total 100, 30 paid before, credit 50, tendered 40. Due is 70, the credit covers 50 of
// it, 20 of the tendered money is applied and 20 is over; paid becomes 100 and the shortfall 0.
// Two sums hold for each plan: applied plus over is the amount tendered, and credit used, applied
// and shortfall together make up what was due.
PaymentPlan planPayment(Money total, Money partPaid, Money credit, Money tendered)
{
    total = atLeastZero(total);
    partPaid = atLeastZero(partPaid);
    tendered = atLeastZero(tendered);
    PaymentPlan plan;
    // When more was paid than the total, due is 0: no credit is used, the whole amount tendered
    // becomes over-payment, and the plan still settles.
    plan.due = atLeastZero(total - partPaid);
    plan.creditUsed = std::min(atLeastZero(credit), plan.due);
    const Money stillDue = plan.due - plan.creditUsed;
    plan.applied = std::min(tendered, stillDue);
    plan.over = tendered - plan.applied;
    plan.paid = partPaid + plan.creditUsed + plan.applied;
    plan.shortfall = stillDue - plan.applied;
    return plan;
}

// Fills one side of the result: an amount with an empty error, or an error with no amount. Zero is
// accepted here, since a payment may be made from credit alone; log refuses zero itself.
TypedAmount parseTenderedAmount(const QString& text)
{
    const std::optional<Money> amount = Money::parse(text);
    if (!amount)
        return {std::nullopt, Money::parseError(text)};
    if (amount->isNegative())
        return {std::nullopt, QStringLiteral("The amount cannot be less than zero.")};
    return {amount, {}};
}

// ---------------------------------------------------------------- engine

PaymentEngine::PaymentEngine(db::Transaction& transaction, InvoiceAmount amount)
    : transaction_(transaction),
      amount_(amount),
      readInvoice_(transaction.connection(), &transaction),
      lockInvoice_(transaction.connection(), &transaction),
      readPayment_(transaction.connection(), &transaction),
      lockPayment_(transaction.connection(), &transaction),
      setCredit_(transaction.connection(), &transaction),
      carryCredit_(transaction.connection(), &transaction),
      markPaid_(transaction.connection(), &transaction),
      markPartPaid_(transaction.connection(), &transaction),
      genNewPayment_(transaction.connection(), &transaction),
      recordDues_(transaction.connection(), &transaction)
{
    // A parameter cannot stand for a column name, so the column goes into the SQL text, chosen
    // from two fixed names. The alias "amount" lets invoiceFrom read either one in the same way.
    const QString amountColumn =
        amount == InvoiceAmount::ContractAmount ? QStringLiteral("contractamount") : QStringLiteral("invoicetotal");
    const QString invoiceSql =
        QStringLiteral("select invnumber, accnumber, datepaid, partpaid, %1 as amount from invoice "
                       "where invnumber = :invoice")
            .arg(amountColumn);
    readInvoice_.setSQL(invoiceSql);
    // Locking the row makes another station's payment of the same invoice
    // wait for this one, or this one for it; the locked row as it stands is
    // what the payment works from, so it is read in the same statement.
    lockInvoice_.setSQL(invoiceSql + QStringLiteral(" with lock"));
    // One text serves the plain and the locking statement, so creditFrom can take either query and
    // find the same columns.
    const QString paymentSql = QStringLiteral(
        "select paynumber, payover, paydate, bankslip, payfrom, methodpay, chequenum from payment "
        "where paynumber = :payment");
    readPayment_.setSQL(paymentSql);
    lockPayment_.setSQL(paymentSql + QStringLiteral(" with lock"));
    setCredit_.setSQL(QStringLiteral("update payment set payover = :payover where paynumber = :payment"));
    // Run on a payment that newPayment has just made, because the parameters given to the
    // procedure hold neither a date nor a paying-in slip.
    carryCredit_.setSQL(
        QStringLiteral("update payment set paydate = :paydate, bankslip = :bankslip, paytype = 'C' "
                       "where paynumber = :payment"));
    // PARTPAID is emptied as DATEPAID is set, so a settled invoice is told by its date alone. The
    // part-payment statement leaves DATEPAID untouched.
    markPaid_.setSQL(
        QStringLiteral("update invoice set datepaid = current_date, partpaid = null where invnumber = :invoice"));
    markPartPaid_.setSQL(QStringLiteral("update invoice set partpaid = :partpaid where invnumber = :invoice"));
    genNewPayment_.setProcedureName(QStringLiteral("GEN_NEW_PAYMENT"));
    recordDues_.setProcedureName(QStringLiteral("RECORD_PRACTITIONER_DUES"));
}

InvoiceState PaymentEngine::readInvoice(int invoice) { return invoiceFrom(readInvoice_, invoice); }

Money PaymentEngine::creditOf(int payment) { return creditFrom(readPayment_, payment); }

// Works with the plain or the locking query; reopening it fetches the row afresh for the number
// given. Whether the invoice is paid comes from DATEPAID and not from comparing amounts.
InvoiceState PaymentEngine::invoiceFrom(db::Query& row, int invoice)
{
    row.setParam(QStringLiteral("invoice"), invoice);
    row.reopen();
    refuseIfNotFound(row, invoiceNotFound(invoice));
    InvoiceState state;
    state.number = invoice;
    state.account = int(row.field(QStringLiteral("ACCNUMBER")).asInteger());
    // The stored total can hold fractions of a penny. Unrounded, a total of 10.0040 with 10.00
    // paid would leave 0.0040 owing, and the invoice would not count as settled.
    state.total = Money::fromVariant(row.field(QStringLiteral("AMOUNT")).value()).roundedToPenny();
    state.partPaid = Money::fromVariant(row.field(QStringLiteral("PARTPAID")).value());
    state.paid = !row.field(QStringLiteral("DATEPAID")).isNull();
    row.close();
    return state;
}

// A negative PAYOVER is reported as no credit, which lockCredit then refuses. Closing the query
// does not give up a row lock; that is held until the transaction ends.
Money PaymentEngine::creditFrom(db::Query& row, int payment)
{
    row.setParam(QStringLiteral("payment"), payment);
    row.reopen();
    refuseIfNotFound(row, QStringLiteral("Payment number %1 was not found.").arg(payment));
    const Money credit = atLeastZero(Money::fromVariant(row.field(QStringLiteral("PAYOVER")).value()));
    row.close();
    return credit;
}

// The paid check is made on the row already locked, so no other station can settle the invoice
// between this check and the writes that follow.
InvoiceState PaymentEngine::lockInvoice(int invoice)
{
    const InvoiceState state = invoiceFrom(lockInvoice_, invoice);
    if (state.paid)
        throw PaymentRefused(QStringLiteral("Invoice number %1 is already paid.").arg(invoice));
    return state;
}

Money PaymentEngine::lockCredit(int payment)
{
    const Money credit = creditFrom(lockPayment_, payment);
    if (credit.isZero())
        throw PaymentRefused(QStringLiteral("Payment number %1 has no over-payment left to use.").arg(payment));
    return credit;
}

// Creates the payment through the stored procedure and gives back its number, which useCredit
// needs to finish the row. `amount` is the part that pays the invoice and `over` the part kept as
// credit; a null `invoice` makes a payment that is only logged.
int PaymentEngine::newPayment(int account, Money amount, Money over, const QVariant& invoice, const QString& payer,
                              const QString& method, const QString& cheque)
{
    // The procedure object is shared by each payment of the engine, so values from the call before
    // are dropped first.
    genNewPayment_.clearParams();
    genNewPayment_.setParam(QStringLiteral("ACCOUNT"), account);
    genNewPayment_.setParam(QStringLiteral("AMOUNT"), amount.toVariant());
    genNewPayment_.setParam(QStringLiteral("PAYFROM1"), textOrNull(ui::leftCharacters(payer, 40)));
    genNewPayment_.setParam(QStringLiteral("METHOD"), textOrNull(method));
    genNewPayment_.setParam(QStringLiteral("CHEQUENUM"), textOrNull(cheque));
    genNewPayment_.setParam(QStringLiteral("INVNUMBER"), invoice);
    genNewPayment_.setParam(QStringLiteral("PAYOVER"), over.toVariant());
    genNewPayment_.execProc();
    return genNewPayment_.output(QStringLiteral("PAYNUMBER")).toInt();
}

// Moves part of an earlier payment's credit to this invoice. With 50 of credit and 30 used, the
// old payment keeps 20 and a new payment of 30 is made with no over-payment. The caller must have
// locked the payment and must not ask for more than its credit; pay meets both through lockCredit
// and planPayment.
void PaymentEngine::useCredit(int payment, Money used, int account, int invoice)
{
    readPayment_.setParam(QStringLiteral("payment"), payment);
    readPayment_.reopen();
    const auto text = [this](const char* column) { return readPayment_.field(QLatin1String(column)).asString(); };
    const Money left = Money::fromVariant(readPayment_.field(QStringLiteral("PAYOVER")).value()) - used;
    const QVariant date = readPayment_.field(QStringLiteral("PAYDATE")).value();
    const QVariant slip = readPayment_.field(QStringLiteral("BANKSLIP")).value();
    // Everything needed from the earlier payment is copied out here, before the query is closed.
    const QString payer = text("PAYFROM"), method = text("METHODPAY"), cheque = text("CHEQUENUM");
    readPayment_.close();

    // The earlier payment stays where it was, with less credit.
    setCredit_.setParam(QStringLiteral("payover"), left.toVariant());
    setCredit_.setParam(QStringLiteral("payment"), payment);
    setCredit_.execSQL();
    // The credit used is money received when the earlier payment was: it
    // keeps that payment's date and paying-in slip, and is marked as credit
    // so that unpaying this invoice gives it back to the account.
    const int carried = newPayment(account, used, Money(), invoice, payer, method, cheque);
    carryCredit_.setParam(QStringLiteral("paydate"), date);
    carryCredit_.setParam(QStringLiteral("bankslip"), slip);
    carryCredit_.setParam(QStringLiteral("payment"), carried);
    carryCredit_.execSQL();
}

// Follows the plan's shortfall, so an invoice with nothing due, such as one with a total of 0, is
// marked paid even when no money was tendered.
void PaymentEngine::markInvoice(const InvoiceState& invoice, const PaymentPlan& plan)
{
    if (plan.settles()) {
        markPaid_.setParam(QStringLiteral("invoice"), invoice.number);
        markPaid_.execSQL();
        return;
    }
    // Nothing paid so far is stored as null, not as 0.
    markPartPaid_.setParam(QStringLiteral("partpaid"), plan.paid.isZero() ? QVariant() : plan.paid.toVariant());
    markPartPaid_.setParam(QStringLiteral("invoice"), invoice.number);
    markPartPaid_.execSQL();
}

// Both locks are taken before planning, the invoice first, so the plan rests on amounts that
// cannot change before they are written. The invoice is marked last, from the same plan that the
// payment rows were made from.
PaymentPlan PaymentEngine::pay(const Tender& tender)
{
    if (tender.amount.isNegative())
        throw PaymentRefused(QStringLiteral("The amount cannot be less than zero."));
    transaction_.ensureStarted();
    const InvoiceState invoice = lockInvoice(tender.invoice);
    const Money credit = tender.creditFrom ? lockCredit(*tender.creditFrom) : Money();
    const PaymentPlan plan = planPayment(invoice.total, invoice.partPaid, credit, tender.amount);
    // Credit can be used only when creditFrom is set, so the dereference has a value. If nothing
    // is due, the earlier payment is left untouched.
    if (plan.creditUsed.isPositive())
        useCredit(*tender.creditFrom, plan.creditUsed, tender.account, invoice.number);
    // Tests the amount tendered and not the part applied: when credit covers the whole invoice,
    // the money still gets a row, with amount 0 and all of it as over-payment.
    if (tender.amount.isPositive())
        newPayment(tender.account, plan.applied, plan.over, invoice.number, tender.payer, tender.method, tender.cheque);
    markInvoice(invoice, plan);
    return plan;
}

// The tender's invoice and creditFrom are not used. The row is written without an invoice number,
// which is how assign later recognises a payment waiting to be assigned.
void PaymentEngine::log(const Tender& tender)
{
    if (!tender.amount.isPositive())
        throw PaymentRefused(tender.amount.isZero() ? QStringLiteral("Please enter the amount received.")
                                                    : QStringLiteral("The amount cannot be less than zero."));
    transaction_.ensureStarted();
    newPayment(tender.account, Money(), tender.amount, QVariant(), tender.payer, tender.method, tender.cheque);
}

Money PaymentEngine::assign(int invoice, const QList<int>& payments)
{
    transaction_.ensureStarted();
    const InvoiceState state = lockInvoice(invoice);
    // The logged payments among those chosen, as they stand now.
    QList<int> logged;
    Money assigned;
    db::Query payment(transaction_.connection(), &transaction_);
    payment.setSQL(QStringLiteral("select invnumber, payover from payment where paynumber = :payment with lock"));
    // Each payment is locked as it is read, and nothing is updated until the whole selection has
    // been checked. Rows that are gone or already on an invoice are skipped.
    for (int number : payments) {
        payment.setParam(QStringLiteral("payment"), number);
        payment.reopen();
        if (payment.isEmpty() || !payment.field(QStringLiteral("INVNUMBER")).isNull())
            continue;
        logged << number;
        assigned += atLeastZero(Money::fromVariant(payment.field(QStringLiteral("PAYOVER")).value()));
    }
    payment.close();
    if (logged.isEmpty())
        throw PaymentRefused(QStringLiteral("None of the selected payments is waiting to be assigned to an invoice."));
    // Unlike pay, assigning makes no over-payment, so the selection is refused as a whole. With 70
    // owed, payments of 40 and 30 settle the invoice, while 40 and 40 are refused.
    const Money owed = state.total - state.partPaid;
    if (owed < assigned)
        throw PaymentRefused(QStringLiteral("Kestrix cannot assign payments that are higher than the invoice amount"));

    db::Query move(transaction_.connection(), &transaction_);
    // The credit is added to PAYAMOUNT as PAYOVER is emptied, so the payment's money is moved and
    // not counted twice. Without coalesce a null PAYAMOUNT would make the sum null.
    move.setSQL(QStringLiteral("update payment set payamount = coalesce(payamount, 0) + payover, payover = 0, "
                               "invnumber = :invoice where paynumber = :payment"));
    // The invoice is the same for each row, so it is set once and only the payment number changes
    // in the loop.
    move.setParam(QStringLiteral("invoice"), invoice);
    for (int number : logged) {
        move.setParam(QStringLiteral("payment"), number);
        move.execSQL();
    }
    // The invoice received the money: its lines' practitioners are due their share.
    recordDues_.setParam(QStringLiteral("INVOICE_NUMBER"), invoice);
    recordDues_.setParam(QStringLiteral("AMOUNT_RECEIVED"), assigned.toVariant());
    recordDues_.execProc();
    // The assigned sum takes the place of tendered money. It was checked against what is owed, so
    // this plan has no over-payment to record.
    markInvoice(state, planPayment(state.total, state.partPaid, Money(), assigned));
    return assigned;
}

}  // namespace billing
