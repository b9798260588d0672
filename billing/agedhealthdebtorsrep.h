#pragma once

#include "billing/ageddebtors.h"

// "Health Company Aged Debtors": the unpaid health-company invoices by age,
// by company.
class TAgedhealthDebts : public billing::AgedDebtorsReport {
public:
    explicit TAgedhealthDebts(db::Connection& connection = billing::practiceConnection())
        : AgedDebtorsReport(billing::DebtorKind::Health, connection)
    {
    }
};
