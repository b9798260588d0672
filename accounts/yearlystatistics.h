#pragma once

#include "accounts/monthlyfigures.h"
#include "accounts/statisticsreport.h"

// "Monthly Statistics Report": for each month of a period with invoices,
// payments or treatments, the count and amount of each; blank where a month
// has none of them. Months are named with their years when the period runs
// over more than one year.
class TfrmYearlyStatistics : public accounts::StatisticsReport {
public:
    explicit TfrmYearlyStatistics(db::Connection& connection);

    QDate StartDate;
    QDate EndDate;

    // The lines read by the last Load().
    const std::vector<accounts::MonthlyLine>& lines() const { return lines_; }

protected:
    bool loadRows() override;

private:
    void design();

    std::vector<accounts::MonthlyLine> lines_;
};
