#pragma once

#include "billing/ageddebtors.h"

// "Group Aged Debtors Report": the unpaid group invoices by age.
class TgroupAgedDebts : public billing::AgedDebtorsReport {
public:
    explicit TgroupAgedDebts(db::Connection& connection = billing::practiceConnection())
        : AgedDebtorsReport(billing::DebtorKind::Group, connection)
    {
    }
};
