#include "core/main.h"

#include "core/aboutkestrix.h"
#include "core/common.h"
#include "core/wait.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "core/datamod.h"
#include "core/splash.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

Tmainform* mainform = nullptr;

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent)
{
    HealthCoRowColour = palette().color(QPalette::ToolTipBase);
    setupUi();
}

Tmainform::~Tmainform()
{
    delete WaitNotice;
    if (mainform == this)
        mainform = nullptr;
}

void Tmainform::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The splash window has done its work once the main window shows.
    if (SplashScreen) {
        SplashScreen->deleteLater();
        SplashScreen = nullptr;
    }
}

void Tmainform::setupUi()
{
    setObjectName(QStringLiteral("mainform"));
    setWindowTitle(QStringLiteral("Kestrix Premium"));
    resize(1024, 700);
    buildMenus();
    buildToolBar();
    buildSideBar();
    buildPages();

    StatusPanel0 = new QLabel(QStringLiteral("Current User"));
    StatusPanel0->setMinimumWidth(400);
    StatusPanel1 = new QLabel(QStringLiteral("Kestrix Premium"));
    StatusPanel1->setMinimumWidth(200);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);

    SetPracticeCommandsEnabled(false);
    SetClientPagesVisible(false);
}

void Tmainform::buildMenus()
{
    File1 = menuBar()->addMenu(QStringLiteral("&File"));
    CreateNewPractice1 = File1->addAction(QStringLiteral("Create New Practice..."));
    ClearPracticeData1 = File1->addAction(QStringLiteral("Clear Practice Data"));
    File1->addSeparator();
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    connect(Exit1, &QAction::triggered, this, &QWidget::close);

    Tables1 = menuBar()->addMenu(QStringLiteral("&Tables"));
    Utilities1 = menuBar()->addMenu(QStringLiteral("&Utilities"));
    DoDiaryTransfer1 = Utilities1->addAction(QStringLiteral("Do Diary Transfer..."));
    Update1 = Utilities1->addAction(QStringLiteral("Update..."));
    connect(Update1, &QAction::triggered, this, &Tmainform::Update1Click);
    Accounts1 = menuBar()->addMenu(QStringLiteral("&Accounts"));
    Contracts1 = menuBar()->addMenu(QStringLiteral("&Contracts"));
    GridFilters1 = menuBar()->addMenu(QStringLiteral("&Grid Filters"));
    WaitingList1 = menuBar()->addMenu(QStringLiteral("&Waiting List"));
    CaseHistoryStats1 = menuBar()->addAction(QStringLiteral("Case History Stats..."));
    Statistics1 = menuBar()->addMenu(QStringLiteral("&Statistics"));
    Help1 = menuBar()->addMenu(QStringLiteral("&Help"));
    About1 = Help1->addAction(QStringLiteral("About..."));
    connect(About1, &QAction::triggered, this, &Tmainform::About1Click);
}

void Tmainform::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Commands"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    BackupToolButton = bar->addAction(QStringLiteral("Backup"));
    DoRestore = bar->addAction(QStringLiteral("Restore"));
    ToolButton36 = bar->addAction(QStringLiteral("Active/Dormant"));
    ToolButton9 = bar->addAction(QStringLiteral("Diary"));
    SwapPracticeButton = bar->addAction(QStringLiteral("Swap Practice"));
    ToolButton38 = bar->addAction(QStringLiteral("Email"));
    panel12 = new QToolButton(bar);
    panel12->setPopupMode(QToolButton::MenuButtonPopup);
    panel12->setEnabled(false);
    bar->addWidget(panel12);
    ComboBox2 = new QComboBox(bar);
    ComboBox2->setEnabled(false);
    bar->addWidget(ComboBox2);
}

void Tmainform::buildSideBar()
{
    abcButtonBar1 = new QToolBox;
    abcButtonBar1->setObjectName(QStringLiteral("abcButtonBar1"));
    UserPage = new QWidget;
    ClientDetailsPage = new QWidget;
    ClientLettersPage = new QWidget;
    FinancialPage = new QWidget;
    LoanedItemsPage = new QWidget;
    abcButtonBar1->addItem(UserPage, QStringLiteral("User"));
    abcButtonBar1->addItem(ClientDetailsPage, QStringLiteral("Client Details"));
    abcButtonBar1->addItem(ClientLettersPage, QStringLiteral("Client Letters"));
    abcButtonBar1->addItem(FinancialPage, QStringLiteral("Financial"));
    abcButtonBar1->addItem(LoanedItemsPage, QStringLiteral("Loaned Items"));
    abcButtonBar1->setFixedWidth(125);
}

void Tmainform::buildPages()
{
    auto* centre = new QWidget;
    auto* layout = new QHBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(abcButtonBar1, 0, Qt::AlignLeft);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    setCentralWidget(centre);

    const QStringList titles = {
        QStringLiteral("&Personal Information"),       QStringLiteral("Client &events"),
        QStringLiteral("Client &Account"),             QStringLiteral("Clinic &Event Listing"),
        QStringLiteral("Clinic &Invoice Listing"),     QStringLiteral("Clinic Pay&ment Listing"),
        QStringLiteral("&Groups"),                     QStringLiteral("&Health Co."),
        QStringLiteral("Clinic &Diagnostic Stats"),    QStringLiteral("&Contacts"),
        QStringLiteral("Clinic Episode &Outcome Stats"), QStringLiteral("Clinic Perso&nal Stats"),
        QStringLiteral("OCPPP results")};
    QList<QWidget*> pages;
    for (const QString& title : titles) {
        auto* page = new QWidget;
        PageControl1->addTab(page, title);
        pages << page;
    }

    auto* personal = new QVBoxLayout(pages[0]);
    QuotaNotice = new QLabel(QStringLiteral("This patient has reached their maximum treatment quota."));
    QuotaNotice->setStyleSheet(QStringLiteral("color: red;"));
    QuotaNotice->hide();
    DeletePatientButton = new QPushButton(QStringLiteral("Delete"));
    DeletePatientButton->setEnabled(false);
    EmailButton1 = new QPushButton(QStringLiteral("Email"));
    EmailButton2 = new QPushButton(QStringLiteral("Send"));
    EmailButton1->setEnabled(false);
    EmailButton2->setEnabled(false);
    personal->addWidget(QuotaNotice);
    personal->addWidget(DeletePatientButton);
    personal->addWidget(EmailButton1);
    personal->addWidget(EmailButton2);
    personal->addStretch();

    auto* events = new QVBoxLayout(pages[1]);
    ComboBox1 = new QComboBox;
    events->addWidget(ComboBox1);
    events->addStretch();

    auto* account = new QHBoxLayout(pages[2]);
    InvoiceOptions = new QWidget;
    InvoiceOptions->setEnabled(false);
    InvoiceGrid = new QTableView;
    SpeedButton9 = new QPushButton(QStringLiteral("Use Overpayment"));
    SpeedButton9->setEnabled(false);
    account->addWidget(InvoiceOptions);
    account->addWidget(InvoiceGrid, 1);
    account->addWidget(SpeedButton9);

    auto* groups = new QVBoxLayout(pages[6]);
    GroupChoice = new QWidget;
    auto* choiceLayout = new QHBoxLayout(GroupChoice);
    auto* choice = new QButtonGroup(GroupChoice);
    const QStringList choices = {QStringLiteral("Patients"), QStringLiteral("Invoices"), QStringLiteral("Payments")};
    for (int i = 0; i < choices.size(); ++i) {
        auto* radio = new QRadioButton(choices[i]);
        radio->setChecked(i == 0);
        choice->addButton(radio, i);
        choiceLayout->addWidget(radio);
    }
    GroupDetailGrid = new QTableView;
    SpeedButton4 = new QPushButton(QStringLiteral("Preview Invoice"));
    SpeedButton4->setEnabled(false);
    groups->addWidget(GroupChoice);
    groups->addWidget(GroupDetailGrid, 1);
    groups->addWidget(SpeedButton4);
}

int Tmainform::GroupChoiceIndex() const
{
    const auto* group = GroupChoice->findChild<QButtonGroup*>();
    return group ? group->checkedId() : 0;
}

void Tmainform::SetPracticeCommandsEnabled(bool enabled)
{
    for (QMenu* menu : {Tables1, Utilities1, Accounts1, Contracts1, Statistics1, GridFilters1, WaitingList1})
        menu->menuAction()->setEnabled(enabled);
    for (QAction* action : {CaseHistoryStats1, CreateNewPractice1, ClearPracticeData1, BackupToolButton,
                            DoRestore, SwapPracticeButton, ToolButton9, ToolButton36, ToolButton38})
        action->setEnabled(enabled);
    FinancialPage->setEnabled(enabled);
    if (!enabled) {
        ClientDetailsPage->setEnabled(false);
        ClientLettersPage->setEnabled(false);
        LoanedItemsPage->setEnabled(false);
    }
}

void Tmainform::SetClientPagesVisible(bool visible) { PageControl1->setVisible(visible); }

void Tmainform::AddRecentClient(const QString& text, int account)
{
    if (text.trimmed().isEmpty())
        return;
    // One entry per account: two clients of the same name are two entries.
    int index = ComboBox1->findData(account);
    if (index < 0) {
        ComboBox1->addItem(text, account);
        index = ComboBox1->count() - 1;
    }
    ComboBox1->setCurrentIndex(index);
}

void Tmainform::ClearRecentClients() { ComboBox1->clear(); }

void Tmainform::ShowWaitNotice(const QString& text, bool autoClose)
{
    try {
        if (!WaitNotice) {
            WaitNotice = new TDisplaywait;
            connect(WaitNotice, &TDisplaywait::closedByItself, this, &Tmainform::WaitNoticeClosed,
                    Qt::QueuedConnection);
        }
        WaitNotice->AutoClose = autoClose;
        if (!text.isEmpty())
            WaitNotice->WaitText = text;
        WaitNotice->show();
        WaitNotice->FormActivate();
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
}

void Tmainform::HideWaitNotice()
{
    if (!WaitNotice)
        return;
    TDisplaywait* notice = WaitNotice;
    WaitNotice = nullptr;
    notice->AutoClose = false;
    notice->close();
    notice->deleteLater();
}

void Tmainform::WaitNoticeClosed()
{
    if (!WaitNotice)
        return;
    WaitNotice->deleteLater();
    WaitNotice = nullptr;
}

void Tmainform::About1Click()
{
    Tfrmabout about;
    ui::execModal(about);
}

void Tmainform::CheckTodaysToDos()
{
    // The to-do list comes with the diary's lists; until then there is
    // nothing to offer at connection.
}

int Tmainform::CountLoanedItems(int account)
{
    db::Transaction transaction(DataModule2->IBDatabase1);
    db::Query loanedItem(DataModule2->IBDatabase1, &transaction);
    loanedItem.setSQL(QStringLiteral(
        "select count(*) as N from loan where accnumber = :account and datein is null"));
    loanedItem.setParam(QStringLiteral("account"), account);
    loanedItem.open();
    const int count = int(loanedItem.field(QStringLiteral("N")).asInteger());
    loanedItem.close();
    transaction.commit();
    return count;
}

void Tmainform::FillGridFilterMenu()
{
    // Saved grid filters come with the grid tools; the menu stays empty until then.
}

void Tmainform::Update1Click()
{
    if (ActiveServerName.compare(QLatin1String("local"), Qt::CaseInsensitive) != 0) {
        ui::dialogs().warning(QStringLiteral("Please perform all updates on the server computer"));
        return;
    }
    const ui::Answer answer = ui::dialogs().question(QStringLiteral(
        "You have selected to update this practice.\rIf you have not backed up your data you should "
        "cancel this update and perform a backup.\rAlso, you must ensure that all users (excluding "
        "yourself) are disconnected from the database before continuing.\rTo disconnect a user please "
        "ask them to click their \"Log In\" button and then wait until the update is complete before "
        "logging back in. \rIf you have performed a backup and all users are disconnected do you wish "
        "to update now?"));
    if (answer != ui::Answer::Yes)
        return;
    if (RunMetadataUpdate)
        RunMetadataUpdate();
}
