#pragma once

// The account books' period reports: every line of a period, by category,
// with each category's subtotals and the grand totals.

#include "billing/documentform.h"

#include <QDate>

#include <functional>
#include <vector>

namespace billing {

// A column of a period report: its heading and place, the text a line
// prints under it and, for an amount, what the line adds to the totals.
struct BookColumn {
    const char* heading;
    double left;
    double width;
    std::function<QString(const report::Row&)> text;
    std::function<Money(const report::Row&)> amount = {};
};

class TBookReport : public DocumentForm {
public:
    QDate PeriodFrom;
    QDate PeriodTo;
    db::Query lines;  // the period's lines, by category

protected:
    // `titleStart` comes before the period ("Expenditure for period ");
    // `sql` reads the lines between :DATE1 and :DATE2 with their
    // CATEGORY, in the order they print.
    TBookReport(db::Connection& connection, const char* titleStart, const QString& sql,
                std::vector<BookColumn> columns);

private:
    void designHeading();
    void designLines();
    void designTotals(report::Band& band, const char* caption, std::vector<report::Total*> totals);
    void beforePrint();

    QString titleStart_;
    std::vector<BookColumn> columns_;
    double headingHeight_ = 0;
};

// The expenditure of a period by category, with the suppliers.
class TExpenditureReport : public TBookReport {
public:
    TExpenditureReport();
    explicit TExpenditureReport(db::Connection& connection);
};

// The other income of a period by category, with the income sources.
class TIncomeReport : public TBookReport {
public:
    TIncomeReport();
    explicit TIncomeReport(db::Connection& connection);
};

}  // namespace billing
