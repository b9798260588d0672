/*
 * Runs the repair window's two jobs, both on the user-interface thread. "Pump" drives an
 * admin::Rebuild through prepare, pump, finish and swap, each stage reached only when the one
 * before it allows, and its callbacks fill the memos and the progress bar. "Perform Test" backs
 * the open practice up to a file, restores that file beside it as a second database and leaves the
 * practice's own file in place. Each job marks the window as running first, so that it cannot be
 * closed halfway, and repaints through a KeepPainted object while it works.
 */
#include "admin/datarepair.h"

#include "admin/formparts.h"
#include "admin/painting.h"
#include "admin/rebuild.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The part of a connection string after its last backslash, slash or colon.
QString fileNamePart(const QString& connectionString)
{
    // The rightmost separator of the three kinds wins: in "server:c:\data\oak.gdb" the colons
    // stand at 6 and 8 and the last backslash at 14, so the result is "oak.gdb". With no separator
    // `cut` stays -1 and the whole string is returned.
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = std::max(cut, connectionString.lastIndexOf(separator));
    return connectionString.mid(cut + 1);
}

}  // namespace

TfrmKestrixdatarepair::TfrmKestrixdatarepair(QWidget* parent) : JobDialog(parent)
{
    setupUi();
    // The main window and its help router may both be absent; the dialog then works without a help
    // page.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Database_repair_and_integrity_checker.htm"));
}

void TfrmKestrixdatarepair::setupUi()
{
    setObjectName(QStringLiteral("frmKestrixdatarepair"));
    setWindowTitle(QStringLiteral("Kestrix Data Repair and Integrity checker"));
    auto* warning = new QLabel(QStringLiteral("WARNING! Only use this facility under guidance from Torlund"));
    warning->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    PageControl1 = new QTabWidget;
    PageControl1->addTab(repairPage(), QStringLiteral("Data Repair"));
    PageControl1->addTab(testPage(), QStringLiteral("Test Restore"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addWidget(PageControl1);
    resize(720, 520);
}

QWidget* TfrmKestrixdatarepair::repairPage()
{
    // The widgets are created without a parent. The grid on `page` adopts them, and the tab widget
    // adopts the page, so Qt deletes them with the window.
    auto* page = new QWidget;
    Tables = readOnlyMemo();
    Fields = readOnlyMemo();
    Errors = readOnlyMemo();
    Pump = new QPushButton(QStringLiteral("Pump"));
    connect(Pump, &QPushButton::clicked, this, &TfrmKestrixdatarepair::PumpClick);
    ProgressBar1 = new QProgressBar;
    CurrentPractice = new QLabel(QStringLiteral("Current practice: ") + (mainform ? mainform->ConnectionString : QString()));
    Panel1 = new QLabel;
    auto* grid = new QGridLayout(page);
    grid->addWidget(titled(QStringLiteral("Tables"), Tables), 0, 0);
    grid->addWidget(titled(QStringLiteral("Fields"), Fields), 0, 1);
    grid->addWidget(titled(QStringLiteral("Errors"), Errors), 0, 2);
    grid->addWidget(CurrentPractice, 1, 0, 1, 2);
    grid->addWidget(Pump, 1, 2);
    grid->addWidget(ProgressBar1, 2, 0, 1, 3);
    grid->addWidget(Panel1, 3, 0, 1, 3);
    return page;
}

QWidget* TfrmKestrixdatarepair::testPage()
{
    auto* page = new QWidget;
    auto* text = new QLabel(QStringLiteral(
        "A test backup and restore will be performed to assess the integrity of your database."));
    text->setWordWrap(true);
    PerformTest = new QPushButton(QStringLiteral("Perform Test"));
    connect(PerformTest, &QPushButton::clicked, this, &TfrmKestrixdatarepair::PerformTestClick);
    TestStatus = new QLabel;
    BackupStats = readOnlyMemo();
    RestoreStats = readOnlyMemo();
    auto* grid = new QGridLayout(page);
    grid->addWidget(text, 0, 0, 1, 2);
    grid->addWidget(PerformTest, 1, 0);
    grid->addWidget(TestStatus, 1, 1);
    grid->addWidget(titled(QStringLiteral("Backup stats"), BackupStats), 2, 0);
    grid->addWidget(titled(QStringLiteral("Restore stats"), RestoreStats), 2, 1);
    return page;
}

void TfrmKestrixdatarepair::PumpClick()
{
    // Pump goes off before anything else, so a click handled during a repaint cannot start a
    // second rebuild over the first.
    Pump->setEnabled(false);
    setJobRunning(true);
    KeepPainted paint;
    TDataModule2& data = *DataModule2;
    // The data module's queries are closed for the length of the rebuild. The paths that leave the
    // practice connected call ReopenLookups to undo this.
    data.CloseAllQueries();
    admin::Rebuild rebuild(data.IBDatabase1, admin::RebuildKind::DataRepair);
    QString table;
    // The callback may come many times for one table. `table` remembers the last name, so the
    // memos and the bar change once per table while the repaint happens on each call.
    rebuild.onProgress = [&](const admin::PumpStatus& status) {
        if (status.table != table) {
            table = status.table;
            Tables->appendPlainText(table);
            Fields->setPlainText(status.columns.join(QLatin1Char('\n')));
            ProgressBar1->setRange(0, status.tableCount);
            // The bar counts finished tables: while table 3 of 40 is copied it stands at 2. It is
            // set to its maximum after the pump.
            ProgressBar1->setValue(status.tableNumber - 1);
        }
        paint();
    };
    rebuild.onRowError = [this](const QString& message, const QString& errorTable) {
        Errors->appendPlainText(message + QLatin1Char(' ') + errorTable);
    };
    if (!rebuild.prepare()) {
        setJobRunning(false);
        data.ReopenLookups();
        return;  // "Pump" stays off: nothing can be pumped
    }
    Panel1->setText(QStringLiteral("Connections 1"));
    const int errors = rebuild.pump();
    ProgressBar1->setValue(ProgressBar1->maximum());
    Panel1->setText(QStringLiteral("Connections 0"));
    bool swapped = false;
    // finish() is reached only when no row failed. A failed row or a failed finish() leads to the
    // error message, and then the copy is not offered for the swap.
    if (errors == 0 && rebuild.finish()) {
        const ui::Answer rename = ui::dialogs().question(QStringLiteral("Pump successful!. Do you wish to rename ") +
                                                         rebuild.temporaryDatabaseName() + QStringLiteral("?"));
        if (rename == ui::Answer::Yes)
            swapped = rebuild.swap();
    } else {
        ui::dialogs().info(QStringLiteral("%1 errors during pump. Please advise Qen Ltd. on 0123 4567000")
                               .arg(rebuild.errorCount()));
    }
    // After a swap, or when the connection was lost, the lookups are not reopened here.
    if (!swapped && data.IBDatabase1.connected())
        data.ReopenLookups();
    setJobRunning(false);
    Pump->setEnabled(true);
    // The window closes after a pump whatever its result; only a failed prepare() leaves it open.
    accept();
}

QString TfrmKestrixdatarepair::testFile(const QString& connectionString, const QString& extension)
{
    // For "server:c:\data\oak.gdb" and ".TMP" the base is "oak" and the result is data/oak.TMP in
    // the program folder. Only the last extension is dropped, so "oak.old.gdb" gives "oak.old".
    const QString base = QFileInfo(fileNamePart(connectionString)).completeBaseName();
    return settings::programFile(QStringLiteral("data/") + base + extension);
}

void TfrmKestrixdatarepair::PerformTestClick()
{
    setJobRunning(true);
    PerformTest->setEnabled(false);
    // The guard also covers the early return for a missing backup file and exceptions that leave
    // the method, which would otherwise keep the window locked.
    const auto done = qScopeGuard([this] {
        setJobRunning(false);
        PerformTest->setEnabled(true);
    });
    KeepPainted paint;
    TestStatus->setText(QStringLiteral("Performing backup... please wait."));
    // The backup call that follows blocks this thread, so the status text is painted at once
    // instead of waiting for the event loop.
    paint.now();
    db::Connection& connection = DataModule2->IBDatabase1;
    const QString databaseName = connection.databaseName();
    const QString backupFile = testFile(mainform->ConnectionString, QStringLiteral(".TMP"));
    // A backup file of an earlier test must go first: the check before the restore asks only
    // whether the file exists, and an old one would hide that this backup wrote nothing.
    QFile::remove(backupFile);
    const db::Services services = db::Services::forDatabase(databaseName, mainform->UserName, mainform->Password);
    try {
        services.backup({db::Services::serverPath(databaseName), backupFile}, outputTo(BackupStats, paint));
    } catch (const std::exception& e) {
        // A failed backup is logged but does not end the test here; whether the file exists
        // decides if the restore is tried.
        BackupStats->appendPlainText(db::errorText(e));
    }

    TestStatus->setText(QStringLiteral("Performing test restore...please wait."));
    ui::BusyCursor busy;
    if (!QFile::exists(backupFile)) {
        ui::dialogs().info(QStringLiteral("The back-up file cannot be found.\rThis practice may not have been backed up yet"));
        return;
    }
    try {
        DataModule2->CloseAllQueries();
        connection.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    try {
        db::RestoreOptions restore;
        restore.backupFile = backupFile;
        restore.database = testFile(mainform->ConnectionString, QStringLiteral(".TST"));
        // Lets the restore overwrite the ".TST" file of an earlier test. The target's name comes
        // from testFile, not from the practice's own path.
        restore.replace = true;
        services.restore(restore, outputTo(RestoreStats, paint));
    } catch (const std::exception& e) {
        RestoreStats->appendPlainText(db::errorText(e));
        ui::dialogs().warning(db::errorText(e));
    }
    // Opening again has its own try block, so the practice is reconnected even when the restore
    // failed.
    try {
        connection.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    ui::dialogs().info(QStringLiteral("Test has finished. If you received any error messages please contact Qen Ltd"));
}

void RunDataRepair()
{
    TfrmKestrixdatarepair window;
    ui::execModal(window);
}
