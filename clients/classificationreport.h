#pragma once

#include "clients/episodereport.h"

// "Classification Report": the diagnosis and the classification of the episode.
class TfrmClassification : public CaseReport {
public:
    explicit TfrmClassification(db::Connection& connection);
};
