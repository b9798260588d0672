/*
 * Runs a backup from a window in two stages: the database server's backup with a dated copy, then
 * a ZIP archive of that backup and the letters. Opening the window reads the settings into its
 * fields; BackUpClick() runs the stages in order and goes on to ZipBackup() only when the backup
 * and its copy both succeeded. The running_ flag, set through setBusy(), keeps the window from
 * being closed or checked again in between. The work on files and database is done by
 * admin::BackupJob.
 */
#include "admin/backup.h"

#include "admin/backupjob.h"
#include "admin/painting.h"
#include "admin/serveronly.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/archive/archive.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

TBackupform::TBackupform(QWidget* parent) : QDialog(parent)
{
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Backing_up_kestrix.htm"));
    FormCreate();
}

TBackupform::~TBackupform() = default;

void TBackupform::setupUi()
{
    setObjectName(QStringLiteral("Backupform"));
    setWindowTitle(QStringLiteral("Kestrix Backup"));
    ZipFileName = new QLabel(QStringLiteral("Unknown"));
    ZipFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    IgnoreChecksum = new QCheckBox(QStringLiteral("Ignore Checksum Error"));
    IgnoreLimbo = new QCheckBox(QStringLiteral("Ignore Limbo Transactions"));
    NoGarbageCollection = new QCheckBox(QStringLiteral("No Garbage Collection"));
    auto* options = new QGroupBox;
    auto* optionsLayout = new QHBoxLayout(options);
    for (QCheckBox* box : {IgnoreChecksum, IgnoreLimbo, NoGarbageCollection})
        optionsLayout->addWidget(box);
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    ProgressBar1 = new QProgressBar;
    ProgressBar2 = new QProgressBar;
    Panel1 = new QLabel;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Zip file name"), ZipFileName);
    form->addRow(QStringLiteral("File backup progress"), ProgressBar1);
    form->addRow(QStringLiteral("Archive completion progress"), ProgressBar2);
    auto* buttons = new QDialogButtonBox;
    BackUpButton = buttons->addButton(QStringLiteral("Back up"), QDialogButtonBox::ActionRole);
    CloseButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(BackUpButton, &QPushButton::clicked, this, &TBackupform::BackUpClick);
    connect(CloseButton, &QPushButton::clicked, this, &TBackupform::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(options);
    layout->addWidget(Memo1);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->addWidget(Panel1);
    resize(640, 460);
}

// Builds a new job from the main window's login values at each call, so the main window must exist
// by then.
admin::BackupJob TBackupform::job() const
{
    return admin::BackupJob(DataModule2->IBDatabase1, mainform->ConnectionString, mainform->UserName,
                            mainform->Password);
}

void TBackupform::FormCreate()
{
    // One handler covers the database settings and the user's own settings. If the database read
    // fails, the date and letters options keep their initial true, the letters folder stays empty
    // and the default archive is used.
    try {
        const admin::BackupSettings settings = job().readSettings();
        ZipFile = settings.zipFile;
        AppendDate = settings.appendDate;
        LettersBack = settings.lettersBack;
        settings::UserSettings key;
        if (key.keyExists())
            LettersFolder = key.readString(QStringLiteral("Letters Directory"));
    } catch (const std::exception&) {
        ui::dialogs().info(QStringLiteral("Error opening configuration file"));
        ZipFile = admin::BackupJob::defaultArchive();
    }
    ZipFileName->setText(ZipFile);
}

void TBackupform::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // This event comes both when the window gains and when it loses activation, so the check is
    // limited to gaining it. It is skipped during a backup, when the buttons belong to setBusy().
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !running_)
        FormActivate();
}

void TBackupform::FormActivate()
{
    RefuseOffServerComputer({BackUpButton},
                            QStringLiteral("Please perform the backup on the computer with the\rInterbase Server on"));
}

// Escape reaches this as well as the Close button, so disabling the button alone would not keep
// the window open during a backup.
void TBackupform::reject()
{
    if (!running_)
        QDialog::reject();
}

void TBackupform::closeEvent(QCloseEvent* event)
{
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TBackupform::setBusy(bool busy)
{
    running_ = busy;
    BackUpButton->setEnabled(!busy);
    CloseButton->setEnabled(!busy);
}

void TBackupform::BackUpClick()
{
    setBusy(true);
    // Clears the busy state on every way out, early returns and exceptions included; otherwise the
    // window could no longer be closed.
    const auto done = qScopeGuard([this] { setBusy(false); });
    KeepPainted paint;
    admin::BackupJob backup = job();
    try {
        backup.backUp(IgnoreChecksum->isChecked(), IgnoreLimbo->isChecked(), NoGarbageCollection->isChecked(),
                      outputTo(Memo1, paint));
    } catch (const std::exception& e) {
        // The service's own message; no copy and no archive of a failed backup.
        ui::dialogs().warning(db::errorText(e));
        return;
    }
    try {
        backup.copyToDailyBackups(QDateTime::currentDateTime());
    } catch (const std::exception& e) {
        // The server's backup file is already in place here; just the dated copy failed, and the
        // archive is not attempted.
        ShowErrorMessage(e);
        return;
    }
    ZipBackup();
}

bool TBackupform::ZipBackup()
{
    // Works on a copy of the name, so that a second backup from the same window does not add a
    // second date to ZipFile.
    QString target = ZipFile;
    if (AppendDate)
        target = admin::BackupJob::datedArchiveName(target, QDate::currentDate());
    // Declining leaves the server's backup and its dated copy in place; just the archive is
    // skipped.
    if (ui::dialogs().question(QStringLiteral("Send backup to ") + target) != ui::Answer::Yes)
        return false;
    Memo1->clear();
    Memo1->appendPlainText(QStringLiteral("Sending backup data to ") + target);
    KeepPainted paint;
    paint.now();

    admin::BackupJob backup = job();
    archive::Writer writer(target);
    if (archive::isRemovableDrive(target))
        writer.setVolumeSize(-1);  // as much as each disk takes
    // The handlers refer to paint and the window directly. That holds because the writer is local
    // too and is destroyed before paint.
    writer.onFileStarted = [&](const QString& file) {
        Panel1->setText(QStringLiteral("Adding ") + QFileInfo(file).fileName());
        paint();
    };
    writer.onFileProgress = [&](int percent) {
        ProgressBar1->setValue(percent);
        paint();
    };
    writer.onArchiveProgress = [&](int percent) { ProgressBar2->setValue(percent); };
    // The first disk has a wording of its own, as one may already be in the drive. Later prompts
    // give the number, such as "Please insert disk 2".
    writer.onNextVolume = [](int disk) {
        ui::dialogs().info(disk == 1 ? QStringLiteral("If you have not inserted a disk please insert one now. "
                                                      "\rPress okay to continue backing up")
                                     : QStringLiteral("Please insert disk %1 then click OK to continue").arg(disk));
        return true;
    };
    try {
        // The database backup is added outside the inner handler used for letters, so a failure
        // here abandons the archive.
        writer.addFile(backup.serverBackupFile());
        if (LettersBack) {
            const admin::LetterFiles letters = backup.letterFiles(LettersFolder);
            for (const QString& line : letters.missing)
                Memo1->appendPlainText(line);
            for (const QString& file : letters.found) {
                // A letter that cannot be added is noted in the memo and the others still go in.
                // Only archive errors are handled this way; another exception ends the whole
                // archive.
                try {
                    writer.addFile(file);
                } catch (const archive::ArchiveError& e) {
                    Memo1->appendPlainText(e.message());
                }
            }
        } else {
            // There is just an OK button and the answer is not used: this tells the user about the
            // letters and the archive goes on with the database backup alone.
            ui::dialogs().question(QStringLiteral("Your current settings mean your letters will not be backed up"),
                                   ui::Buttons::Ok);
        }
        const int packed = writer.write();
        // Both bars are set to full here, whatever percentage was last reported.
        ProgressBar1->setValue(100);
        ProgressBar2->setValue(100);
        ui::dialogs().info(QStringLiteral("Backup complete, %1 file(s) backed up").arg(packed) + QStringLiteral("\r") +
                           QStringLiteral("You may now close this backup screen"));
        return true;
    } catch (const std::exception& e) {
        // The memo keeps the message readable after the warning has been dismissed.
        Memo1->appendPlainText(db::errorText(e));
        ui::dialogs().warning(db::errorText(e));
        return false;
    }
}

void RunBackup()
{
    TBackupform window;
    ui::execModal(window);
}
