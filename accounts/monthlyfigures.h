#pragma once

// Figures per calendar month, counted and summed by the database over the
// statistics views between two dates. The monthly statistics report and the
// charts both go by these months, a month being its year and its number, so
// that the same month of two years is never taken for one and the report's
// lines and the charts' points agree.

#include "platform/money.h"

#include <QDate>
#include <QString>

#include <compare>
#include <map>
#include <optional>
#include <vector>

namespace db {
class Transaction;
}

namespace accounts {

struct MonthKey {
    int year = 0;
    int month = 0;  // 1 to 12

    static MonthKey of(const QDate& date) { return {date.year(), date.month()}; }
    // Months counted from the start of the era, so months one apart differ by one.
    int ordinal() const { return year * 12 + month - 1; }
    auto operator<=>(const MonthKey&) const = default;
};

// The month's short name, "Jan" to "Dec", followed by its year when `withYear`
// ("Jan 2024").
QString monthLabel(MonthKey key, bool withYear);
// Whether the days from `from` to `to` lie in more than one year: the
// months are then named with their years.
bool crossesYear(const QDate& from, const QDate& to);

// The rows of one view in one month: how many, and their amounts added up.
struct MonthFigure {
    qint64 count = 0;
    Money amount;
};
using MonthlyFigures = std::map<MonthKey, MonthFigure>;

// What is counted: the rows of one statistics view on its date column.
enum class MonthlySource {
    Treatments,      // YEARLYTREATMENTS, the monthly report's treatments
    Invoices,        // MONTHLYINVOICES
    Payments,        // MONTHLYPAYMENTS
    ChartTreatments, // MONTHLYTREATMENTS, the same rows as Treatments
    Registrations,   // MONTHLYREGISTRATIONS, counted only
};

// The statement that counts and sums a source per month, with the two dates
// as :DATE1 and :DATE2; columns THEYEAR, MONTHLY, THECOUNT and THEAMOUNT.
QString monthlySql(MonthlySource source);

// Runs it on `transaction` (started when not active); throws db::Error.
MonthlyFigures readMonthly(db::Transaction& transaction, MonthlySource source, const QDate& from, const QDate& to);

// One line of the monthly statistics report: a month found in any of the
// three sources, with each source's figures of that month (none where the
// source has no row in it).
struct MonthlyLine {
    MonthKey key;
    std::optional<MonthFigure> invoices;
    std::optional<MonthFigure> payments;
    std::optional<MonthFigure> treatments;
};

// The lines in the order of the months.
std::vector<MonthlyLine> monthlyLines(const MonthlyFigures& invoices, const MonthlyFigures& payments,
                                      const MonthlyFigures& treatments);

}  // namespace accounts
