#pragma once

#include "accounts/statisticsreport.h"

// The items report: the stock items given in a period, per item, with what
// was charged, what the supplier charges and the margin between them.
class TfrmQRItemsRep : public accounts::PeriodReport {
public:
    explicit TfrmQRItemsRep(db::Connection& connection);

    // Off: the charges and margins print blank (the supplier's cost still prints).
    bool ShowMargins = true;

    // The items given, per item, day, price and client; the supplier's
    // price is the item's as it stands now, found by the item's line alone,
    // so a sale price changed since still has its cost.
    static QString sql();

protected:
    void showPeriod() override;

private:
    void design();
};
