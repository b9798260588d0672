#pragma once

#include "admin/formparts.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

// "Kestrix Data Repair and Integrity checker": "Pump" copies every row of
// every table of the connected practice into a fresh master copy and, when
// nothing failed, offers to put the copy in the practice's place; "Perform
// Test" backs the practice up and restores the backup into a test file to
// show whether the practice reads back whole.
class TfrmKestrixdatarepair : public JobDialog {
    Q_OBJECT

public:
    explicit TfrmKestrixdatarepair(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    // "Data Repair"
    QPlainTextEdit* Tables = nullptr;
    QPlainTextEdit* Fields = nullptr;
    QPlainTextEdit* Errors = nullptr;
    QPushButton* Pump = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* CurrentPractice = nullptr;
    QLabel* Panel1 = nullptr;  // status
    // "Test Restore"
    QPushButton* PerformTest = nullptr;
    QLabel* TestStatus = nullptr;
    QPlainTextEdit* BackupStats = nullptr;
    QPlainTextEdit* RestoreStats = nullptr;

    void PumpClick();
    void PerformTestClick();

    // The test files: the practice's file name in the data folder with the
    // extensions ".TMP" (backup) and ".TST" (restored).
    static QString testFile(const QString& connectionString, const QString& extension);

private:
    void setupUi();
    QWidget* repairPage();
    QWidget* testPage();
};

// The main window's "Database repair and integrity checker".
void RunDataRepair();
