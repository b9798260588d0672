#pragma once

#include "core/clientlinks.h"
#include "core/clientpages.h"
#include "core/commands.h"
#include "core/listings.h"
#include "platform/help/helprouter.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolBox;
class QToolButton;
class QUdpSocket;
class QListWidget;
class QSplitter;
class QListWidgetItem;
class QToolBar;
class QLineEdit;
class QWidget;
class TDisplaywait;
namespace settings {
class UserSettings;
}
namespace grid {
class DataGrid;
}
namespace db {
class Error;
class Navigator;
class Query;
class StoredProc;
class Transaction;
enum class NavigatorButton;
}

// The main window: the shell every other window is reached from. It keeps
// the login values, the grid colours and the modeless windows that other
// windows read, and the controls the data modules enable on connection and
// on a current client.
class Tmainform : public QMainWindow {
    Q_OBJECT

public:
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    // Login values.
    QString UserName;
    QString Password;
    QString ConnectionString;
    QString ActiveServerName;
    QString LettersDirectory;
    QString GetActiveServer() const { return ActiveServerName; }
    // Set by Create New Practice until the connection start that follows it.
    bool NewPracticeCreated = false;
    QString PracticeName;

    // Grid colours.
    QColor HealthCoRowColour;
    QColor GroupRowColour{240, 202, 166};
    QColor ContractRowColour{192, 220, 192};
    QColor PrivateRowColour{Qt::white};
    QColor GridTextColour{Qt::black};

    // Single modeless windows (nil when none).
    TDisplaywait* WaitNotice = nullptr;
    QWidget* DiaryWindow = nullptr;
    QWidget* LettersWindow = nullptr;
    // The consultant of the next consultant letter, and the client it was
    // chosen for (another client's letter starts without one).
    int LetterConsultant = 0;
    int LetterConsultantAccount = 0;
    QWidget* DayListWindow = nullptr;
    QString DayListDatabaseName;  // the practice the day list was opened on
    int LastPageIndex = 0;

    // Settings read at every activation.
    QString BackupDirectory;
    int BackupOption = -1;  // -1 until read
    bool AutoShowBalance = false;
    bool ShowToDoList = false;
    bool ShowTodayInBlack = true;
    // Captions of the Client Letters items: 0 "View Patient Letters", then the
    // six standard letters and the ten user-defined ones.
    QStringList LetterTitles;
    // Gives letter type `type` (0 to 15, the order of letterTypes()) its
    // title on the side bar, the Letters menu and the letters combo box.
    void SetLetterTitle(int type, const QString& title);

    help::HelpRouter* HelpRouter1 = nullptr;
    QLabel* Image1 = nullptr;  // the background picture
    QUdpSocket* IdUDPServer1 = nullptr;
    QMenu* PopupMenu9 = nullptr;  // Swap Practice's list of practices
    QListWidget* abcButtonList1 = nullptr;  // the side bar's User items
    QLabel* Label30 = nullptr;  // the four medical question labels
    QLabel* Label31 = nullptr;
    QLabel* Label32 = nullptr;
    QLabel* Label33 = nullptr;

    // Menus and commands the connection enables.
    QMenu* File1 = nullptr;
    QMenu* Tables1 = nullptr;
    QMenu* Utilities1 = nullptr;
    QMenu* Accounts1 = nullptr;
    QMenu* Contracts1 = nullptr;
    QMenu* Statistics1 = nullptr;
    QMenu* GridFilters1 = nullptr;
    QMenu* WaitingList1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* CaseHistoryStats1 = nullptr;
    QAction* CreateNewPractice1 = nullptr;
    QAction* ClearPracticeData1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr;
    QAction* DoDiaryTransfer1 = nullptr;
    QAction* Update1 = nullptr;

    // Toolbar.
    QAction* BackupToolButton = nullptr;
    QAction* DoRestore = nullptr;
    QAction* SwapPracticeButton = nullptr;
    QAction* ToolButton9 = nullptr;   // Diary
    QAction* ToolButton36 = nullptr;  // Active/Dormant
    QAction* ToolButton38 = nullptr;  // Email
    QComboBox* ComboBox2 = nullptr;   // letters of the current client
    QToolButton* panel12 = nullptr;   // account caption button

    // Side bar and its pages.
    QToolBox* abcButtonBar1 = nullptr;
    QWidget* UserPage = nullptr;
    QWidget* ClientDetailsPage = nullptr;
    QWidget* ClientLettersPage = nullptr;
    QWidget* FinancialPage = nullptr;
    QWidget* LoanedItemsPage = nullptr;

    // Status bar panels 0 and 1.
    QLabel* StatusPanel0 = nullptr;
    QLabel* StatusPanel1 = nullptr;

    // Client pages.
    QTabWidget* PageControl1 = nullptr;
    QComboBox* ComboBox1 = nullptr;        // recent clients (text, account number)
    QLabel* QuotaNotice = nullptr;         // the red treatment-quota notice
    QWidget* PersonalEdits = nullptr;      // the personal page's data-aware edits
    QPushButton* DeletePatientButton = nullptr;
    QPushButton* EmailButton1 = nullptr;
    QPushButton* EmailButton2 = nullptr;
    QLineEdit* EmailLink = nullptr;        // the client's e-mail address, personal page
    QSplitter* AccountSplitter = nullptr;  // invoices above payments, account page
    QWidget* InvoiceOptions = nullptr;     // side bar of invoice options, account page
    grid::DataGrid* EventsGrid = nullptr;    // the client's treatment lines
    grid::DataGrid* InvoiceGrid = nullptr;   // account page invoices
    grid::DataGrid* PaymentsGrid = nullptr;  // account page payments
    grid::DataGrid* GroupsGrid = nullptr;
    grid::DataGrid* HealthCoGrid = nullptr;
    grid::DataGrid* HealthPatsGrid = nullptr;
    grid::DataGrid* ContactsGrid = nullptr;
    db::Navigator* ContactsNavigator = nullptr;
    db::Navigator* PersonalNavigator = nullptr;
    db::Navigator* EventsNavigator = nullptr;
    db::Navigator* InvoicesNavigator = nullptr;
    db::Navigator* PaymentsNavigator = nullptr;
    QPushButton* SpeedButton9 = nullptr;   // "Use Overpayment"
    QWidget* GroupChoice = nullptr;        // "Patients" / "Invoices" / "Payments"
    grid::DataGrid* GroupDetailGrid = nullptr;
    QPushButton* SpeedButton4 = nullptr;   // "Preview Invoice" (group)
    QDateEdit* GroupDate = nullptr;        // the date group invoicing goes up to
    QMenu* GroupInvoicesMenu = nullptr;    // the context menu of the group's invoices

    // Which of "Patients", "Invoices", "Payments" the Groups page shows.
    int GroupChoiceIndex() const;

    // The please-wait notice.
    void ShowWaitNotice(const QString& text, bool autoClose);
    void HideWaitNotice();
    void WaitNoticeClosed();
    void About1Click();

    // Enables the practice commands on connection and disables them after.
    void SetPracticeCommandsEnabled(bool enabled);
    void SetClientPagesVisible(bool visible);
    // The recent-clients list: adds the client's entry unless the account is
    // listed already, and selects it.
    void AddRecentClient(const QString& text, int account);
    void ClearRecentClients();
    // The caption, the status bar and the account caption as they are while
    // no practice is open: nothing of the last practice or client stays.
    void ShowNoPractice();

    // Routines of the client pages.
    void CheckTodaysToDos();
    int CountLoanedItems(int account);
    // The current client's balance (PATBALANCE); throws on a database error.
    double PatientBalance();
    // Fills the Grid Filters menu from the saved filters.
    void FillGridFilterMenu();

    // The practice listing and statistics pages: their datasets (made once
    // the data modules exist), grids and the controls of each listing.
    std::unique_ptr<PracticeListings> Listings;
    grid::DataGrid* EventListingGrid = nullptr;
    grid::DataGrid* InvoiceListingGrid = nullptr;
    grid::DataGrid* PaymentListingGrid = nullptr;
    grid::DataGrid* StatsGrid = nullptr;
    grid::DataGrid* OutcomeGrid = nullptr;
    grid::DataGrid* PersonalStatsGrid = nullptr;
    grid::DataGrid* OcpppGrid = nullptr;
    db::Navigator* OutcomeNavigator = nullptr;
    db::Navigator* OcpppNavigator = nullptr;
    QCheckBox* OnlyPrintSelected = nullptr;  // "Only print selected rows?"
    struct ListingControls {
        QButtonGroup* options = nullptr;  // the Period items in order
        QDateEdit* from = nullptr;
        QDateEdit* to = nullptr;
        QCheckBox* descending = nullptr;
        QLabel* total = nullptr;
    };
    std::map<Listing, ListingControls> ListingPanels;
    // "Fetch Data" of a listing page: the period chosen read with its total.
    void FetchListing(Listing listing);
    // The preview button of grid `id` (4 to 7, 9 to 11).
    void PreviewListing(int id);
    // A double click on the event, invoice, payment or personal statistics grid.
    void ListingDoubleClick(int id);

    // The grids by their identities 1 to 11, and the one that last had the
    // input focus (0 until one had).
    grid::DataGrid* GridById(int id) const;
    int CurrentGridId = 0;
    // The Grid Filters menu's list of saved filters, and the grids' own menu.
    QMenu* LoadGridFilter1 = nullptr;
    QMenu* GridPopupMenu = nullptr;
    void Savecurrentgridfilter1Click();
    void LoadGridFilter(int filterNumber);
    void Deleteagridfilter1Click();
    void Removeallactivegridfilters1Click();
    // The grids' menu acts on the window's active control, when it is one of them.
    grid::DataGrid* ActiveGrid() const;
    void Expand1Click();
    void Collapse1Click();
    void ExportToMicrosoftExcel1Click();
    void ExporttoTextFile1Click();
    void CustomizeColumns1Click();
    // The metadata update ("Update..."): refuses off the server computer,
    // asks, then runs the update.
    void Update1Click();
    // Runs the structural update of the practice (set by the update window).
    std::function<void()> RunMetadataUpdate;

    // The command table with the actions of the commands whose windows exist.
    QList<Command> Commands;
    // Gives every command of `handler` its action and enables it wherever it
    // is shown: menu, toolbar, side bars and client page buttons. Each
    // subsystem calls it at start-up for the commands of its own windows.
    void SetCommandAction(const QString& handler, std::function<void()> run);
    const Command* command(const QString& handler) const;
    CommandState commandState();
    // Whether the logged-in user holds right `right` (bit 0 to 8 of SEC.ATTRIBUTES).
    bool HasUserRight(int right);
    // Shows or hides the listing or statistics page that `setting` (its
    // per-user setting, "contacts") switches.
    void ShowListingPage(const QString& setting, bool shown);
    // The practice details, the options and the server search.
    void PracticeInformation1Click();
    void Options1Click();
    void SearchForServerClick();
    // The users and rights commands.
    void Addanewuser1Click();
    void Changepasswords1Click();
    void setSecurityforUsers1Click();
    void DoDiaryTransfer1Click();
    void Balance1Click();
    // The side bar's page guard.
    void abcButtonBar1Changing(int index);

    // The client pages (page indexes count every page, shown or not).
    enum Page { PersonalPage = 0, EventsPage = 1, AccountPage = 2, EventListingPage = 3, InvoiceListingPage = 4,
                PaymentListingPage = 5, GroupsPage = 6, HealthCoPage = 7, DiagnosticStatsPage = 8, ContactsPage = 9,
                OutcomeStatsPage = 10, PersonalStatsPage = 11, OcpppPage = 12 };
    int currentPage() const;
    void PageControl1Changing();
    void PageControl1Change();
    void ShowSelectedPatient();
    void EnablePatientEdits();
    void CheckPatientBalance();
    void LoadMedicalLabels();
    void ComboBox1Change(int index);
    void DeletePatientClick();
    void SaveChangesClick();
    void CancelChangesClick();
    // The "X" buttons of "Further Details": empties one link of the client.
    void ClearPatientLink(const QString& column);
    void EmailPatientClick();
    // "Give treatment": the checks, then the treatment dialog with what it
    // must know of the client's payers.
    std::optional<ClientPayers> GiveTreatmentCheck();
    void SpeedButton1Click();
    // Opens the treatment dialog (set by the treatment dialog's unit).
    std::function<void(const ClientPayers&)> OpenTreatmentDialog;
    GridColours gridColours() const;
    // Binds the client grids to the data modules' datasets, once both data
    // modules exist (the second is created after the main window).
    void AttachDataModules();
    // Repaints the client grids in the colours read at activation.
    void ApplyGridColours();
    // The zoom window, which takes the events and account pages full screen
    // while it is open (nil when none), and the pages' two zoom buttons:
    // down while it is open; pressing one then closes it. The zoom window's
    // unit gives its maker at start-up; the buttons stay disabled until then.
    QDialog* ZoomWindow = nullptr;
    QAction* ZoomEventsButton = nullptr;   // "Click to zoom to full screen"
    QAction* ZoomAccountButton = nullptr;  // "Zoom the patient's account screen"
    void SetZoomWindowMaker(std::function<std::unique_ptr<QDialog>(bool showAccountPage)> make);
    void ZoomButtonClick(QAction* pressed);
    void SetZoomButtonsDown(bool down);
    // Shows the automatic balance notice (set by the balance notice window).
    std::function<void(double)> ShowBalanceNotice;
    // Shows today's to-dos (set by the to-do list window).
    std::function<void()> ShowTodaysToDos;

    // The window's life.
    void FormCreate();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void Contents1Click();
    // The end of the user's session (a logout, `kill`): the program ends
    // as closing the window would, but asking nothing. This stops the event
    // loops (open windows are left as if cancelled, windows and boxes opened
    // from now on are declined unseen); EndSession() then closes the practice.
    void SessionEndRequested();
    bool SessionEnding() const { return sessionEnding_; }
    // Closes the letters window and the diary (text not saved is dropped),
    // the single-instance listener and the practice. The shared transaction
    // is committed, as closing does, when the user was at rest; when the end
    // came in the middle of the user's work (a window or box open, a job
    // running, the client's page edited and not saved) every transaction
    // still open is rolled back instead: nothing half done is kept.
    void EndSession();

    // The practice's connection was lost (see db::Connection::lost()): the
    // work under way winds down unasked, its windows close as if cancelled,
    // and once it has the station is logged out and says so in one box.
    void ConnectionLost(const db::Error& loss);

    // Login and practice files.
    void LogIn1Click();
    void PopupMenu9Popup();
    void SwapPracticeClick(const QString& fileName);
    void CreateNewPractice1Click();
    void ClearPracticeData1Click();
    void PromptLetterWizard();

    // The backup checks around start and exit; they open the backup windows.
    void BackupAtStartup();
    void BackupAtExit();
    std::function<void()> RunBackup;           // the backup window
    std::function<void()> RunBackupScheduler;  // the backup schedule window
    std::function<void()> RunLettersWizard;    // the letters folder wizard

    // The open-file request on the single-instance port.
    void IdUDPServer1UDPRead();
    // Hands a document to the desktop (replaced in tests).
    std::function<bool(const QUrl&)> OpenDocument;

    // The application's hint handler: the long part of a control's hint
    // ("short|long") shows in status panel 0 while the mouse rests on the
    // control; an empty hint puts back what the panel showed before.
    void AppHint(const QString& hint);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void connectPractice(const QString& connectionString);
    void disconnectPractice();
    void logOutAfterLoss();
    void readActivationSettings();
    // The stored letter titles become the captions of the letter commands.
    void readLetterTitles(const settings::UserSettings& key);
    void setCommandCaption(const QString& handler, const QString& caption);
    void startSingleInstanceServer();
    void setupUi();
    void buildMenus();
    void buildToolBar();
    void buildSideBar();
    void buildPages();
    void buildPersonalPage(QWidget* page);
    void buildEventsPage(QWidget* page);
    void buildAccountPage(QWidget* page);
    void buildGroupsPage(QWidget* page);
    void buildHealthCoPage(QWidget* page);
    void buildContactsPage(QWidget* page);
    QWidget* buildListingPage(Listing listing, int gridId);
    void buildStatisticsPages(const QList<QWidget*>& pages);
    void attachListings();
    void setupGridTools();
    void buildGridFilterMenu();
    // The statistics pages' datasets open only while their page shows.
    void showStatistics(int page);
    void closeListings(int page);
    // The grid views by identity; the focus entering one makes it current.
    std::map<QObject*, int> gridIds_;
    QPointer<grid::DataGrid> popupGrid_;
    void gridFocused(QObject* watched);
    QWidget* changeButtons();
    // After a navigator action on the shared transaction: commit and reopen.
    void commitAndReopen(bool reopenClientLines);
    void createOwnStatements();
    void deleteSelectedPayments();

    std::map<QString, std::function<void()>> commandActions();
    QAction* actionFor(const Command& command);
    // A list of the side bar items placed under `prefix` ("sidebar|User|").
    QListWidget* commandList(const QString& prefix);
    // The client page's buttons that open windows, on a bar that folds away
    // what does not fit.
    QToolBar* pageButtons(const QString& page);
    QToolButton* pageButton(const QString& place);
    QAction* zoomButton(const QString& hint);
    std::function<std::unique_ptr<QDialog>(bool showAccountPage)> MakeZoomWindow;
    std::map<QString, QAction*> actionsByHandler_;
    // Where each command is shown, by handler, to enable it when it gets its action.
    std::multimap<QString, QAction*> commandActions_;
    std::multimap<QString, QListWidgetItem*> commandItems_;
    int sideBarPage_ = 0;
    int shownPage_ = 0;
    std::map<QString, QLineEdit*> clientEdits_;
    // The main window's own transactions and the statements on them.
    std::unique_ptr<db::Transaction> OwnTransaction;
    std::unique_ptr<db::Query> LoanedItem;
    std::unique_ptr<db::Transaction> BalanceTransaction;
    std::unique_ptr<db::StoredProc> patbalance;
    // The Contacts page's list, on a transaction of its own.
    std::unique_ptr<db::Transaction> contacttransaction;
    std::unique_ptr<db::Query> contacts;
    // Opens the contacts on entering the Contacts page; leaving closes them
    // and commits.
    void showContacts(bool shown);
    void reopenContacts();
    std::function<void()> bindPersonalPage_;
    bool backupCheckPending_ = false;
    bool sessionEnding_ = false;
    bool workAbandoned_ = false;
    QString connectionLossText_;  // while a lost connection winds down
    bool scheduleOffered_ = false;
    bool openFileBoxShown_ = false;
    QString panel0BeforeHint_;
    QString hintShown_;
    QPointer<QObject> hintSource_;
    // A page's mnemonic that is also a menu's opens the menu.
    bool menuTakesMnemonic(const QKeySequence& key);
};

extern Tmainform* mainform;
