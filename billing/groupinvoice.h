#pragma once

#include "billing/documentform.h"

// The printed group invoice: one document for a group account, listing each
// member with the member's group treatments on the invoice, a total per
// member and a grand total; once paid it prints as a receipt. The opener
// sets InvoiceNumber and GroupAccount (0: the invoice's own account), then
// previews or prints it.
class TGroupInvoice : public billing::DocumentForm
{
public:
    TGroupInvoice();
    explicit TGroupInvoice(db::Connection& connection);

    int InvoiceNumber = 0;
    int GroupAccount = 0;

    db::Query IBQuery1;  // the invoice's group lines with member, practitioner and health company
    db::Query IBQuery2;  // the invoice comment
    db::Query group;     // the group billed

    // Whether the member lines carry the member's details (referral,
    // hospital reference, type, work related, health company): set for a
    // practice whose name is a value of the user's settings key.
    bool MemberDetails = false;

private:
    void setupTitleBand();
    void setupLines();
    void setupSummary();
    void QuickRep1BeforePrint();
    void openData();
    void fillHeading();
    bool paid() const;

    billing::InvoiceHeading heading_;

    report::Row invoice_, group_;
    QString comment_;
    report::Total* memberCharges_ = nullptr;
    report::Total* charges_ = nullptr;
    report::Total* vat_ = nullptr;
};

namespace invoice
{

// The member line of a group invoice from one of its lines (the member's
// PATPER columns and the health company's NAME).
QString memberLine(const report::Row& line, bool details);

// The summary of a group invoice: "Invoice total: ", the VAT, what is due
// (or received, once paid) and the number of contacts.
struct GroupSummary {
    QString total, vat, due, contacts;
};
GroupSummary groupSummary(bool useVat, bool paid, Money charges, Money vat, const QVariant& partPaid, qint64 contacts);

}  // namespace invoice
