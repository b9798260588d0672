/*
 * Lays out and fills the landscape reports of a period's expenditure and income, both from one
 * design driven by a list of BookColumn. The constructor fixes the SQL, the bands and the totals,
 * but the heading's texts are functions run at print time, so PeriodFrom and PeriodTo can be set
 * after construction, as long as that is before printing. beforePrint then places the heading and
 * opens the query with those dates. The rows must come ordered by CATEGORY, since the report
 * groups on it.
 */
#include "billing/bookreports.h"

#include "core/datamod.h"
#include "platform/ui/dates.h"

namespace billing {

namespace {

constexpr double LeftMargin = 10;
constexpr double Margin = 12.7;
constexpr double LineHeight = 5;

QString text(const report::Row& row, const char* column) { return row.text(QLatin1String(column)); }

QString money(Money amount) { return amount.toString(); }

std::function<QString(const report::Row&)> columnText(const char* column)
{
    // The lambda keeps the pointer, not a copy of the name, so column must be a string literal or
    // otherwise outlive the report.
    return [column](const report::Row& row) { return text(row, column); };
}

std::function<QString(const report::Row&)> dateText()
{
    // The date format is taken once, when the column is built, and reused for each row. A null
    // date prints as an empty text.
    return [format = ui::shortDateFormat()](const report::Row& row) {
        return row.value(QStringLiteral("DAT_")).toDate().toString(format);
    };
}

// An amount column of the row, printed as money (nothing for null) and
// added to the totals as 0 when null.
BookColumn amountColumn(const char* heading, double left, double width, const char* column)
{
    // Two functions because the printed text and the sum treat null differently. Filling the
    // second one is also what marks the column as an amount for isAmount.
    return {heading, left, width,
            [column](const report::Row& row) {
                return row.isNull(QLatin1String(column)) ? QString() : money(Money::fromVariant(row.value(QLatin1String(column))));
            },
            [column](const report::Row& row) { return Money::fromVariant(row.value(QLatin1String(column))); }};
}

// A column built without an amount function holds an empty std::function, which converts to false.
// The answer decides the alignment and whether the column gets totals.
bool isAmount(const BookColumn& column) { return bool(column.amount); }

// A line's amounts over its quantity, worked out by the database as money
// is (to the 1/10000): a missing quantity is one item and a missing amount
// or VAT nothing.
const QString Quantity = QStringLiteral("coalesce(L.QUANTITY, 1)");
const QString Amount = QStringLiteral("cast(coalesce(L.AMOUNT, 0) as numeric(18,4))");
const QString Vat = QStringLiteral("cast(coalesce(L.VAT, 0) as numeric(18,4))");

// The lines of a period with their account's name, by category, account,
// date and line, with SUBTOTAL and VATTOTAL, the line's amount and VAT over
// its quantity; `more` columns of the lines besides the usual ones.
QString periodLinesSql(const QString& lines, const QString& accounts, const QString& key, const QString& more)
{
    // `more` is put straight after VATTOTAL, so it must be empty or start with a comma. With
    // AMOUNT 10.00, VAT 2.00 and QUANTITY 3, SUBTOTAL is 30.00 and VATTOTAL 6.00; with a null
    // QUANTITY they are 10.00 and 2.00, but a stored 0 gives 0. PRIM comes last in the order so
    // that lines alike in the other keys keep a fixed order.
    return QStringLiteral("select L.PRIM, L.CATEGORY, A.NAME, L.DAT_, L.LINE, L.QUANTITY, L.ORDERNUM, L.METHODPAY, "
                          "L.CHEQUENUM, L.REFNUMBER, L.VAT, L.AMOUNT, %5 * %7 as SUBTOTAL, %6 * %7 as VATTOTAL%4 "
                          "from %1 L left join %2 A on A.%3 = L.%3 "
                          "where L.DAT_ between :DATE1 and :DATE2 order by L.CATEGORY, A.NAME, L.DAT_, L.PRIM")
        .arg(lines, accounts, key, more, Amount, Vat, Quantity);
}

}  // namespace

TBookReport::TBookReport(db::Connection& connection, const char* titleStart, const QString& sql,
                         std::vector<BookColumn> columns)
    : DocumentForm(connection), lines(connection, &transaction), titleStart_(QLatin1String(titleStart)),
      columns_(std::move(columns))
{
    lines.setSQL(sql);
    // The totals print after the lines they add up, so one forward pass over the rows is enough.
    lines.setForwardOnly(true);
    QuickRep1.setQuery(lines);
    QuickRep1.page.orientation = QPageLayout::Landscape;
    QuickRep1.page.margins = QMarginsF(LeftMargin, Margin, Margin, Margin);
    QuickRep1.beforePrint = [this] { beforePrint(); };
    designHeading();
    designLines();
}

void TBookReport::designHeading()
{
    report::Band& band = QuickRep1.titleBand();
    // The designed height is remembered because beforePrint moves the band down and has to find
    // its way back to it.
    band.height = headingHeight_ = 40;
    const double width = 270;
    documentText(
        band, QRectF(0, 0, 200, 7), [this](const report::Row&) { return setting("PRACNAME"); }, documentFont(14, true));
    documentText(
        band, QRectF(0, 8, 150, 24),
        [this](const report::Row&) { return heading().addressLines(PracticeHeader::Address::Telephone).join(QLatin1Char('\n')); },
        documentFont(9));
    documentText(
        band, QRectF(width - 60, 0, 60, 5), [](const report::Row&) { return ui::formatDate(QDate::currentDate()); },
        documentFont(9), Qt::AlignRight);
    documentText(
        band, QRectF(0, 32, width, 7),
        [this](const report::Row&) {
            return titleStart_ + ui::formatDate(PeriodFrom) + QStringLiteral(" - ") + ui::formatDate(PeriodTo);
        },
        documentFont(12, true));
}

void TBookReport::designLines()
{
    report::Band& header = QuickRep1.columnHeader();
    header.height = 7;
    for (const BookColumn& column : columns_)
        documentText(header, QRectF(column.left, 1, column.width, LineHeight), documentFont(9, true),
                     isAmount(column) ? Qt::AlignRight : Qt::AlignLeft)
            .text = QLatin1String(column.heading);
    header.addRule(6.5, 0, 270);

    report::Group& category = QuickRep1.addGroup(QStringLiteral("CATEGORY"));
    category.header.height = 7;
    documentText(
        category.header, QRectF(0, 1.5, 200, LineHeight), columnText("CATEGORY"), documentFont(9, true));

    report::Band& detail = QuickRep1.detail();
    detail.height = LineHeight;
    // The footers' functions keep these pointers and read the sums when they print, so the totals
    // must stay at the same address for as long as the report lives.
    std::vector<report::Total*> subtotals, totals;
    for (const BookColumn& column : columns_) {
        documentText(detail, QRectF(column.left, 0, column.width, LineHeight), column.text, documentFont(9),
                     isAmount(column) ? Qt::AlignRight : Qt::AlignLeft);
        if (isAmount(column)) {
            // Each amount column gets two totals from the same function, one tied to the category
            // group and one for the whole report. Expenditure has four such columns, so four of
            // each.
            subtotals.push_back(&QuickRep1.addTotal(column.amount, &category));
            totals.push_back(&QuickRep1.addTotal(column.amount));
        }
    }
    designTotals(category.footer, "Subtotals:", subtotals);
    designTotals(QuickRep1.summary(), "Grand totals:", totals);
}

// `totals` must hold one entry for each amount column, in column order: the iterator moves only on
// amount columns and is not checked against the end. For income, the first three columns are
// skipped and the first total lands under Subtotal, at 113.
void TBookReport::designTotals(report::Band& band, const char* caption, std::vector<report::Total*> totals)
{
    band.height = 8;
    documentText(band, QRectF(0, 1.5, 60, LineHeight), documentFont(9, true)).text = QLatin1String(caption);
    auto total = totals.begin();
    for (const BookColumn& column : columns_) {
        if (!isAmount(column))
            continue;
        band.addRule(1, column.left, column.left + column.width);
        report::Total* sum = *total++;
        documentText(
            band, QRectF(column.left, 1.5, column.width, LineHeight),
            [sum](const report::Row&) { return money(sum->sum()); }, documentFont(9, true), Qt::AlignRight);
    }
}

void TBookReport::beforePrint()
{
    report::Band& band = QuickRep1.titleBand();
    // Undoes the shift of an earlier run, so that a preview followed by a print does not move the
    // heading twice. If the last run added 20 to the 40, this shifts by 40 - 60 = -20 before the
    // new shift is added.
    band.shiftDown(headingHeight_ - band.height);
    openConfig();
    band.shiftDown(heading().headedPaperShift());
    // Closing first lets the same report run again with another period, its lines read afresh.
    lines.close();
    lines.setParam(QStringLiteral("DATE1"), PeriodFrom);
    lines.setParam(QStringLiteral("DATE2"), PeriodTo);
    lines.open();
}

// ---------------------------------------------------------------- the two reports

TExpenditureReport::TExpenditureReport() : TExpenditureReport(DataModule2->IBDatabase1) {}

// The category itself prints in the group header, so the column headed Category shows the
// account's name. Amount and VAT are the line's own figures, Total is the stored TOTAL, and Total
// VAT is multiplied by the quantity: a VAT of 2.00 on 3 items prints 2.00 and 6.00. The last
// column ends at 256 + 14 = 270, the width of the rule under the headings, which a new or wider
// column must not pass.
TExpenditureReport::TExpenditureReport(db::Connection& connection)
    : TBookReport(connection, "Expenditure for period ",
                  periodLinesSql(QStringLiteral("ACCSUB"), QStringLiteral("ACCOUNT"), QStringLiteral("PRACACCNUM"),
                                 QStringLiteral(", L.TOTAL, L.RECON")),
                  {{"Category", 0, 37, columnText("NAME")},
                   {"Date", 38, 19, dateText()},
                   {"Sub Category", 58, 36, columnText("LINE")},
                   amountColumn("Amount", 95, 22, "AMOUNT"),
                   amountColumn("VAT", 118, 20, "VAT"),
                   amountColumn("Total", 139, 22, "TOTAL"),
                   {"Ref:", 164, 24, columnText("REFNUMBER")},
                   {"Method", 189, 22, columnText("METHODPAY")},
                   {"Cheque #", 212, 18, columnText("CHEQUENUM")},
                   amountColumn("Total VAT", 231, 22, "VATTOTAL"),
                   {"Quantity", 256, 14, columnText("QUANTITY")}})
{
    QuickRep1.page.paper = report::Paper::A4;
}

TIncomeReport::TIncomeReport() : TIncomeReport(DataModule2->IBDatabase1) {}

// One line for each income line: two lines alike in every column are two
// lines of income.
TIncomeReport::TIncomeReport(db::Connection& connection)
    : TBookReport(connection, "Income for period ",
                  periodLinesSql(QStringLiteral("INCSUB"), QStringLiteral("INCACC"), QStringLiteral("INCACCNUM"),
                                 QStringLiteral(", (%1 + %2) * %3 as LINETOTAL").arg(Amount, Vat, Quantity)),
                  {{"Category", 0, 45, columnText("NAME")},
                   {"Date", 46, 20, dateText()},
                   {"Description", 67, 45, columnText("LINE")},
                   amountColumn("Subtotal", 113, 25, "SUBTOTAL"),
                   amountColumn("VAT", 139, 22, "VATTOTAL"),
                   amountColumn("Total", 162, 25, "LINETOTAL"),
                   {"Ref:", 190, 30, columnText("REFNUMBER")},
                   {"Method", 221, 25, columnText("METHODPAY")},
                   {"Cheque #", 247, 23, columnText("CHEQUENUM")}})
{
    // Unlike expenditure, the paper is left to the printer, though the columns reach the same 270
    // (247 + 23).
    QuickRep1.page.paper = report::Paper::PrinterDefault;
}

}  // namespace billing
