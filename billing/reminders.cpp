/*
 * Lists the unpaid invoices to remind, composes the address lines of a letter, and sends a batch
 * of reminders one invoice at a time. send() works from invoice numbers: current() reads the
 * invoice again, the caller's print callback makes the letter, and record() stores the comment
 * once that callback has answered true. Reading and recording share IBTransaction2, but the read
 * is committed before the letter is printed and the comment is committed by itself afterwards. A
 * database error while reading or recording therefore costs one invoice its letter or its comment,
 * and not the rest of the run.
 */
#include "billing/reminders.h"

#include "billing/documentform.h"
#include "platform/ui/dialogs.h"

namespace billing {

// :older must be the larger number of days. With 60 and 30 on 31 March of a non-leap year the
// range runs from 30 January to 1 March; swapped, it matches nothing. "is distinct from" keeps
// invoices whose WRITTENOFF is null, which a plain <> would drop.
QString reminderListSql()
{
    return QStringLiteral(
               "select i.INVNUMBER, i.ACCNUMBER, p.FIRST, p.SURNAME, i.DAT_, coalesce(i.PARTPAID, 0) as PARTPAID, ") +
           InvoiceAmountSql +
           QStringLiteral(" as AMOUNT, g.NAME, c.NAME as CONTRACTNAME, i.INVCOMNUM, i.DATEPAID, i.ISGROUPINV, "
                          "i.ISHEALTHINV, i.ISCONTRACTINV, p.COMNUMBER from INVOICE i ") +
           PayerJoinsSql +
           QStringLiteral(
               "where i.DATEPAID is null and i.WRITTENOFF is distinct from '1' "
               "and i.DAT_ between current_date - cast(:older as integer) and current_date - cast(:newer as integer) "
               "order by i.INVNUMBER");
}

ReminderAddress reminderAddress(InvoiceKind kind, const report::Row& account, const report::Row& company)
{
    const auto address = [](const report::Row& row) {
        return presentLines(row, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"});
    };
    ReminderAddress to;
    switch (kind) {
    case InvoiceKind::Group:
    case InvoiceKind::Contract:
        to.addressee = presentLines(account, {"NAME"}) + address(account);
        break;
    // The account is the client here, so the client's name and address become the reference, and
    // the addressee comes from the company. Without a company row the addressee and provider stay
    // empty.
    case InvoiceKind::Health:
        to.reference = QStringList{QStringLiteral("Re: ") + initialledName(account)} + address(account);
        if (!account.text(QStringLiteral("HEALTHNUM")).trimmed().isEmpty())
            to.reference << QStringLiteral("Memb. Number ") + account.text(QStringLiteral("HEALTHNUM"));
        if (company.valid()) {
            to.addressee = presentLines(company, {"NAME"}) + address(company);
            if (!company.text(QStringLiteral("PROVIDER")).trimmed().isEmpty())
                to.provider = QStringLiteral("Provider: ") + company.text(QStringLiteral("PROVIDER"));
        }
        break;
    case InvoiceKind::Private:
        to.addressee = QStringList{presentWords(account, {"TITLE", "FIRST", "SURNAME"})} + address(account);
        break;
    }
    // QString() compares equal to an empty string, so this drops blank lines as well as null ones.
    to.addressee.removeAll(QString());
    return to;
}

// IBTransaction2 is declared before both queries, so it is built before them and outlives them.
// Keep that order in the class.
ReminderRun::ReminderRun(db::Connection& connection)
    : IBTransaction2(connection), check_(connection, &IBTransaction2), record_(connection, &IBTransaction2)
{
    // Paid and written-off invoices are not filtered out here, so that current() can tell them
    // from a deleted one and give the reason.
    check_.setSQL(QStringLiteral("select i.INVNUMBER, i.ACCNUMBER, i.DAT_, i.DATEPAID, i.WRITTENOFF, i.ISGROUPINV, "
                                 "i.ISHEALTHINV, i.ISCONTRACTINV, coalesce(i.PARTPAID, 0) as PARTPAID, ") +
                  InvoiceAmountSql + QStringLiteral(" as AMOUNT, ") + AccountFoundSql +
                  QStringLiteral(" as ACCOUNTFOUND from INVOICE i ") + PayerJoinsSql +
                  QStringLiteral("where i.INVNUMBER = :invoice"));
    record_.setSQL(QStringLiteral("update invoice set invcomnum = :invoicecomment where invnumber = :invoice"));
}

// whyNot must arrive empty, because the last test takes any text in it as a refusal. The first
// reason that applies wins: an invoice both paid and written off is reported as paid. One asking
// 80.00 with 80.00 part paid owes 0.00 and gets no letter.
std::optional<ReminderInvoice> ReminderRun::current(int invoice, QString& whyNot)
{
    IBTransaction2.ensureStarted();
    check_.close();
    check_.setParam(QStringLiteral("invoice"), invoice);
    check_.open();
    const report::Row row = report::currentRow(check_);
    check_.close();
    IBTransaction2.commit();
    if (!row.valid()) {
        whyNot = QStringLiteral("it no longer exists");
        return std::nullopt;
    }
    ReminderInvoice reminder;
    reminder.invoice = invoice;
    reminder.account = row.value(QStringLiteral("ACCNUMBER")).toInt();
    reminder.kind = invoiceKind(row);
    reminder.date = row.value(QStringLiteral("DAT_")).toDate();
    reminder.amount = Money::fromVariant(row.value(QStringLiteral("AMOUNT")));
    reminder.partPaid = Money::fromVariant(row.value(QStringLiteral("PARTPAID")));
    if (!row.isNull(QStringLiteral("DATEPAID")))
        whyNot = QStringLiteral("it has been paid since the list was fetched");
    else if (row.text(QStringLiteral("WRITTENOFF")) == QLatin1String("1"))
        whyNot = QStringLiteral("it has been written off since the list was fetched");
    else if (row.value(QStringLiteral("ACCOUNTFOUND")).toInt() == 0)
        whyNot = QStringLiteral("its account %1 no longer exists").arg(reminder.account);
    else if (!reminder.owed().isPositive())
        whyNot = QStringLiteral("nothing is owed on it");
    if (!whyNot.isEmpty())
        return std::nullopt;
    return reminder;
}

// The letter has already gone when this runs, so a database error is shown here and not passed on
// to send().
void ReminderRun::record(int invoice, const QVariant& comment)
{
    try {
        IBTransaction2.ensureStarted();
        record_.setParam(QStringLiteral("invoicecomment"), comment);
        record_.setParam(QStringLiteral("invoice"), invoice);
        record_.execSQL();
        IBTransaction2.commit();
    } catch (const std::exception& e) {
        // Starting the transaction can itself fail, and then there is nothing to roll back.
        if (IBTransaction2.active())
            IBTransaction2.rollback();
        ui::dialogs().info(db::errorText(e));
    }
}

PrintOutcome ReminderRun::send(const QList<int>& invoices, const QVariant& comment,
                               const std::function<bool(const ReminderInvoice&)>& print)
{
    PrintOutcome outcome;
    for (int invoice : invoices) {
        QString whyNot;
        std::optional<ReminderInvoice> reminder;
        try {
            reminder = current(invoice, whyNot);
        } catch (const std::exception& e) {
            if (IBTransaction2.active())
                IBTransaction2.rollback();
            // A failed read becomes the reason for passing this invoice over, and the run goes on
            // to the next.
            whyNot = db::errorText(e);
        }
        if (!reminder) {
            outcome.passedOver << QStringLiteral("Invoice %1: %2").arg(invoice).arg(whyNot);
            continue;
        }
        // The invoices after this one are not tried and appear in neither list of the outcome.
        if (!print(*reminder)) {
            outcome.stoppedAt = invoice;
            break;
        }
        outcome.printed << invoice;
        // A null comment leaves the invoice's existing INVCOMNUM as it is and does not clear it.
        if (!comment.isNull())
            record(invoice, comment);
    }
    return outcome;
}

}  // namespace billing
