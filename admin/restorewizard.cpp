/*
 * Leads the user through two pages of text to a third, where one click on Search runs the whole
 * restore. SearchClick() picks the archive and hands it to restoreFrom(), which checks the
 * entries, unpacks the backup and then the letters, and passes the unpacked file to
 * RestorePractice(). FormCreate() has to run first, because the backup name it derives from the
 * connected practice decides whether an archive belongs to that practice. A failed attempt leaves
 * the wizard open for another archive; only a completed restore closes it.
 */
#include "admin/restorewizard.h"

#include "admin/backupjob.h"
#include "admin/painting.h"
#include "admin/restore.h"
#include "admin/restorejob.h"
#include "admin/serveronly.h"
#include "core/connection.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/archive/archive.h"
#include "platform/db/services.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace admin::backuparchive;

const QString TRestoreWizard::ArchiveFilter = QStringLiteral("Kestrix ZIP Files|*.ZIP *.zip");

namespace {

const QString NotConnected = QStringLiteral("Please connect to a practice to restore");
const QString NotFound = QStringLiteral("The back-up file cannot be found.\rThis practice may not have been backed up yet");
// Index of the page built by restorePage(). setupUi() adds three pages, 0 to 2, so this has to
// change when a page is added or removed.
constexpr int LastPage = 2;

QString dataFolder() { return settings::programFile(QStringLiteral("data")); }

// The report of an entry that could not be unpacked, by what failed.
QString unpackFailure(const archive::ArchiveError& error, const QString& item)
{
    switch (error.kind()) {
    case archive::ArchiveError::Kind::Read:
    case archive::ArchiveError::Kind::Write:
        return QStringLiteral("In/Out Error in ") + item;
    case archive::ArchiveError::Kind::Create:
        return QStringLiteral("File Create Error ") + item;
    default:
        return QStringLiteral("Unknown Error in ") + item;
    }
}

}  // namespace

// The widgets must exist before FormCreate() runs, since it selects a page and writes to the
// labels and the Next button.
TRestoreWizard::TRestoreWizard(QWidget* parent) : QDialog(parent)
{
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Restore_from_Removable_media.htm"));
    FormCreate();
}

// The label is made without a parent; the stacked widget takes ownership when setupUi() adds it.
QWidget* TRestoreWizard::textPage(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

QWidget* TRestoreWizard::restorePage()
{
    auto* page = new QWidget;
    auto* text = new QLabel(QStringLiteral("Please click Search to locate your backup ZIP file."));
    SearchButton = new QPushButton(QStringLiteral("Search"));
    connect(SearchButton, &QPushButton::clicked, this, &TRestoreWizard::SearchClick);
    AbMeter1 = new QProgressBar;
    DatabaseLabel = new QLabel;
    BackupLabel = new QLabel;
    ItemLabel = new QLabel;
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    top->addWidget(text, 1);
    top->addWidget(SearchButton);
    layout->addLayout(top);
    layout->addWidget(DatabaseLabel);
    layout->addWidget(BackupLabel);
    layout->addWidget(new QLabel(QStringLiteral("Extraction Progress")));
    layout->addWidget(AbMeter1);
    layout->addWidget(ItemLabel);
    layout->addWidget(new QLabel(QStringLiteral("Restore Progress")));
    layout->addWidget(Memo1);
    return page;
}

void TRestoreWizard::setupUi()
{
    setObjectName(QStringLiteral("RestoreWizard"));
    setWindowTitle(QStringLiteral("Kestrix Restore Wizard."));
    PageControl1 = new QStackedWidget;
    PageControl1->addWidget(textPage(QStringLiteral(
        "You have selected to restore a practice from a back-up. This is usally done to repair a damaged database "
        "or to swap data from one computer to another. If you wish to continue the restore please click Next. If "
        "you are in the wrong place please click Cancel.")));
    PageControl1->addWidget(textPage(QStringLiteral(
        "Your backup will be contained in a ZIP file created by Kestrix Premium. To be able to restore your data "
        "Kestrix needs to know where this ZIP file is. Normally this will be on your A (floppy) drive. Clicking Next "
        "will allow you to search for your ZIP file so that the restore can continue.")));
    PageControl1->addWidget(restorePage());
    BackButton = new QPushButton(QStringLiteral("<< Back"));
    NextButton = new QPushButton(QStringLiteral("Next >>"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    connect(BackButton, &QPushButton::clicked, this, &TRestoreWizard::BackClick);
    connect(NextButton, &QPushButton::clicked, this, &TRestoreWizard::NextClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BackButton);
    buttons->addWidget(NextButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(buttons);
    resize(600, 460);
}

// Without a connection ExpectedBackupFile stays empty and the wizard stays on page 0 with Next
// disabled, so Search cannot be reached. The disabled Next button also keeps FormActivate() from
// adding a second message.
void TRestoreWizard::FormCreate()
{
    showPage(0);
    const db::Connection& connection = DataModule2->IBDatabase1;
    if (!connection.connected()) {
        ui::dialogs().info(NotConnected);
        NextButton->setEnabled(false);
        return;
    }
    const QFileInfo database(connection.databaseName());
    // completeBaseName() drops only the last extension: "/srv/smith.2.gdb" gives
    // "/srv/smith.2.GBK".
    ExpectedBackupFile = database.dir().filePath(database.completeBaseName() + QStringLiteral(".GBK"));
    DatabaseLabel->setText(QStringLiteral("File to restore to: ") + connection.databaseName());
    BackupLabel->setText(QStringLiteral("File to restore from: ") + ExpectedBackupFile);
}

// Qt sends ActivationChange both when the window gains and when it loses activation, so
// isActiveWindow() picks out the gain.
void TRestoreWizard::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

// NextButton must stay first in the list, because its enabled state records whether the refusal
// was already given. Closing the message box activates this window again, and the message would
// otherwise come back each time.
void TRestoreWizard::FormActivate()
{
    RefuseOffServerComputer({NextButton, SearchButton}, admin::RestoreJob::OffServerMessage);
}

// Only Back follows the page; Next stays as it is on the last page, where NextClick() does
// nothing.
void TRestoreWizard::showPage(int index)
{
    PageControl1->setCurrentIndex(index);
    BackButton->setEnabled(index > 0);
}

void TRestoreWizard::NextClick()
{
    if (PageControl1->currentIndex() < LastPage)
        showPage(PageControl1->currentIndex() + 1);
}

void TRestoreWizard::BackClick()
{
    if (PageControl1->currentIndex() > 0)
        showPage(PageControl1->currentIndex() - 1);
}

void TRestoreWizard::SearchClick()
{
    ui::BusyCursor busy;
    // The dialog opens in the folder of the backup's default archive, so a backup left there is
    // found at once.
    const QString chosen = ui::dialogs().openFile(QStringLiteral("Open"), QFileInfo(admin::BackupJob::defaultArchive()).path(),
                                                  ArchiveFilter);
    // Cancelling the dialog also gives an empty path, and gets the same message as a missing file.
    if (chosen.isEmpty()) {
        ui::dialogs().info(NotFound);
        return;
    }
    // Neither a second search nor Cancel can be clicked while the restore runs. Both come back
    // after a refusal, so that another archive can be tried.
    SearchButton->setEnabled(false);
    CancelButton->setEnabled(false);
    const bool restored = restoreFrom(chosen);
    SearchButton->setEnabled(true);
    CancelButton->setEnabled(true);
    if (restored)
        accept();
}

// Checks the archive, unpacks this practice's backup and the letters, then
// restores; answers whether the practice was restored.
bool TRestoreWizard::restoreFrom(const QString& archivePath)
{
    // The checks from here down to the unpacking only read, so a refusal among them leaves the
    // files on disk as they were.
    KeepPainted paint;
    std::unique_ptr<archive::Reader> reader;
    try {
        reader = std::make_unique<archive::Reader>(archivePath);
    } catch (const archive::ArchiveError& e) {
        ui::dialogs().warning(e.message());
        return false;
    }
    const QList<archive::Entry> entries = reader->entries();
    // One such name refuses the whole archive before anything is unpacked, even if the backup
    // entry itself is in order. The message lists at most the first five names.
    if (const QStringList unsafe = unsafeNames(entries); !unsafe.isEmpty()) {
        ui::dialogs().warning(QStringLiteral("This archive holds files whose names lead outside the folder they "
                                             "would be unpacked into:\r%1\rIt cannot be restored.")
                                  .arg(unsafe.mid(0, 5).join(QLatin1Char('\r'))));
        return false;
    }
    if (!hasBackup(entries)) {
        ui::dialogs().warning(QStringLiteral("There doesn't appear to be any Kestrix backup files in this archive. Please try again."));
        return false;
    }
    // Only the file name of ExpectedBackupFile is compared; its folder plays no part. Coming after
    // hasBackup(), a miss here means that the archive holds a backup, but for another practice.
    const int backup = matchingBackup(entries, ExpectedBackupFile);
    if (backup < 0) {
        ui::dialogs().warning(QStringLiteral("The backup file is not for the practice you are currently in.\r"
                                             "Please log in to the practice you wish to restore from this backup"));
        return false;
    }
    // The index came from this same list, so the search finds its entry. The reference points into
    // `entries`, which must stay unchanged while `item` is in use.
    const archive::Entry& item = *std::find_if(entries.begin(), entries.end(),
                                               [&](const archive::Entry& e) { return e.index == backup; });
    // Folders in the entry's name are dropped but its spelling is kept: "backup/Smith.GBK" becomes
    // "Smith.GBK" in the data folder.
    const QString restoreFile = QDir(dataFolder()).filePath(archive::safeBaseName(item.name));
    if (QFileInfo::exists(restoreFile)) {
        const ui::Answer answer = ui::dialogs().question(
            restoreFile + QStringLiteral(" already exists.") + QStringLiteral("\r") +
                QStringLiteral("This must be deleted before restoring. Delete file?"),
            ui::Buttons::YesNoCancel);
        // No and Cancel both end the restore. Yes deletes nothing at this point; the old file
        // stays until the unpacking replaces it.
        if (answer != ui::Answer::Yes) {
            ui::dialogs().info(item.name + QStringLiteral(" has not been deleted. Restore cancelled"));
            return false;
        }
        // The folder is tested rather than the file, because replacing a file takes write
        // permission on the folder that holds it.
        if (!QFileInfo(dataFolder()).isWritable()) {
            ui::dialogs().info(QStringLiteral("Unable to delete ") + restoreFile + QStringLiteral(" existing backup file"));
            return false;
        }
    }

    // The callback holds `paint` by reference. `paint` is declared before `reader`, so it is
    // destroyed after it and outlives the callback.
    reader->onProgress = [&](int percent) {
        AbMeter1->setValue(percent);
        paint();
    };
    const auto unpack = [&](const archive::Entry& entry, const QString& folder) {
        ItemLabel->setText(unpackVerb(entry.method) + QStringLiteral("  ") + entry.name + QStringLiteral("   "));
        paint();
        return reader->extract(entry.index, folder);
    };
    // The backup file replaces an older one only once it is whole.
    try {
        // Without the backup there is nothing to restore, so a failure here ends the run, unlike a
        // failed letter below.
        unpack(item, dataFolder());
    } catch (const archive::ArchiveError& e) {
        Memo1->appendPlainText(e.message());
        ui::dialogs().warning(unpackFailure(e, item.name) + QStringLiteral("\r") + e.message());
        return false;
    }
    // With no settings key or no letters folder set, the letters are skipped and the practice is
    // still restored.
    const settings::UserSettings key;
    const QString lettersFolder = key.keyExists() ? key.readString(QStringLiteral("Letters Directory")) : QString();
    if (!lettersFolder.isEmpty()) {
        QStringList failures;
        for (int index : letterEntries(entries)) {
            const archive::Entry& letter = *std::find_if(entries.begin(), entries.end(),
                                                         [&](const archive::Entry& e) { return e.index == index; });
            // Each letter has its own try block, so one that fails neither stops the others nor
            // holds back the restore. The name goes into the summary, which shows at most ten,
            // while the full message goes to Memo1.
            try {
                unpack(letter, lettersFolder);
            } catch (const archive::ArchiveError& e) {
                failures << unpackFailure(e, letter.name);
                Memo1->appendPlainText(e.message());
            }
        }
        if (!failures.isEmpty())
            ui::dialogs().info(failures.mid(0, 10).join(QLatin1Char('\r')));
    }
    AbMeter1->setValue(100);
    paint.now();

    // This relies on the unpacking having written the backup under the base name used for
    // restoreFile. RestorePractice() shows its own failures and connects again, so only success is
    // announced here.
    const bool restored = RestorePractice(restoreFile, Memo1);
    if (restored)
        ui::dialogs().info(QStringLiteral("Restore completed successfully"));
    return restored;
}

void RunRestoreWizard()
{
    TRestoreWizard window;
    ui::execModal(window);
}
