#pragma once

#include "clients/episodereport.h"

// "Admission Report": the referral and admission of the episode.
class Tfrmadmissionreport : public CaseReport {
public:
    explicit Tfrmadmissionreport(db::Connection& connection);
};
