/*
 * Prints the unpaid invoices of one kind of payer in three bands of age, from one query read into
 * memory. The constructor picks the statement and lays out the report; QuickRep1BeforePrint later
 * reads the rows, sorts them into bands and adds up the totals. Three master rows drive the
 * printing, and the row's number picks the heading and the lines. The lines are moved out as they
 * print, so the totals are kept apart from them.
 */
#include "billing/ageddebtors.h"

#include "billing/debts.h"
#include "platform/ui/dialogs.h"

#include <algorithm>

namespace billing {

namespace {

// Indexed by band number, so the order must match the AGEBAND values 0, 1 and 2 that invoicesSql
// computes.
const char* const BandHeadings[] = {"30 - 60 days", "61 - 90 days", "Over 90"};

const char* title(DebtorKind kind)
{
    switch (kind) {
    case DebtorKind::Group:
        return "Group Aged Debtors Report";
    case DebtorKind::Health:
        return "Health Company Aged Debtors";
    case DebtorKind::Private:
        break;
    }
    return "Private Aged Debtors Report";
}

// The "Bal:" column, the totals and listed() all use this, so the printed lines and their sums
// come from one calculation.
Money balance(const report::Row& row)
{
    return owed(Money::fromVariant(row.value(QStringLiteral("INVOICETOTAL"))), row.value(QStringLiteral("PARTPAID")));
}

// The client as the private and health reports name it: the account number,
// title, names and (private) telephone, or that the account is gone.
QString clientLine(const report::Row& row, bool withTelephone)
{
    const int account = row.value(QStringLiteral("ACCNUMBER")).toInt();
    // PAYER is the joined account's own number, null when the left join found none. ACCNUMBER
    // comes from the invoice, so the lost account can still be named by it.
    if (row.isNull(QStringLiteral("PAYER")))
        return accountGoneText(account);
    // In the health statement TEL1 is the company's telephone and has its own column, so that
    // report passes false.
    const QString name = withTelephone ? presentWords(row, {"TITLE", "FIRST", "SURNAME", "TEL1"})
                                       : presentWords(row, {"TITLE", "FIRST", "SURNAME"});
    return QString::number(account) + QLatin1Char(' ') + name;
}

}  // namespace

AgedDebtorsReport::AgedDebtorsReport(DebtorKind kind, db::Connection& connection)
    : DocumentForm(connection), invoices(connection, &transaction), kind_(kind)
{
    invoices.setSQL(invoicesSql(kind));
    // readInvoices goes through the result once from front to back, which is all a forward-only
    // query allows.
    invoices.setForwardOnly(true);
    QuickRep1.title = QLatin1String(title(kind));
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    // Reads kind_ for the title and the columns, so kind_ must be set by the initialiser list.
    design();
}

// Ages count in days on the server's date: 30 to 60 give band 0, 61 to 90 band 1, 91 and more band
// 2, and 29 is not listed. A null DAT_ fails the comparison and drops out too. Each payer text
// must end inside its where clause, because the shared conditions added after it begin with "and".
QString AgedDebtorsReport::invoicesSql(DebtorKind kind)
{
    QString payer;
    QString order = QStringLiteral("i.INVNUMBER");
    // With "is distinct from" a null flag counts as not set. An invoice flagged both group and
    // health goes to the group report, so none is listed under two kinds.
    switch (kind) {
    case DebtorKind::Private:
        payer = QStringLiteral(
            "p.ACCNUMBER as PAYER, p.TITLE, p.FIRST, p.SURNAME, p.TEL1 "
            "from INVOICE i left join PATPER p on p.ACCNUMBER = i.ACCNUMBER "
            "where i.ISGROUPINV is distinct from '1' and i.ISHEALTHINV is distinct from '1' ");
        break;
    case DebtorKind::Group:
        payer = QStringLiteral(
            "g.ACCNUMBER as PAYER, g.NAME, g.TEL1 "
            "from INVOICE i left join GROUP_ g on g.ACCNUMBER = i.ACCNUMBER "
            "where i.ISGROUPINV = '1' ");
        break;
    case DebtorKind::Health:
        payer = QStringLiteral(
            "p.ACCNUMBER as PAYER, p.TITLE, p.FIRST, p.SURNAME, p.COMNUMBER, h.NAME, h.TEL1 "
            "from INVOICE i left join PATPER p on p.ACCNUMBER = i.ACCNUMBER "
            "left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER "
            "where i.ISHEALTHINV = '1' and i.ISGROUPINV is distinct from '1' ");
        // Within a band, one company's invoices stand together; the band still sorts first.
        order = QStringLiteral("h.NAME, i.INVNUMBER");
        break;
    }
    // An invoice is listed once its treatment lines are there (it is for
    // them that it is owed); a contract invoice is followed on the contract
    // screen, never here.
    return QStringLiteral(
               "select case when i.DAT_ >= current_date - 60 then 0 when i.DAT_ >= current_date - 90 then 1 "
               "else 2 end as AGEBAND, i.INVNUMBER, i.DAT_, i.ACCNUMBER, i.INVOICETOTAL, "
               "coalesce(i.PARTPAID, 0) as PARTPAID, ") +
           payer +
           QStringLiteral(
               "and i.ISCONTRACTINV is distinct from '1' and i.DATEPAID is null "
               "and i.WRITTENOFF is distinct from '1' and i.DAT_ <= current_date - 30 "
               "and exists (select 1 from PATTREAT t where t.INVNUMBER = i.INVNUMBER) "
               "order by 1, ") +
           order;
}

// In all three layouts the last column ends at 184.6 (163 + 21.6 or 161 + 23.6), so a column can
// widen only at a neighbour's cost. Each layout must keep a column headed "Bal:", as design()
// finds it by that text and dereferences the result directly.
std::vector<ReportColumn> AgedDebtorsReport::columns() const
{
    const auto text = textOf;
    const auto amount = moneyOf;
    const auto owedText = [](const report::Row& row) { return balance(row).toString(); };
    const Qt::Alignment left = Qt::AlignLeft;
    const Qt::Alignment right = Qt::AlignRight;
    switch (kind_) {
    case DebtorKind::Group:
        return {{QStringLiteral("Invoice"), 0, 16, left, text("INVNUMBER")},
                {QStringLiteral("Name"), 17, 58, left,
                 [](const report::Row& row) {
                     return row.isNull(QStringLiteral("PAYER"))
                                ? accountGoneText(row.value(QStringLiteral("ACCNUMBER")).toInt())
                                : row.text(QStringLiteral("NAME"));
                 }},
                {QStringLiteral("Amount"), 76, 24, right, amount("INVOICETOTAL")},
                {QStringLiteral("Part Paid"), 101, 22, right, amount("PARTPAID")},
                {QStringLiteral("Bal:"), 124, 22, right, owedText},
                {QStringLiteral("Account"), 147, 14, right, text("ACCNUMBER")},
                {QStringLiteral("Tel"), 163, 21.6, left, text("TEL1")}};
    case DebtorKind::Health:
        return {{QStringLiteral("Invoice"), 0, 14, left, text("INVNUMBER")},
                {QStringLiteral("Name"), 15, 50, left, [](const report::Row& row) { return clientLine(row, false); }},
                {QStringLiteral("Invoice Amount"), 66, 22, right, amount("INVOICETOTAL")},
                {QStringLiteral("Part Paid"), 89, 20, right, amount("PARTPAID")},
                {QStringLiteral("Bal:"), 110, 20, right, owedText},
                {QStringLiteral("Health Company"), 132, 30, left, text("NAME")},
                {QStringLiteral("Tel"), 163, 21.6, left, text("TEL1")}};
    case DebtorKind::Private:
        break;
    }
    return {{QStringLiteral("Invoice"), 0, 16, left, text("INVNUMBER")},
            {QStringLiteral("Name"), 17, 95, left, [](const report::Row& row) { return clientLine(row, true); }},
            {QStringLiteral("Invoice Amount"), 113, 24, right, amount("INVOICETOTAL")},
            {QStringLiteral("Part Paid"), 138, 22, right, amount("PARTPAID")},
            {QStringLiteral("Bal:"), 161, 23.6, right, owedText}};
}

void AgedDebtorsReport::design()
{
    report::Band& title = QuickRep1.titleBand();
    title.height = 26;
    // Qualified because the local band called title hides the function.
    heading_.design(title, QLatin1String(billing::title(kind_)));

    // One master row per band of age: its heading and column headings, then
    // its invoices, then its total (also when it has none).
    report::Band& band = QuickRep1.detail();
    band.height = 14;
    documentText(band, QRectF(0, 2, 100, 6), [](const report::Row& row) {
        return QLatin1String(BandHeadings[row.number()]);
    }, documentFont(11, true));
    band.addRule(13.5, 0, kDocumentWidth);

    // The rows are moved into the data source, so bands_ serves one printing and must be filled
    // again before the next.
    report::SubDetail& lines = band.addSubDetail([this](const report::Row& master) {
        return std::make_unique<report::ListDataSource>(std::move(bands_[size_t(master.number())]));
    });
    lines.printWhenEmpty = true;
    lines.detail.height = 5;
    const std::vector<ReportColumn> columns = this->columns();
    addColumns(band, 8, lines.detail, columns, {QStringLiteral("Name")});
    // The band's total, under the balances.
    const ReportColumn& owedColumn = *std::find_if(columns.begin(), columns.end(),
                                                   [](const ReportColumn& c) { return c.heading == QLatin1String("Bal:"); });
    lines.footer.height = 8;
    lines.footer.addRule(0.5, owedColumn.left, owedColumn.left + owedColumn.width);
    // The box reaches 30 further left so a long total has room, while its right edge stays under
    // the balances: on the private report 131 + 53.6 gives 184.6, as does 161 + 23.6. The total is
    // looked up at print time, since design() runs before any invoice is read.
    documentText(lines.footer, QRectF(owedColumn.left - 30, 1.5, owedColumn.width + 30, 5), [this](const report::Row& row) {
        // The footer reads the band's last line, or the master row of a band
        // with no lines (its number is the band's).
        const int band = row.isNull(QStringLiteral("AGEBAND")) ? row.number() : row.value(QStringLiteral("AGEBAND")).toInt();
        return bandTotals_[size_t(std::clamp(band, 0, 2))].toString();
    }, documentFont(9, true), Qt::AlignRight);

    report::Band& summary = QuickRep1.summary();
    summary.height = 10;
    documentText(summary, QRectF(0, 3, kDocumentWidth, 6), [this](const report::Row&) {
        const QString label = kind_ == DebtorKind::Group ? QStringLiteral("Total: ") : QStringLiteral("Total outstanding: ");
        return label + total_.toString();
    }, documentFont(11, true), Qt::AlignRight);
}

void AgedDebtorsReport::QuickRep1BeforePrint()
{
    // Without this reset a second printing would add its totals to the first one's. Clearing also
    // brings vectors whose rows were moved out back to a known empty state.
    for (auto& rows : bands_)
        rows.clear();
    listed_.clear();
    bandTotals_ = {};
    total_ = Money();
    try {
        openConfig();
        readInvoices();
    } catch (const std::exception&) {
        ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
    }
    heading_.fill(QuickRep1.titleBand(), heading(), PracticeHeader::Address::Telephone);
    // Three master rows are supplied whether or not invoices were found. The count must match
    // BandHeadings, bands_ and bandTotals_.
    QuickRep1.setDataSource(std::make_unique<report::CountDataSource>(3));
}

void AgedDebtorsReport::readInvoices()
{
    invoices.close();
    for (report::Row& row : readRows(invoices)) {
        const size_t band = size_t(std::clamp(row.value(QStringLiteral("AGEBAND")).toInt(), 0, 2));
        const Money owedOnIt = balance(row);
        bandTotals_[band] += owedOnIt;
        total_ += owedOnIt;
        // The query sorts by band first, so the order of reading is also the order of printing.
        listed_.push_back({row.value(QStringLiteral("INVNUMBER")).toInt(), int(band), owedOnIt});
        // Moved last, because the balance and the invoice number have to be read from the row
        // before it is given away.
        bands_[band].push_back(std::move(row));
    }
    invoices.close();
}

}  // namespace billing
