/*
 * Turns eight tick boxes into validation options and runs the server's validation with them.
 * VerifyClick closes the practice's connection, signs in to the server's services with the main
 * window's user name and password, and sends the report to Memo1. The connection is not reopened
 * here, which is why a completed run ends by asking the user to log in again.
 */
#include "admin/databaseverify.h"

#include "admin/formparts.h"
#include "admin/painting.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDatabaseVerifyForm::TDatabaseVerifyForm(QWidget* parent) : JobDialog(parent)
{
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Verify_Database.htm"));
}

void TDatabaseVerifyForm::setupUi()
{
    setObjectName(QStringLiteral("DatabaseVerifyForm"));
    setWindowTitle(QStringLiteral("Kestrix Database Verification"));
    auto* heading = new QLabel(QStringLiteral("Database verification"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    Memo1 = readOnlyMemo();
    const auto box = [](const char* caption, bool ticked) {
        auto* check = new QCheckBox(QString::fromLatin1(caption));
        check->setChecked(ticked);
        return check;
    };
    LimboTransactions = box("Limbo Transactions", false);
    // The one box ticked at first, so an unchanged form asks for checkOnly and leaves mend, sweep
    // and killShadows off.
    CheckDB = box("Check DB", true);
    IgnoreChecksum = box("Ignore Checksum", false);
    KillShadows = box("Kill shadows", false);
    MendDB = box("Mend DB", false);
    SweepDB = box("Sweep DB", false);
    ValidateDB = box("Validate DB", false);
    ValidateFull = box("Validate Full", false);
    VerifyButton = new QPushButton(QStringLiteral("Verify"));
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(VerifyButton, &QPushButton::clicked, this, &TDatabaseVerifyForm::VerifyClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* checks = new QGridLayout;
    const QList<QCheckBox*> boxes = {LimboTransactions, CheckDB, IgnoreChecksum, KillShadows,
                                     MendDB, SweepDB, ValidateDB, ValidateFull};
    // Fills two columns of four from top to bottom: index 5, "Sweep DB", lands in row 1, column 1,
    // counted from 0.
    for (int i = 0; i < boxes.size(); ++i)
        checks->addWidget(boxes[i], i % 4, i / 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(VerifyButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(Memo1);
    layout->addLayout(checks);
    layout->addLayout(buttons);
    resize(600, 460);
}

// Copies the boxes as they stand, without resolving combinations; "Mend DB" can be passed along
// with "Check DB".
db::ValidationOptions TDatabaseVerifyForm::options() const
{
    db::ValidationOptions o;
    o.listLimboTransactions = LimboTransactions->isChecked();
    o.checkOnly = CheckDB->isChecked();
    o.ignoreChecksum = IgnoreChecksum->isChecked();
    o.killShadows = KillShadows->isChecked();
    o.mend = MendDB->isChecked();
    o.sweep = SweepDB->isChecked();
    o.validate = ValidateDB->isChecked();
    o.full = ValidateFull->isChecked();
    return o;
}

void TDatabaseVerifyForm::VerifyClick()
{
    const Job job(*this, {VerifyButton, CloseButton});
    ui::BusyCursor busy;
    KeepPainted paint;
    db::Connection& connection = DataModule2->IBDatabase1;
    // Copied before the connection closes, because both service calls below need the name
    // afterwards.
    const QString database = connection.databaseName();
    try {
        // The validation wants the practice to itself.
        connection.close();
        // The form can be built without a main window, but this step needs one for the user name
        // and password.
        const db::Services services = db::Services::forDatabase(database, mainform->UserName, mainform->Password);
        services.validate(db::Services::serverPath(database), options(), outputTo(Memo1, paint));
    } catch (const std::exception& e) {
        // Errors from closing, signing in and validating all end here. The form stays open with
        // whatever report Memo1 has received.
        ui::dialogs().info(db::errorText(e));
        return;
    }
    ui::dialogs().info(QStringLiteral("Please log in again"));
}

void RunDatabaseVerify()
{
    TDatabaseVerifyForm window;
    ui::execModal(window);
}
