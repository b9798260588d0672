#pragma once

// The invoice runs without their windows: what a run selects, how it makes,
// stamps and prints each invoice, how it reports its progress and stops, and
// how it takes a day's invoices back. The private run makes one invoice per
// client and payer kind (private or health company), the group run one per
// group covering its members' group treatments.

#include "platform/db/query.h"
#include "platform/db/storedproc.h"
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

enum class RunKind { Private, Group };

// One account a run invoices: a client (and whether the invoice goes to the
// client's health company), or a group.
struct RunAccount {
    int account = 0;
    bool health = false;
    QString name;  // for the messages
};

struct RunSettings {
    QDate from, to;   // the treatments' dates, both included
    QDate runDate;    // the invoices' date
    int comment = 0;  // the invoice comment (INVCOMNUM); 0: none
};

// What a run did.
struct RunOutcome {
    enum class Stop { None, Cancelled, PrintingFailed };
    QList<int> created;        // the invoices made, each committed, in order
    int nothingToInvoice = 0;  // accounts whose lines were invoiced meanwhile or are gone
    int failed = 0;            // accounts refused with a database error
    int handled = 0;           // accounts handled, whatever came of them
    Stop stop = Stop::None;
    RunAccount stoppedAt;  // the account in hand when the run stopped
};

// What the user is told when the printer stopped a run of `total` accounts:
// the invoice and account it stopped at, and what it left made and undone.
QString printingStoppedText(const RunOutcome& outcome, int total);

class InvoiceRun
{
public:
    InvoiceRun(db::Connection& connection, RunKind kind);
    InvoiceRun(const InvoiceRun&) = delete;
    InvoiceRun& operator=(const InvoiceRun&) = delete;

    RunKind kind() const { return kind_; }

    // The run's selection over the period :date1 to :date2. Private: one row
    // per client and payer kind with uninvoiced lines that are neither group
    // nor contract lines (ACCNUMBER, TITLE, FIRST, SURNAME, ADD1,
    // ISHEALTHTREAT "1"/"0", COUNT, OVERPAYMENTS, NAME of the health company),
    // by health company and surname. Group: one row per group whose members
    // have uninvoiced group lines (NAME, ADD1, COUNT, F_1 the sum of their
    // charges, ACCNUMBER), by name.
    static QString selectionSql(RunKind kind);
    // The account of the selection's current row.
    static RunAccount accountOf(RunKind kind, const db::RowRef& row);

    // Makes the invoice of one account: takes a number, inserts the invoice,
    // stamps the account's uninvoiced lines of the period with it and
    // commits. When no line is left to stamp (another station invoiced them,
    // or the account is gone) nothing is kept and the answer is empty; the
    // number stays used. A database error is rolled back and thrown.
    std::optional<int> createInvoice(const RunAccount& account, const RunSettings& settings);

    // Makes the invoices of `accounts` in order. After each invoice it is
    // printed (when `print` is set; false from it stops the run there) and
    // `progress` is told; an account refused with an error is told to
    // `failed` and the run goes on with the next. requestStop() (from the
    // progress hook) ends the run after the account in hand.
    RunOutcome run(const std::vector<RunAccount>& accounts, const RunSettings& settings);
    void requestStop() { stopRequested_ = true; }

    std::function<bool(int invoice, const RunAccount& account)> print;
    std::function<void(int done, int total)> progress;
    std::function<void(const RunAccount& account, const QString& error)> failed;

    // "Delete Invoices": removes this kind's invoices dated `date`, whoever
    // made them (private: neither group nor contract invoices; group: group
    // invoices); their lines become uninvoiced again. Invoices that have
    // payments stay, and are named. Commits; a database error is rolled back
    // and thrown.
    struct Removed {
        int count = 0;
        QList<int> keptWithPayments;
    };
    Removed deleteInvoices(const QDate& date);

    db::Transaction transaction;

private:
    RunKind kind_;
    db::StoredProc invoiceNumber_;
    db::Query insert_;
    db::Query stamp_;
    bool stopRequested_ = false;
};

// One uninvoiced line of an account, as the quick previews list them.
struct UninvoicedLine {
    QDate date;
    QString line;
    Money charge;
    QString member;  // group lines: the member's first name and surname
};
// The lines a run would put on the account's invoice, read on `transaction`
// (private: by date; group: by member surname and date).
std::vector<UninvoicedLine> uninvoicedLines(db::Transaction& transaction, RunKind kind, const RunAccount& account,
                                            const QDate& from, const QDate& to);

// Individual group invoicing: one group invoice per member, holding that
// member's uninvoiced group lines up to a date.
class MemberInvoicing
{
public:
    explicit MemberInvoicing(db::Connection& connection);

    // The group's members with uninvoiced group lines up to :upto (ACCNUMBER,
    // FIRST, SURNAME, the line count TREATMENTS and the sum of their charges
    // TOTAL), by surname; parameters :group and :upto.
    static QString membersSql();

    struct Invoiced {
        int invoice = 0;
        Money total;  // the charges of the lines it holds
    };
    // Makes the member's invoice (the group's account, today, a group
    // invoice) and commits; empty, and nothing kept, when none of the
    // member's lines is left (the number stays used). A database error is
    // rolled back and thrown.
    std::optional<Invoiced> createInvoice(int group, int member, const QDate& upTo);

    // Makes the invoices of `members` in order, each printed right after it
    // is made (`print`; false from it stops there). A member refused with an
    // error is told to `failed` and the others go on.
    struct Outcome {
        RunOutcome run;
        Money value;  // the worth of the invoices made
    };
    Outcome run(int group, const std::vector<RunAccount>& members, const QDate& upTo);
    std::function<bool(int invoice, const RunAccount& member)> print;
    std::function<void(const RunAccount& member, const QString& error)> failed;

    db::Transaction transaction;

private:
    db::Query insert_;
    db::Query stamp_;
    db::Query total_;
};

}  // namespace billing
