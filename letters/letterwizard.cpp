/*
 * Asks where letters are to be kept and stores the folder in the user's settings and in the main
 * window. The options page leads straight to the folder page for this computer, or through the
 * network page to the one for mapped drives. Both folder pages come from makeFolderPage, each
 * around its own FolderChoice, Local or Network. accept() takes the folder from the page then
 * shown, and RunLettersWizard tells its caller whether one was confirmed.
 */
#include "letters/letterwizard.h"

#include "core/main.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QLabel* wrapped(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

}  // namespace

TLetter_Wizard::TLetter_Wizard(QWidget* parent) : QWizard(parent)
{
    setWindowTitle(QStringLiteral("Kestrix Letters wizard"));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setPage(OptionsPage, makeOptionsPage());
    setPage(ThisComputerPage,
            makeFolderPage(Local, {QStringLiteral("You have selected to store your letters on this computer."),
                                   QStringLiteral("Please select from the directories below.")},
                           true));
    setPage(NetworkPage, makeNetworkPage());
    setPage(MappedDrivePage,
            makeFolderPage(Network, {QStringLiteral("Please select the mapped drive from the options below.")}, false));
    setStartId(OptionsPage);
    resize(560, 480);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Initial_setup+letters_folder.htm"));
}

QWizardPage* TLetter_Wizard::makeOptionsPage()
{
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped(QStringLiteral(
        "Please select whether the letters will be stored on this computer or a remote computer")));
    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* box = new QVBoxLayout(options);
    ThisComputer = new QRadioButton(QStringLiteral("This computer"));
    AnotherComputer = new QRadioButton(QStringLiteral("Another computer (on the network)"));
    // The buttons share a parent and so exclude each other; nextId needs to ask only this one.
    ThisComputer->setChecked(true);
    box->addWidget(ThisComputer);
    box->addWidget(AnotherComputer);
    layout->addWidget(options);
    layout->addStretch();
    return page;
}

QWizardPage* TLetter_Wizard::makeFolderPage(FolderChoice& choice, const QStringList& texts, bool withNewFolder)
{
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    for (const QString& text : texts)
        layout->addWidget(wrapped(text));
    choice.Drives = new QComboBox;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Drives that are not ready, such as an empty card reader, are left out. Each item shows
        // the system's own spelling, while its data keeps the "/" form that driveChosen and
        // findData work with.
        if (volume.isValid() && volume.isReady())
            choice.Drives->addItem(QDir::toNativeSeparators(volume.rootPath()), volume.rootPath());
    }
    layout->addWidget(choice.Drives);
    choice.model = new QFileSystemModel(page);
    choice.model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    choice.Folders = new QTreeView;
    choice.Folders->setModel(choice.model);
    // Columns 1 to 3 of QFileSystemModel are size, type and date; only the name is of use here.
    for (int column = 1; column < 4; ++column)
        choice.Folders->hideColumn(column);
    choice.Folders->header()->hide();
    layout->addWidget(choice.Folders, 1);
    choice.Chosen = new QLabel;
    layout->addWidget(choice.Chosen);
    // NewFolderEdit and NewFolderButton are single members and NewFolderClick works on Local, so
    // only the page built around Local may ask for this row.
    if (withNewFolder) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("New Folder:")));
        NewFolderEdit = new QLineEdit;
        row->addWidget(NewFolderEdit, 1);
        NewFolderButton = new QPushButton(QStringLiteral("Create"));
        row->addWidget(NewFolderButton);
        layout->addLayout(row);
        connect(NewFolderButton, &QPushButton::clicked, this, [this] { NewFolderClick(); });
    }
    // The connections below outlive this call. They hold the address of the wizard's own Local or
    // Network, which lasts as long as the wizard.
    FolderChoice* shown = &choice;
    connect(choice.Drives, &QComboBox::currentIndexChanged, this, [this, shown] { driveChosen(*shown); });
    // setModel gives the tree a new selection model, so this connection has to come after it.
    connect(choice.Folders->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [shown](const QModelIndex& index) { shown->Chosen->setText(QDir::toNativeSeparators(shown->model->filePath(index))); });
    // The drive holding the home folder comes first.
    const int home = choice.Drives->findData(QStorageInfo(QDir::homePath()).rootPath());
    // findData answers -1 when the home drive is not in the list; the first drive is taken then.
    choice.Drives->setCurrentIndex(std::max(home, 0));
    // Called directly because setCurrentIndex signals nothing when the index stays the same: the
    // first drive added is already current, so a home drive at 0 would leave the tree without its
    // root.
    driveChosen(choice);
    // The tree opens on the home folder.
    const QModelIndex homeIndex = choice.model->index(QDir::homePath());
    // This must follow driveChosen, which clears both the current folder and the label.
    choice.Folders->setCurrentIndex(homeIndex);
    choice.Folders->scrollTo(homeIndex, QAbstractItemView::PositionAtCenter);
    choice.Chosen->setText(QDir::toNativeSeparators(QDir::homePath()));
    return page;
}

QWizardPage* TLetter_Wizard::makeNetworkPage()
{
    auto* page = new QWizardPage;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped(QStringLiteral("You have selected to store your letters on a remote computer. "
                                             "Please click below to setup the mapped drive.")));
    MapDriveButton = new QPushButton(QStringLiteral("Setup Mapped Drive"));
    // Network shares are mounted by the system here; once mounted, a share
    // is offered on the next page like any other drive.
    MapDriveButton->setEnabled(false);
    MapDriveButton->setToolTip(QStringLiteral("Mount the share through the system; it is then listed on the next page"));
    layout->addWidget(MapDriveButton, 0, Qt::AlignLeft);
    layout->addStretch();
    return page;
}

void TLetter_Wizard::driveChosen(FolderChoice& choice)
{
    const QString drive = choice.Drives->currentData().toString();
    if (drive.isEmpty())
        return;
    // setRootPath makes the model read and watch the drive and answers its index; as the tree's
    // root, that index puts the drive's folders at the top level.
    choice.Folders->setRootIndex(choice.model->setRootPath(drive));
    // A folder chosen on another drive is no longer shown.
    choice.Folders->setCurrentIndex(QModelIndex());
    choice.Chosen->clear();
}

int TLetter_Wizard::nextId() const
{
    // The path follows the radio button, not the numbering of the pages. -1 marks a last page, so
    // both folder pages offer Finish instead of Next.
    switch (currentId()) {
    case OptionsPage: return ThisComputer->isChecked() ? ThisComputerPage : NetworkPage;
    case NetworkPage: return MappedDrivePage;
    default: return -1;
    }
}

const TLetter_Wizard::FolderChoice& TLetter_Wizard::shownChoice() const
{
    // Any page other than the mapped drive's counts as Local, so callers that must know whether a
    // folder page is shown have to check first, as chosenFolder does.
    return currentId() == MappedDrivePage ? Network : Local;
}

QString TLetter_Wizard::folderOf(const FolderChoice& choice) const
{
    // An invalid index means nothing is chosen; the empty string is what accept() and
    // NewFolderClick test for.
    return choice.Folders->currentIndex().isValid() ? choice.model->filePath(choice.Folders->currentIndex()) : QString();
}

QString TLetter_Wizard::chosenFolder() const
{
    // The local tree starts with the home folder chosen, so without this test the options page
    // would already answer with a folder nobody picked.
    if (currentId() != ThisComputerPage && currentId() != MappedDrivePage)
        return {};
    return folderOf(shownChoice());
}

void TLetter_Wizard::chooseFolder(const QString& folder)
{
    const FolderChoice& choice = shownChoice();
    const QModelIndex index = choice.model->index(folder);
    choice.Folders->setCurrentIndex(index);
    // The label is written here too, because currentChanged stays silent when the index was
    // already current.
    choice.Chosen->setText(QDir::toNativeSeparators(folder));
}

void TLetter_Wizard::NewFolderClick()
{
    const QString name = NewFolderEdit->text().trimmed();
    if (name.isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please complete the \"New Folder\" box"));
        return;
    }
    // Made inside the folder shown in the tree; with none chosen, at the top
    // of the drive the tree shows.
    const QString chosen = folderOf(Local);
    // With "/home/user" chosen and "Letters" typed, the path is "/home/user/Letters".
    const QString path = QDir(chosen.isEmpty() ? Local.Drives->currentData().toString() : chosen).filePath(name);
    if (QFileInfo(path).isDir()) {
        ui::dialogs().info(QStringLiteral("This folder already exists, please select it from the directory box"));
        return;
    }
    if (ui::dialogs().question(QStringLiteral("Create new folder \r") + QDir::toNativeSeparators(path) + u'?') != ui::Answer::Yes)
        return;
    // mkpath makes missing parents as well, so "Old/Letters" creates both folders.
    if (!QDir().mkpath(path)) {
        ui::dialogs().warning(QStringLiteral("The folder %1 could not be created").arg(QDir::toNativeSeparators(path)));
        return;
    }
    // The order matters: driveChosen puts the tree back to the drive and drops the choice, then
    // chooseFolder selects the new folder. chooseFolder acts on the page shown, which is Local's
    // here, since only that page has the button.
    driveChosen(Local);
    chooseFolder(path);
}

void TLetter_Wizard::accept()
{
    const QString folder = chosenFolder();
    if (!folder.isEmpty() &&
        ui::dialogs().question(QStringLiteral("You have selected the directory ") + QDir::toNativeSeparators(folder) +
                               QStringLiteral("\rto store your letters, update Kestrix settings now?")) == ui::Answer::Yes) {
        // A refused write is reported but does not undo the choice: the main window still takes
        // the folder and the wizard ends as accepted.
        try {
            settings::UserSettings().writeString(QStringLiteral("Letters Directory"), folder);
        } catch (const std::exception& e) {
            ui::dialogs().warning(QString::fromStdString(e.what()));
        }
        if (mainform)
            mainform->LettersDirectory = folder;
        // The base class is named because a plain accept() would call this function again and ask
        // once more.
        QWizard::accept();
        return;
    }
    // With no folder, or any answer but Yes, the wizard closes as cancelled, and settings and main
    // window keep their old folder.
    QWizard::reject();
}

bool RunLettersWizard()
{
    TLetter_Wizard wizard(mainform);
    // Blocks until the wizard is closed. True means that a folder was confirmed, which the caller
    // can then read from the main window's LettersDirectory.
    return ui::execModal(wizard) == QDialog::Accepted;
}
