#pragma once

#include "billing/documentform.h"

// The patient contacts of a contract invoice, one page per GP practice with
// the contacts of that practice's patients. The opener sets InvoiceNumber,
// then previews or prints it; an invoice without lines is refused with a
// message.
class TfrmGPContractInv : public billing::DocumentForm
{
public:
    TfrmGPContractInv();
    explicit TfrmGPContractInv(db::Connection& connection);

    int InvoiceNumber = 0;

    db::Query GPPatients;

protected:
    bool ready() override;

private:
    void QuickRep1BeforePrint();
    void setupHeader();

    report::TextElement* PracticeName = nullptr;
    report::TextElement* PracticeAddress = nullptr;
    double designHeaderHeight_ = 0;
};
