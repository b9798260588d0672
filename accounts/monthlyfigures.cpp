/*
 * Reads rows counted and summed by month from one of several database views and lines the results
 * up by month. monthlySql gives each source the same four result columns, so readMonthly can read
 * them all alike into a collection keyed by year and month. monthlyLines then merges three such
 * collections into one list.
 */
#include "accounts/monthlyfigures.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <set>

namespace accounts {

namespace {

struct SourceView {
    const char* view;
    const char* dateColumn;
    bool hasAmount;
};

// Registrations is the one source without an amount; it leaves the switch and uses the final
// return.
SourceView viewOf(MonthlySource source)
{
    switch (source) {
    case MonthlySource::Treatments:
        return {"YEARLYTREATMENTS", "THEDATE", true};
    case MonthlySource::Invoices:
        return {"MONTHLYINVOICES", "TREATDATE", true};
    case MonthlySource::Payments:
        return {"MONTHLYPAYMENTS", "TREATDATE", true};
    case MonthlySource::ChartTreatments:
        return {"MONTHLYTREATMENTS", "TREATDATE", true};
    case MonthlySource::Registrations:
        break;
    }
    return {"MONTHLYREGISTRATIONS", "TREATDATE", false};
}

}  // namespace

QString monthLabel(MonthKey key, bool withYear)
{
    static const char* const names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // A month outside 1 to 12 gets an empty name instead of reading past the table.
    const QString name = key.month >= 1 && key.month <= 12 ? QLatin1String(names[key.month - 1]) : QString();
    return withYear ? name + QLatin1Char(' ') + QString::number(key.year) : name;
}

bool crossesYear(const QDate& from, const QDate& to)
{
    return from.isValid() && to.isValid() && from.year() != to.year();
}

QString monthlySql(MonthlySource source)
{
    const SourceView v = viewOf(source);
    const QString date = QLatin1String(v.dateColumn);
    // Keeps a THEAMOUNT column in the result for sources without amounts, so readMonthly needs no
    // special case.
    const QString amount = v.hasAmount ? QStringLiteral("ROUND(SUM(AMOUNT), 2)") : QStringLiteral("CAST(0 AS DOUBLE PRECISION)");
    // Grouped by year as well as month, since otherwise January 2023 and January 2024 would be
    // counted together. BETWEEN includes both end dates.
    return QStringLiteral("SELECT EXTRACT(YEAR FROM %1) AS THEYEAR, MONTHLY, COUNT(*) AS THECOUNT, %2 AS THEAMOUNT "
                          "FROM %3 WHERE %1 BETWEEN :DATE1 AND :DATE2 "
                          "GROUP BY EXTRACT(YEAR FROM %1), MONTHLY")
        .arg(date, amount, QLatin1String(v.view));
}

MonthlyFigures readMonthly(db::Transaction& transaction, MonthlySource source, const QDate& from, const QDate& to)
{
    // Starts the transaction if needed but does not end it; that is left to the caller.
    transaction.ensureStarted();
    db::Query query(transaction.connection(), &transaction);
    query.setForwardOnly(true);
    query.setSQL(monthlySql(source));
    query.setParam(QStringLiteral("DATE1"), from);
    query.setParam(QStringLiteral("DATE2"), to);
    MonthlyFigures figures;
    for (query.open(); !query.eof(); query.next()) {
        const MonthKey key{int(query.field(QStringLiteral("THEYEAR")).asInteger()),
                           int(query.field(QStringLiteral("MONTHLY")).asInteger())};
        // The grouping gives one row for each year and month, so a plain assignment loses nothing.
        // Months without rows have no entry.
        figures[key] = {query.field(QStringLiteral("THECOUNT")).asInteger(),
                        query.field(QStringLiteral("THEAMOUNT")).asMoney()};
    }
    return figures;
}

std::vector<MonthlyLine> monthlyLines(const MonthlyFigures& invoices, const MonthlyFigures& payments,
                                      const MonthlyFigures& treatments)
{
    // The set holds each month once and in order, whichever of the three collections it comes
    // from.
    std::set<MonthKey> months;
    for (const MonthlyFigures* figures : {&invoices, &payments, &treatments}) {
        for (const auto& [key, figure] : *figures)
            months.insert(key);
    }
    // A month that is absent gives no value, which keeps it distinct from a month with a figure of
    // zero.
    const auto in = [](const MonthlyFigures& figures, MonthKey key) -> std::optional<MonthFigure> {
        const auto found = figures.find(key);
        return found == figures.end() ? std::nullopt : std::optional<MonthFigure>(found->second);
    };
    std::vector<MonthlyLine> lines;
    // With invoices in January and payments in January and March there are two lines: January
    // without treatments, and March with payments only. February gets no line.
    for (const MonthKey& key : months)
        lines.push_back({key, in(invoices, key), in(payments, key), in(treatments, key)});
    return lines;
}

}  // namespace accounts
