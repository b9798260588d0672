/*
 * A two-step dialog makes a new folder under FolderRoot and unpacks a backup file into the
 * "tables" folder inside it. Edit1Enter stores the folder it made in TablesFolder and then enables
 * the button of step two, so ClickMeClick has a target by the time it can be clicked. A failure in
 * either step is told in a message and leaves the window open for another try.
 */
#include "admin/kestrixunzipper.h"

#include "admin/previousversion.h"
#include "platform/archive/archive.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString NotCreated = QStringLiteral("The directory could not be created, please try again.");
}

TKestrixUnzipper::TKestrixUnzipper(QWidget* parent) : QDialog(parent), FolderRoot(QDir::homePath())
{
    setupUi();
}

void TKestrixUnzipper::setupUi()
{
    setObjectName(QStringLiteral("KestrixUnzipper"));
    setWindowTitle(QStringLiteral("Kestrix 3.6 Backup Restorer"));
    Edit1 = new QLineEdit;
    connect(Edit1, &QLineEdit::returnPressed, this, &TKestrixUnzipper::Edit1Enter);
    ClickMe = new QPushButton(QStringLiteral("Click me"));
    // Stays disabled until Edit1Enter has set TablesFolder; before that there is no folder to
    // unpack into.
    ClickMe->setEnabled(false);
    connect(ClickMe, &QPushButton::clicked, this, &TKestrixUnzipper::ClickMeClick);
    Finished = new QPushButton(QStringLiteral("Finished"));
    connect(Finished, &QPushButton::clicked, this, &QDialog::accept);
    // Enter belongs to the name box, never to a button.
    for (QPushButton* button : {ClickMe, Finished})
        button->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Firstly, you need to create a directory to store the kestrix 3.6 files in.")));
    layout->addWidget(new QLabel(QStringLiteral("Enter a name here (e.g kestriximport)")));
    layout->addWidget(Edit1);
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("Secondly, you need to tell me where the kestrix.kxb file is (usually on A:)")));
    layout->addWidget(new QLabel(QStringLiteral("Click here to select the kestrix.kxb file")));
    layout->addWidget(ClickMe, 0, Qt::AlignLeft);
    layout->addStretch();
    layout->addWidget(Finished, 0, Qt::AlignRight);
    resize(520, 260);
}

void TKestrixUnzipper::Edit1Enter()
{
    // One plain folder name: anything else could make or fill a folder
    // elsewhere than the user means.
    const QString name = Edit1->text().trimmed();
    if (!previousversion::isPlainFolderName(name)) {
        ui::dialogs().warning(NotCreated);
        return;
    }
    // The name "kestriximport" gives "kestriximport/tables" under FolderRoot. The test below looks
    // at the inner folder, so an existing "kestriximport" without "tables" in it is accepted.
    const QString folder = QDir(FolderRoot).filePath(name + QStringLiteral("/tables"));
    if (QFileInfo::exists(folder)) {
        ui::dialogs().warning(QStringLiteral("This directory already exists, please enter a different one."));
        return;
    }
    // Makes the named folder and "tables" in one call.
    if (!QDir().mkpath(folder)) {
        ui::dialogs().warning(NotCreated);
        return;
    }
    // Set only after the folder exists. A name refused later leaves the earlier folder and the
    // enabled button as they were.
    TablesFolder = folder;
    ClickMe->setEnabled(true);
    ui::dialogs().info(QStringLiteral("Please go to step two."));
}

void TKestrixUnzipper::ClickMeClick()
{
    const QString backup = ui::dialogs().openFile(QStringLiteral("Open"), FolderRoot,
                                                  QStringLiteral("Kestrix 3.6 Backup|*.kxb"));
    if (backup.isEmpty())
        return;
    QStringList written;
    try {
        // Lives only inside the try block, so it is gone before a message is shown.
        ui::BusyCursor busy;
        written = previousversion::unpackBackup(backup, TablesFolder);
    } catch (const archive::ArchiveError& e) {
        ui::dialogs().warning(QStringLiteral("The backup could not be unpacked:\r") + e.message());
        return;
    }
    // One table is enough, and "CLIENTS.DBF" counts as well as "clients.dbf". Files already
    // unpacked are not removed here when none is found.
    if (!std::any_of(written.begin(), written.end(),
                     [](const QString& file) { return file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive); })) {
        ui::dialogs().warning(QStringLiteral("This backup holds no Kestrix 3.6 tables."));
        return;
    }
    // TablesFolder ends in "/tables"; path() drops that part, so the user is sent to the folder
    // they named.
    ui::dialogs().info(QStringLiteral("Extraction complete, please start the Kestrix Datapump and\r"
                                      "use the search button to go to directory ") +
                       QDir::toNativeSeparators(QFileInfo(TablesFolder).path()));
}

void RunKestrixUnzipper()
{
    TKestrixUnzipper window;
    ui::execModal(window);
}
