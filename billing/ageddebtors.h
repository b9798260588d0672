#pragma once

#include "billing/documentform.h"

#include <array>
#include <vector>

namespace billing {

enum class DebtorKind { Private, Group, Health };

// An aged debtors report: the practice's unpaid invoices of one kind of
// payer that are neither paid nor written off, in three bands of age counted
// back from the database server's date ("30 - 60 days", "61 - 90 days",
// "Over 90"), each invoice with its amount, what was paid in part and what
// is still owed, a total per band and the total outstanding. Invoices
// younger than 30 days are in no band. Every band prints, an empty one with
// its nothing; an invoice whose account was deleted since is listed under
// its number.
class AgedDebtorsReport : public DocumentForm {
public:
    AgedDebtorsReport(DebtorKind kind, db::Connection& connection);

    db::Query invoices;  // the aged invoices of the kind, by band

    // The statement that reads them: one row per invoice with its band
    // (AGEBAND 0, 1 or 2), INVNUMBER, ACCNUMBER, INVOICETOTAL, PARTPAID and
    // the payer's name columns.
    static QString invoicesSql(DebtorKind kind);

    // What the last report listed: each invoice with its band and what is
    // still owed on it, in the order printed.
    struct Listed {
        int invoice = 0;
        int band = 0;
        Money owed;
    };
    const std::vector<Listed>& listed() const { return listed_; }

private:
    std::vector<ReportColumn> columns() const;
    void design();
    void QuickRep1BeforePrint();
    void readInvoices();

    DebtorKind kind_;
    ReportHeading heading_;
    std::array<std::vector<report::Row>, 3> bands_;  // handed to the bands' lines as they print
    std::vector<Listed> listed_;
    std::array<Money, 3> bandTotals_;
    Money total_;
};

}  // namespace billing
