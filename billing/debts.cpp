/*
 * Settles which table an invoice's account number belongs to, once in C++ for a single invoice and
 * once as SQL fragments for lists. Both test the contract flag before the group flag and treat the
 * rest as clients, so a change to that order has to be made in invoiceKind and in the joins
 * together. PrintOutcome turns the result of a print run into the text shown to the user.
 */
#include "billing/debts.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace billing {

namespace {

bool isSet(const QVariant& flag)
{
    // A null flag converts to an empty string and so counts as not set.
    return flag.toString() == QLatin1String("1");
}

}  // namespace

InvoiceKind invoiceKind(const QVariant& isGroup, const QVariant& isHealth, const QVariant& isContract)
{
    if (isSet(isContract))
        return InvoiceKind::Contract;
    if (isSet(isGroup))
        return InvoiceKind::Group;
    return isSet(isHealth) ? InvoiceKind::Health : InvoiceKind::Private;
}

InvoiceKind invoiceKind(const report::Row& invoice)
{
    return invoiceKind(invoice.value(QStringLiteral("ISGROUPINV")), invoice.value(QStringLiteral("ISHEALTHINV")),
                       invoice.value(QStringLiteral("ISCONTRACTINV")));
}

const QString InvoiceAmountSql =
    QStringLiteral("iif(i.ISCONTRACTINV = '1', coalesce(i.CONTRACTAMOUNT, 0), i.INVOICETOTAL)");

// "is distinct from" is true for a null flag, so such an invoice still finds its client; "<>"
// would give null and lose the join. The conditions exclude each other, so an invoice joins one
// kind of payer at most.
const QString PayerJoinsSql = QStringLiteral(
    "left join PATPER p on p.ACCNUMBER = i.ACCNUMBER and i.ISGROUPINV is distinct from '1' "
    "and i.ISCONTRACTINV is distinct from '1' "
    "left join GROUP_ g on g.ACCNUMBER = i.ACCNUMBER and i.ISGROUPINV = '1' and i.ISCONTRACTINV is distinct from '1' "
    "left join CONTRACTS c on c.CONTRACTNUM = i.ACCNUMBER and i.ISCONTRACTINV = '1' ");

// Uses p, g and c, so it works only in a statement that also contains PayerJoinsSql.
const QString AccountFoundSql = QStringLiteral(
    "iif(coalesce(p.ACCNUMBER, g.ACCNUMBER, c.CONTRACTNUM) is null, 0, 1)");

QString accountSql(InvoiceKind kind)
{
    switch (kind) {
    case InvoiceKind::Group:
        return QStringLiteral("select * from group_ where accnumber = :account");
    case InvoiceKind::Contract:
        return QStringLiteral("select * from contracts where contractnum = :account");
    case InvoiceKind::Private:
    case InvoiceKind::Health:
        break;
    }
    return QStringLiteral("select * from patper where accnumber = :account");
}

report::Row readAccount(db::Transaction& transaction, InvoiceKind kind, int account)
{
    db::Query query(transaction.connection(), &transaction);
    query.setSQL(accountSql(kind));
    query.setParam(QStringLiteral("account"), account);
    // Started if need be but not ended here: the commit is left to the owner of the transaction.
    transaction.ensureStarted();
    query.open();
    return report::currentRow(query);
}

QString PrintOutcome::message(const QString& done) const
{
    QStringList lines;
    // Stopped at 15 after three invoices, with "reminded": "Printing stopped at invoice 15: it and
    // the invoices after it were not reminded. Invoices reminded: 3."
    if (stoppedAt > 0)
        lines << QStringLiteral("Printing stopped at invoice %1: it and the invoices after it were not %2. "
                                "Invoices %2: %3.")
                     .arg(stoppedAt)
                     .arg(done)
                     .arg(printed.size());
    if (!passedOver.isEmpty())
        lines << QStringLiteral("These invoices were not %1:").arg(done) << passedOver;
    return lines.join(QLatin1Char('\r'));
}

QString accountGoneText(int account)
{
    return QStringLiteral("Account %1 no longer exists").arg(account);
}

}  // namespace billing
