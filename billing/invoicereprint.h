#pragma once

#include <QDialog>

class QDateEdit;

// "Invoice re-print": the range of dates whose invoices are listed for
// printing again; "Next" shows them.
class TfrmInvoiceReprint : public QDialog {
    Q_OBJECT

public:
    explicit TfrmInvoiceReprint(QWidget* parent = nullptr);

    QDateEdit* DateFrom = nullptr;
    QDateEdit* DateTo = nullptr;

    void NextClick();
};
