#pragma once

#include "accounts/practitionerreport.h"

// The report of the practitioners' treatments of a period, chosen in the date selector.
class TselectedTreatsbyPrac : public accounts::PractitionerTreatmentsReport {
public:
    explicit TselectedTreatsbyPrac(db::Connection& connection) : PractitionerTreatmentsReport(connection, Kind::Period) {}
};
