#pragma once

#include "billing/ageddebtors.h"

// "Private Aged Debtors Report": the unpaid private invoices by age.
class TAgedDebts : public billing::AgedDebtorsReport {
public:
    explicit TAgedDebts(db::Connection& connection = billing::practiceConnection())
        : AgedDebtorsReport(billing::DebtorKind::Private, connection)
    {
    }
};
