#pragma once

#include "clients/episodereport.h"

// "Discharge Report": the end of the episode and its outcome.
class Tfrmdischargereport : public CaseReport {
public:
    explicit Tfrmdischargereport(db::Connection& connection);

    db::Query treatcount;

protected:
    void openQueries() override;
};
