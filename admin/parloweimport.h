#pragma once

#include "admin/rcfindfile.h"

#include <QDialog>
#include <QListWidget>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TImportDataModule;

// A list of the other program's accounts that takes an account dragged from
// any such list: the account moves to its end.
class TAccountList : public QListWidget {
    Q_OBJECT

public:
    explicit TAccountList(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// Moves the selected account of `from` (its name and id) to the end of
// `to`; nothing when none is selected. True when one moved.
bool MoveSelectedAccount(QListWidget& from, QListWidget& to);

// "Kestrix Parlowe Import Wizard": brings the other practice program's
// practice into a new practice. Step 2 finds the program's data folder and
// takes the name of the practice to make, step 3 makes the work copies of
// the program's tables and lets the user drag its accounts to the groups
// and the health companies, step 4 sums it up and runs the transfer, which
// ends with the letter import.
class TfrmParloweImport : public QDialog {
    Q_OBJECT

public:
    explicit TfrmParloweImport(QWidget* parent = nullptr);
    ~TfrmParloweImport() override;

    QTabWidget* PageControl1 = nullptr;  // "Step 1" to "Step 4"
    QPushButton* FindButton = nullptr;   // "Find it for me"
    QPushButton* SearchButton = nullptr;
    QLineEdit* Edit1 = nullptr;          // "Practice name to create:"
    TAccountList* AccountsList = nullptr;
    TAccountList* GroupsList = nullptr;
    TAccountList* HealthCompaniesList = nullptr;
    QListWidget* ReportList = nullptr;
    QPushButton* TransferButton = nullptr;
    QPushButton* CancelButton = nullptr;  // stops a transfer under way
    QStatusBar* StatusBar1 = nullptr;
    TRCFindFile RCFindFile1;
    std::unique_ptr<TImportDataModule> ImportDataModule;

    QString SourceFolder;
    QString PracticeName;
    // The banner's pauses (tests make them shorter).
    std::function<void(int milliseconds)> Pause;

    void FindClick();
    void SearchClick();
    void PageControl1Change(int page);
    void TransferClick();
    void CancelClick();

public slots:
    void reject() override;

private:
    void setupUi();
    QWidget* stepOne();
    QWidget* stepTwo();
    QWidget* stepThree();
    QWidget* stepFour();
    void enterStepThree();
    void fillReport();
    void showBanner(const QString& text);
    void hideBanner();
    void wait(int milliseconds);
    void holdStep(bool held);
    void attachBanner(TImportDataModule& module);
    bool finishImport(const QString& practiceFile);

    bool transferring_ = false;
    bool cancelRequested_ = false;
};

// The main window's "Import Parlowe Data...".
void RunParloweImport();
