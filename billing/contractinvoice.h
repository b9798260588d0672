#pragma once

#include "billing/documentform.h"

#include <QDate>

// The printed contract invoice: one line for the month's contract services
// and the contract's fixed amount; once paid it prints as a receipt. The
// opener sets InvoiceNumber and ContractNumber, then previews or prints it.
class TfmrContractInvoice : public billing::DocumentForm
{
public:
    TfmrContractInvoice();
    explicit TfmrContractInvoice(db::Connection& connection);

    int InvoiceNumber = 0;
    int ContractNumber = 0;

    db::Query Patient_Search;  // the contract
    db::Query invoicequery;
    db::Query treatments;  // the latest date among the invoice's lines

private:
    void QuickRep1BeforePrint();
    void fillHeading();
    bool receipt() const;

    billing::InvoiceHeading heading_;

    report::Row contract_, invoice_;
    QDate servicesMonth_;
};

namespace invoice
{

// The month's name (in English, as the documents print it) + " " + its year.
QString monthAndYear(const QDate& date);
// "For contract services for " + the month's name + " " + its year.
QString contractServices(const QDate& month);

}  // namespace invoice
