/*
 * The window starts a rebuild of the connected database by itself as soon as it is shown, and its
 * labels and bar follow the progress reports. FormActivate runs the stages in order: prepare,
 * pump, finish, swap, each depending on the one before. The work stays on the user-interface
 * thread and handles events as it goes, so running_ keeps the window from being closed under it,
 * and started_ keeps the work from starting twice.
 */
#include "admin/newupdate.h"

#include "admin/painting.h"
#include "admin/rebuild.h"
#include "core/datamod.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

const QString TfrmNewUpdate::SupportContact = QStringLiteral("Kestrix support");

namespace {
constexpr int RecordsLabelEvery = 100;
}

TfrmNewUpdate::TfrmNewUpdate(QWidget* parent) : QDialog(parent) { setupUi(); }

void TfrmNewUpdate::setupUi()
{
    setObjectName(QStringLiteral("frmNewUpdate"));
    setWindowTitle(QStringLiteral("Kestrix Metadata update"));
    TablesToUpdate = new QLabel(QStringLiteral("0"));
    TablesUpdated = new QLabel(QStringLiteral("0"));
    RecordsTransferred = new QLabel(QStringLiteral("0"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Number of tables to update"), TablesToUpdate);
    form->addRow(QStringLiteral("Number of tables updated so far"), TablesUpdated);
    form->addRow(QStringLiteral("Total records transferred so far"), RecordsTransferred);
    ProgressBar1 = new QProgressBar;
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ProgressBar1);
    layout->addWidget(StatusBar1);
    setMinimumWidth(420);
}

// A show event can come more than once; the started_ test in FormActivate makes the later ones
// harmless.
void TfrmNewUpdate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is up and painted.
    QTimer::singleShot(0, this, &TfrmNewUpdate::FormActivate);
}

// Escape arrives here and the title bar's close button in closeEvent, so both need the running_
// test: paint() delivers such events in the middle of the work.
void TfrmNewUpdate::reject()
{
    if (!running_)
        QDialog::reject();
}

void TfrmNewUpdate::closeEvent(QCloseEvent* event)
{
    if (running_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmNewUpdate::FormActivate()
{
    if (started_)
        return;
    started_ = true;
    running_ = true;
    KeepPainted paint;
    paint.now();

    TDataModule2& data = *DataModule2;
    // What the shared transaction holds goes into the copy.
    data.CloseAllQueries();
    admin::Rebuild rebuild(data.IBDatabase1, admin::RebuildKind::MetadataUpdate);
    // The flag is raised just while the database opens; the guard lowers it even when open()
    // throws.
    rebuild.reconnect = [&data] {
        data.VersionCheckHeld = true;
        const auto release = qScopeGuard([&data] { data.VersionCheckHeld = false; });
        data.IBDatabase1.open();
    };
    QString table;
    rebuild.onProgress = [&](const admin::PumpStatus& status) {
        // The first report of a new table resets the labels and the bar's range; later reports for
        // it only move the value.
        if (status.table != table) {
            table = status.table;
            TablesToUpdate->setNum(status.tableCount);
            TablesUpdated->setNum(status.tableNumber);
            // At least 1, because a QProgressBar with the range 0 to 0 shows a busy animation
            // instead of a position.
            ProgressBar1->setRange(0, int(std::max<qint64>(status.tableRows, 1)));
            StatusBar1->showMessage(table);
        }
        ProgressBar1->setValue(int(status.tableRowsDone));
        // The label changes at exact multiples of 100, so a report of 250 rows leaves it alone.
        // The cast is needed because setNum takes int or double, and a qint64 would be ambiguous.
        if (status.rowsTried % RecordsLabelEvery == 0)
            RecordsTransferred->setNum(double(status.rowsTried));
        paint();
    };
    // On failure the window stays open but can be closed again; started_ remains set, so the
    // update is not retried in this window.
    if (!rebuild.prepare()) {
        running_ = false;
        data.ReopenLookups();
        return;
    }
    bool swapped = false;
    // finish() runs only after a pump without errors, and swap() only after both have succeeded.
    if (rebuild.pump() == 0 && rebuild.finish()) {
        swapped = rebuild.swap();
        if (swapped)
            ui::dialogs().info(QStringLiteral("Update complete!"), QStringLiteral("Kestrix"));
    } else {
        ui::dialogs().info(QStringLiteral("%1 errors during pump. Please ring %2 on 0700 2600318")
                               .arg(rebuild.errorCount())
                               .arg(SupportContact));
    }
    // CloseAllQueries closed the lookups, so they are opened again when the old database is still
    // the connected one.
    if (!swapped && data.IBDatabase1.connected())
        data.ReopenLookups();
    running_ = false;
    accept();
}

void RunMetadataUpdate()
{
    TfrmNewUpdate window;
    ui::execModal(window);
}
