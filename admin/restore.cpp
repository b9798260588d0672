/*
 * Restores the connected practice from the back-up file that lies beside its database. The window
 * works out that file's path when it is made, and its Restore button passes the path to
 * RestorePractice, which hands the work to RestoreJob and afterwards brings the shared connection
 * and lookups back. DataModule2 and mainform must exist before anything here runs, as they supply
 * the connection and the login.
 */
#include "admin/restore.h"

#include "admin/painting.h"
#include "admin/restorejob.h"
#include "admin/serveronly.h"
#include "core/datamod.h"
#include "core/connection.h"
#include "core/main.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString NotConnected = QStringLiteral("Please connect to a practice to restore");
const QString NotFound = QStringLiteral("The back-up file cannot be found.\rThis practice may not have been backed up yet");
}

QString PlainRestoreFile(const QString& connectionString)
{
    // For "server:/data/practice.gdb" the part after the first colon is taken, which gives
    // /data/practice.GBK. Without a colon indexOf answers -1, so mid starts at 0 and keeps the
    // whole string.
    const QString path = connectionString.mid(connectionString.indexOf(QLatin1Char(':')) + 1);
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".GBK"));
}

bool RestorePractice(const QString& backupFile, QPlainTextEdit* memo)
{
    db::Connection& connection = DataModule2->IBDatabase1;
    KeepPainted paint;
    admin::RestoreJob job(connection, mainform->UserName, mainform->Password);
    bool restored = false;
    try {
        // Open queries would still be using the database that is about to be restored.
        DataModule2->CloseAllQueries();
        job.restore(backupFile, outputTo(memo, paint));
        restored = true;
    } catch (const admin::SwapError& e) {
        ui::dialogs().warning(e.message());
    } catch (const std::exception& e) {
        memo->appendPlainText(db::errorText(e));
        ui::dialogs().warning(db::errorText(e));
    }
    try {
        // Done after success and failure alike. The job may leave the connection open or closed: a
        // closed one is opened, while an open one only needs the lookups that were closed above.
        if (!connection.connected())
            connection.open();
        else
            DataModule2->ReopenLookups();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    return restored;
}

TRestoreForm::TRestoreForm(QWidget* parent) : QDialog(parent)
{
    setupUi();
    FormCreate();
}

void TRestoreForm::setupUi()
{
    setObjectName(QStringLiteral("RestoreForm"));
    setWindowTitle(QStringLiteral("Kestrix Restore Practice"));
    Label1 = new QLabel;
    Label2 = new QLabel;
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    auto* buttons = new QDialogButtonBox;
    RestoreButton = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::ActionRole);
    CloseButton = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(RestoreButton, &QPushButton::clicked, this, &TRestoreForm::RestoreClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(Memo1);
    layout->addWidget(buttons);
    resize(560, 380);
}

void TRestoreForm::FormCreate()
{
    const db::Connection& connection = DataModule2->IBDatabase1;
    if (!connection.connected()) {
        ui::dialogs().info(NotConnected);
        // RestoreFrom stays empty in this case, so the button must not be usable.
        RestoreButton->setEnabled(false);
        return;
    }
    Label1->setText(QStringLiteral("File to restore to: ") + connection.databaseName());
    RestoreFrom = PlainRestoreFile(mainform->ConnectionString);
    Label2->setText(QStringLiteral("File to restore from: ") + RestoreFrom);
}

void TRestoreForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // The event also comes when the window loses activation; only gaining it repeats the check for
    // the server computer.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TRestoreForm::FormActivate()
{
    RefuseOffServerComputer({RestoreButton}, admin::RestoreJob::OffServerMessage);
}

void TRestoreForm::RestoreClick()
{
    ui::BusyCursor busy;
    // Tested before anything is closed, so a missing back-up leaves the practice and this window
    // as they were.
    if (!QFileInfo(RestoreFrom).isFile()) {
        ui::dialogs().info(NotFound);
        return;
    }
    RestoreButton->setEnabled(false);
    CloseButton->setEnabled(false);
    RestorePractice(RestoreFrom, Memo1);
    CloseButton->setEnabled(true);
    // The window closes whatever the outcome, since RestorePractice has already shown its errors
    // in dialogs.
    accept();
}

void RunRestore()
{
    TRestoreForm window;
    ui::execModal(window);
}
