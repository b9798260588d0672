#pragma once

#include "billing/invoicetexts.h"
#include "core/practiceheader.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/output.h"
#include "platform/report/report.h"

#include <QColor>

class QWidget;

// The printed invoice of one client account: a private invoice addressed to
// the client or the client's billing contact, or a health-company invoice
// addressed to the company with the client as reference; once paid, the
// same document prints as a receipt. The opener sets InvoiceNumber and
// InvoiceAccount (and DuplicateInvoice to print a paid invoice as an
// invoice), then previews or prints it.
class TQRMDForm {
public:
    // Reads the user's invoice settings. The document's datasets run on a
    // transaction of their own on `connection` (the practice's by default).
    TQRMDForm();
    explicit TQRMDForm(db::Connection& connection);
    ~TQRMDForm();
    TQRMDForm(const TQRMDForm&) = delete;
    TQRMDForm& operator=(const TQRMDForm&) = delete;

    int InvoiceNumber = 0;
    int InvoiceAccount = 0;
    bool DuplicateInvoice = false;

    report::Report QuickRep1;

    // Lays the invoice out; database errors are shown as they happen and
    // the invoice prints with what could be read.
    report::Document Prepare();
    // On screen, or to the default printer; answers whether it was shown or printed.
    bool Preview(QWidget* parent = nullptr);
    bool Print();

    // The user's settings, read when the document is made.
    bool ShowPractitioner = true;         // "Treated by" on health-company invoices
    bool ShowPrivatePractitioner = true;  // "Treated by" on private invoices
    bool ShowDNA = false;                 // the did-not-attend column
    QColor InvoiceFontColour;

    db::Transaction transaction;
    db::Query config;
    db::Query Patient_Search;
    db::Query invoicequery;
    db::Query treatments;
    db::Query invoicecomment;
    db::Query healthco;

private:
    void setupReport();
    void setupTitleBand();
    void setupLines();
    void setupSummary();
    void applyFontColour();
    void QuickRep1BeforePrint();
    void openHeading();
    void openLines();
    void fillHeading();
    bool practitionerShown() const;
    bool receipt() const;

    // The elements whose contents or place the invoice decides as it prints.
    report::TextElement* PracticeName = nullptr;
    report::TextElement* PracticeNotes = nullptr;
    report::TextElement* PracticeAddress = nullptr;
    report::TextElement* BillTo = nullptr;
    report::ShapeElement* ReferenceBox = nullptr;
    report::TextElement* Reference = nullptr;
    report::TextElement* InvoiceTitle = nullptr;
    report::ShapeElement* TitleBox = nullptr;
    report::TextElement* Title = nullptr;
    report::TextElement* HealthCoLine = nullptr;
    report::TextElement* ClaimLine = nullptr;
    report::TextElement* DateLine = nullptr;
    report::TextElement* AccountLine = nullptr;
    report::TextElement* ProviderLine = nullptr;
    report::TextElement* HospitalLine = nullptr;

    PracticeHeader heading_;
    report::Row client_, company_, invoice_;
    QString comment_;
    invoice::Summary summary_;
    report::Total* charges_ = nullptr;
    report::Total* vat_ = nullptr;
    double designTitleHeight_ = 0;
};
