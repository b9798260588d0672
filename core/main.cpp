#include "core/main.h"

#include "core/aboutkestrix.h"
#include "core/common.h"
#include "core/connection.h"
#include "core/kestrixoptions.h"
#include "core/login.h"
#include "core/openfile.h"
#include "core/serversearch.h"
#include "core/updatepracticeinfo.h"
#include "platform/files/lzcopy.h"
#include "platform/settings/paths.h"
#include "platform/settings/settings.h"
#include "core/wait.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/ui/money.h"
#include "platform/db/transaction.h"
#include "core/datamod.h"
#include "core/splash.h"
#include "core/usersecurity.h"
#include "platform/ui/colours.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/sessionend.h"

#include <QApplication>
#include <QDebug>
#include <QButtonGroup>
#include <QScopeGuard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTabBar>
#include <QUdpSocket>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTableView>
#include <QThread>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

Tmainform* mainform = nullptr;

namespace {

// The registry value that shows or hides each listing page, by page index.
const std::pair<int, const char*> PageSwitches[] = {
    {3, "clinictreatmentlisting"}, {4, "clinicinvoicelisting"}, {5, "clinicpaymentlisting"},
    {8, "clinicdiagnosticstats"},  {9, "contacts"},             {10, "clinicepisodeoutcomestats"},
    {11, "clinicpersonalstats"}};

using ui::colourFromValue;
using ui::valueFromColour;

const char* ConnectionFailed =
    "A connection to the database could not be made.\rPlease check the Interbase Server is running and that "
    "you do not have firewall\rsoftware blocking Kestrix";

}  // namespace

Tmainform::Tmainform(QWidget* parent) : QMainWindow(parent)
{
    HealthCoRowColour = palette().color(QPalette::ToolTipBase);
    LetterTitles = {QStringLiteral("View Patient Letters")};
    for (const LetterType& type : letterTypes())
        LetterTitles << QString::fromUtf8(type.caption);
    OpenDocument = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    setupUi();
    FormCreate();
}

Tmainform::~Tmainform()
{
    // A loss still winding down is not told by a window that is gone.
    if (!connectionLossText_.isEmpty())
        ui::setWorkAbandoned(false);
    delete WaitNotice;
    delete HelpRouter1;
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
    resize(1024, 700);
    buildMenus();
    buildToolBar();
    buildSideBar();
    buildPages();

    StatusPanel0 = new QLabel;
    StatusPanel0->setMinimumWidth(400);
    StatusPanel1 = new QLabel;
    StatusPanel1->setMinimumWidth(200);
    statusBar()->addWidget(StatusPanel0);
    statusBar()->addWidget(StatusPanel1);

    ShowNoPractice();
    SetPracticeCommandsEnabled(false);
    SetClientPagesVisible(false);
    ApplyGridColours();
}

std::map<QString, std::function<void()>> Tmainform::commandActions()
{
    return {
        {QStringLiteral("CreateNewPractice1Click"), [this] { CreateNewPractice1Click(); }},
        {QStringLiteral("ClearPracticeData1Click"), [this] { ClearPracticeData1Click(); }},
        {QStringLiteral("Exit1Click"), [this] { close(); }},
        {QStringLiteral("DoDiaryTransfer1Click"), [this] { DoDiaryTransfer1Click(); }},
        {QStringLiteral("Contents1Click"), [this] { Contents1Click(); }},
        {QStringLiteral("About1Click"), [this] { About1Click(); }},
        {QStringLiteral("SwapPracticeClick"), [this] { PopupMenu9->popup(QCursor::pos()); }},
        {QStringLiteral("ToolButton14Click"), [this] { abcButtonBar1->setVisible(!abcButtonBar1->isVisible()); }},
        {QStringLiteral("Balance1Click"), [this] { Balance1Click(); }},
        {QStringLiteral("LogIn1Click"), [this] { LogIn1Click(); }},
        {QStringLiteral("Addanewuser1Click"), [this] { Addanewuser1Click(); }},
        {QStringLiteral("Changepasswords1Click"), [this] { Changepasswords1Click(); }},
        {QStringLiteral("setSecurityforUsers1Click"), [this] { setSecurityforUsers1Click(); }},
        {QStringLiteral("PracticeInformation1Click"), [this] { PracticeInformation1Click(); }},
        {QStringLiteral("Options1Click"), [this] { Options1Click(); }},
        {QStringLiteral("SearchForServerClick"), [this] { SearchForServerClick(); }},
        {QStringLiteral("Savecurrentgridfilter1Click"), [this] { Savecurrentgridfilter1Click(); }},
        {QStringLiteral("Deleteagridfilter1Click"), [this] { Deleteagridfilter1Click(); }},
        {QStringLiteral("Removeallactivegridfilters1Click"), [this] { Removeallactivegridfilters1Click(); }},
    };
}

CommandState Tmainform::commandState()
{
    CommandState state;
    state.connected = DataModule2 && DataModule2->IBDatabase1.connected();
    state.clientCurrent = state.connected && DataModule2->Patient_search.isOpen() &&
                          !DataModule2->Patient_search.isEmpty() &&
                          DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger() > 0;
    state.hasRight = [this](int right) { return HasUserRight(right); };
    return state;
}

const Command* Tmainform::command(const QString& handler) const
{
    for (const Command& c : Commands) {
        if (c.handler == handler)
            return &c;
    }
    return nullptr;
}

QAction* Tmainform::actionFor(const Command& command)
{
    auto* action = new QAction(command.caption(), this);
    action->setShortcut(command.shortcut);
    action->setEnabled(command.available());
    action->setProperty("available", command.available());
    const Command* c = &command;
    connect(action, &QAction::triggered, this, [this, c] { runCommand(*c, commandState()); });
    if (!command.handler.isEmpty())
        commandActions_.emplace(command.handler, action);
    return action;
}

QListWidget* Tmainform::commandList(const QString& prefix)
{
    auto* list = new QListWidget;
    for (qsizetype i = 0; i < Commands.size(); ++i) {
        const Command& c = Commands[i];
        if (!c.place.startsWith(prefix))
            continue;
        auto* entry = new QListWidgetItem(c.caption(), list);
        entry->setData(Qt::UserRole, int(i));
        if (!c.available())
            entry->setFlags(entry->flags() & ~Qt::ItemIsEnabled);
        if (!c.handler.isEmpty())
            commandItems_.emplace(c.handler, entry);
    }
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        runCommand(Commands[item->data(Qt::UserRole).toInt()], commandState());
    });
    return list;
}

void Tmainform::SetCommandAction(const QString& handler, std::function<void()> run)
{
    for (Command& c : Commands) {
        if (c.handler == handler)
            c.run = run;
    }
    const auto [firstAction, endActions] = commandActions_.equal_range(handler);
    for (auto it = firstAction; it != endActions; ++it) {
        it->second->setProperty("available", true);
        it->second->setEnabled(true);
    }
    const auto [firstItem, endItems] = commandItems_.equal_range(handler);
    for (auto it = firstItem; it != endItems; ++it)
        it->second->setFlags(it->second->flags() | Qt::ItemIsEnabled);
    // Commands that need a practice stay off until one is connected.
    SetPracticeCommandsEnabled(DataModule2 && DataModule2->IBDatabase1.connected());
}

void Tmainform::buildMenus()
{
    Commands = commandTable();
    const auto actions = commandActions();
    for (Command& c : Commands) {
        if (const auto found = actions.find(c.handler); found != actions.end())
            c.run = found->second;
    }
    std::map<QString, QMenu*> menus;
    const auto menuAt = [&](const QStringList& path) {
        QMenu* parent = nullptr;
        QString key;
        for (const QString& part : path) {
            key += QLatin1Char('|') + part;
            QMenu*& menu = menus[key];
            if (!menu)
                menu = parent ? parent->addMenu(part) : menuBar()->addMenu(part);
            parent = menu;
        }
        return parent;
    };
    for (const Command& c : Commands) {
        const QStringList path = c.place.split(QLatin1Char('|'));
        if (path.size() > 1 && QStringList{QStringLiteral("toolbar"), QStringLiteral("sidebar"), QStringLiteral("pagebar"),
                                           QStringLiteral("page"), QStringLiteral("popup")}
                                   .contains(path.first()))
            continue;
        if (path.size() == 1 && c.handler.isEmpty()) {
            menuAt(path);  // a menu whose items come with their own windows
            continue;
        }
        QAction* action = actionFor(c);
        if (path.size() == 1)
            menuBar()->addAction(action);
        else
            menuAt(path.mid(0, path.size() - 1))->addAction(action);
        actionsByHandler_[c.handler] = action;
    }
    File1 = menus[QStringLiteral("|&File")];
    Tables1 = menus[QStringLiteral("|&Tables")];
    Utilities1 = menus[QStringLiteral("|&Utilities")];
    Accounts1 = menus[QStringLiteral("|&Accounts")];
    Contracts1 = menus[QStringLiteral("|&Contracts")];
    GridFilters1 = menus[QStringLiteral("|&Grid Filters")];
    WaitingList1 = menus[QStringLiteral("|&Waiting List")];
    Statistics1 = menus[QStringLiteral("|&Statistics")];
    Help1 = menus[QStringLiteral("|&Help")];
    CaseHistoryStats1 = actionsByHandler_[QStringLiteral("CaseHistoryStats1Click")];
    CreateNewPractice1 = actionsByHandler_[QStringLiteral("CreateNewPractice1Click")];
    ClearPracticeData1 = actionsByHandler_[QStringLiteral("ClearPracticeData1Click")];
    Exit1 = actionsByHandler_[QStringLiteral("Exit1Click")];
    About1 = actionsByHandler_[QStringLiteral("About1Click")];
    DoDiaryTransfer1 = actionsByHandler_[QStringLiteral("DoDiaryTransfer1Click")];
    Update1 = actionsByHandler_[QStringLiteral("Update1Click")];
    buildGridFilterMenu();
}

void Tmainform::buildToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Commands"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    for (const Command& c : Commands) {
        if (!c.place.startsWith(QLatin1String("toolbar|")) || c.handler == QLatin1String("Balance1Click"))
            continue;
        QAction* action = actionFor(c);
        bar->addAction(action);
        actionsByHandler_[c.handler] = action;
    }
    BackupToolButton = actionsByHandler_[QStringLiteral("BackupToolButtonClick")];
    DoRestore = actionsByHandler_[QStringLiteral("DoRestoreClick")];
    ToolButton36 = actionsByHandler_[QStringLiteral("ToolButton36Click")];
    ToolButton9 = actionsByHandler_[QStringLiteral("ToolButton9Click")];
    SwapPracticeButton = actionsByHandler_[QStringLiteral("SwapPracticeClick")];
    ToolButton38 = actionsByHandler_[QStringLiteral("ToolButton38Click")];
    PopupMenu9 = new QMenu(this);
    SwapPracticeButton->setMenu(PopupMenu9);
    connect(PopupMenu9, &QMenu::aboutToShow, this, &Tmainform::PopupMenu9Popup);

    // The account caption button, with "Balance" on its drop-down menu.
    panel12 = new QToolButton(bar);
    panel12->setPopupMode(QToolButton::MenuButtonPopup);
    panel12->setEnabled(false);
    auto* balanceMenu = new QMenu(panel12);
    for (const Command& c : Commands) {
        if (c.handler == QLatin1String("Balance1Click"))
            balanceMenu->addAction(actionFor(c));
    }
    panel12->setMenu(balanceMenu);
    bar->addWidget(panel12);
    ComboBox2 = new QComboBox(bar);
    ComboBox2->setEnabled(false);
    ComboBox2->setProperty("available", false);
    bar->addWidget(ComboBox2);
}

void Tmainform::buildSideBar()
{
    abcButtonBar1 = new QToolBox;
    abcButtonBar1->setObjectName(QStringLiteral("abcButtonBar1"));
    std::map<QString, QListWidget*> pages;
    for (const Command& c : Commands) {
        const QStringList path = c.place.split(QLatin1Char('|'));
        if (path.first() != QLatin1String("sidebar") || pages.count(path[1]))
            continue;
        QListWidget* list = commandList(QStringLiteral("sidebar|") + path[1] + QLatin1Char('|'));
        pages[path[1]] = list;
        abcButtonBar1->addItem(list, path[1]);
    }
    abcButtonList1 = pages[QStringLiteral("User")];
    UserPage = abcButtonList1;
    ClientDetailsPage = pages[QStringLiteral("Client Details")];
    ClientLettersPage = pages[QStringLiteral("Client Letters")];
    FinancialPage = pages[QStringLiteral("Financial")];
    LoanedItemsPage = pages[QStringLiteral("Loaned Items")];
    abcButtonBar1->setFixedWidth(125);
    connect(abcButtonBar1, &QToolBox::currentChanged, this, &Tmainform::abcButtonBar1Changing);
}

void Tmainform::abcButtonBar1Changing(int index)
{
    // The guard runs before the page shows; going back re-enters here with
    // the page that was shown, which is always allowed.
    if (index == sideBarPage_)
        return;
    QWidget* page = abcButtonBar1->widget(index);
    QString refusal;
    if (page == FinancialPage && !HasUserRight(3))
        refusal = QStringLiteral("You are not allowed to access these details");
    else if (!page->isEnabled())
        refusal = QStringLiteral("You must search for a patient before accessing these details");
    if (refusal.isEmpty()) {
        sideBarPage_ = index;
        return;
    }
    if (page == FinancialPage)
        ui::dialogs().warning(refusal);
    else
        ui::dialogs().info(refusal);
    abcButtonBar1->setCurrentIndex(sideBarPage_);
}

bool Tmainform::HasUserRight(int right)
{
    if (UserName.toUpper() == QLatin1String("SYSDBA"))
        return true;
    if (!DataModule2 || !DataModule2->IBDatabase1.connected())
        return false;
    db::Transaction sectransaction(DataModule2->IBDatabase1);
    const db::TransactionScope onlyReads(sectransaction);  // rolled back as it ends
    try {
        db::Query sec(DataModule2->IBDatabase1, &sectransaction);
        sec.setSQL(QStringLiteral("select * from sec where upper(username)  = :username"));
        sec.setParam(QStringLiteral("username"), UserName.toUpper());
        sec.open();
        return !sec.isEmpty() && (sec.field(QStringLiteral("ATTRIBUTES")).asInteger() >> right) & 1;
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
        return false;
    }
}

void Tmainform::DoDiaryTransfer1Click()
{
    const ui::Answer answer = ui::dialogs().question(
        QStringLiteral("If you have not been told to perform this operation please select cancel\r"
                       "If you wish to transfer your old diary to the new diary please select \"Yes\"\r"
                       "Continue?"),
        ui::Buttons::YesCancel);
    if (answer == ui::Answer::Yes)
        DataModule2->TransferOldDiary();
}

void Tmainform::Balance1Click()
{
    try {
        ui::dialogs().info(QStringLiteral("Patient balance: ") + ui::formatMoney(PatientBalance()));
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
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
    Image1 = new QLabel;
    Image1->setPixmap(KestrixPicture());
    Image1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image1, 1);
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

    Label30 = new QLabel(QStringLiteral("Pacemaker?"));
    Label31 = new QLabel(QStringLiteral("Hayfever?"));
    Label32 = new QLabel(QStringLiteral("Smoker?"));
    Label33 = new QLabel(QStringLiteral("Diet?"));
    QuotaNotice = new QLabel(QStringLiteral("This patient has reached their maximum treatment quota."));
    QuotaNotice->setStyleSheet(QStringLiteral("color: red;"));
    QuotaNotice->hide();
    DeletePatientButton = new QPushButton(QStringLiteral("Delete"));
    DeletePatientButton->setEnabled(false);
    EmailButton1 = new QPushButton(QStringLiteral("Email"));
    EmailButton2 = new QPushButton(QStringLiteral("Send"));
    EmailButton1->setEnabled(false);
    EmailButton2->setEnabled(false);
    buildPersonalPage(pages[PersonalPage]);
    connect(DeletePatientButton, &QPushButton::clicked, this, &Tmainform::DeletePatientClick);
    connect(EmailButton1, &QPushButton::clicked, this, &Tmainform::EmailPatientClick);
    connect(EmailButton2, &QPushButton::clicked, this, &Tmainform::EmailPatientClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        PageControl1Changing();
        PageControl1Change();
    });

    buildEventsPage(pages[EventsPage]);
    buildAccountPage(pages[AccountPage]);
    buildGroupsPage(pages[GroupsPage]);
    buildHealthCoPage(pages[HealthCoPage]);
    buildContactsPage(pages[ContactsPage]);
    buildStatisticsPages(pages);
    setupGridTools();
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
    // A command whose window is not part of the program stays disabled.
    for (QAction* action : {CaseHistoryStats1, CreateNewPractice1, ClearPracticeData1, BackupToolButton,
                            DoRestore, SwapPracticeButton, ToolButton9, ToolButton36, ToolButton38})
        action->setEnabled(enabled && action->property("available").toBool());
    FinancialPage->setEnabled(enabled);
    if (!enabled) {
        ClientDetailsPage->setEnabled(false);
        ClientLettersPage->setEnabled(false);
        LoanedItemsPage->setEnabled(false);
    }
}

void Tmainform::SetClientPagesVisible(bool visible)
{
    PageControl1->setVisible(visible);
    Image1->setVisible(!visible);
}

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

void Tmainform::ShowNoPractice()
{
    setWindowTitle(QStringLiteral("Kestrix Premium"));
    StatusPanel0->setText(QStringLiteral("Current User"));
    StatusPanel1->setText(QStringLiteral("Kestrix Premium"));
    panel12->setText(QString());
}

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
    HelpRouter1->attach(&about, QStringLiteral("about.htm"));
    ui::execModal(about);
}

int Tmainform::CountLoanedItems(int account)
{
    createOwnStatements();
    db::Query& loanedItem = *LoanedItem;
    loanedItem.setParam(QStringLiteral("account"), account);
    OwnTransaction->ensureStarted();
    loanedItem.open();
    const int count = int(loanedItem.field(QStringLiteral("N")).asInteger());
    OwnTransaction->commit();  // closes the query; its statement stays prepared
    return count;
}

double Tmainform::PatientBalance()
{
    createOwnStatements();
    patbalance->setParam(QStringLiteral("account"), DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value());
    db::TransactionScope scope(*BalanceTransaction);  // a failure rolls back and is thrown on
    patbalance->execProc();
    const double balance = patbalance->output(QStringLiteral("BALANCE1")).toDouble();
    scope.commit();
    return balance;
}

void Tmainform::Update1Click()
{
    if (ActiveServerName.compare(QLatin1String("local"), Qt::CaseInsensitive) != 0) {
        ui::dialogs().warning(QStringLiteral("Please perform all updates on the server computer"));
        return;
    }
    // The update writes the rights table, which only the administrator may.
    if (!users::isAdministrator(UserName)) {
        ui::dialogs().warning(QStringLiteral("Only the SYSDBA can update a practice.\rPlease log in as SYSDBA and "
                                             "choose \"Update...\" from the Utilities menu."));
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

// ---------------------------------------------------------------- the window's life

void Tmainform::FormCreate()
{
    startSingleInstanceServer();
    HelpRouter1 = new help::HelpRouter;
    HelpRouter1->attach(this, help::HelpRouter::WelcomePage);
    DiaryWindow = LettersWindow = DayListWindow = nullptr;
    WaitNotice = nullptr;
    NewPracticeCreated = false;
    ActiveServerName.clear();
    // Hints of every window's controls show in status panel 0, and a page's
    // mnemonic never takes a menu's (Alt+H opens Help, not "&Health Co.").
    qApp->installEventFilter(this);
    PageControl1->setCurrentIndex(0);
    PatientSelected = TreatmentsOpen = PaymentsOpen = InvoicesOpen = false;

    // Alt+L logs in, with or without Shift, through the same checks and
    // error handling as the side bar's "Log In".
    for (const QKeySequence& keys : {QKeySequence(Qt::ALT | Qt::Key_L), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_L)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (const Command* login = command(QStringLiteral("LogIn1Click")))
                runCommand(*login, commandState());
        });
    }
}

void Tmainform::startSingleInstanceServer()
{
    // The port and address are settings so that tests can use a loopback port.
    const settings::UserSettings key;
    const auto setting = [&key](const QString& name) {
        return key.valueExists(name) ? std::optional<QString>(key.readString(name)) : std::nullopt;
    };
    const ListenAddress listen = singleInstanceAddress(setting(QStringLiteral("SingleInstanceAddress")),
                                                       setting(QStringLiteral("SingleInstancePort")));
    for (const QString& warning : listen.warnings)
        qWarning().noquote() << warning;
    IdUDPServer1 = new QUdpSocket(this);
    // Held exclusively: a second copy on this computer cannot take it.
    if (!IdUDPServer1->bind(listen.address, listen.port, QAbstractSocket::DontShareAddress)) {
        delete IdUDPServer1;
        IdUDPServer1 = nullptr;
        ui::dialogs().warning(
            QStringLiteral("You cannot have two copies of Kestrix running, please close this copy. Thank you."));
        return;
    }
    connect(IdUDPServer1, &QUdpSocket::readyRead, this, &Tmainform::IdUDPServer1UDPRead);
}

void Tmainform::IdUDPServer1UDPRead()
{
    // Every request waiting is handled; of their refusals one box shows at a
    // time, and those that come while it is up are only logged.
    QString shown;
    QStringList dropped;
    while (IdUDPServer1 && IdUDPServer1->hasPendingDatagrams()) {
        QByteArray datagram(int(IdUDPServer1->pendingDatagramSize()), '\0');
        IdUDPServer1->readDatagram(datagram.data(), datagram.size());
        const std::optional<OpenFileRequest> request = parseOpenFileRequest(datagram);
        if (!request || request->computer.compare(thisComputerName(), Qt::CaseInsensitive) != 0)
            continue;
        QString refusal = openFileRefusal(request->path);
        if (refusal.isEmpty() && !OpenDocument(QUrl::fromLocalFile(request->path)))
            refusal = QStringLiteral("There is no application associated with the given filename extension.");
        if (refusal.isEmpty())
            continue;
        if (shown.isEmpty() && !openFileBoxShown_)
            shown = refusal;
        else
            dropped << request->path + QStringLiteral(": ") + refusal;
    }
    for (const QString& refusal : dropped)
        qWarning().noquote() << "open-file request refused while its box was up:" << refusal;
    if (shown.isEmpty())
        return;
    // Shown once this handler has returned: the socket tells of new requests
    // only then, and those that come while the box is up must be handled.
    openFileBoxShown_ = true;
    QTimer::singleShot(0, this, [this, shown] {
        const auto done = qScopeGuard([this] { openFileBoxShown_ = false; });
        ui::dialogs().message(shown);
    });
}

bool Tmainform::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
        if (const auto* control = qobject_cast<QWidget*>(watched); control && !control->toolTip().isEmpty()) {
            hintSource_ = watched;
            AppHint(control->toolTip());
        }
        break;
    case QEvent::Leave:
    case QEvent::Hide:  // closed under the mouse: no Leave follows
        if (watched == hintSource_) {
            hintSource_ = nullptr;
            AppHint(QString());
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == EmailLink && !EmailLink->text().trimmed().isEmpty())
            EmailPatientClick();
        break;
    case QEvent::FocusIn:
        gridFocused(watched);
        break;
    case QEvent::Shortcut:
        if (watched == PageControl1->tabBar() && menuTakesMnemonic(static_cast<QShortcutEvent*>(event)->key()))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tmainform::AppHint(const QString& hint)
{
    if (hint.isEmpty()) {
        // The panel gets back its text unless something else wrote it meanwhile.
        if (!hintShown_.isEmpty() && StatusPanel0->text() == hintShown_)
            StatusPanel0->setText(panel0BeforeHint_);
        hintShown_.clear();
        return;
    }
    if (hintShown_.isEmpty() || StatusPanel0->text() != hintShown_)
        panel0BeforeHint_ = StatusPanel0->text();
    hintShown_ = hint.section(QLatin1Char('|'), -1);
    StatusPanel0->setText(hintShown_);
}

bool Tmainform::menuTakesMnemonic(const QKeySequence& key)
{
    for (QAction* menu : menuBar()->actions()) {
        if (menu->isVisible() && menu->isEnabled() && QKeySequence::mnemonic(menu->text()) == key) {
            menuBar()->setActiveAction(menu);
            return true;
        }
    }
    return false;
}

void Tmainform::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void Tmainform::FormActivate()
{
    settings::UserSettings key;
    if (key.keyExists())
        readActivationSettings();
    BackupAtStartup();
}

void Tmainform::readLetterTitles(const settings::UserSettings& key)
{
    const QList<LetterType>& types = letterTypes();
    for (qsizetype i = 0; i < types.size(); ++i) {
        const QString value = QString::fromUtf8(types[i].titleValue);
        if (!key.valueExists(value))
            continue;  // the captions stay
        const QString title = key.readString(value);
        LetterTitles[i + 1] = title;
        setCommandCaption(QString::fromUtf8(types[i].letterHandler), title);
        setCommandCaption(QString::fromUtf8(types[i].templateHandler), title);
    }
}

void Tmainform::SetLetterTitle(int type, const QString& title)
{
    const QList<LetterType>& types = letterTypes();
    if (type < 0 || type >= types.size())
        return;
    LetterTitles[type + 1] = title;
    setCommandCaption(QString::fromUtf8(types[type].letterHandler), title);
    setCommandCaption(QString::fromUtf8(types[type].templateHandler), title);
    if (type + 1 < ComboBox2->count())
        ComboBox2->setItemText(type + 1, title);
}

void Tmainform::setCommandCaption(const QString& handler, const QString& caption)
{
    const auto [firstAction, endActions] = commandActions_.equal_range(handler);
    for (auto it = firstAction; it != endActions; ++it)
        it->second->setText(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
    const auto [firstItem, endItems] = commandItems_.equal_range(handler);
    for (auto it = firstItem; it != endItems; ++it)
        it->second->setText(caption);
}

void Tmainform::ShowListingPage(const QString& setting, bool shown)
{
    for (const auto& [page, value] : PageSwitches) {
        if (setting.compare(QLatin1String(value), Qt::CaseInsensitive) == 0)
            PageControl1->setTabVisible(page, shown);
    }
}

void Tmainform::PracticeInformation1Click()
{
    TUpdatePracticeInfo window(*this, DataModule2->IBTransaction1, [] { DataModule2->ReopenLookups(); });
    ui::execModal(window);
}

void Tmainform::Options1Click()
{
    TKestrixOptions window(*this);
    ui::execModal(window);
}

void Tmainform::SearchForServerClick()
{
    TServerSearch window(*this);
    ui::execModal(window);
}

void Tmainform::readActivationSettings()
{
    settings::UserSettings key;
    BackupDirectory = key.readString(QStringLiteral("Backup Directory"));
    readLetterTitles(key);
    ShowTodayInBlack = key.readBool(QStringLiteral("showtoday"), true);
    for (const auto& [page, value] : PageSwitches) {
        if (key.valueExists(QLatin1String(value)))
            PageControl1->setTabVisible(page, key.readBool(QLatin1String(value)));
    }
    AutoShowBalance = key.readBool(QStringLiteral("autopatientbalance"), false);
    QLabel* labels[] = {Label30, Label31, Label32, Label33};
    for (int i = 0; i < 4; ++i)
        labels[i]->setText(key.readString(QStringLiteral("label%1").arg(30 + i), labels[i]->text()));

    ComboBox2->clear();
    ComboBox2->addItems(LetterTitles);
    ComboBox2->setCurrentIndex(0);

    HealthCoRowColour = colourFromValue(key.readInt(QStringLiteral("healthcocolour"),
                                                    valueFromColour(palette().color(QPalette::ToolTipBase))));
    PrivateRowColour = colourFromValue(key.readInt(QStringLiteral("privatecolour"), 0xFFFFFF));
    GridTextColour = colourFromValue(key.readInt(QStringLiteral("gridfontcolour"), 0));
    GroupRowColour = colourFromValue(key.readInt(QStringLiteral("groupcolour"), 10930928));
    ContractRowColour = colourFromValue(key.readInt(QStringLiteral("contractcolour"), 12639424));
    ApplyGridColours();

    if (key.valueExists(QStringLiteral("Backup Option"))) {
        BackupOption = key.readInt(QStringLiteral("Backup Option"));
    } else if (RunBackupScheduler && !scheduleOffered_) {
        // Offered once a run: the schedule window's own closing re-activates us.
        scheduleOffered_ = true;
        RunBackupScheduler();
    }
}

void Tmainform::BackupAtStartup()
{
    // Once per connection: the backup's own windows re-activate the main window.
    if (!backupCheckPending_)
        return;
    backupCheckPending_ = false;
    if (!RunBackup || ActiveServerName.toUpper() != QLatin1String("LOCAL"))
        return;
    if (BackupOption == 1)
        RunBackup();
    else if (BackupOption == 3 && ui::dialogs().question(QStringLiteral("Backup now?")) == ui::Answer::Yes)
        RunBackup();
}

void Tmainform::BackupAtExit()
{
    if (!RunBackup || ActiveServerName.toUpper() != QLatin1String("LOCAL"))
        return;
    if (BackupOption == 0)
        RunBackup();
    else if (BackupOption == 2 && ui::dialogs().question(QStringLiteral("Backup now?")) == ui::Answer::Yes)
        RunBackup();
}

bool Tmainform::FormCloseQuery()
{
    if (ui::dialogs().question(QStringLiteral("Do you really want to exit?")) != ui::Answer::Yes)
        return false;
    // The letters window closes first, asking about unsaved text; its
    // Cancel keeps the program open.
    if (LettersWindow && !LettersWindow->close())
        return false;
    ui::BusyCursor busy;
    if (!DataModule2)
        return true;
    db::Connection& connection = DataModule2->IBDatabase1;
    if (connection.connected())
        BackupAtExit();
    else
        ui::dialogs().info(QStringLiteral(
            "The database is not connected, a backup cannot be performed without you logging in"));
    try {
        if (DataModule2->IBTransaction1.active())
            DataModule2->IBTransaction1.commit();
    } catch (const std::exception& e) {
        // The user must know that the last changes were not saved.
        ui::dialogs().info(ExceptionMessage(e));
    }
    try {
        connection.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
    return true;
}

void Tmainform::FormClose()
{
    // The program ends with its main window: no window of its own may keep
    // it running.
    for (QWidget* window : {DiaryWindow, LettersWindow, DayListWindow}) {
        if (window)
            window->close();
    }
    HideWaitNotice();
    if (HelpRouter1)
        HelpRouter1->closeWindow();
    if (IdUDPServer1)
        IdUDPServer1->close();
}

void Tmainform::SessionEndRequested()
{
    if (sessionEnding_)
        return;
    sessionEnding_ = true;
    // The user's work is under way while a window or box of it is open (a
    // loop of its own), a job runs (it shows the busy cursor and lets events
    // through) or the client's page holds an edit not saved.
    workAbandoned_ = QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1 ||
                     QGuiApplication::overrideCursor() ||
                     (DataModule2 && DataModule2->IBTransaction1.hasPendingEdits());
    if (workAbandoned_)
        db::Transaction::setImplicitEnd(db::Transaction::ImplicitEnd::Rollback);
    ui::setSessionEnding(true);
    QCoreApplication::exit(0);
}

void Tmainform::EndSession()
{
    // The letters window and the diary close while the practice is still
    // open: they record and save what closing them records and saves.
    FormClose();
    if (!DataModule2)
        return;
    db::Transaction& shared = DataModule2->IBTransaction1;
    try {
        if (shared.active() && workAbandoned_)
            shared.rollback();
        else if (shared.active())
            shared.commit();
    } catch (const std::exception& e) {
        qWarning() << "ending the shared transaction at the end of the session failed:" << ExceptionMessage(e);
    }
    try {
        DataModule2->IBDatabase1.close();
    } catch (const std::exception& e) {
        qWarning() << "closing the practice at the end of the session failed:" << ExceptionMessage(e);
    }
}

void Tmainform::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void Tmainform::Contents1Click() { HelpRouter1->showTopic(QStringLiteral("Welcome.htm")); }

// ---------------------------------------------------------------- login and practice files

void Tmainform::disconnectPractice()
{
    // The connection closes even when the last commit fails (a dead link);
    // closing rolls back what cannot be committed. The error is still told.
    std::exception_ptr failure;
    try {
        DataModule2->CloseAllQueries();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (DataModule2->IBDatabase1.connected())
            DataModule2->IBDatabase1.close();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void Tmainform::connectPractice(const QString& connectionString)
{
    if (practice::needsUnavailableProtocol(connectionString))
        throw db::Error(practice::UnavailableProtocolMessage);
    db::Connection& connection = DataModule2->IBDatabase1;
    const QString databaseName = practice::reachableDatabaseName(connectionString);
    if (connection.connected() && connection.databaseName() != databaseName)
        disconnectPractice();
    connection.setDatabaseName(databaseName);
    connection.setUserName(UserName);
    connection.setPassword(Password);
    connection.setConnectTimeout(practice::connectTimeout());
    connection.setCallTimeout(practice::statementTimeout());
    if (!connection.connected()) {
        ui::BusyCursor busy;
        // The cursor and the windows uncovered by the login are shown before the wait.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        connection.open();
        backupCheckPending_ = true;
    }
}

void Tmainform::ConnectionLost(const db::Error& loss)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, loss] { ConnectionLost(loss); }, Qt::QueuedConnection);
        return;
    }
    if (!connectionLossText_.isEmpty())
        return;  // told once
    connectionLossText_ = loss.userText();
    // Every step of the work under way now fails; none of them asks or
    // tells anything: the one box comes with the logout.
    ui::setWorkAbandoned(true);
    QTimer::singleShot(0, this, &Tmainform::logOutAfterLoss);
}

void Tmainform::logOutAfterLoss()
{
    // The work's windows close as if cancelled; the logout waits until their
    // loops have ended and no job is running, so nothing of the work runs on
    // after it.
    const bool workRunning = QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1 ||
                             QGuiApplication::overrideCursor();
    if (workRunning) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog && dialog->isVisible() && dialog->isModal())
                dialog->reject();
        }
        QTimer::singleShot(50, this, &Tmainform::logOutAfterLoss);
        return;
    }
    try {
        disconnectPractice();
    } catch (const std::exception& e) {
        qWarning() << "logging out after the connection was lost:" << ExceptionMessage(e);
    }
    ui::setWorkAbandoned(false);
    ui::dialogs().info(std::exchange(connectionLossText_, QString()));
}

void Tmainform::LogIn1Click()
{
    try {
        disconnectPractice();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
    int result = QDialog::Rejected;
    {
        TLog_In login(*this, this);
        result = ui::execModal(login);
    }
    PageControl1->setCurrentIndex(0);
    if (result != QDialog::Accepted)
        return;
    try {
        connectPractice(ConnectionString);
        if (LettersDirectory.isEmpty())
            PromptLetterWizard();
    } catch (const db::Error& e) {
        ui::dialogs().info(practice::serverUnreachable(e) ? QString::fromLatin1(ConnectionFailed) : e.userText());
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void Tmainform::PromptLetterWizard()
{
    // The notice announces the wizard, so it shows only when the wizard can run.
    if (!RunLettersWizard)
        return;
    ui::dialogs().info(QStringLiteral(
        "This is a new version of Kestrix that\rrequires a central storage area for letters.\r"
        "Your computer has not been set up for letters yet\rso Kestrix will now run the \"Letter Wizard\""));
    RunLettersWizard();
}

void Tmainform::PopupMenu9Popup()
{
    PopupMenu9->clear();
    const QDir data(settings::programFile(QStringLiteral("DATA")));
    const QStringList files = data.entryList({QStringLiteral("*.gdb")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        QAction* item = PopupMenu9->addAction(QString(file).replace(QLatin1Char('&'), QLatin1String("&&")));
        connect(item, &QAction::triggered, this, [this, file] { SwapPracticeClick(file); });
    }
}

void Tmainform::SwapPracticeClick(const QString& fileName)
{
    if (UserName.isEmpty()) {
        ui::dialogs().message(QStringLiteral("Please Log In First"));
        return;
    }
    try {
        disconnectPractice();
        ConnectionString = practice::swapPracticeConnectionString(fileName);
        connectPractice(ConnectionString);
        PageControl1->setCurrentIndex(0);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void Tmainform::CreateNewPractice1Click()
{
    if (!practice::isLocalServer(ActiveServerName)) {
        ui::dialogs().info(QStringLiteral("Sorry, you can only create a new practice when logged into your own PC"));
        return;
    }
    const ui::TextInput input = ui::dialogs().inputText(QStringLiteral("Enter name for practice"),
                                                        QStringLiteral("Please enter practice name here"));
    const QString name = input.text;
    if (!input.accepted || name.isEmpty())
        return;
    if (const QString problem = practice::practiceNameProblem(name); !problem.isEmpty()) {
        ui::dialogs().info(problem);
        return;
    }
    NewPracticeCreated = true;
    // Only the connection start right after the creation skips the lookups.
    const auto created = qScopeGuard([this] { NewPracticeCreated = false; });
    try {
        disconnectPractice();
        const QString master = settings::programFile(QStringLiteral("default/kestrixmaster.gdb"));
        if (!QFileInfo::exists(master)) {
            ui::dialogs().warning(QStringLiteral("The master database %1 could not be found.").arg(master));
            return;
        }
        const QString target = practice::newPracticeFile(name);
        if (QFileInfo::exists(target)) {
            ui::dialogs().warning(QStringLiteral("This file already exists!"));
            return;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        files::lzCopyFile(master, target);
        practice::shareWithServer(target);
        db::Connection& connection = DataModule2->IBDatabase1;
        if (ui::dialogs().question(QStringLiteral("Connect to new practice?")) == ui::Answer::Yes)
            connectPractice(practice::newPracticeConnectionString(name));
        else
            connectPractice(ConnectionString);
        ConnectionString = connection.databaseName();
    } catch (const files::CopyError& e) {
        ui::dialogs().info(e.message());
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void Tmainform::ClearPracticeData1Click()
{
    // Only the administrator may run the procedure that empties the practice.
    if (!users::isAdministrator(UserName)) {
        ui::dialogs().warning(QStringLiteral("Sorry, only the SYSDBA can clear the practice data"));
        return;
    }
    for (int yes = 0; yes < 3; ++yes) {
        const QString text = QStringLiteral(
            "You have selected to clear the practice data.\rThis process is ireversible! You must confirm your "
            "selection 3 times\rbefore Kestrix will clear the data.\rYou have selected \"Yes\" ") +
                             QString::number(yes) + QStringLiteral(" times");
        if (ui::dialogs().question(text) != ui::Answer::Yes)
            return;
    }
    ShowWaitNotice(QStringLiteral("Please wait..."), false);
    db::Transaction& shared = DataModule2->IBTransaction1;
    db::runInTransaction(
        shared,
        [&] {
            db::StoredProc ClearPrac(DataModule2->IBDatabase1, &shared);
            ClearPrac.setProcedureName(QStringLiteral("CLEAR_PRACTICE"));
            ClearPrac.execProc();
        },
        [] { DataModule2->ReopenLookups(); });
    HideWaitNotice();
}
