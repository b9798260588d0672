/*
 * Makes invoices for uninvoiced treatment lines, with one transaction for each invoice. An invoice
 * is numbered, inserted and then stamped on the lines it covers; if no line takes the stamp, the
 * inserted row is rolled back. The run() methods go through the accounts in order, print each
 * invoice after its commit and gather the results in a RunOutcome. Selection, stamping and preview
 * apply the same line conditions, so what is listed is what gets invoiced unless the data change
 * in between. deleteInvoices() takes back one date's invoices that have no payment.
 */
#include "billing/invoicerun.h"

#include "platform/db/error.h"

namespace billing
{

namespace
{

const QString Flag1 = QStringLiteral("1");

// A treatment line of the private run: neither a group nor a contract line
// (a missing flag counts as "0", as in the invoicing procedures).
const QString PrivateLine = QStringLiteral(
    "t.INVNUMBER is null and t.DAT_ between :date1 and :date2 "
    "and t.ISGROUPTREAT is distinct from '1' and t.ISCONTRACTTREAT is distinct from '1' ");
// A missing flag and '0' both come out as '0', so such lines share one invoice. Selection,
// grouping and stamping must use this same expression, or lines listed under one payer kind could
// be stamped under the other.
const QString HealthFlag = QStringLiteral("iif(t.ISHEALTHTREAT = '1', '1', '0')");
const QString GroupLine =
    QStringLiteral("t.INVNUMBER is null and t.ISGROUPTREAT = '1' and t.DAT_ between :date1 and :date2 ");

}  // namespace

// The statements work on transaction, which the class declares before them so that it is built
// first and destroyed last. Their texts depend only on the kind and are set once; createInvoice()
// binds new values each time.
InvoiceRun::InvoiceRun(db::Connection& connection, RunKind kind)
    : transaction(connection),
      kind_(kind),
      invoiceNumber_(connection, &transaction),
      insert_(connection, &transaction),
      stamp_(connection, &transaction)
{
    invoiceNumber_.setProcedureName(QStringLiteral("GET_INVOICE_NUMBER"));
    const bool group = kind == RunKind::Group;
    insert_.setSQL(QStringLiteral("insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, INVCOMNUM, ISGROUPINV, PRINTCOUNT, "
                                  "ISHEALTHINV) values (:invoice, :account, :date1, :invcom, '%1', 0, :health)")
                       .arg(group ? Flag1 : QStringLiteral("0")));
    if (group) {
        // The members' lines, while the group is there.
        stamp_.setSQL(
            QStringLiteral("update PATTREAT t set t.INVNUMBER = :invoice where ") + GroupLine +
            QStringLiteral("and t.ACCNUMBER in (select p.ACCNUMBER from PATPER p where p.GROUPACCNU = :account) "
                           "and exists (select 1 from GROUP_ g where g.ACCNUMBER = :account)"));
    } else {
        // The client's lines of the payer kind, while the client is there.
        stamp_.setSQL(QStringLiteral("update PATTREAT t set t.INVNUMBER = :invoice where t.ACCNUMBER = :account and ") +
                      PrivateLine + QStringLiteral("and ") + HealthFlag +
                      QStringLiteral(" = :health and exists (select 1 from PATPER p where p.ACCNUMBER = :account)"));
    }
}

QString InvoiceRun::selectionSql(RunKind kind)
{
    if (kind == RunKind::Group) {
        return QStringLiteral(
                   "select g.NAME, g.ADD1, count(*) as \"COUNT\", sum(t.CHARGE) as F_1, g.ACCNUMBER "
                   "from PATTREAT t join PATPER p on p.ACCNUMBER = t.ACCNUMBER "
                   "join GROUP_ g on g.ACCNUMBER = p.GROUPACCNU where ") +
               GroupLine + QStringLiteral("group by g.ACCNUMBER, g.NAME, g.ADD1 order by g.NAME, g.ACCNUMBER");
    }
    // A client with two private lines and one health line gives two rows, with COUNT 2 and 1, and
    // each shows the client's whole OVERPAYMENTS. The 6 in the order is the sixth column,
    // ISHEALTHTREAT, so the private row comes first; a column added before it would shift that
    // number.
    return QStringLiteral("select t.ACCNUMBER, p.TITLE, p.FIRST, p.SURNAME, p.ADD1, ") + HealthFlag +
           QStringLiteral(
               " as ISHEALTHTREAT, count(*) as \"COUNT\", "
               "coalesce((select sum(y.PAYOVER) from PAYMENT y where y.ACCNUMBER = t.ACCNUMBER), 0) as OVERPAYMENTS, "
               "h.NAME from PATTREAT t join PATPER p on p.ACCNUMBER = t.ACCNUMBER "
               "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER where ") +
           PrivateLine + QStringLiteral("group by t.ACCNUMBER, p.TITLE, p.FIRST, p.SURNAME, p.ADD1, ") + HealthFlag +
           QStringLiteral(", h.NAME order by h.NAME, p.SURNAME, t.ACCNUMBER, 6");
}

// The row must come from the selection of the same kind, since the two have different columns. For
// a group health stays false, so its invoice gets ISHEALTHINV '0'.
RunAccount InvoiceRun::accountOf(RunKind kind, const db::RowRef& row)
{
    RunAccount account;
    account.account = row.value(QStringLiteral("ACCNUMBER")).toInt();
    if (kind == RunKind::Group) {
        account.name = row.value(QStringLiteral("NAME")).toString();
    } else {
        account.health = row.value(QStringLiteral("ISHEALTHTREAT")).toString() == Flag1;
        account.name = (row.value(QStringLiteral("FIRST")).toString() + QLatin1Char(' ') +
                        row.value(QStringLiteral("SURNAME")).toString())
                           .trimmed();
    }
    return account;
}

std::optional<int> InvoiceRun::createInvoice(const RunAccount& account, const RunSettings& settings)
{
    // Left without a commit (nothing stamped, an error), the scope rolls back.
    db::TransactionScope scope(transaction);
    transaction.ensureStarted();
    invoiceNumber_.execProc();
    // The procedure returns the new invoice number in an output called ACCOUNT; it is not the
    // client's account.
    const int number = invoiceNumber_.output(QStringLiteral("ACCOUNT")).toInt();
    const QString health = account.health ? Flag1 : QStringLiteral("0");
    insert_.setParam(QStringLiteral("invoice"), number);
    insert_.setParam(QStringLiteral("account"), account.account);
    // In insert_ date1 is the invoice's own date; in stamp_ below it is the first day of the
    // treatment period.
    insert_.setParam(QStringLiteral("date1"), settings.runDate);
    insert_.setParam(QStringLiteral("invcom"), settings.comment > 0 ? QVariant(settings.comment) : QVariant());
    insert_.setParam(QStringLiteral("health"), health);
    insert_.execSQL();
    stamp_.setParam(QStringLiteral("invoice"), number);
    stamp_.setParam(QStringLiteral("account"), account.account);
    stamp_.setParam(QStringLiteral("date1"), settings.from);
    stamp_.setParam(QStringLiteral("date2"), settings.to);
    // The group statement has no :health parameter, so it is bound for the private kind only.
    if (kind_ == RunKind::Private)
        stamp_.setParam(QStringLiteral("health"), health);
    stamp_.execSQL();
    // The update tests the conditions again itself, so lines invoiced since the selection are
    // passed over. With none left, returning before the commit also undoes the INVOICE row
    // inserted above.
    if (stamp_.rowsAffected() == 0)
        return std::nullopt;
    scope.commit();
    return number;
}

RunOutcome InvoiceRun::run(const std::vector<RunAccount>& accounts, const RunSettings& settings)
{
    RunOutcome outcome;
    // Clears a request left over from an earlier run; one made before run() starts therefore has
    // no effect.
    stopRequested_ = false;
    const int total = int(accounts.size());
    for (const RunAccount& account : accounts) {
        // Looked at before each account, not in the middle of one. A stop asked for during the
        // third of five ends with handled 3; asked for during the last, it does not make the run
        // count as cancelled.
        if (stopRequested_) {
            outcome.stop = RunOutcome::Stop::Cancelled;
            break;
        }
        outcome.stoppedAt = account;
        ++outcome.handled;
        try {
            const std::optional<int> invoice = createInvoice(account, settings);
            if (!invoice) {
                ++outcome.nothingToInvoice;
            } else {
                outcome.created << *invoice;
                // The invoice is committed and listed in created before it is printed, so a
                // printing failure leaves it in place. The break also skips the progress call for
                // this account.
                if (print && !print(*invoice, account)) {
                    outcome.stop = RunOutcome::Stop::PrintingFailed;
                    break;
                }
            }
        } catch (const std::exception& e) {
            ++outcome.failed;
            if (failed)
                failed(account, db::errorText(e));
        }
        if (progress)
            progress(outcome.handled, total);
    }
    if (outcome.stop == RunOutcome::Stop::None && stopRequested_ && outcome.handled < total)
        outcome.stop = RunOutcome::Stop::Cancelled;
    return outcome;
}

// With 10 accounts, a printing failure at the fourth and one earlier account with nothing to
// invoice, the text reports 3 invoices made and 10 - 4 = 6 accounts not invoiced. Passing all
// values in one arg() call keeps a percent sign in a name from being taken for a placeholder.
QString printingStoppedText(const RunOutcome& outcome, int total)
{
    return QStringLiteral("Printing failed at invoice %1 (account %2 %3), so the run stopped there.\r"
                          "The %4 invoices made so far are kept, the last one not printed; %5 accounts were not "
                          "invoiced.")
        .arg(QString::number(outcome.created.isEmpty() ? 0 : outcome.created.last()),
             QString::number(outcome.stoppedAt.account), outcome.stoppedAt.name,
             QString::number(outcome.created.size()), QString::number(total - outcome.handled));
}

InvoiceRun::Removed InvoiceRun::deleteInvoices(const QDate& date)
{
    // A missing flag counts as '0' here too. The group kind also takes in the invoices of
    // MemberInvoicing, which are inserted with ISGROUPINV '1'.
    const QString kindOf =
        kind_ == RunKind::Group
            ? QStringLiteral("i.ISGROUPINV = '1'")
            : QStringLiteral("coalesce(i.ISGROUPINV, '0') = '0' and coalesce(i.ISCONTRACTINV, '0') = '0'");
    // A PAYMENT row counts whatever its amount. The delete and the list of kept invoices use this
    // condition in opposite senses: of six invoices, two of them with payments, count is 4 and two
    // numbers are listed.
    const QString paid = QStringLiteral("exists (select 1 from PAYMENT y where y.INVNUMBER = i.INVNUMBER)");
    Removed removed;
    db::TransactionScope scope(transaction);
    transaction.ensureStarted();
    db::Query remove(transaction.connection(), &transaction);
    remove.setSQL(QStringLiteral("delete from INVOICE i where i.DAT_ = :date1 and ") + kindOf +
                  QStringLiteral(" and not ") + paid);
    remove.setParam(QStringLiteral("date1"), date);
    remove.execSQL();
    removed.count = int(remove.rowsAffected());
    db::Query kept(transaction.connection(), &transaction);
    kept.setSQL(QStringLiteral("select i.INVNUMBER from INVOICE i where i.DAT_ = :date1 and ") + kindOf +
                QStringLiteral(" and ") + paid + QStringLiteral(" order by i.INVNUMBER"));
    kept.setParam(QStringLiteral("date1"), date);
    kept.open();
    for (kept.first(); !kept.eof(); kept.next())
        removed.keptWithPayments << kept.fieldAt(0).value().toInt();
    scope.commit();
    return removed;
}

// Reads on the caller's transaction and does not commit it. The conditions are those of stamp_,
// except that stamp_ also requires the client or group record to exist.
std::vector<UninvoicedLine> uninvoicedLines(db::Transaction& transaction, RunKind kind, const RunAccount& account,
                                            const QDate& from, const QDate& to)
{
    db::Query lines(transaction.connection(), &transaction);
    if (kind == RunKind::Group) {
        lines.setSQL(QStringLiteral("select t.DAT_, t.LINE, t.CHARGE, p.FIRST, p.SURNAME from PATTREAT t "
                                    "join PATPER p on p.ACCNUMBER = t.ACCNUMBER where p.GROUPACCNU = :account and ") +
                     GroupLine + QStringLiteral("order by p.SURNAME, p.ACCNUMBER, t.DAT_, t.TREATNUM"));
    } else {
        lines.setSQL(
            QStringLiteral("select t.DAT_, t.LINE, t.CHARGE from PATTREAT t where t.ACCNUMBER = :account and ") +
            PrivateLine + QStringLiteral("and ") + HealthFlag +
            QStringLiteral(" = :health order by t.DAT_, t.TREATNUM"));
        lines.setParam(QStringLiteral("health"), account.health ? Flag1 : QStringLiteral("0"));
    }
    lines.setParam(QStringLiteral("account"), account.account);
    lines.setParam(QStringLiteral("date1"), from);
    lines.setParam(QStringLiteral("date2"), to);
    lines.setForwardOnly(true);
    transaction.ensureStarted();
    lines.open();
    std::vector<UninvoicedLine> result;
    for (; !lines.eof(); lines.next()) {
        UninvoicedLine line;
        line.date = lines.field(QStringLiteral("DAT_")).asDate();
        line.line = lines.field(QStringLiteral("LINE")).asString();
        line.charge = lines.field(QStringLiteral("CHARGE")).asMoney();
        if (kind == RunKind::Group)
            line.member = lines.field(QStringLiteral("FIRST")).asString() + QLatin1Char(' ') +
                          lines.field(QStringLiteral("SURNAME")).asString();
        result.push_back(line);
    }
    return result;
}

// ---- Individual group invoicing ----

namespace
{
// There is no first date: uninvoiced group lines up to and including :upto are taken, however old.
const QString MemberLine =
    QStringLiteral("t.ACCNUMBER = :member and t.INVNUMBER is null and t.ISGROUPTREAT = '1' and t.DAT_ <= :upto ");
}

MemberInvoicing::MemberInvoicing(db::Connection& connection)
    : transaction(connection),
      insert_(connection, &transaction),
      stamp_(connection, &transaction),
      total_(connection, &transaction)
{
    // The date is the database server's, not this station's. Columns not named here, such as
    // INVCOMNUM and PRINTCOUNT, are left to the table.
    insert_.setSQL(
        QStringLiteral("insert into INVOICE (INVNUMBER, ACCNUMBER, DAT_, ISGROUPINV) "
                       "values (:invoice, :account, cast('today' as date), '1')"));
    // The member's lines, while the member is in the group.
    stamp_.setSQL(
        QStringLiteral("update PATTREAT t set t.INVNUMBER = :invoice where ") + MemberLine +
        QStringLiteral("and exists (select 1 from PATPER p where p.ACCNUMBER = :member and p.GROUPACCNU = :group)"));
    total_.setSQL(QStringLiteral("select sum(CHARGE) from PATTREAT where INVNUMBER = :invoice"));
}

// Repeats the conditions of MemberLine for the whole group. A change to one has to be made in the
// other, or a listed member could end with nothing to invoice.
QString MemberInvoicing::membersSql()
{
    return QStringLiteral(
        "select p.ACCNUMBER, p.FIRST, p.SURNAME, count(*) as TREATMENTS, sum(t.CHARGE) as TOTAL "
        "from PATTREAT t join PATPER p on p.ACCNUMBER = t.ACCNUMBER "
        "where p.GROUPACCNU = :group and t.INVNUMBER is null and t.ISGROUPTREAT = '1' "
        "and t.DAT_ <= :upto group by p.ACCNUMBER, p.FIRST, p.SURNAME order by p.SURNAME, p.ACCNUMBER");
}

std::optional<MemberInvoicing::Invoiced> MemberInvoicing::createInvoice(int group, int member, const QDate& upTo)
{
    db::TransactionScope scope(transaction);
    transaction.ensureStarted();
    Invoiced invoiced;
    invoiced.invoice =
        int(db::nextGeneratorValue(transaction.connection(), QStringLiteral("INVOICE_NUM"), &transaction));
    insert_.setParam(QStringLiteral("invoice"), invoiced.invoice);
    // The invoice is made out to the group, while the stamp below picks the lines by member.
    insert_.setParam(QStringLiteral("account"), group);
    insert_.execSQL();
    stamp_.setParam(QStringLiteral("invoice"), invoiced.invoice);
    stamp_.setParam(QStringLiteral("member"), member);
    stamp_.setParam(QStringLiteral("group"), group);
    stamp_.setParam(QStringLiteral("upto"), upTo);
    stamp_.execSQL();
    if (stamp_.rowsAffected() == 0)
        return std::nullopt;
    // The query may still be open from the previous member and has to run again with the new
    // number. The sum is read before the commit, in the transaction that stamped the lines.
    total_.close();
    total_.setParam(QStringLiteral("invoice"), invoiced.invoice);
    total_.open();
    invoiced.total = total_.fieldAt(0).asMoney();
    scope.commit();
    return invoiced;
}

// Unlike InvoiceRun::run() it has no progress hook and no stop request, so stop ends as None or
// PrintingFailed.
MemberInvoicing::Outcome MemberInvoicing::run(int group, const std::vector<RunAccount>& members, const QDate& upTo)
{
    Outcome outcome;
    RunOutcome& run = outcome.run;
    for (const RunAccount& member : members) {
        run.stoppedAt = member;
        ++run.handled;
        std::optional<Invoiced> invoiced;
        try {
            invoiced = createInvoice(group, member.account, upTo);
        } catch (const std::exception& e) {
            ++run.failed;
            if (failed)
                failed(member, db::errorText(e));
            continue;
        }
        if (!invoiced) {
            ++run.nothingToInvoice;  // invoiced meanwhile: nothing made
            continue;
        }
        run.created << invoiced->invoice;
        // Added before printing, so value covers the same invoices as created: totals of 40.00 and
        // 25.50 give 65.50 even if the second fails to print.
        outcome.value += invoiced->total;
        if (print && !print(invoiced->invoice, member)) {
            run.stop = RunOutcome::Stop::PrintingFailed;
            break;
        }
    }
    return outcome;
}

}  // namespace billing
