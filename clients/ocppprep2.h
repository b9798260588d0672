#pragma once

#include "clients/ocppprep.h"

// The discharge or interim report: the client's name and address and GP,
// the form's values without the cost, and the date it was printed.
class TOutMeasForm2 : public OcpppReport {
public:
    explicit TOutMeasForm2(db::Connection& connection);

    db::Query GetGPName;  // title, first name and surname of the client's GP

protected:
    void readData() override;

private:
    QString gpName_;
};
