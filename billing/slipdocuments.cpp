/*
 * Lays out and fills two bank paying-in slips, one listing client payments and one listing other
 * income, on a common base. The constructors set up the bands once, mostly with functions that
 * read their text only at printing. When a print begins, beforePrint restores the heading, reads
 * the settings and the slip's own row, and calls openLines for the lines of the derived slip.
 * SlipNumber must therefore be set before printing. The queries share the document's transaction.
 */
#include "billing/slipdocuments.h"

#include "core/datamod.h"
#include "platform/ui/dates.h"

namespace billing {

namespace {

constexpr double Width = 190;  // between the 10 mm margins of an A4 page
// The lowest heading text, the bank's address, ends at 38 + 26 = 64, which leaves 2 mm free.
// beforePrint also uses this value to undo an earlier shift.
constexpr double HeadingHeight = 66;

// A null amount prints as a blank, while a stored zero still prints as an amount.
QString money(const report::Row& row, const char* column)
{
    return row.isNull(QLatin1String(column)) ? QString() : Money::fromVariant(row.value(QLatin1String(column))).toString();
}

// "%s %m": the caption, a blank, the amount.
QString captionedAmount(const char* caption, Money amount)
{
    return QLatin1String(caption) + QLatin1Char(' ') + amount.toString();
}

}  // namespace

TSlipDocument::TSlipDocument(db::Connection& connection) : DocumentForm(connection), slip(connection, &transaction)
{
    // The left join keeps the slip's number and date on paper even when no bank row matches.
    slip.setSQL(QStringLiteral(
        "select BANKSLIP.BANKSLIP, BANK.NAME, BANK.ADD1, BANK.ADD2, BANK.ADD3, BANK.ADD4, BANK.POSTCODE, "
        "BANK.ACCNAME, BANK.ACCOUNT, BANKSLIP.DAT_, BANK.SORTCODE from BANKSLIP "
        "left join BANK on BANK.BANK = BANKSLIP.BANK where BANKSLIP.BANKSLIP = :SLIP"));
    QuickRep1.title = QStringLiteral("Kestrix Paying-In Slip");
    QuickRep1.page.margins = QMarginsF(10, 10, 10, 10);
    // openLines is virtual and is reached through this callback only at printing, when the derived
    // slip is fully built.
    QuickRep1.beforePrint = [this] { beforePrint(); };
    designHeading();
}

void TSlipDocument::designHeading()
{
    report::Band& band = QuickRep1.titleBand();
    band.height = HeadingHeight;
    // The inner function is kept by the text element and called at printing. It holds the column
    // name as a bare pointer, so callers must pass string literals. The explicit this is needed
    // because the local name hides the method.
    const auto setting = [this](const char* column) {
        return [this, column](const report::Row&) { return this->setting(column); };
    };
    // Reads the slip's row at printing time, since the query has not been opened when the heading
    // is laid out.
    const auto ofSlip = [this](const char* column) {
        return [this, column](const report::Row&) { return report::currentRow(slip).text(QLatin1String(column)); };
    };
    documentText(band, QRectF(0, 0, 115, 7), setting("PRACNAME"), documentFont(14, true));
    documentText(band, QRectF(0, 7, 115, 5), setting("PRACNOTES"), documentFont(9, false, true));
    documentText(
        band, QRectF(0, 12, 115, 24),
        [this](const report::Row&) {
            // Null parts are left out, so a short address closes up instead of showing gaps.
            QStringList address;
            for (const char* column : {"PRACADD1", "PRACADD2", "PRACADD3", "PRACADD4", "PRACPCODE"}) {
                if (!heading().isNull(QLatin1String(column)))
                    address << heading().text(QLatin1String(column));
            }
            return address.join(QLatin1Char('\n'));
        },
        documentFont(9));
    documentText(
        band, QRectF(120, 12, 70, 24),
        [this](const report::Row&) {
            QStringList phones;
            // Each number is paired with its own label: TEL2 is printed after the text of TEL2LAB
            // and a blank. An empty number drops its label as well.
            for (int n = 1; n <= 4; ++n) {
                const QString number = heading().text(QStringLiteral("TEL%1").arg(n));
                if (!number.isEmpty())
                    phones << heading().text(QStringLiteral("TEL%1LAB").arg(n)) + QLatin1Char(' ') + number;
            }
            return phones.join(QLatin1Char('\n'));
        },
        documentFont(9), Qt::AlignRight);
    documentText(band, QRectF(120, 0, 45, 6), documentFont(10, true)).text = QStringLiteral("Paying-in Slip Number");
    documentText(band, QRectF(165, 0, 25, 6), ofSlip("BANKSLIP"), documentFont(10, true), Qt::AlignRight);
    documentText(
        band, QRectF(120, 6, 70, 5),
        [this](const report::Row&) { return ui::formatDate(report::currentRow(slip).value(QStringLiteral("DAT_")).toDate()); },
        documentFont(9), Qt::AlignRight);
    documentText(
        band, QRectF(0, 38, 95, 26),
        [this](const report::Row&) {
            return presentLines(report::currentRow(slip), {"NAME", "ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"})
                .join(QLatin1Char('\n'));
        },
        documentFont(9));
    const std::pair<const char*, const char*> account[] = {
        {"Sort Code", "SORTCODE"}, {"Account Number", "ACCOUNT"}, {"Account Name", "ACCNAME"}};
    // The three rows stand at 38, 44 and 50, starting level with the bank's address on the left.
    double top = 38;
    for (const auto& [caption, column] : account) {
        documentText(band, QRectF(100, top, 40, 5), documentFont(9, true)).text = QLatin1String(caption);
        documentText(band, QRectF(140, top, 50, 5), ofSlip(column), documentFont(9));
        top += 6;
    }
}

// Headings take their left edge, width and alignment from the same Column that lineText uses, so
// changing a column moves its heading and its values together.
void TSlipDocument::designColumns(const std::vector<Column>& columns)
{
    report::Band& header = QuickRep1.columnHeader();
    header.height = 7;
    for (const Column& column : columns)
        documentText(header, QRectF(column.left, 1, column.width, 5), documentFont(9, true), column.alignment).text =
            QLatin1String(column.heading);
    header.addRule(6.5, 0, Width);
    QuickRep1.detail().height = 5;
}

report::TextElement& TSlipDocument::lineText(const Column& column, std::function<QString(const report::Row&)> text)
{
    return documentText(QuickRep1.detail(), QRectF(column.left, 0, column.width, 5), std::move(text), documentFont(9),
                        column.alignment);
}

// The total goes into a child band of the summary, not into the summary itself, so it follows the
// summary's content however far that has stretched.
report::TextElement& TSlipDocument::totalLine(std::function<QString(const report::Row&)> text)
{
    report::Band& band = QuickRep1.summary().addChild();
    band.height = 8;
    band.addRule(1, 0, Width);
    report::TextElement& total =
        documentText(band, QRectF(0, 2, Width, 5), std::move(text), documentFont(10, true), Qt::AlignRight);
    return total;
}

void TSlipDocument::beforePrint()
{
    report::Band& band = QuickRep1.titleBand();
    // Brings the heading back to its designed height before the new shift, so repeated prints do
    // not add up. After a shift of 20 the band is 86 high, and 66 - 86 = -20 takes it back.
    band.shiftDown(HeadingHeight - band.height);
    // The settings must be read before heading() is asked for the headed paper shift.
    openConfig();
    band.shiftDown(heading().headedPaperShift());
    // The query is closed first so that the new slip number takes effect when it opens again.
    slip.close();
    slip.setParam(QStringLiteral("SLIP"), SlipNumber);
    slip.open();
    openLines();
}

// ---------------------------------------------------------------- payments

TQRSlipForm::TQRSlipForm() : TQRSlipForm(DataModule2->IBDatabase1) {}

TQRSlipForm::TQRSlipForm(db::Connection& connection)
    : TSlipDocument(connection), payments(connection, &transaction), methods(connection, &transaction)
{
    QuickRep1.page.paper = report::Paper::A4;
    payments.setSQL(QStringLiteral(
        "select PAYMENT.ACCNUMBER, PAYMENT.PAYFROM, PAYMENT.METHODPAY, PAYMENT.CHEQUENUM, PAYMENT.PAYAMOUNT, "
        "PAYMENT.PAYOVER, PATPER.TITLE, PATPER.FIRST, PATPER.SURNAME from PAYMENT "
        "left join PATPER on PATPER.ACCNUMBER = PAYMENT.ACCNUMBER where PAYMENT.BANKSLIP = :SLIP "
        "order by PAYMENT.PAYNUMBER"));
    // The payments are read once from top to bottom, so the figures per method come from a query
    // of their own.
    payments.setForwardOnly(true);
    // A missing amount or overpayment counts as zero; without coalesce, one null would make the
    // whole sum of that payment null and drop it from BANKED.
    methods.setSQL(QStringLiteral(
        "select METHODPAY, count(*) as PAYMENTS, "
        "sum(cast(coalesce(PAYAMOUNT, 0) as numeric(18,4)) + cast(coalesce(PAYOVER, 0) as numeric(18,4))) as BANKED "
        "from PAYMENT where BANKSLIP = :SLIP group by METHODPAY"));
    QuickRep1.setQuery(payments);

    // The last column ends at 170 + 20 = 190, the full Width, so its amounts line up with the
    // right edge of the total below.
    const std::vector<Column> columns = {{"Account", 0, 16},          {"Accnt Name", 17, 45},
                                         {"Payee", 63, 38},           {"Method", 102, 24},
                                         {"Cheque No.", 127, 22},     {"Amount", 150, 20, Qt::AlignRight},
                                         {"Overpaid", 170, 20, Qt::AlignRight}};
    designColumns(columns);
    const auto column = [](const char* name) { return [name](const report::Row& row) { return row.text(QLatin1String(name)); }; };
    lineText(columns[0], column("ACCNUMBER"));
    // Trimming removes the blank that a missing title would leave in front of the name.
    lineText(columns[1], [](const report::Row& row) {
        return QStringList{row.text(QStringLiteral("TITLE")), row.text(QStringLiteral("FIRST")),
                           row.text(QStringLiteral("SURNAME"))}
            .join(QLatin1Char(' '))
            .trimmed();
    });
    lineText(columns[2], column("PAYFROM"));
    lineText(columns[3], column("METHODPAY"));
    lineText(columns[4], column("CHEQUENUM"));
    lineText(columns[5], [](const report::Row& row) { return money(row, "PAYAMOUNT"); });
    lineText(columns[6], [](const report::Row& row) { return money(row, "PAYOVER"); });

    // Adds the same two amounts as the BANKED column. Cash payments of 30 and 20 and a cheque of
    // 50 with 5 overpaid give method lines of 50 and 55 and a total of 105.
    report::Total& banked = QuickRep1.addTotal([](const report::Row& row) {
        return Money::fromVariant(row.value(QStringLiteral("PAYAMOUNT"))) +
               Money::fromVariant(row.value(QStringLiteral("PAYOVER")));
    });
    // One line per method: the method, its payments and what they came to.
    report::Band& summary = QuickRep1.summary();
    summary.height = 7;
    const std::pair<QRectF, Qt::Alignment> places[] = {{QRectF(0, 2, 40, 5), Qt::AlignLeft},
                                                       {QRectF(42, 2, 15, 5), Qt::AlignRight},
                                                       {QRectF(60, 2, 30, 5), Qt::AlignRight}};
    // Each of the three texts joins its own list with line breaks, and equal list lengths keep
    // method, count and amount on the same line. Stretching makes room for any number of methods.
    for (int part = 0; part < 3; ++part) {
        report::TextElement& lines = documentText(
            summary, places[part].first, [this, part](const report::Row&) { return methodLines_[part].join(QLatin1Char('\n')); },
            documentFont(9), places[part].second);
        lines.stretch = true;
    }
    // The sum is read when this line is printed, after the rows have been added. The reference is
    // to the total held by the report, not to a local copy.
    totalLine([&banked](const report::Row&) {
        return captionedAmount("Total payments and overpayments banked: ", banked.sum());
    });
}

void TQRSlipForm::openLines()
{
    // The lists outlive a print, so without clearing them a second print would repeat the methods
    // of the first.
    for (QStringList& lines : methodLines_)
        lines.clear();
    methods.close();
    methods.setParam(QStringLiteral("SLIP"), SlipNumber);
    methods.open();
    // Each row adds one entry to each of the three lists, which keeps their indexes in step.
    for (; !methods.eof(); methods.next()) {
        methodLines_[0] << methods.field(QStringLiteral("METHODPAY")).asString();
        methodLines_[1] << QString::number(methods.field(QStringLiteral("PAYMENTS")).asInteger());
        methodLines_[2] << methods.field(QStringLiteral("BANKED")).asMoney().toString();
    }
    methods.close();
    payments.close();
    payments.setParam(QStringLiteral("SLIP"), SlipNumber);
    payments.open();
}

// ---------------------------------------------------------------- other income

TQROtherIncomeSlipForm::TQROtherIncomeSlipForm() : TQROtherIncomeSlipForm(DataModule2->IBDatabase1) {}

TQROtherIncomeSlipForm::TQROtherIncomeSlipForm(db::Connection& connection)
    : TSlipDocument(connection), income(connection, &transaction)
{
    QuickRep1.page.paper = report::Paper::PrinterDefault;
    // Lines paid with one cheque on one day come together; a missing
    // quantity is one item and a missing amount or VAT nothing.
    income.setSQL(QStringLiteral(
        "select INCSUB.INCACCNUM, INCSUB.DAT_, INCACC.NAME, INCSUB.METHODPAY, INCSUB.CHEQUENUM, INCSUB.REFNUMBER, "
        "sum((cast(coalesce(INCSUB.AMOUNT, 0) as numeric(18,4)) + cast(coalesce(INCSUB.VAT, 0) as numeric(18,4))) "
        "* coalesce(INCSUB.QUANTITY, 1)) as AMOUNT "
        "from INCSUB left join INCACC on INCACC.INCACCNUM = INCSUB.INCACCNUM where INCSUB.SLIPNUM = :SLIP "
        "group by INCSUB.INCACCNUM, INCSUB.DAT_, INCACC.NAME, INCSUB.METHODPAY, INCSUB.CHEQUENUM, INCSUB.REFNUMBER"));
    income.setForwardOnly(true);
    QuickRep1.setQuery(income);

    const std::vector<Column> columns = {{"Amount", 0, 25, Qt::AlignRight}, {"Account", 28, 16},
                                         {"Method", 46, 25},                {"Cheque No.", 73, 22},
                                         {"Ref:", 97, 30},                  {"Accnt Name", 129, 61}};
    designColumns(columns);
    lineText(columns[0], [](const report::Row& row) { return money(row, "AMOUNT"); });
    // The order follows the columns after Amount, hence the i + 1 below: INCACCNUM goes under
    // Account and NAME under Accnt Name.
    const char* fields[] = {"INCACCNUM", "METHODPAY", "CHEQUENUM", "REFNUMBER", "NAME"};
    for (int i = 0; i < 5; ++i)
        lineText(columns[size_t(i) + 1], [field = fields[i]](const report::Row& row) { return row.text(QLatin1String(field)); });
    // AMOUNT already includes VAT and quantity, so the plain column can be added up.
    report::Total& banked = QuickRep1.addTotal(QStringLiteral("AMOUNT"));
    // The summary has no text of its own here; the total is in the child band that totalLine adds.
    QuickRep1.summary().height = 1;
    totalLine([&banked](const report::Row&) { return captionedAmount("Total payments banked: ", banked.sum()); });
}

void TQROtherIncomeSlipForm::openLines()
{
    // Closed and reopened for each print, so the lines belong to the current SlipNumber.
    income.close();
    income.setParam(QStringLiteral("SLIP"), SlipNumber);
    income.open();
}

}  // namespace billing
