/*
 * Supplies the practice-wide listings of treatments, invoices and payments for a period, their
 * totals, and the statistics datasets. The constructor gives the queries their SQL and hooks but
 * opens none of them. For a listing, fetch works out the dates, sets them as DATE1 and DATE2 and
 * opens the rows; readTotal then sums over the same two parameters, so it has to follow a fetch.
 * The listings and totals share the caller's transaction, while each statistics dataset has its
 * own. Before OCPPP rows can be edited, prepareOcppp must have run.
 */
#include "core/listings.h"

#include "platform/db/updatesql.h"

namespace {

// Indexed by the numeric value of Listing, as is TotalSql, so the order of entries must follow
// that type. Each statement ends with its single sort column, because fetch turns the order round
// by appending " desc". The left joins keep rows whose client, group or payer is not found, with
// nulls in those columns. Both ends of the period are included.
const QString ListingSql[] = {
    // Events: every treatment of the period with its client, practitioner,
    // payers, invoice and GP.
    QStringLiteral(
        "select t.TREATNUM, t.ACCNUMBER, t.DNA, t.EPISODE, t.IDCODE, t.DAT_, t.LINE, t.CHARGE, t.AMOUNT, "
        "t.INVNUMBER, t.VAT, t.VATRATE, t.ISGROUPTREAT, t.ISHEALTHTREAT, t.ISCONTRACTTREAT, "
        "ph.SURNAME as PRACTITIONER, p.FIRST, p.SURNAME, p.REG, p.REFERRAL, p.IDCODE as PATCODE, "
        "g.NAME as GROUPNAME, h.NAME as HEALTHNAME, c.NAME as CONTRACTNAME, i.DAT_ as INVDATE, i.DATEPAID, "
        "gp.SURNAME as GPNAME, gp.PRACTICE "
        "from PATTREAT t "
        "left join PHYSIO ph on ph.PHYNUMBER = t.PHYNUMBER "
        "left join PATPER p on p.ACCNUMBER = t.ACCNUMBER "
        "left join GROUP_ g on g.ACCNUMBER = p.GROUPACCNU "
        "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER "
        "left join CONTRACTS c on c.CONTRACTNUM = p.CONTRACTNUM "
        "left join INVOICE i on i.INVNUMBER = t.INVNUMBER "
        "left join GP gp on gp.DOCNUMBER = p.DOCNUMBER "
        "where t.DAT_ between :DATE1 and :DATE2 "
        "order by t.DAT_"),
    // Invoices: the account is a client, a group or a contract; a written-off
    // invoice's amount written off is what was not paid of it.
    QStringLiteral(
        "select i.INVNUMBER, i.DAT_, i.ACCNUMBER, i.IDCODE, i.ISGROUPINV, i.ISHEALTHINV, i.ISCONTRACTINV, "
        "i.CONTRACTAMOUNT, i.DATEPAID, i.PARTPAID, i.PRINTCOUNT, i.INVOICETOTAL, i.WRITTENOFF, i.WRITTENOFFDATE, "
        "i.COMMENT, p.FIRST, p.SURNAME, g.NAME as GROUPNAME, c.NAME as CONTRACTNAME, h.NAME as HEALTHNAME, "
        "ph.SURNAME as PRACTITIONER, "
        "iif(i.WRITTENOFF = '1', coalesce(i.INVOICETOTAL, 0) - coalesce(i.PARTPAID, 0), null) as WRITTENOFFAMOUNT "
        "from INVOICE i "
        "left join PATPER p on i.ISCONTRACTINV is distinct from '1' and p.ACCNUMBER = i.ACCNUMBER "
        "left join GROUP_ g on i.ISCONTRACTINV is distinct from '1' and g.ACCNUMBER = i.ACCNUMBER "
        "left join CONTRACTS c on i.ISCONTRACTINV = '1' and c.CONTRACTNUM = i.ACCNUMBER "
        "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER "
        "left join PHYSIO ph on ph.PHYNUMBER = p.PHYNUMBER "
        "where i.DAT_ between :DATE1 and :DATE2 "
        "order by i.DAT_"),
    // Payments: the account looked up as a client and as a group.
    QStringLiteral(
        "select pm.PAYNUMBER, pm.ACCNUMBER, pm.INVNUMBER, pm.IDCODE, pm.PAYDATE, pm.PAYAMOUNT, pm.BANKSLIP, "
        "pm.PAYOVER, pm.METHODPAY, pm.CHEQUENUM, pm.PAYFROM, p.FIRST, p.SURNAME, g.NAME as GROUPNAME "
        "from PAYMENT pm "
        "left join PATPER p on p.ACCNUMBER = pm.ACCNUMBER "
        "left join GROUP_ g on g.ACCNUMBER = pm.ACCNUMBER "
        "where pm.PAYDATE between :DATE1 and :DATE2 "
        "order by pm.PAYDATE"),
};

// Each sum is 0 when there is nothing to sum; amounts to the 1/10000.
const QString TotalSql[] = {
    QStringLiteral("select coalesce(sum(cast(CHARGE as numeric(18,4))), 0) as TOTAL from PATTREAT "
                   "where DAT_ between :DATE1 and :DATE2"),
    QStringLiteral("select coalesce(sum(cast(INVOICETOTAL as numeric(18,4))), 0) as TOTAL, "
                   "coalesce(sum(cast(CONTRACTAMOUNT as numeric(18,4))), 0) as CONTRACTS from INVOICE "
                   "where DAT_ between :DATE1 and :DATE2"),
    QStringLiteral("select coalesce(sum(cast(PAYAMOUNT as numeric(18,4))), 0) as TOTAL from PAYMENT "
                   "where PAYDATE between :DATE1 and :DATE2"),
};

// A name the dataset lacks is skipped, and a column not listed keeps the label it has.
void label(db::Query& q, const std::initializer_list<std::pair<const char*, const char*>>& labels)
{
    for (const auto& [name, caption] : labels) {
        if (db::Field* f = q.findField(QLatin1String(name)))
            f->setDisplayLabel(QLatin1String(caption));
    }
}

void money(db::Query& q, const std::initializer_list<const char*>& names)
{
    for (const char* name : names) {
        if (db::Field* f = q.findField(QLatin1String(name)))
            f->setCurrency(true);
    }
}

}  // namespace

// The first and last day to list, both included; nothing when no period is chosen. The arguments
// from and to count only for DateRanged and are passed on unchecked; a from later than to matches
// no rows.
std::optional<PeriodWindow> periodWindow(Listing listing, Period period, const QDate& today, const QDate& from,
                                         const QDate& to)
{
    const bool events = listing == Listing::Events;
    switch (period) {
    case Period::None:
        return std::nullopt;
    case Period::Today:
        return PeriodWindow{today, today};
    case Period::Week:
        // With today 15 March, events start on 9 March, which makes 7 days; invoices and payments
        // start on 8 March, which makes 8.
        return PeriodWindow{today.addDays(events ? -6 : -7), today};
    case Period::Month:
        return PeriodWindow{QDate(today.year(), today.month(), 1), today};
    case Period::Year:
        // Events cover as many days as today's calendar year has: on 15 March 2025 they start on
        // 16 March 2024, which makes 365 days. Invoices and payments go back 365 days in each
        // case, here to 15 March 2024.
        return PeriodWindow{today.addDays(!events || QDate::isLeapYear(today.year()) ? -365 : -364), today};
    case Period::DateRanged:
        return PeriodWindow{from, to};
    }
    return std::nullopt;
}

// The shared transaction belongs to the caller and must outlive this object, as six of the queries
// work in it. The statistics queries get separate transactions, so ending one of those leaves the
// listings alone.
PracticeListings::PracticeListings(db::Connection& connection, db::Transaction& shared)
    : Treatmentlisting(connection, &shared),
      treatmenttotal(connection, &shared),
      invoices(connection, &shared),
      invoicetotal(connection, &shared),
      payments(connection, &shared),
      paymentamount(connection, &shared),
      IBTransaction2(connection),
      outcometrans(connection),
      IBTransaction3(connection),
      ocppptrans(connection),
      STATS(connection, &IBTransaction2),
      outcomestats(connection, &outcometrans),
      patlisting(connection, &IBTransaction3),
      ocpppforms(connection, &ocppptrans),
      connection_(connection)
{
    setupListings();
    setupStatistics();
}

db::Query& PracticeListings::listing(Listing which)
{
    switch (which) {
    case Listing::Invoices:
        return invoices;
    case Listing::Payments:
        return payments;
    default:
        return Treatmentlisting;
    }
}

// Must pair with listing(): fetch and readTotal use both with the same value and rely on getting
// the rows and the sum of one kind. Events falls under the default in both.
db::Query& PracticeListings::total(Listing which)
{
    switch (which) {
    case Listing::Invoices:
        return invoicetotal;
    case Listing::Payments:
        return paymentamount;
    default:
        return treatmenttotal;
    }
}

void PracticeListings::setupListings()
{
    for (Listing which : {Listing::Events, Listing::Invoices, Listing::Payments}) {
        listing(which).setSQL(ListingSql[int(which)]);
        total(which).setSQL(TotalSql[int(which)]);
    }
    // Labels and currency marks are put on the fields by a hook, so they are applied again at each
    // open, including those fetch makes for a new period or order.
    Treatmentlisting.afterOpen = [](db::Query& q) {
        label(q, {{"TREATNUM", "Treatment #"}, {"ACCNUMBER", "Account"}, {"EPISODE", "Episode"}, {"IDCODE", "Site ID"},
                  {"DAT_", "Date"}, {"LINE", "Treatment"}, {"CHARGE", "Charge"}, {"AMOUNT", "Amount Paid"},
                  {"INVNUMBER", "Invoice"}, {"VATRATE", "VAT Rate"}, {"ISGROUPTREAT", "Group?"},
                  {"ISHEALTHTREAT", "Health Co.?"}, {"ISCONTRACTTREAT", "Contract?"}, {"PRACTITIONER", "Pract."},
                  {"FIRST", "First"}, {"SURNAME", "Surname"}, {"REG", "Registered"}, {"REFERRAL", "Referral"},
                  {"PATCODE", "ID Code"}, {"GROUPNAME", "Group"}, {"HEALTHNAME", "Health Co."},
                  {"CONTRACTNAME", "Contract"}, {"INVDATE", "Invoice Date"}, {"DATEPAID", "Date Paid"},
                  {"GPNAME", "GP"}, {"PRACTICE", "Surgery"}});
        money(q, {"CHARGE", "AMOUNT", "VAT"});
    };
    invoices.afterOpen = [](db::Query& q) {
        label(q, {{"INVNUMBER", "Invoice"}, {"DAT_", "Date"}, {"ACCNUMBER", "Account"}, {"IDCODE", "Site ID"},
                  {"ISGROUPINV", "Group?"}, {"ISHEALTHINV", "Health Co.?"}, {"ISCONTRACTINV", "Contract?"},
                  {"CONTRACTAMOUNT", "Contract Amount"}, {"DATEPAID", "Date Paid"}, {"PARTPAID", "Part Paid"},
                  {"PRINTCOUNT", "Printed"}, {"INVOICETOTAL", "Total"}, {"WRITTENOFF", "Written Off"},
                  {"WRITTENOFFDATE", "Written Off On"}, {"COMMENT", "Comment"}, {"FIRST", "First"},
                  {"SURNAME", "Surname"}, {"GROUPNAME", "Group"}, {"CONTRACTNAME", "Contract"},
                  {"HEALTHNAME", "Health Co."}, {"PRACTITIONER", "Pract."}, {"WRITTENOFFAMOUNT", "Amount Written Off"}});
        money(q, {"CONTRACTAMOUNT", "PARTPAID", "INVOICETOTAL", "WRITTENOFFAMOUNT"});
    };
    payments.afterOpen = [](db::Query& q) {
        label(q, {{"PAYNUMBER", "Payment #"}, {"ACCNUMBER", "Account"}, {"INVNUMBER", "Invoice"}, {"IDCODE", "Site ID"},
                  {"PAYDATE", "Date"}, {"PAYAMOUNT", "Amount"}, {"BANKSLIP", "Bank Slip"}, {"PAYOVER", "Over Paid"},
                  {"METHODPAY", "Method"}, {"CHEQUENUM", "Cheque #"}, {"PAYFROM", "Paid By"}, {"FIRST", "First"},
                  {"SURNAME", "Surname"}, {"GROUPNAME", "Group"}});
        money(q, {"PAYAMOUNT", "PAYOVER"});
    };
    // The key lets a reopened listing return to the row it was on, found by its number and not its
    // position.
    Treatmentlisting.setKeepRowKey(QStringLiteral("TREATNUM"));
    invoices.setKeepRowKey(QStringLiteral("INVNUMBER"));
    payments.setKeepRowKey(QStringLiteral("PAYNUMBER"));
}

void PracticeListings::setupStatistics()
{
    // Lists the diagnoses without a period, a sort order or a kept row.
    STATS.setSQL(QStringLiteral(
        "select d.ACCNUMBER, d.DIAGDATE, d.CODE, d.HOMECODE, d.DIAGNOSIS, d.EPISODE, p.FIRST, p.SURNAME, p.REG, "
        "h.NAME as HEALTHNAME "
        "from PATDIAG d "
        "left join PATPER p on p.ACCNUMBER = d.ACCNUMBER "
        "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER"));
    STATS.afterOpen = [](db::Query& q) {
        label(q, {{"ACCNUMBER", "Account"}, {"DIAGDATE", "Date"}, {"CODE", "Code"}, {"HOMECODE", "Home Code"},
                  {"DIAGNOSIS", "Diagnosis"}, {"EPISODE", "Episode"}, {"FIRST", "First"}, {"SURNAME", "Surname"},
                  {"REG", "Registered"}, {"HEALTHNAME", "Health Co."}});
    };

    // One row per outcome and matching diagnosis, so an episode with two diagnoses shows its
    // outcome twice. OUTOPTS is joined twice, once for the outcome's caption and once for the
    // discharge status. CONTACTS counts all treatments of the episode and CHARGED those above
    // zero: charges of 30, 0 and null give 3 and 1.
    outcomestats.setSQL(QStringLiteral(
        "select o.OUTNUM, o.ACCNUMBER, o.EPISODE, o.DISCHARGE, d.DIAGDATE, d.CODE, d.HOMECODE, d.DIAGNOSIS, "
        "oo.CAPTION as OUTCOMECAPTION, od.CAPTION as DISCHARGECAPTION, p.FIRST, p.SURNAME, h.NAME as HEALTHNAME, "
        "g.NAME as GRNAME, "
        "(select count(*) from PATTREAT t where t.ACCNUMBER = o.ACCNUMBER and t.EPISODE = o.EPISODE) as CONTACTS, "
        "(select count(*) from PATTREAT t where t.ACCNUMBER = o.ACCNUMBER and t.EPISODE = o.EPISODE "
        "and t.CHARGE > 0) as CHARGED "
        "from OUTCOME o "
        "left join PATDIAG d on d.ACCNUMBER = o.ACCNUMBER and d.EPISODE = o.EPISODE "
        "left join OUTOPTS oo on oo.OPTIONS = o.OUTCOME "
        "left join OUTOPTS od on od.OPTIONS = o.DISCHARGE "
        "left join PATPER p on p.ACCNUMBER = o.ACCNUMBER "
        "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER "
        "left join GROUP_ g on g.ACCNUMBER = p.GROUPACCNU "
        "order by o.ACCNUMBER, d.DIAGDATE"));
    // Only the discharge status is changed here, and rows deleted.
    db::UpdateSql outcomeUpdate = db::updateSqlFor(QStringLiteral("OUTCOME"), QStringLiteral("OUTNUM"),
                                                   {QStringLiteral("DISCHARGE")}, {});
    // With no refresh statement the posted row is not read back through one. DISCHARGECAPTION
    // comes from a join, so the caption of a changed status appears when the whole select is read
    // again.
    outcomeUpdate.refresh.clear();
    db::applyUpdateSql(outcomestats, outcomeUpdate);
    outcomestats.setKeepRowKey(QStringLiteral("OUTNUM"));
    outcomestats.afterOpen = [](db::Query& q) {
        label(q, {{"OUTNUM", "Outcome #"}, {"ACCNUMBER", "Account"}, {"EPISODE", "Episode"},
                  {"DISCHARGE", "Disch. Code"}, {"DIAGDATE", "Diag. Date"}, {"CODE", "Code"},
                  {"HOMECODE", "Home Code"}, {"DIAGNOSIS", "Diagnosis"}, {"OUTCOMECAPTION", "Outcome"},
                  {"DISCHARGECAPTION", "Disch. Status"}, {"FIRST", "First"}, {"SURNAME", "Surname"},
                  {"HEALTHNAME", "Health Co."}, {"GRNAME", "Group"}, {"CONTACTS", "Contacts"},
                  {"CHARGED", "Charged Treatments"}});
    };

    // All the client's own columns plus looked-up names and three values found by subselects for
    // each client. TREATVALUE and LASTTREAT are null for a client without treatments. The trim
    // drops the space left when a name part is missing: "Smith" with no first name stays "Smith",
    // and no GP at all gives an empty text. The last letter is the one with the highest LETNUM.
    patlisting.setSQL(QStringLiteral(
        "select p.*, h.NAME as HEALTHNAME, g.NAME as GROUPNAME, ph.SURNAME as PRACTITIONER, "
        "trim(coalesce(gp.SURNAME, '') || ' ' || coalesce(gp.FIRST, '')) as GPNAME, "
        "trim(coalesce(cs.SURNAME, '') || ' ' || coalesce(cs.FIRST, '')) as CONSULTANT, "
        "(select sum(t.CHARGE) from PATTREAT t where t.ACCNUMBER = p.ACCNUMBER) as TREATVALUE, "
        "(select max(t.DAT_) from PATTREAT t where t.ACCNUMBER = p.ACCNUMBER) as LASTTREAT, "
        "(select first 1 l.FILENAME from LETTER l where l.ACCNUMBER = p.ACCNUMBER order by l.LETNUM desc) "
        "as LASTLETTER "
        "from PATPER p "
        "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER "
        "left join GROUP_ g on g.ACCNUMBER = p.GROUPACCNU "
        "left join PHYSIO ph on ph.PHYNUMBER = p.PHYNUMBER "
        "left join GP gp on gp.DOCNUMBER = p.DOCNUMBER "
        "left join CONS cs on cs.CONSNUMBER = p.CONSNUMBER "
        "order by p.ACCNUMBER"));
    // Only the joined and calculated columns are labelled; those from p.* keep their own names.
    patlisting.afterOpen = [](db::Query& q) {
        label(q, {{"HEALTHNAME", "Health Co."}, {"GROUPNAME", "Group"}, {"PRACTITIONER", "Practitioner"},
                  {"GPNAME", "GP"}, {"CONSULTANT", "Consultant"}, {"TREATVALUE", "Value"},
                  {"LASTTREAT", "Last Treatmnt"}, {"LASTLETTER", "Last Letter"}});
        money(q, {"TREATVALUE"});
    };
    patlisting.setKeepRowKey(QStringLiteral("ACCNUMBER"));

    ocpppforms.setSQL(QStringLiteral("select * from OCPPP"));
    ocpppforms.setKeepRowKey(QStringLiteral("OCPPPNUM"));
    ocpppforms.afterOpen = [](db::Query& q) { money(q, {"TREATCOST"}); };
}

// Makes ocpppforms editable. The column list is read from the database, so this is kept out of the
// constructor and done once. If reading it fails, the flag stays false and the next call tries
// again.
void PracticeListings::prepareOcppp()
{
    if (ocpppPrepared_)
        return;
    QStringList columns = db::writableColumns(connection_, QStringLiteral("OCPPP"));
    // The key is taken out so that neither an insert nor an update writes it.
    columns.removeAll(QStringLiteral("OCPPPNUM"));
    // The database numbers a new row; the number comes back into it.
    db::applyUpdateSql(ocpppforms, db::updateSqlFor(QStringLiteral("OCPPP"), QStringLiteral("OCPPPNUM"), columns, columns));
    ocpppPrepared_ = true;
}

// The periods count from the database server's date, so a wrong clock on a workstation does not
// shift them. The query runs in the listings' shared transaction; rdb$database is used because it
// holds exactly one row.
QDate PracticeListings::serverToday()
{
    db::Query today(connection_, &Treatmentlisting.transaction());
    today.setSQL(QStringLiteral("select current_date as TODAY from rdb$database"));
    today.open();
    return today.field(QStringLiteral("TODAY")).asDate();
}

// True when the rows are open for the period, false when there is no period and both rows and
// total were closed. A failed read throws after an attempt to restore the former rows. The total
// is not read here.
bool PracticeListings::fetch(Listing which, Period period, const QDate& from, const QDate& to, bool descending)
{
    db::Query& rows = listing(which);
    // None is tested first, which spares asking the server for its date when nothing will be
    // listed.
    const std::optional<PeriodWindow> window =
        period == Period::None ? std::nullopt : periodWindow(which, period, serverToday(), from, to);
    if (!window) {
        rows.close();
        total(which).close();
        return false;
    }
    const auto setDates = [&rows](const QVariant& first, const QVariant& last) {
        rows.setParam(QStringLiteral("DATE1"), first);
        rows.setParam(QStringLiteral("DATE2"), last);
    };
    // The old state has to be taken before the text and dates are changed below, as it is what the
    // restore goes back to.
    const bool wasOpen = rows.isOpen();
    const QString sqlBefore = rows.sql();
    const QVariant firstBefore = rows.param(QStringLiteral("DATE1"));
    const QVariant lastBefore = rows.param(QStringLiteral("DATE2"));
    // For invoices the text then ends in "order by i.DAT_ desc".
    const QString sql = ListingSql[int(which)] + (descending ? QStringLiteral(" desc") : QString());
    // When only the dates differ the text stays and the parameters alone change.
    if (rows.sql() != sql)
        rows.setSQL(sql);
    setDates(window->from, window->to);
    try {
        rows.reopen();
    } catch (...) {
        // Back to the rows it showed, as far as they can be read again.
        if (wasOpen) {
            try {
                rows.setSQL(sqlBefore);
                setDates(firstBefore, lastBefore);
                rows.open();
            } catch (const db::Error&) {
            }
        }
        throw;
    }
    return true;
}

// The dates are copied from the listing and not worked out again, so the sum covers the same days
// as the rows even if midnight has passed since the fetch or an earlier period was restored.
Money PracticeListings::readTotal(Listing which)
{
    db::Query& rows = listing(which);
    db::Query& sum = total(which);
    sum.setParam(QStringLiteral("DATE1"), rows.param(QStringLiteral("DATE1")));
    sum.setParam(QStringLiteral("DATE2"), rows.param(QStringLiteral("DATE2")));
    sum.reopen();
    Money amount = sum.field(QStringLiteral("TOTAL")).asMoney();
    // Only the invoice total has this column: an INVOICETOTAL sum of 120 and a CONTRACTAMOUNT sum
    // of 300 give 420.
    if (const db::Field* contracts = sum.findField(QStringLiteral("CONTRACTS")))
        amount += contracts->asMoney();
    return amount;
}
