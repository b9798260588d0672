#pragma once

#include "accounts/practitionerreport.h"

// The report of today's treatments of every practitioner, previewed from the financial side bar's "Practitioner Treatments", "All practitioners".
class TTreatsbyPrac : public accounts::PractitionerTreatmentsReport {
public:
    explicit TTreatsbyPrac(db::Connection& connection) : PractitionerTreatmentsReport(connection, Kind::Today) {}
};
