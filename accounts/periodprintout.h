#pragma once

#include "accounts/statisticsfigures.h"
#include "accounts/statisticsreport.h"

// The statistical report of a day or a period: the figures as the
// statistics window shows them, under the practice's heading.
class TPeriodPrintOut : public accounts::StatisticsReport {
public:
    explicit TPeriodPrintOut(db::Connection& connection);

    QDate StartDate;  // the day, or the period's first day
    QDate EndDate;    // the period's last day
    bool Period = false;
    std::vector<accounts::StatisticsRow> Figures;

protected:
    bool loadRows() override;
};
