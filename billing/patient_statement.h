#pragma once

#include "billing/documentform.h"
#include "platform/db/storedproc.h"

#include <vector>

// The statement of a client's account: the client's own treatments (those
// billed to a group or a contract are another account's), invoices and
// payments, each section with its sums, and the current balance, which is
// the balance notice's: credit on the account less what is still owed on
// the invoices neither settled nor written off. The opener sets
// StatementAccount (and clears StatementShowTreatments to leave the
// treatments section out), then previews or prints it. A client deleted
// meanwhile is said so, and nothing is shown.
class TPatientStatement : public billing::DocumentForm {
public:
    explicit TPatientStatement(db::Connection& connection = billing::practiceConnection());

    int StatementAccount = 0;
    bool StatementShowTreatments = true;

    db::Query Patient_Search;
    db::Query treatments;
    db::Query invoices;
    db::Query payments;
    db::StoredProc patbalance;

    // What the last statement printed as the balance.
    Money balance() const { return balance_; }

private:
    enum Section { Treatments, Invoices, Payments };
    void design();
    void designSection(Section section, const QString& heading, const std::vector<billing::ReportColumn>& columns,
                       const std::vector<std::pair<double, std::function<QString()>>>& footer);
    void QuickRep1BeforePrint();
    std::vector<report::Row> read(db::Query& query);

    billing::ReportHeading heading_;
    report::TextElement* clientMemo_ = nullptr;
    std::vector<report::Row> rows_[3];
    Money treatmentCharges_, invoiceTotals_, paid_, overpaid_, balance_;
};
