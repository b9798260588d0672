#pragma once

#include "platform/db/services.h"

#include "admin/formparts.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// "Kestrix Database Verification": runs the database server's validation of
// the practice with the ticked options and shows its report as the server
// writes it. The practice is closed for it; the user logs in again after.
class TDatabaseVerifyForm : public JobDialog {
    Q_OBJECT

public:
    explicit TDatabaseVerifyForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QCheckBox* LimboTransactions = nullptr;
    QCheckBox* CheckDB = nullptr;
    QCheckBox* IgnoreChecksum = nullptr;
    QCheckBox* KillShadows = nullptr;
    QCheckBox* MendDB = nullptr;
    QCheckBox* SweepDB = nullptr;
    QCheckBox* ValidateDB = nullptr;
    QCheckBox* ValidateFull = nullptr;
    QPushButton* VerifyButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The options of the ticked boxes.
    db::ValidationOptions options() const;
    void VerifyClick();

private:
    void setupUi();
};

// The main window's "Database Information...".
void RunDatabaseVerify();
