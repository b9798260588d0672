/*
 * Prints one line per month with the count and amount of invoices, payments and treatments, and
 * totals below. The constructor lays out the bands with functions that fetch their values by
 * column name; loadRows() later merges the three monthly readings and supplies the rows under
 * those same names. StartDate and EndDate must therefore be set before the report is loaded. A
 * month without figures of one sort carries null values, which print as blanks.
 */
#include "accounts/yearlystatistics.h"

#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QLocale>

using accounts::MonthFigure;
using accounts::MonthlyLine;
using billing::kDocumentWidth;
using report::Row;

namespace {

// The report's columns: the month, then the count and amount of invoices,
// payments and treatments.
const char* const Heads[] = {"Month", "Invoices", "Amount", "Payments", "Amount", "Treatments", "Amount"};
// These names link the two halves of the report: design() looks values up by them and loadRows()
// names its row values with them. The order must match Heads and the values pushed for each line.
const char* const Columns[] = {"MONTH", "INVOICES", "INVOICEAMOUNT", "PAYMENTS", "PAYMENTAMOUNT", "TREATMENTS",
                               "TREATMENTAMOUNT"};

// The month takes 34 units; the other columns follow in steps of 25, each 24 wide to leave a gap
// of 1. Column 2 thus runs from 59 to 83, and column 6 ends at 183, where the rules end too.
QRectF column(int i)
{
    return i == 0 ? QRectF(0, 0, 34, 5) : QRectF(34 + (i - 1) * 25, 0, 24, 5);
}

// An absent figure becomes a null value rather than 0, so that the detail line can tell "none"
// from a real zero.
QVariant countOf(const std::optional<MonthFigure>& figure)
{
    return figure ? QVariant(figure->count) : QVariant();
}

QVariant amountOf(const std::optional<MonthFigure>& figure)
{
    return figure ? QVariant(figure->amount.toDouble()) : QVariant();
}

}  // namespace

TfrmYearlyStatistics::TfrmYearlyStatistics(db::Connection& connection)
    : StatisticsReport(connection, QStringLiteral("Monthly Statistics Report"))
{
    design();
}

void TfrmYearlyStatistics::design()
{
    report::Band& heads = QuickRep1.columnHeader();
    heads.height = 7;
    for (int i = 0; i < 7; ++i)
        accounts::reportText(heads, column(i).translated(0, 1), QLatin1String(Heads[i]), 9, true,
                             i == 0 ? Qt::AlignLeft : Qt::AlignRight);
    heads.addRule(6.5, 0, column(6).right());

    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    report::Band& summary = QuickRep1.summary();
    summary.height = 7;
    summary.addRule(0.5, 0, column(6).right());
    accounts::reportValue(detail, column(0), [](const Row& row) { return row.text(QStringLiteral("MONTH")); });
    for (int i = 1; i < 7; ++i) {
        const QString name = QLatin1String(Columns[i]);
        // After the month, counts stand in the odd columns 1, 3 and 5, amounts in the even columns
        // 2, 4 and 6.
        const bool amount = i % 2 == 0;
        // Counts are carried as whole units, as the report's totals add money.
        const auto valueOf = [name, amount](const Row& row) {
            return amount ? Money::fromVariant(row.value(name)) : Money::fromUnits(row.value(name).toLongLong());
        };
        const auto text = [amount](const Money& value) {
            return amount ? value.toString() : QString::number(value.units());
        };
        // The functions are called after design() has returned, so the name and helpers are
        // captured by value.
        accounts::reportValue(detail, column(i), [name, valueOf, text](const Row& row) {
            return row.isNull(name) ? QString() : text(valueOf(row));
        }, 9, false, Qt::AlignRight);
        report::Total& total = QuickRep1.addTotal(valueOf);
        // The total is captured by reference because its sum is not known until the rows have been
        // printed; a copy taken here would miss them.
        accounts::reportValue(summary, column(i).translated(0, 1), [&total, text](const Row&) { return text(total.sum()); },
                              9, true, Qt::AlignRight);
    }
    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 6;
    // Date and time are read when the footer asks for its text, not when the report is
    // constructed.
    accounts::reportValue(footer, QRectF(0, 1, kDocumentWidth, 5), [](const Row&) {
        return QStringLiteral("Printed by Kestrix Premium on ") + ui::formatDate(QDate::currentDate()) +
               QLatin1Char(' ') + QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    }, 8);
}

bool TfrmYearlyStatistics::loadRows()
{
    PeriodText->text = QStringLiteral("Dates: ") + ui::formatDate(StartDate) + QLatin1Char('-') + ui::formatDate(EndDate);
    using accounts::MonthlySource;
    using accounts::readMonthly;
    lines_ = accounts::monthlyLines(readMonthly(transaction, MonthlySource::Invoices, StartDate, EndDate),
                                    readMonthly(transaction, MonthlySource::Payments, StartDate, EndDate),
                                    readMonthly(transaction, MonthlySource::Treatments, StartDate, EndDate));
    if (lines_.empty()) {
        ui::dialogs().info(QStringLiteral("No invoices, payments or treatments in this period"));
        return false;
    }
    // Decided once for the whole period, so that either every month label is asked for with its
    // year or none is.
    const bool withYear = accounts::crossesYear(StartDate, EndDate);
    std::vector<QVariantList> rows;
    for (const MonthlyLine& line : lines_)
        rows.push_back({accounts::monthLabel(line.key, withYear), countOf(line.invoices), amountOf(line.invoices),
                        countOf(line.payments), amountOf(line.payments), countOf(line.treatments),
                        amountOf(line.treatments)});
    QStringList names;
    for (const char* name : Columns)
        names << QLatin1String(name);
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(names, rows));
    return true;
}
