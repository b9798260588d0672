#pragma once

#include "accounts/practitionerreport.h"

// The report of today's treatments of one practitioner with what was received for them, chosen in the practitioner picker.
class TsingleTreatsbyPrac : public accounts::PractitionerTreatmentsReport {
public:
    explicit TsingleTreatsbyPrac(db::Connection& connection) : PractitionerTreatmentsReport(connection, Kind::TodayOne) {}
};
