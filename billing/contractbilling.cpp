/*
 * Raises contract invoices one by one, each committed on its own, so a failure in the middle of a
 * run leaves the earlier invoices standing. invoiceAll passes each included contract to
 * raiseInvoice and reports through the two callbacks. invoiceThisMonth and invoiceAgainQuestion
 * serve a caller that wants to ask before billing twice; the raising methods do not consult them.
 */
#include "billing/contractbilling.h"

#include "billing/contractinvoice.h"
#include "platform/db/error.h"
#include "platform/db/storedproc.h"

namespace billing
{

ContractBilling::ContractBilling(db::Connection& connection)
    : transaction(connection),
      dateTransaction(connection),
      insert_(connection, &transaction),
      monthInvoice_(connection, &transaction)
{
    insert_.setSQL(
        QStringLiteral("insert into invoice(invnumber,accnumber, dat_, iscontractinv,contractamount) "
                       "values(:invoice, :accnumber, cast('today' as date),'1',:amount)"));
    // From the first day of the server's month to the last.
    monthInvoice_.setSQL(QStringLiteral(
        "select first 1 invnumber, dat_ from invoice "
        "where accnumber = :contract and iscontractinv = '1' "
        "and dat_ >= dateadd(1 - extract(day from current_date) day to current_date) "
        "and dat_ < dateadd(1 month to dateadd(1 - extract(day from current_date) day to current_date)) "
        "order by dat_ desc, invnumber desc"));
}

std::optional<ContractBilling::MonthInvoice> ContractBilling::invoiceThisMonth(int contract)
{
    db::TransactionScope scope(transaction);
    transaction.ensureStarted();
    monthInvoice_.setParam(QStringLiteral("contract"), contract);
    monthInvoice_.reopen();
    std::optional<MonthInvoice> found;
    // The values are copied out before the query is closed.
    if (!monthInvoice_.isEmpty())
        found = MonthInvoice{int(monthInvoice_.field(QStringLiteral("INVNUMBER")).asInteger()),
                             monthInvoice_.field(QStringLiteral("DAT_")).asDate()};
    monthInvoice_.close();
    scope.commit();
    return found;
}

QString ContractBilling::invoiceAgainQuestion(const ContractToBill& contract, const MonthInvoice& invoiced)
{
    // The three texts go in with one arg call, so a "%2" inside a contract's name is not taken for
    // a marker.
    return QStringLiteral("%1 has already been invoiced for %2 (invoice %3).\rInvoice it again?")
        .arg(contract.name, invoice::monthAndYear(invoiced.date), QString::number(invoiced.invoice));
}

int ContractBilling::raiseInvoice(const ContractToBill& contract)
{
    db::TransactionScope scope(transaction);
    transaction.ensureStarted();
    const int invoice =
        int(db::nextGeneratorValue(transaction.connection(), QStringLiteral("INVOICE_NUM"), &transaction));
    insert_.setParam(QStringLiteral("invoice"), invoice);
    insert_.setParam(QStringLiteral("accnumber"), contract.number);
    insert_.setParam(QStringLiteral("amount"), contract.amount.toVariant());
    insert_.execSQL();
    scope.commit();
    return invoice;
}

ContractBilling::Outcome ContractBilling::invoiceAll(const std::vector<ContractToBill>& contracts)
{
    Outcome outcome;
    for (const ContractToBill& contract : contracts) {
        if (!contract.included)
            continue;
        int invoice = 0;
        // Only the raising is guarded. An exception thrown by print leaves the whole run, with
        // this invoice already committed.
        try {
            invoice = raiseInvoice(contract);
        } catch (const std::exception& e) {
            if (failed)
                failed(contract, db::errorText(e));
            continue;
        }
        // Reached only after the commit, so the totals never include a refused contract.
        ++outcome.count;
        outcome.value += contract.amount;
        outcome.invoices << invoice;
        if (print)
            print(invoice, contract);
    }
    return outcome;
}

void ContractBilling::saveContractDate(const QDate& date)
{
    db::TransactionScope scope(dateTransaction);
    dateTransaction.ensureStarted();
    db::Query update(dateTransaction.connection(), &dateTransaction);
    update.setSQL(QStringLiteral("update config set contractdate = :contractdate"));
    update.setParam(QStringLiteral("contractdate"), date);
    update.execSQL();
    scope.commit();
}

}  // namespace billing
