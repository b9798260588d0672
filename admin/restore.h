#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Kestrix Restore Practice": puts the backup file that lies beside the
// connected practice back in the practice's place, through the server's
// restore service, on the server computer only.
class TRestoreForm : public QDialog {
    Q_OBJECT

public:
    explicit TRestoreForm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;  // "File to restore to: "
    QLabel* Label2 = nullptr;  // "File to restore from: "
    QPushButton* RestoreButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QString RestoreFrom;

    void FormCreate();
    void FormActivate();
    void RestoreClick();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
};

// The practice's connection string's path with the extension ".GBK".
QString PlainRestoreFile(const QString& connectionString);

// Restores `backupFile` in place of the connected practice with the
// service's lines in `memo`, then connects again whatever happened; failures
// are shown. Answers whether the practice was restored.
bool RestorePractice(const QString& backupFile, QPlainTextEdit* memo);

// The main window's "Restore current Practice...".
void RunRestore();
