/*
 * Reports the items given in a period, grouped by line, with charge, supplier cost and margin
 * worked out from each row while printing. The statement counts equal items into one row, and
 * three small functions multiply its unit prices by that count. The same functions feed the detail
 * columns and the totals, so rows and sums follow one rule. The base class runs the query, calling
 * showPeriod for the heading first.
 */
#include "accounts/qritemsrep.h"

#include "platform/ui/dates.h"

using billing::kDocumentWidth;
using report::Row;

namespace {

// CHARGE is the price of one item, so it is multiplied by the count: 3 given at 5.00 make 15.00.
Money charged(const Row& row) { return Money::fromVariant(row.value(QStringLiteral("CHARGE"))) * row.value(QStringLiteral("NUMGIVEN")).toLongLong(); }
Money cost(const Row& row) { return Money::fromVariant(row.value(QStringLiteral("UNITCOST"))) * row.value(QStringLiteral("NUMGIVEN")).toLongLong(); }
Money margin(const Row& row) { return charged(row) - cost(row); }

}  // namespace

QString TfrmQRItemsRep::sql()
{
    // Grouping by charge keeps each row at one price. Two at 5.00 and one at 4.00 on the same day
    // become rows of 10.00 and 4.00. The cost is a subquery taking the highest itemnum, because a
    // join would repeat the row for each item sharing the line. Sorting by line first keeps each
    // LINE group whole.
    return QStringLiteral(
        "select t.line, t.dat_, t.charge, t.numgiven, t.title, t.first, t.surname, "
        "(select first 1 item.suppcharge from item where item.line = t.line order by item.itemnum desc) as UNITCOST "
        "from (select pattreat.line, pattreat.dat_, pattreat.charge, count(*) as NUMGIVEN, pattreat.accnumber, "
        "patper.title, patper.first, patper.surname from pattreat "
        "left join patper on patper.accnumber = pattreat.accnumber "
        "where pattreat.line in (select line from item) and pattreat.dat_ between :date1 and :date2 "
        "group by pattreat.line, pattreat.dat_, pattreat.charge, pattreat.accnumber, patper.title, patper.first, "
        "patper.surname) t "
        "order by t.line, t.dat_");
}

TfrmQRItemsRep::TfrmQRItemsRep(db::Connection& connection)
    : PeriodReport(connection, QStringLiteral("Items report"), sql(), QStringLiteral("No items were given in this period"))
{
    design();
}

void TfrmQRItemsRep::showPeriod()
{
    TitleText->text = QStringLiteral("Items report for the period: ") + ui::formatDate(StartDate) +
                      QStringLiteral(" to ") + ui::formatDate(EndDate);
}

void TfrmQRItemsRep::design()
{
    using accounts::reportText;
    using accounts::reportValue;
    const QRectF columns[] = {QRectF(0, 0, 22, 5),   QRectF(23, 0, 70, 5),  QRectF(94, 0, 16, 5),
                              QRectF(111, 0, 24, 5), QRectF(136, 0, 24, 5), QRectF(161, 0, kDocumentWidth - 161, 5)};
    const auto at = [](const QRectF& column, double top) { return column.translated(0, top); };
    // The returned function runs at print time, after design() has ended, so it holds its own copy
    // of `of` and reads ShowMargins as it stands then. Charged amounts are passed as margins too,
    // since charge less cost would give the margin away.
    const auto amount = [this](std::function<Money(const Row&)> of, bool isMargin) {
        return [this, of, isMargin](const Row& row) { return isMargin && !ShowMargins ? QString() : of(row).toString(); };
    };

    report::Group& item = QuickRep1.addGroup(QStringLiteral("LINE"));
    report::Band& header = item.header;
    header.height = 13;
    reportValue(header, QRectF(0, 1, kDocumentWidth, 6), [](const Row& row) { return row.text(QStringLiteral("LINE")); },
                10, true);
    const char* heads[] = {"Date", "Patient", "# given", "Charged", "Supp. Charge", "Margin"};
    for (int i = 0; i < 6; ++i)
        reportText(header, at(columns[i], 7), QLatin1String(heads[i]), 8, true, i >= 2 ? Qt::AlignRight : Qt::AlignLeft);

    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    reportValue(detail, columns[0], [](const Row& row) { return ui::formatDate(row.value(QStringLiteral("DAT_")).toDate()); });
    reportValue(detail, columns[1], [](const Row& row) {
        QStringList name;
        for (const char* column : {"TITLE", "FIRST", "SURNAME"})
            name << row.text(QLatin1String(column));
        return name.join(QLatin1Char(' ')).trimmed();
    });
    reportValue(detail, columns[2], [](const Row& row) { return row.text(QStringLiteral("NUMGIVEN")); }, 9, false,
                Qt::AlignRight);
    reportValue(detail, columns[3], amount(charged, true), 9, false, Qt::AlignRight);
    reportValue(detail, columns[4], amount(cost, false), 9, false, Qt::AlignRight);
    reportValue(detail, columns[5], amount(margin, true), 9, false, Qt::AlignRight);

    // The sums of the item, then of the report.
    const auto sums = [&](report::Band& band, report::Group* resetAfter, const QString& label) {
        // Each call makes its own three totals, which restart after the given group or, with
        // nullptr, run through the whole report.
        report::Total* totals[] = {&QuickRep1.addTotal(charged, resetAfter), &QuickRep1.addTotal(cost, resetAfter),
                                   &QuickRep1.addTotal(margin, resetAfter)};
        band.height = 7;
        band.addRule(0.5, columns[3].left(), kDocumentWidth);
        reportText(band, at(columns[1], 1), label, 9, true);
        for (int i = 0; i < 3; ++i) {
            report::Total* total = totals[i];
            // The order is charged, cost, margin, so i == 1 is the cost, the one sum that prints
            // with ShowMargins off. total and i are copied because the function outlives this
            // loop.
            reportValue(band, at(columns[3 + i], 1),
                        [this, total, i](const Row&) { return i != 1 && !ShowMargins ? QString() : total->sum().toString(); },
                        9, true, Qt::AlignRight);
        }
    };
    sums(item.footer, &item, QString());
    sums(QuickRep1.summary(), nullptr, QStringLiteral("Total"));
}
