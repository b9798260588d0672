/*
 * Writes bank paying-in slips and ties payments and income lines to them. The work runs in the
 * caller's transaction and nothing here commits or rolls back, so the caller decides whether it is
 * kept. makePaymentSlip does a payment slip in one call; for other income the caller draws the
 * number, stamps the lines with bankIncomeLines and adds the slip with insertOtherIncomeSlip.
 * Methods share the stamp_ and work_ queries through statement(), so a result read from one of
 * them is lost at its next use.
 */
#include "billing/payinginslips.h"

namespace billing {

PayingIn::PayingIn(db::Transaction& transaction)
    : transaction_(transaction),
      number_(transaction.connection(), &transaction),
      bank_(transaction.connection(), &transaction),
      stamp_(transaction.connection(), &transaction),
      insert_(transaction.connection(), &transaction),
      work_(transaction.connection(), &transaction)
{
    // RDB$DATABASE holds a single row, so one number is drawn per read. Generators stand outside
    // transactions: two stations do not get the same number, and a rollback leaves a gap.
    number_.setSQL(QStringLiteral("select gen_id(NEWBANKSLIP, 1) as SLIP from RDB$DATABASE"));
    // The lock holds the bank's row until the transaction ends, so no other station can delete the
    // bank between the check and the write that relies on it.
    bank_.setSQL(QStringLiteral("select BANK from BANK where BANK = :BANK with lock"));
    insert_.setSQL(QStringLiteral("insert into BANKSLIP (BANKSLIP, BANK, DAT_, OTHERINCOME) "
                                  "values (:BANKSLIP, :BANK, :DAT_, :OTHERINCOME)"));
}

void PayingIn::step(Step reached) const
{
    if (onStep)
        onStep(reached);
}

db::Query& PayingIn::statement(db::Query& query, const QString& sql)
{
    // The text is set only when it differs, so repeated calls with the same statement keep the
    // query as it is.
    if (query.sql() != sql)
        query.setSQL(sql);
    transaction_.ensureStarted();
    return query;
}

int PayingIn::drawSlipNumber()
{
    transaction_.ensureStarted();
    number_.close();
    number_.open();
    const int slip = int(number_.field(QStringLiteral("SLIP")).asInteger());
    number_.close();
    return slip;
}

void PayingIn::requireBank(int bank)
{
    bank_.close();
    bank_.setParam(QStringLiteral("BANK"), bank);
    bank_.open();
    const bool found = !bank_.isEmpty();
    bank_.close();
    if (!found)
        throw SlipRefused(QStringLiteral("This bank account has been removed by another user meanwhile.\r"
                                         "Please choose the bank again."));
}

// Does not start the transaction itself; both callers have done so by the time they get here.
void PayingIn::insertSlip(int slip, int bank, const QDate& date, bool otherIncome)
{
    requireBank(bank);
    insert_.setParam(QStringLiteral("BANKSLIP"), slip);
    insert_.setParam(QStringLiteral("BANK"), bank);
    insert_.setParam(QStringLiteral("DAT_"), date);
    // A slip of payments is "0", as the database stores it by default.
    insert_.setParam(QStringLiteral("OTHERINCOME"), otherIncome ? QStringLiteral("1") : QStringLiteral("0"));
    insert_.execSQL();
}

int PayingIn::makePaymentSlip(int bank, const QDate& date, const QList<int>& payments)
{
    const int slip = drawSlipNumber();
    step(Step::NumberDrawn);
    // A payment another station has paid in meanwhile is no longer null
    // there: it stays on that slip alone and this one is not made.
    statement(stamp_, QStringLiteral("update PAYMENT set BANKSLIP = :SLIP where PAYNUMBER = :PAYMENT and BANKSLIP is null"));
    stamp_.setParam(QStringLiteral("SLIP"), slip);
    for (int payment : payments) {
        stamp_.setParam(QStringLiteral("PAYMENT"), payment);
        stamp_.execSQL();
        // The count is 0 if the payment is gone, already on a slip, or listed twice, since its
        // first stamp makes BANKSLIP non-null. Payments stamped earlier in the loop stay stamped
        // in the transaction: if the third of three is refused, the caller must roll back to
        // release the first two.
        if (stamp_.rowsAffected() != 1)
            throw SlipRefused(QStringLiteral("Payment %1 is no longer waiting to be paid in: it has been banked on "
                                             "another slip or removed meanwhile, so nothing was banked.\r"
                                             "Please select the payments again.")
                                  .arg(payment));
    }
    step(Step::PaymentsStamped);
    insertSlip(slip, bank, date, false);
    step(Step::SlipInserted);
    return slip;
}

// Unlike a payment, a line that already has a slip is passed over without an error. The caller
// learns of it from the count: five lines with one already taken return 4.
int PayingIn::bankIncomeLines(int slip, const QList<int>& lines)
{
    statement(stamp_, QStringLiteral("update INCSUB set SLIPNUM = :SLIP where PRIM = :LINE and SLIPNUM is null"));
    stamp_.setParam(QStringLiteral("SLIP"), slip);
    int stamped = 0;
    for (int line : lines) {
        stamp_.setParam(QStringLiteral("LINE"), line);
        stamp_.execSQL();
        stamped += int(stamp_.rowsAffected());
    }
    return stamped;
}

void PayingIn::insertOtherIncomeSlip(int slip, int bank, const QDate& date)
{
    transaction_.ensureStarted();
    insertSlip(slip, bank, date, true);
    step(Step::SlipInserted);
}

void PayingIn::abandonIncomeSlip(int slip)
{
    // The lines are freed only while no BANKSLIP row has this number, so calling this for a slip
    // that was completed changes nothing.
    db::Query& free = statement(work_, QStringLiteral(
        "update INCSUB set SLIPNUM = null where SLIPNUM = :SLIP "
        "and not exists (select 1 from BANKSLIP where BANKSLIP = :SLIP)"));
    free.setParam(QStringLiteral("SLIP"), slip);
    free.execSQL();
}

void PayingIn::tagSlip(int slip, int bank)
{
    transaction_.ensureStarted();
    // Checking first also locks the bank, so the slip cannot be moved to one that is being
    // deleted.
    requireBank(bank);
    db::Query& tag = statement(work_, QStringLiteral("update BANKSLIP set BANK = :BANK where BANKSLIP = :SLIP"));
    tag.setParam(QStringLiteral("BANK"), bank);
    tag.setParam(QStringLiteral("SLIP"), slip);
    tag.execSQL();
}

void PayingIn::deleteSlip(int slip)
{
    // Payments and income lines are released before the slip goes. Setting them to null is what
    // makes them available again, as the stamping updates accept only rows without a slip.
    for (const char* sql : {"update PAYMENT set BANKSLIP = null where BANKSLIP = :SLIP",
                            "update INCSUB set SLIPNUM = null where SLIPNUM = :SLIP",
                            "delete from BANKSLIP where BANKSLIP = :SLIP"}) {
        db::Query& work = statement(work_, QLatin1String(sql));
        work.setParam(QStringLiteral("SLIP"), slip);
        work.execSQL();
    }
}

void PayingIn::deleteBank(int bank)
{
    db::Query& slips = statement(work_, QStringLiteral("select BANKSLIP from BANKSLIP where BANK = :BANK"));
    slips.setParam(QStringLiteral("BANK"), bank);
    slips.open();
    // The numbers are collected before anything is deleted, because slips refers to work_, and
    // deleteSlip puts other statements into that same query.
    QList<int> numbers;
    for (; !slips.eof(); slips.next())
        numbers << int(slips.field(QStringLiteral("BANKSLIP")).asInteger());
    slips.close();
    for (int slip : numbers)
        deleteSlip(slip);
    // The bank goes last, when no slip read above refers to it any longer.
    db::Query& remove = statement(work_, QStringLiteral("delete from BANK where BANK = :BANK"));
    remove.setParam(QStringLiteral("BANK"), bank);
    remove.execSQL();
}

}  // namespace billing
