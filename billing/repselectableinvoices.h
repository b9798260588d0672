#pragma once

#include "billing/documentform.h"

#include <QList>

// "Selected Invoice Summary": the chosen invoices of one client's account,
// each with its total, what was paid in part, what is still owed, its kind
// and what was written off. The chooser sets SummaryAccount and the
// invoices, then previews or prints it.
class TfrmSelectableInvoiceSummary : public billing::DocumentForm {
public:
    explicit TfrmSelectableInvoiceSummary(db::Connection& connection = billing::practiceConnection());

    int SummaryAccount = 0;
    QList<int> SummaryInvoiceList;

    db::Query Patient_Search;
    db::Query invoice;  // one of the account's invoices, by number

private:
    void design();
    void QuickRep1BeforePrint();

    billing::ReportHeading heading_;
    report::TextElement* clientMemo_ = nullptr;
};

namespace invoice {

// A summary line's balance: nothing once the invoice is paid or written
// off, otherwise what is still owed.
Money summaryBalance(const report::Row& invoice);
// What was written off: what was still owed when it was, or nothing.
QString writtenOffText(const report::Row& invoice);
// "Health Co.", "Group" or "Private".
QString typeText(const report::Row& invoice);

}  // namespace invoice
