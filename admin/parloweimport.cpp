/*
 * A four-tab wizard collects a source folder, a practice name and a sorting of accounts into two
 * lists, then hands them to ImportDataModule, which does the transfer. Entering step 3 or 4 first
 * checks the choices of step 2; step 3 then makes work copies and lists the accounts, and step 4
 * writes a report. Long work runs on the user-interface thread with events still handled, so
 * holdStep, transferring_ and cancelRequested_ govern what the user can do meanwhile. After an
 * import the new practice is connected before its letters are brought in.
 */
#include "admin/parloweimport.h"

#include "admin/banner.h"
#include "admin/importdatamodule.h"
#include "admin/painting.h"
#include "admin/parlowesource.h"
#include "admin/pxletterimport.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/dbf/dbf.h"
#include "platform/settings/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDate>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

// The account's id is stored on its list item, so it travels with the item from list to list.
constexpr int AccountIdRole = Qt::UserRole;
// Tab indexes count from zero: "Step 3" is page 2.
constexpr int StepThree = 2;
constexpr int StepFour = 3;
constexpr int PreparingPauseMs = 500;

QLabel* wrapped(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    return label;
}

QList<qint64> accountIds(const QListWidget& list)
{
    QList<qint64> ids;
    for (int i = 0; i < list.count(); ++i)
        ids << list.item(i)->data(AccountIdRole).toLongLong();
    return ids;
}

QStringList accountNames(const QListWidget& list)
{
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << list.item(i)->text();
    return names;
}

}  // namespace

// ---------------------------------------------------------------- the account lists

TAccountList::TAccountList(QWidget* parent) : QListWidget(parent)
{
    // One account at a time, as MoveSelectedAccount moves just the first selected item.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

void TAccountList::dragEnterEvent(QDragEnterEvent* event)
{
    // source() is null for a drag from another program, so such a drag is not accepted.
    if (qobject_cast<QListWidget*>(event->source()))
        event->acceptProposedAction();
}

// Qt asks again while the drag moves over the list, so the same test is repeated here.
void TAccountList::dragMoveEvent(QDragMoveEvent* event)
{
    if (qobject_cast<QListWidget*>(event->source()))
        event->acceptProposedAction();
}

void TAccountList::dropEvent(QDropEvent* event)
{
    auto* source = qobject_cast<QListWidget*>(event->source());
    if (!source)
        return;
    // The account goes to the end, wherever in the list it is dropped. Dropped on its own list, it
    // moves to the end of that one.
    MoveSelectedAccount(*source, *this);
    // Moved here already: the list it came from must not remove it again.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool MoveSelectedAccount(QListWidget& from, QListWidget& to)
{
    const QList<QListWidgetItem*> selected = from.selectedItems();
    if (selected.isEmpty())
        return false;
    // takeItem hands the item over to the caller and addItem gives it to the other list. It is the
    // same object throughout, so the id under AccountIdRole stays with it.
    QListWidgetItem* item = from.takeItem(from.row(selected.first()));
    to.addItem(item);
    to.setCurrentItem(item);
    return true;
}

// ---------------------------------------------------------------- the wizard

TfrmParloweImport::TfrmParloweImport(QWidget* parent)
    : QDialog(parent), ImportDataModule(std::make_unique<TImportDataModule>())
{
    setupUi();
}

// Defined here because the header only declares TImportDataModule, and the unique_ptr needs the
// full type to delete it.
TfrmParloweImport::~TfrmParloweImport() = default;

QWidget* TfrmParloweImport::stepOne()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* welcome = wrapped(QStringLiteral("Welcome to the Kestrix Premium Parlowe Import Wizard."));
    QFont bold = welcome->font();
    bold.setBold(true);
    welcome->setFont(bold);
    layout->addWidget(welcome);
    layout->addWidget(wrapped(QStringLiteral(
        "This wizard brings the clients, treatments, invoices, payments, practitioners, groups, health companies, "
        "GPs, consultants, case histories, notes and letters of your Parlowe practice into a new Kestrix practice. "
        "Your Parlowe data is only read, never changed. Click the \"Step 2\" tab to begin.")));
    layout->addStretch();
    return page;
}

QWidget* TfrmParloweImport::stepTwo()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped(QStringLiteral(
        "Kestrix needs to know two things: where Parlowe is installed on this computer, and the name of the new "
        "practice to create. Click \"Find it for me\" to let Kestrix look for Parlowe, or \"Search\" to choose the "
        "Parlowe program file yourself; then type the name of the new practice.")));
    auto* buttons = new QHBoxLayout;
    FindButton = new QPushButton(QStringLiteral("Find it for me"));
    SearchButton = new QPushButton(QStringLiteral("Search"));
    connect(FindButton, &QPushButton::clicked, this, &TfrmParloweImport::FindClick);
    connect(SearchButton, &QPushButton::clicked, this, &TfrmParloweImport::SearchClick);
    buttons->addWidget(FindButton);
    buttons->addWidget(SearchButton);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel(QStringLiteral("Practice name to create:")));
    Edit1 = new QLineEdit;
    // PracticeName follows each edit just as typed; it is checked later, on entering step 3 or 4
    // and again on Transfer.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString& text) { PracticeName = text; });
    name->addWidget(Edit1, 1);
    layout->addLayout(name);
    layout->addStretch();
    return page;
}

QWidget* TfrmParloweImport::stepThree()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(wrapped(QStringLiteral(
                          "By left clicking and holding down the mouse key you can select and \"drag\" the Parlowe "
                          "accounts over to the correct Kestrix group or healthcompany box.")),
                      0, 0, 1, 2);
    AccountsList = new TAccountList;
    GroupsList = new TAccountList;
    HealthCompaniesList = new TAccountList;
    layout->addWidget(new QLabel(QStringLiteral("Parlowe \"accounts\"")), 1, 0);
    // Spans rows 2 to 4, so it stands as tall as the two target lists and the label between them.
    layout->addWidget(AccountsList, 2, 0, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Drag the groups here")), 1, 1);
    layout->addWidget(GroupsList, 2, 1);
    layout->addWidget(new QLabel(QStringLiteral("Drag the health companies here")), 3, 1);
    layout->addWidget(HealthCompaniesList, 4, 1);
    return page;
}

QWidget* TfrmParloweImport::stepFour()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(wrapped(QStringLiteral(
        "Kestrix now has sufficient information to transfer your Parlowe data. Please study the detail report below "
        "to confirm Kestrix' intentions. If the details are correct you may then click \"Transfer\".")));
    ReportList = new QListWidget;
    layout->addWidget(ReportList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    TransferButton = new QPushButton(QStringLiteral("Transfer"));
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    CancelButton->setToolTip(QStringLiteral("Stop the transfer: no practice is created"));
    // Enabled only while Transfer is running; before and after that there is nothing to stop.
    CancelButton->setEnabled(false);
    connect(TransferButton, &QPushButton::clicked, this, &TfrmParloweImport::TransferClick);
    connect(CancelButton, &QPushButton::clicked, this, &TfrmParloweImport::CancelClick);
    buttons->addWidget(TransferButton);
    buttons->addWidget(CancelButton);
    layout->addLayout(buttons);
    return page;
}

void TfrmParloweImport::setupUi()
{
    setObjectName(QStringLiteral("frmParloweImport"));
    setWindowTitle(QStringLiteral("Kestrix Parlowe Import Wizard"));
    PageControl1 = new QTabWidget;
    PageControl1->addTab(stepOne(), QStringLiteral("Step 1"));
    PageControl1->addTab(stepTwo(), QStringLiteral("Step 2"));
    PageControl1->addTab(stepThree(), QStringLiteral("Step 3"));
    PageControl1->addTab(stepFour(), QStringLiteral("Step 4"));
    // Connected after the tabs are added: adding the first tab already emits currentChanged, which
    // would call the handler while the window is half built.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TfrmParloweImport::PageControl1Change);
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(StatusBar1);
    resize(640, 480);
}

// ---------------------------------------------------------------- the banner

void TfrmParloweImport::showBanner(const QString& text)
{
    // frmBanner is shared and may be null; the wizard then works without it.
    if (!frmBanner)
        return;
    if (frmBanner->isHidden())
        frmBanner->show();
    frmBanner->ShowBannerText(text);
}

void TfrmParloweImport::hideBanner()
{
    if (!frmBanner)
        return;
    frmBanner->hide();
    // Back to zero, so the next text shown does not come with the gauge of the last job.
    frmBanner->Gauge1->setValue(0);
}

// The search, the work copies and the transfer keep the windows painted, so
// they take clicks too. Meanwhile the wizard keeps to its step: entering step
// 3 again would make the work copies again under the running work, and a
// second search would run inside the first.
void TfrmParloweImport::holdStep(bool held)
{
    // The current tab is left enabled, because QTabWidget leaves a current tab that gets disabled,
    // and that would run PageControl1Change in the middle of the work.
    for (int page = 0; page < PageControl1->count(); ++page) {
        if (page != PageControl1->currentIndex())
            PageControl1->setTabEnabled(page, !held);
    }
    FindButton->setEnabled(!held);
    SearchButton->setEnabled(!held);
}

void TfrmParloweImport::wait(int milliseconds)
{
    if (Pause)
        Pause(milliseconds);
    else
        PauseKeepingPainted(milliseconds);
}

// ---------------------------------------------------------------- step 2

void TfrmParloweImport::FindClick()
{
    holdStep(true);
    // A guard rather than a call at the end, so the tabs and buttons come back even when the
    // search throws.
    const auto release = qScopeGuard([this] { holdStep(false); });
    showBanner(QStringLiteral("Searching for Parlowe. Please wait..."));
    QStringList found;
    RCFindFile1.FindFiles(found, QStringLiteral("Parlowe.exe"));
    hideBanner();
    // Only a single hit sets SourceFolder. With none or several, the folder chosen before stays in
    // force.
    if (found.isEmpty()) {
        ui::dialogs().info(QStringLiteral("Sorry, Parlowe could not be located"));
    } else if (found.size() > 1) {
        ui::dialogs().info(QStringLiteral("Parlowe has been located in more than one place.\rPlease use the Search "
                                          "button to locate the version you wish to import from"));
    } else {
        const QString folder = QFileInfo(found.first()).absolutePath();
        ui::dialogs().info(QStringLiteral("Parlowe has been located in ") + QDir::toNativeSeparators(folder) +
                           QStringLiteral("\rKestrix will use this folder to import your data from"));
        SourceFolder = parlowe::dataFolderOf(found.first(), QStringLiteral("DB"));
    }
}

void TfrmParloweImport::SearchClick()
{
    const QString file = ui::dialogs().openFile(QString(), QStringLiteral("Parlowe.exe"), QStringLiteral("Parlowe|*.Exe"));
    // An empty name means nothing was chosen, and the earlier folder is kept.
    if (!file.isEmpty())
        SourceFolder = parlowe::dataFolderOf(file, QStringLiteral("db"));
}

// ---------------------------------------------------------------- steps 3 and 4

void TfrmParloweImport::PageControl1Change(int page)
{
    // Steps 1 and 2 can be opened freely, with nothing checked.
    if (page < StepThree)
        return;
    // The name becomes a file of the data folder: it is checked here, before
    // any work copy is made.
    if (const QString problem = parlowe::stepTwoProblem(PracticeName, SourceFolder); !problem.isEmpty()) {
        ui::dialogs().info(problem);
        // This emits currentChanged again, with page 1; that nested call returns at the first
        // test, so the handler does not loop.
        PageControl1->setCurrentIndex(1);
        return;
    }
    if (page == StepThree)
        enterStepThree();
    else
        fillReport();
}

void TfrmParloweImport::enterStepThree()
{
    // Once an account has been placed, the lists stay as they are. Filling the left list again
    // from the file would show the placed accounts a second time.
    if (GroupsList->count() > 0 || HealthCompaniesList->count() > 0)
        return;
    AccountsList->clear();
    const QString workFolder = parlowe::workFolderOf(SourceFolder);
    // Copies from an earlier visit are removed first, so the accounts are read from fresh ones.
    if (QFileInfo::exists(workFolder))
        DeleteFolderTree(workFolder);
    if (!QFileInfo::exists(settings::pathIn(workFolder, QStringLiteral("accounts.dbf")))) {
        holdStep(true);
        const auto release = qScopeGuard([this] { holdStep(false); });
        parlowe::WorkCopies copies;
        // The copying reports through these two callbacks. The pause handles events, which is why
        // holdStep comes before it.
        copies.say = [this](const QString& text) { showBanner(text); };
        copies.pause = [this](int milliseconds) { wait(milliseconds); };
        copies.MakeWorkCopies(SourceFolder);
        hideBanner();
    }
    try {
        // The whole list is read before the first item is made, so an error in reading leaves the
        // list empty instead of half filled.
        for (const parlowe::Account& account : parlowe::readAccounts(workFolder)) {
            auto* item = new QListWidgetItem(account.name, AccountsList);
            item->setData(AccountIdRole, account.id);
        }
    } catch (const dbf::Error& e) {
        ui::dialogs().info(e.message());
    }
}

void TfrmParloweImport::fillReport()
{
    // Built anew on each entry to step 4, so it shows the latest sorting; rows listed as failed by
    // an earlier transfer go with it.
    ReportList->clear();
    ReportList->addItems(parlowe::reportLines(QDate::currentDate(), SourceFolder, PracticeName,
                                              accountNames(*GroupsList), accountNames(*HealthCompaniesList)));
}

// ---------------------------------------------------------------- the transfer

void TfrmParloweImport::attachBanner(TImportDataModule& module)
{
    module.UserName = mainform ? mainform->UserName : QString();
    module.Password = mainform ? mainform->Password : QString();
    module.onBanner = [this](const QString& text) { showBanner(text); };
    module.onBannerHidden = [this] { hideBanner(); };
    // QProgressBar works in int, so larger counts are cut off: 3,000,000,000 rows become
    // 2,147,483,647.
    module.onGaugeMaximum = [](qint64 rows) {
        if (frmBanner)
            frmBanner->Gauge1->setMaximum(int(std::min<qint64>(rows, INT_MAX)));
    };
    // The KeepPainted object lives inside the callback, so its timer carries on from one call to
    // the next and limits the repaints. `mutable` lets the call restart it.
    module.onGauge = [keepPainted = KeepPainted()](qint64 done) mutable {
        if (frmBanner)
            frmBanner->Gauge1->setValue(int(std::min<qint64>(done, INT_MAX)));
        // Events are handled here, which lets a click on Cancel arrive while the rows are being
        // transferred.
        keepPainted();
    };
    module.pause = [this](int milliseconds) { wait(milliseconds); };
    // The status bar shows just the latest message; the report keeps each of them for the user to
    // read afterwards.
    module.onRowFailed = [this](const QString& message) {
        StatusBar1->showMessage(message);
        ReportList->addItem(message);
    };
    // Cancelling is a request: the buttons only raise the flag, and the module asks for it through
    // this callback.
    module.stopRequested = [this] { return cancelRequested_; };
}

void TfrmParloweImport::TransferClick()
{
    if (transferring_)
        return;
    // The pauses below handle events while transferring_ is still false, so it is the disabled
    // button that stops a second click from starting another run.
    TransferButton->setEnabled(false);
    holdStep(true);
    // Runs on each way out of this method, the early returns included.
    const auto enableAgain = qScopeGuard([this] {
        TransferButton->setEnabled(true);
        holdStep(false);
    });
    // Checked again because the name, the folder or the disk may have changed since step 4 was
    // opened.
    if (const QString problem = parlowe::stepTwoProblem(PracticeName, SourceFolder); !problem.isEmpty()) {
        ui::dialogs().info(problem);
        return;
    }
    const QString preparing = QStringLiteral("Preparing to transfer data");
    // From no dots to 12 in steps of two: seven texts at 500 ms each, about 3.5 seconds with the
    // default wait.
    for (int dots = 0; dots <= 12; dots += 2) {
        showBanner(preparing + QString(dots, QLatin1Char('.')));
        wait(PreparingPauseMs);
    }
    showBanner(QStringLiteral("Copying source data files to backup folder"));
    wait(PreparingPauseMs);

    attachBanner(*ImportDataModule);
    // Accounts left in the first list are in neither of the two id lists handed over.
    const parlowe::ImportChoice choice{PracticeName, parlowe::workFolderOf(SourceFolder), accountIds(*GroupsList),
                                       accountIds(*HealthCompaniesList)};
    transferring_ = true;
    // Cleared before the start, or a cancel from an earlier run would stop this one too.
    cancelRequested_ = false;
    CancelButton->setEnabled(true);
    // Returns only when the transfer is over. Clicks on Cancel are handled inside this call,
    // through the callbacks set by attachBanner.
    const TImportDataModule::Outcome outcome = ImportDataModule->Transfer(choice);
    transferring_ = false;
    CancelButton->setEnabled(false);
    hideBanner();

    using Outcome = TImportDataModule::Outcome;
    switch (outcome) {
    case Outcome::NotCreated:
        // The particular reason comes first when there is one, then the general message.
        if (!ImportDataModule->problem().isEmpty())
            ui::dialogs().warning(ImportDataModule->problem());
        ui::dialogs().info(TImportDataModule::CannotCreate);
        return;
    case Outcome::Refused:
    case Outcome::Failed:
        ui::dialogs().info(ImportDataModule->problem() + QStringLiteral("\rNo practice has been created."));
        return;
    case Outcome::Cancelled:
        ui::dialogs().info(QStringLiteral("The transfer has been cancelled. No practice has been created."));
        return;
    case Outcome::Imported:
        // The wizard closes only when no row failed; otherwise it stays open to show the report.
        if (finishImport(ImportDataModule->practiceFile()))
            accept();
        return;
    }
}

// The new practice connected, its letters attached, and the result told.
// True when the wizard has nothing more to show.
bool TfrmParloweImport::finishImport(const QString& practiceFile)
{
    // The switch comes first, because the letters are imported only when DataModule2 has a
    // connected database.
    if (mainform)
        mainform->SwapPracticeClick(QFileInfo(practiceFile).fileName());
    if (DataModule2 && DataModule2->IBDatabase1.connected()) {
        TfrmPXLetterImport letters;
        // The parent of the data folder. cleanPath drops a trailing slash: without it
        // "C:/Parlowe/DB/" would give "C:/Parlowe/DB" instead of "C:/Parlowe".
        letters.InstallationFolder = QFileInfo(QDir::cleanPath(SourceFolder)).absolutePath();
        ui::execModal(letters);
    }
    const qsizetype failed = ImportDataModule->failures().size();
    if (failed == 0) {
        ui::dialogs().info(QStringLiteral("Import finished"));
        return true;
    }
    ui::dialogs().info(QStringLiteral("Import finished\r%1 rows could not be imported. They are listed at the end of the "
                                      "report on this page.")
                           .arg(failed));
    // The transfer was started from step 4, which holdStep kept current, so this normally emits no
    // change. A real change of tab would call fillReport and clear the failed rows just announced.
    PageControl1->setCurrentIndex(StepFour);
    return false;
}

void TfrmParloweImport::CancelClick()
{
    // Ignored when no transfer is running. Otherwise Transfer stops by itself and TransferClick
    // tells the outcome.
    if (transferring_)
        cancelRequested_ = true;
}

void TfrmParloweImport::reject()
{
    // Closing while the transfer runs stops it; the wizard closes after.
    if (transferring_) {
        cancelRequested_ = true;
        return;
    }
    QDialog::reject();
}

void RunParloweImport()
{
    TfrmParloweImport wizard;
    ui::execModal(wizard);
}
