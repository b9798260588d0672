#pragma once

// The reminder run: which invoices are reminded, what each letter says is
// owed and to whom it goes, and the comment recorded on an invoice once its
// letter went.

#include "billing/debts.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace billing {

// The unpaid invoices not written off dated between :older and :newer days
// before the database server's date (both days included), by number: the
// flags, the date, what was paid in part (PARTPAID, 0 when none), what the
// invoice asks for (AMOUNT: a contract's monthly amount, otherwise its
// gross total), and the name of whoever it bills: the client (FIRST,
// SURNAME), the group (NAME) or the contract (CONTRACTNAME), each looked up
// in its own number space.
QString reminderListSql();

// One invoice as its reminder needs it.
struct ReminderInvoice {
    int invoice = 0;
    int account = 0;
    InvoiceKind kind = InvoiceKind::Private;
    QDate date;
    Money amount;  // what it asks for
    Money partPaid;
    Money owed() const { return amount - partPaid; }
};

// Who a reminder goes to and what it refers to.
struct ReminderAddress {
    QStringList addressee;
    QStringList reference;  // "Re:" the client, on a health company's reminder
    QString provider;       // "Provider: " and the company's provider number
};
// From the account the invoice bills (the client, group or contract) and,
// for a health-company invoice, the client's company (invalid when none).
ReminderAddress reminderAddress(InvoiceKind kind, const report::Row& account, const report::Row& company);

// Sends the reminders of a run on a connection.
class ReminderRun {
public:
    explicit ReminderRun(db::Connection& connection);

    // Each invoice is read again as it stands now: one paid or written off
    // since the list was fetched (at another station), one with nothing owed
    // and one whose account is gone get no letter. `print` makes the letter
    // and answers whether it went; a letter that did not go stops the run.
    // Only once a letter went is the comment (when there is one) recorded
    // on its invoice, in a transaction of its own; a failure to record is
    // shown and the run goes on.
    PrintOutcome send(const QList<int>& invoices, const QVariant& comment,
                      const std::function<bool(const ReminderInvoice&)>& print);

    db::Transaction IBTransaction2;  // reads the invoice again and records the comment

private:
    // The invoice as it stands, or why it gets no letter.
    std::optional<ReminderInvoice> current(int invoice, QString& whyNot);
    void record(int invoice, const QVariant& comment);

    db::Query check_;
    db::Query record_;
};

}  // namespace billing
