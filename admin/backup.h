#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace admin {
class BackupJob;
}

// "Kestrix Backup": backs the connected practice up on the server computer.
// "Back up" runs the server's backup into the practice's ".GBK" file, keeps
// a time-stamped copy, then packs the backup and the practice's letters into
// the ZIP archive the practice has set (asking first), over several disks
// when that place is a removable drive.
class TBackupform : public QDialog {
    Q_OBJECT

public:
    explicit TBackupform(QWidget* parent = nullptr);
    ~TBackupform() override;

    QLabel* ZipFileName = nullptr;  // beside "Zip file name"
    QCheckBox* IgnoreChecksum = nullptr;
    QCheckBox* IgnoreLimbo = nullptr;
    QCheckBox* NoGarbageCollection = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Panel1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;  // "File backup progress"
    QProgressBar* ProgressBar2 = nullptr;  // "Archive completion progress"
    QPushButton* BackUpButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // The window's state, read when it opens.
    QString ZipFile;
    QString LettersFolder;
    bool AppendDate = true;
    bool LettersBack = true;

    void FormCreate();
    void FormActivate();
    void BackUpClick();
    // The second stage: the archive. True when it was written.
    bool ZipBackup();

public slots:
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    void setBusy(bool busy);
    admin::BackupJob job() const;
    bool running_ = false;
};

// The main window's backup: the window, shown modally.
void RunBackup();
