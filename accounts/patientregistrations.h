#pragma once

#include "accounts/statisticsreport.h"

// "Patient Registrations by Referral": the clients registered in a period,
// counted per referral source; clients with no referral source are counted
// on a line of their own, blank, and in the total.
class TfrmPatientRegistrations : public accounts::PeriodReport {
public:
    explicit TfrmPatientRegistrations(db::Connection& connection);

    static QString sql();

protected:
    void showPeriod() override;
};
