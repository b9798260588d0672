/*
 * Lays out and fills the statement of one client's account. The constructor prepares the queries
 * and designs the bands once; before a print, QuickRep1BeforePrint reads the rows into rows_ and
 * works out the sums and the balance. The band texts are functions that look at those members
 * while printing, which is why the layout can be built before there is any data. A section whose
 * query fails is reported and left empty, while a client who cannot be read stops the statement.
 */
#include "billing/patient_statement.h"

#include "billing/debts.h"
#include "platform/db/error.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

using billing::documentFont;
using billing::documentText;
using billing::dateOf;
using billing::moneyOf;
using billing::textOf;

namespace {

constexpr double kWidth = 190;  // between the statement's 10 mm side margins

// Adds up the rows already read instead of asking the database again, so a printed total agrees
// with the lines above it.
Money sum(const std::vector<report::Row>& rows, const char* column)
{
    Money total;
    for (const report::Row& row : rows)
        total += Money::fromVariant(row.value(QLatin1String(column)));
    return total;
}

}  // namespace

TPatientStatement::TPatientStatement(db::Connection& connection)
    : DocumentForm(connection),
      Patient_Search(connection, &transaction),
      treatments(connection, &transaction),
      invoices(connection, &transaction),
      payments(connection, &transaction),
      patbalance(connection, &transaction)
{
    // The account number is the only parameter of this query and of the three section queries; it
    // is bound at print time, so the opener can set StatementAccount after construction.
    Patient_Search.setSQL(QStringLiteral("select * from patper where accnumber = :account"));
    // The client's own treatments: a group's or a contract's are billed to
    // that account, not the client's.
    treatments.setSQL(QStringLiteral(
        "select t.DAT_, t.LINE, t.AUTHCODE, t.CHARGE, ph.FIRST, ph.SURNAME, ph.QUALIFICAT from PATTREAT t "
        "left join PHYSIO ph on ph.PHYNUMBER = t.PHYNUMBER "
        "where t.ACCNUMBER = :account and t.ISGROUPTREAT is distinct from '1' "
        "and t.ISCONTRACTTREAT is distinct from '1' order by t.DAT_, t.TREATNUM"));
    // A contract's invoices and payments carry the contract's number, which
    // may also be a client's.
    invoices.setSQL(QStringLiteral("select * from INVOICE where ACCNUMBER = :account "
                                   "and ISCONTRACTINV is distinct from '1' order by DAT_, INVNUMBER"));
    // A payment without a matching invoice, or with a null invoice number, stays in the list,
    // because the subquery then finds nothing. In the two queries above, "is distinct from '1'"
    // likewise keeps rows whose flag is null, which a plain "<> '1'" would drop.
    payments.setSQL(QStringLiteral(
        "select p.* from PAYMENT p where p.ACCNUMBER = :account and not exists "
        "(select 1 from INVOICE i where i.INVNUMBER = p.INVNUMBER and i.ISCONTRACTINV = '1') "
        "order by p.PAYDATE, p.PAYNUMBER"));
    // Forward-only is enough because read() copies the rows out in one pass and the report prints
    // from the copies.
    for (db::Query* query : {&treatments, &invoices, &payments})
        query->setForwardOnly(true);
    patbalance.setProcedureName(QStringLiteral("PATBALANCE"));
    QuickRep1.page.margins = QMarginsF(10, 12.7, 10, 12.7);
    QuickRep1.title = QStringLiteral("Statement");
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    design();
}

void TPatientStatement::design()
{
    report::Band& title = QuickRep1.titleBand();
    title.height = 30;
    heading_.design(title, QStringLiteral("Statement"));
    // The pointer is kept because the name and address are known only at print time, when
    // QuickRep1BeforePrint fills them in.
    clientMemo_ = &documentText(title, QRectF(0, 25, 100, 5), documentFont(10));
    clientMemo_->stretch = true;
    report::Band& excluded = title.addChild();
    excluded.height = 8;
    // The note follows the same flag as the treatments section, and the flag is looked at during
    // printing, so it can still be changed after construction.
    excluded.beforePrint = [this](const report::Row&) { return StatementShowTreatments; };
    documentText(excluded, QRectF(0, 2, kWidth, 5), documentFont(9, false, true)).text =
        QStringLiteral("Group and contract treatments are excluded from this listing");

    report::Band& sections = QuickRep1.detail();
    // The detail band prints nothing of its own; it only carries the three sections added to it
    // below.
    sections.height = 0;
    const auto practitioner = [](const report::Row& row) {
        return billing::presentWords(row, {"FIRST", "SURNAME", "QUALIFICAT"});
    };
    // A column gives its heading, left edge, width, alignment and source of text. The last one
    // should end at kWidth: here 143 + 47 = 190. The final argument lists the footer lines, each
    // with a left position and a function that is called when the footer prints, after the sums
    // are known.
    designSection(Treatments, QStringLiteral("Treatments"),
                  {{QStringLiteral("Date"), 0, 22, Qt::AlignLeft, dateOf("DAT_")},
                   {QStringLiteral("Event"), 23, 70, Qt::AlignLeft, textOf("LINE")},
                   {QStringLiteral("Code"), 94, 22, Qt::AlignLeft, textOf("AUTHCODE")},
                   {QStringLiteral("Charge"), 117, 24, Qt::AlignRight, moneyOf("CHARGE")},
                   {QStringLiteral("Practitioner"), 143, 47, Qt::AlignLeft, practitioner}},
                  {{117, [this] { return QStringLiteral("Treatments: ") + treatmentCharges_.toString(); }}});
    designSection(Invoices, QStringLiteral("Invoices"),
                  {{QStringLiteral("Invoice"), 0, 20, Qt::AlignLeft, textOf("INVNUMBER")},
                   {QStringLiteral("Date"), 22, 25, Qt::AlignLeft, dateOf("DAT_")},
                   {QStringLiteral("Date paid"), 49, 25, Qt::AlignLeft, dateOf("DATEPAID")},
                   {QStringLiteral("Amount partially paid"), 90, 45, Qt::AlignRight, moneyOf("PARTPAID")},
                   {QStringLiteral("Invoice Total"), 140, 50, Qt::AlignRight, moneyOf("INVOICETOTAL")}},
                  {{140, [this] { return QStringLiteral("Invoices ") + invoiceTotals_.toString(); }}});
    // The three footer lines share one position and are stacked downwards. Amount and overpayment
    // are separate columns, so the last line adds them: 80.00 paid and 5.00 overpaid give 85.00.
    designSection(Payments, QStringLiteral("Payments"),
                  {{QStringLiteral("Date"), 0, 20, Qt::AlignLeft, dateOf("PAYDATE")},
                   {QStringLiteral("Amount"), 21, 22, Qt::AlignRight, moneyOf("PAYAMOUNT")},
                   {QStringLiteral("Invoice"), 45, 15, Qt::AlignRight, textOf("INVNUMBER")},
                   {QStringLiteral("Overpaid"), 61, 22, Qt::AlignRight, moneyOf("PAYOVER")},
                   {QStringLiteral("Cheque Number"), 85, 28, Qt::AlignLeft, textOf("CHEQUENUM")},
                   {QStringLiteral("Payment Method"), 114, 36, Qt::AlignLeft, textOf("METHODPAY")},
                   {QStringLiteral("Received from"), 151, 39, Qt::AlignLeft, textOf("PAYFROM")}},
                  {{120, [this] { return QStringLiteral("Payments: ") + paid_.toString(); }},
                   {120, [this] { return QStringLiteral("Overpayments: ") + overpaid_.toString(); }},
                   {120, [this] { return QStringLiteral("Total payments made: ") + (paid_ + overpaid_).toString(); }}});

    report::Band& summary = QuickRep1.summary();
    summary.height = 12;
    documentText(summary, QRectF(0, 4, kWidth, 6), [this](const report::Row&) {
        return QStringLiteral("Current patient balance = ") + balance_.toString();
    }, documentFont(11, true), Qt::AlignRight);
}

void TPatientStatement::designSection(Section section, const QString& heading,
                                      const std::vector<billing::ReportColumn>& columns,
                                      const std::vector<std::pair<double, std::function<QString()>>>& footer)
{
    // The function runs at print time, after rows_ has been filled. It returns no data source at
    // all to leave the treatments section out, which differs from a source with no rows: that one
    // still prints its heading and sums.
    report::SubDetail& lines = QuickRep1.detail().addSubDetail([this, section](const report::Row&) {
        if (section == Treatments && !StatementShowTreatments)
            return std::unique_ptr<report::ListDataSource>();
        return std::make_unique<report::ListDataSource>(rows_[section]);
    });
    // A section with nothing in it still shows its heading and its sums.
    lines.printWhenEmpty = true;
    lines.header.height = 15;
    documentText(lines.header, QRectF(0, 3, kWidth, 6), documentFont(11, true)).text = heading;
    lines.detail.height = 5;
    // The free texts wrap; figures, dates and codes fit their columns.
    billing::addColumns(lines.header, 9, lines.detail, columns,
                        {QStringLiteral("Event"), QStringLiteral("Practitioner"), QStringLiteral("Received from")});
    lines.header.addRule(14.5, 0, kWidth);
    // The height grows with the number of footer lines: one line gives 2 + 5 = 7, the three lines
    // of Payments give 17.
    lines.footer.height = 2 + 5 * double(footer.size());
    lines.footer.addRule(0.5, 0, kWidth);
    double top = 1.5;
    for (const auto& [left, text] : footer) {
        // The box starts 40 to the left of the given position to make room for the label, and its
        // right edge stays at kWidth: for 120 it starts at 80 and is 110 wide, ending at 190. The
        // text function is captured by copy because the footer list belongs to the call in
        // design() and no longer exists when the report prints.
        documentText(lines.footer, QRectF(left - 40, top, kWidth - left + 40, 5),
                     [text](const report::Row&) { return text(); }, documentFont(9, true), Qt::AlignRight);
        top += 5;
    }
}

// Copies the whole result for the current StatementAccount, so the query need not stay open while
// the report prints. If reading throws, the last close is skipped and the close at the start of
// the next call takes its place.
std::vector<report::Row> TPatientStatement::read(db::Query& query)
{
    query.close();
    query.setParam(QStringLiteral("account"), StatementAccount);
    std::vector<report::Row> rows = billing::readRows(query);
    query.close();
    return rows;
}

void TPatientStatement::QuickRep1BeforePrint()
{
    // The same object can print more than once. Emptying everything first means that a read that
    // fails below leaves a blank section and not the rows of the previous statement.
    for (auto& rows : rows_)
        rows.clear();
    clientMemo_->text.clear();
    treatmentCharges_ = invoiceTotals_ = paid_ = overpaid_ = balance_ = Money();
    try {
        // A failure here does not stop the statement; the user is told and the heading is still
        // filled.
        openConfig();
    } catch (const std::exception&) {
        ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
    }
    heading_.fill(QuickRep1.titleBand(), heading(), PracticeHeader::Address::Telephone);

    report::Row client;
    try {
        transaction.ensureStarted();
        Patient_Search.close();
        Patient_Search.setParam(QStringLiteral("account"), StatementAccount);
        Patient_Search.open();
        client = report::currentRow(Patient_Search);
    } catch (const std::exception& e) {
        ui::dialogs().warning(db::errorText(e));
    }
    // A row that is not valid ends in db::Abort, so the code below can rely on having a client.
    if (!client.valid()) {
        // Deleted at another station since it was chosen: there is no one to state an account to.
        ui::dialogs().info(billing::accountGoneText(StatementAccount) + QStringLiteral(": no statement is printed."));
        throw db::Abort();
    }
    clientMemo_->setLines(QStringList{billing::initialledName(client)} +
                          billing::presentLines(client, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}));

    const std::pair<Section, db::Query*> sections[] = {{Treatments, &treatments}, {Invoices, &invoices}, {Payments, &payments}};
    for (const auto& [section, query] : sections) {
        // Each section has its own try block, so one that cannot be read does not take the others
        // with it.
        try {
            rows_[section] = read(*query);
        } catch (const std::exception& e) {
            ui::dialogs().warning(db::errorText(e));
        }
    }
    // These sums depend on rows_ and must follow the loop above. They are worked out even when the
    // treatments section is left out.
    treatmentCharges_ = sum(rows_[Treatments], "CHARGE");
    invoiceTotals_ = sum(rows_[Invoices], "INVOICETOTAL");
    paid_ = sum(rows_[Payments], "PAYAMOUNT");
    overpaid_ = sum(rows_[Payments], "PAYOVER");
    try {
        // The balance comes from the stored procedure and not from the sums above, so hiding the
        // treatments does not change it. The parameters are cleared first because an earlier print
        // may have set them.
        patbalance.clearParams();
        patbalance.setParam(QStringLiteral("ACCOUNT"), StatementAccount);
        patbalance.execProc();
        balance_ = Money::fromVariant(patbalance.output(QStringLiteral("BALANCE1")));
    } catch (const std::exception& e) {
        ui::dialogs().warning(db::errorText(e));
    }
    // One row makes the detail band, and with it the three sections, print once; a count of 2
    // would repeat the whole statement.
    QuickRep1.setDataSource(std::make_unique<report::CountDataSource>(1));
}
