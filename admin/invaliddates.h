#pragma once

#include "platform/db/transaction.h"

#include "admin/formparts.h"

class QCheckBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "Kestrix Database Verify": the invalid-date fix (invaliddatefix.h) over
// the clients and treatments ticked and the outcome-measurement records,
// with its report and a gauge.
class TSortInvalidDataConversion : public JobDialog {
    Q_OBJECT

public:
    explicit TSortInvalidDataConversion(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QCheckBox* Patients = nullptr;
    QCheckBox* Treatments = nullptr;
    QPushButton* VerifyButton = nullptr;
    QPushButton* CloseButton = nullptr;

    void VerifyClick();

private:
    void setupUi();

    // Reads, and the mends; both committed when the window goes.
    db::Transaction IBTransaction1;
    db::Transaction IBTransaction2;
};

// The main window's "Verify Database...".
void RunInvalidDateFix();
