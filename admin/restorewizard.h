#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;

// "Kestrix Restore Wizard.": restores the connected practice from a backup
// archive written by the backup: checks that the archive holds this
// practice's backup, unpacks that backup file into the data folder and the
// letters into the letters folder, and restores from it.
class TRestoreWizard : public QDialog {
    Q_OBJECT

public:
    explicit TRestoreWizard(QWidget* parent = nullptr);

    QStackedWidget* PageControl1 = nullptr;  // "Zip file", "Unzipping", "Restoring"
    QPushButton* NextButton = nullptr;
    QPushButton* BackButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* SearchButton = nullptr;
    QProgressBar* AbMeter1 = nullptr;  // "Extraction Progress"
    QLabel* DatabaseLabel = nullptr;
    QLabel* BackupLabel = nullptr;
    QLabel* ItemLabel = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // "Restore Progress"
    QString ExpectedBackupFile;

    void FormCreate();
    void FormActivate();
    void NextClick();
    void BackClick();
    // The whole restore: choose the archive, check it, unpack, restore.
    void SearchClick();

    static const QString ArchiveFilter;

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    QWidget* textPage(const QString& text);
    QWidget* restorePage();
    bool restoreFrom(const QString& archivePath);
    void showPage(int index);
};

// The main window's toolbar "Restore".
void RunRestoreWizard();
