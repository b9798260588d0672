/*
 * Lets the user pick when backups run and keeps that choice as a number. The constructor builds
 * the radio buttons from Options and then FormCreate ticks the stored one, so setupUi has to come
 * first. One number serves throughout: the position in Options is the button id, the value in the
 * user's settings and the value handed to the main window's BackupOption. OKClick writes the
 * settings before it touches the main window, and only then closes the dialog.
 */
#include "admin/backupscheduler.h"

#include "core/common.h"
#include "core/main.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// The order is part of the stored data: moving an entry would give choices already saved another
// meaning, so new entries belong at the end.
const QStringList TBackup_Scheduler::Options = {
    QStringLiteral("Auto backup when Kestrix shuts down (default)."),
    QStringLiteral("Auto backup when Kestrix starts up."),
    QStringLiteral("Ask me when Kestrix shuts down."),
    QStringLiteral("Ask me when Kestrix starts up."),
    QStringLiteral("Never backup (only to be selected if you run external backup software)"),
};

namespace {
// Under another name, choices already saved would no longer be found and the first option would be
// ticked.
const QString OptionValue = QStringLiteral("Backup Option");
}

TBackup_Scheduler::TBackup_Scheduler(QWidget* parent) : QDialog(parent)
{
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Backup_Scheduler.htm"));
    FormCreate();
}

void TBackup_Scheduler::setupUi()
{
    setObjectName(QStringLiteral("Backup_Scheduler"));
    setWindowTitle(QStringLiteral("Kestrix backup scheduler"));
    auto* layout = new QVBoxLayout(this);
    for (const QString& text :
         {QStringLiteral("Backups are a two stage process, the Interbase server first compresses your data into a GBK "
                         "file and Kestrix then adds the backup to a ZIP file which can be placed onto floppy, CD or "
                         "Zip drive."),
          QStringLiteral("This process can be completely automated and scheduled to run at certain times.\n"
                         "Please make your selections from the options below.")}) {
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* group = new QGroupBox(QStringLiteral("Backup Schedule Options"));
    auto* groupLayout = new QVBoxLayout(group);
    RadioGroup1 = new QButtonGroup(this);
    for (int i = 0; i < Options.size(); ++i) {
        auto* option = new QRadioButton(Options[i]);
        // The explicit id makes checkedId() return the position in Options. The group only keeps
        // the buttons exclusive; the layouts give them their parent widget.
        RadioGroup1->addButton(option, i);
        groupLayout->addWidget(option);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &TBackup_Scheduler::OKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int TBackup_Scheduler::itemIndex() const { return RadioGroup1->checkedId(); }

void TBackup_Scheduler::setItemIndex(int index)
{
    // An index without a button gives null here and leaves the current choice as it was.
    if (QAbstractButton* option = RadioGroup1->button(index))
        option->setChecked(true);
}

void TBackup_Scheduler::FormCreate()
{
    settings::UserSettings key;
    const int stored = key.readInt(OptionValue, -1);
    // With five options, a stored 4 ticks the last one, while 5 or the fallback -1 ticks the
    // first.
    setItemIndex(stored >= 0 && stored < Options.size() ? stored : 0);
}

void TBackup_Scheduler::OKClick()
{
    try {
        settings::UserSettings().writeInt(OptionValue, itemIndex());
    } catch (const std::exception& e) {
        // The dialog stays open and BackupOption keeps its old value, so the user can try again or
        // cancel.
        ui::dialogs().info(ExceptionMessage(e));
        return;
    }
    if (mainform)
        mainform->BackupOption = itemIndex();
    accept();
}

void RunBackupScheduler()
{
    TBackup_Scheduler window;
    ui::execModal(window);
}
