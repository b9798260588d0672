#pragma once

// What every document that chases money agrees on: whose account an
// invoice's number names, what the invoice asks for and what is still owed
// on it, and the row of the account it is addressed to.

#include "platform/money.h"
#include "platform/report/datasource.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace db {
class Transaction;
}

namespace billing {

// Who an invoice bills. Its ACCNUMBER names a client (private and
// health-company invoices), a group or a contract: clients and groups share
// one number space, contracts have their own, so the flags decide.
enum class InvoiceKind { Private, Health, Group, Contract };

// From ISGROUPINV, ISHEALTHINV and ISCONTRACTINV ("1" is set): a contract
// invoice first, then a group one, then a health-company one.
InvoiceKind invoiceKind(const QVariant& isGroup, const QVariant& isHealth, const QVariant& isContract);
InvoiceKind invoiceKind(const report::Row& invoice);

// The amount an invoice asks for, as SQL over an INVOICE row named `i`: a
// contract invoice's monthly amount (it carries no priced lines), otherwise
// INVOICETOTAL, the gross total of its lines.
extern const QString InvoiceAmountSql;

// The joins that name whoever an INVOICE row `i` bills, each in its own
// number space: the client `p` (private and health-company invoices), the
// group `g` and the contract `c`; the others find no row.
extern const QString PayerJoinsSql;
// SQL over `i`: 1 when the account it bills is still there, 0 when it was
// deleted since.
extern const QString AccountFoundSql;

// What is still owed: the amount asked for less what was paid in part.
inline Money owed(Money amount, const QVariant& partPaid)
{
    return amount - Money::fromVariant(partPaid);
}

// The statement that reads the account an invoice of `kind` is addressed
// to by its number (:account): the client, the group or the contract.
QString accountSql(InvoiceKind kind);
// That row, read on `transaction`; an invalid row when the account is gone
// (deleted since the invoice was made). Throws db::Error.
report::Row readAccount(db::Transaction& transaction, InvoiceKind kind, int account);

// What a run that prints a document per invoice did: the invoices printed,
// those passed over and why ("Invoice 12: ..." lines), and the invoice whose
// document did not print, where the run stopped (0 when none).
struct PrintOutcome {
    QList<int> printed;
    QStringList passedOver;
    int stoppedAt = 0;
    // What the user is told at the end, saying what the run did to the
    // invoices ("reminded", "reprinted"); empty when all went.
    QString message(const QString& done) const;
};

// "Account 12 no longer exists": what a document says for an account that
// was deleted since it was invoiced.
QString accountGoneText(int account);

}  // namespace billing
