#pragma once

// The contracts' monthly invoices without their window: one invoice per
// contract for its fixed amount, dated the day it is raised.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/money.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace billing
{

struct ContractToBill {
    int number = 0;  // CONTRACTNUM, also the invoice's account
    QString name;
    Money amount;          // MONTHLYAMOUNT
    bool included = true;  // INCLUDEINBILLING "1"
};

class ContractBilling
{
public:
    explicit ContractBilling(db::Connection& connection);

    // Draws the next invoice number, inserts the contract's invoice (today,
    // a contract invoice of `amount`) and commits. A database error is
    // rolled back and thrown; the number drawn stays used.
    int raiseInvoice(const ContractToBill& contract);

    // "Invoice And Print All": raises the invoice of every included
    // contract in order. An invoice counts once it is committed; it is then
    // printed (when `print` is set). A contract refused with an error is told
    // to `failed` and the run goes on with the next.
    struct Outcome {
        int count = 0;
        Money value;
        QList<int> invoices;
    };
    Outcome invoiceAll(const std::vector<ContractToBill>& contracts);
    std::function<void(int invoice, const ContractToBill& contract)> print;
    std::function<void(const ContractToBill& contract, const QString& error)> failed;

    // An invoice a contract has for this month already: the month a contract
    // invoice is raised for is that of the day it is raised (the server's).
    struct MonthInvoice {
        int invoice = 0;
        QDate date;
    };
    // The latest contract invoice of `contract` dated in the server's current
    // month; empty when it has none.
    std::optional<MonthInvoice> invoiceThisMonth(int contract);
    // The question asked before such a contract is billed again.
    static QString invoiceAgainQuestion(const ContractToBill& contract, const MonthInvoice& invoiced);

    // Keeps the date last entered in "Invoice up to" (CONTRACTDATE of the
    // practice's settings); commits on a transaction of its own.
    void saveContractDate(const QDate& date);

    db::Transaction transaction;
    db::Transaction dateTransaction;

private:
    db::Query insert_;
    db::Query monthInvoice_;
};

}  // namespace billing
