#include "billing/contractbilling.h"

#include "platform/db/error.h"
#include "platform/db/storedproc.h"

namespace billing
{

ContractBilling::ContractBilling(db::Connection& connection)
    : transaction(connection), dateTransaction(connection), insert_(connection, &transaction)
{
    insert_.setSQL(
        QStringLiteral("insert into invoice(invnumber,accnumber, dat_, iscontractinv,contractamount) "
                       "values(:invoice, :accnumber, cast('today' as date),'1',:amount)"));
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
        try {
            invoice = raiseInvoice(contract);
        } catch (const std::exception& e) {
            if (failed)
                failed(contract, db::errorText(e));
            continue;
        }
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
