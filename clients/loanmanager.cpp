/*
 * Records stock items lent to clients and moves the stock count in the same transaction as the
 * loan row. The query named patients holds the loans, and the one named loans holds the stock
 * items. A post goes through beforePost, which fills in a new loan, checks the dates and moves the
 * stock. Then finish notes whether to commit or roll back, and finishNow does so from the event
 * loop and reopens both grids. LendAnItem opens the window and must set the account before it is
 * shown.
 */
#include "clients/loanmanager.h"

#include "billing/gridcolumns.h"
#include "billing/treatmentsitems.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/help/helprouter.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// In the order the grid shows them.
const QString LoanColumns = QStringLiteral(
    "select loan.accnumber, patper.first, patper.surname, dateout, datein, datedue, line, itemnum, loanum from loan "
    "join patper on patper.accnumber = loan.accnumber");

// The owner is the connection's context, so the click handler goes when the window does. The grid
// is read at the click, so the preview is made from the grid as it is then.
QToolButton* printButton(grid::DataGrid* grid, const QString& title, QWidget* owner)
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("Print"));
    QObject::connect(button, &QToolButton::clicked, owner, [grid, title] {
        grid::GridPrintSetup setup;
        setup.title = title;
        grid::previewGrid(*grid, setup);
    });
    return button;
}

}  // namespace

TLoanMan::TLoanMan(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      patients(DataModule2->IBDatabase1, &IBTransaction1),
      loans(DataModule2->IBDatabase1, &IBTransaction1),
      stock(DataModule2->IBDatabase1, IBTransaction1)
{
    saveTimer_.setSingleShot(true);
    // A single-shot timer puts the commit or rollback off until the dataset's own handlers have
    // returned.
    connect(&saveTimer_, &QTimer::timeout, this, &TLoanMan::finishNow);
    setupQueries();
    setupUi();
}

// The handlers capture this, and the child widgets outlive the query members, since the base class
// deletes them last. So both are cut loose from the queries here.
TLoanMan::~TLoanMan()
{
    patients.beforePost = nullptr;
    patients.afterPost = nullptr;
    patients.afterDelete = nullptr;
    patients.onPostError = nullptr;
    patients.onDeleteError = nullptr;
    LoansGrid->setDataset(nullptr);
    ItemsGrid->setDataset(nullptr);
    DBNavigator1->setDataset(nullptr);
}

void TLoanMan::setupQueries()
{
    patients.setSQL(LoanColumns + QStringLiteral(" order by dateout"));
    // FIRST and SURNAME are left out because they come from the joined patper table and not from
    // LOAN.
    const QStringList written = {QStringLiteral("DATEOUT"), QStringLiteral("DATEIN"), QStringLiteral("DATEDUE"),
                                 QStringLiteral("ACCNUMBER"), QStringLiteral("ITEMNUM"), QStringLiteral("LINE")};
    db::UpdateSql sql = db::updateSqlFor(QStringLiteral("LOAN"), QStringLiteral("LOANUM"), written, written);
    sql.refresh = LoanColumns + QStringLiteral(" where loanum = :LOANUM");
    db::applyUpdateSql(patients, sql);
    patients.setKeepRowKey(QStringLiteral("LOANUM"));
    loans.setSQL(QStringLiteral("select * from item order by line"));
    loans.setKeepRowKey(QStringLiteral("ITEMNUM"));
    // A rollback leaves no transaction running, so whichever query opens next has to start one.
    for (db::Query* q : {&patients, &loans})
        q->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    patients.afterOpen = [this](db::Query&) {
        ShowColumns(*LoansGrid, {{"ACCNUMBER", "Account"}, {"FIRST", "First name"}, {"SURNAME", "Surname"},
                                 {"DATEOUT", "Date Out"}, {"DATEIN", "Date In"}, {"DATEDUE", "Date Due"},
                                 {"LINE", "Item"}});
    };
    loans.afterOpen = [this](db::Query&) {
        ShowColumns(*ItemsGrid, {{"LINE", "Item"}, {"PRODCODE", "Product code"}, {"NUMINSTOCK", "Number in stock"},
                                 {"REORDERLEV", "Re Order Lev."}});
    };
    patients.beforePost = [this](db::Query& q) { beforePost(q); };
    patients.afterPost = [this](db::Query&) { finish(true); };
    patients.afterDelete = [this](db::Query&) { finish(true); };
    // A refused write may follow a stock change made for it: both go.
    const auto refused = [this](db::Query&, const db::Error& e) {
        ui::dialogs().info(e.userText());
        finish(false);
        throw db::Abort();
    };
    patients.onPostError = refused;
    patients.onDeleteError = refused;
}

void TLoanMan::setupUi()
{
    setObjectName(QStringLiteral("TLoanMan"));
    setWindowTitle(QStringLiteral("Kestrix Loan Manager"));
    resize(1000, 700);
    setWindowState(Qt::WindowMaximized);

    LoansGrid = new grid::DataGrid;
    LoansGrid->setColumnWidth(QStringLiteral("LINE"), 300);
    LoansGrid->setEditable(true);
    // beforePost fills in the account and the names come from patper, so none of the three is
    // typed in the grid.
    for (const char* readOnly : {"ACCNUMBER", "FIRST", "SURNAME"})
        LoansGrid->setColumnReadOnly(QLatin1String(readOnly), true);
    UsePlainRowColours(*LoansGrid);
    LoansGrid->setDataset(&patients);

    ItemsGrid = new grid::DataGrid;
    ItemsGrid->setColumnWidth(QStringLiteral("LINE"), 300);
    UsePlainRowColours(*ItemsGrid);
    ItemsGrid->setDataset(&loans);

    AccountLabel = new QLabel;
    EditItemsButton = new QPushButton(QStringLiteral("Edit treatments and items"));
    EditItemsButton->setAutoDefault(false);  // Enter in a loan's cell does not open it
    connect(EditItemsButton, &QPushButton::clicked, this, &TLoanMan::EditItemsClick);
    PrintLoansButton = printButton(LoansGrid, QStringLiteral("Loans"), this);
    PrintItemsButton = printButton(ItemsGrid, QStringLiteral("Items available to lend."), this);
    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&patients);
    DBNavigator1->beforeAction = [](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Delete &&
            ui::dialogs().question(QStringLiteral("Delete record?")) != ui::Answer::Yes)
            throw db::Abort();
    };

    auto* top = new QWidget;
    auto* topLayout = new QVBoxLayout(top);
    auto* bar = new QHBoxLayout;
    bar->addWidget(AccountLabel);
    bar->addWidget(EditItemsButton);
    bar->addWidget(PrintLoansButton);
    bar->addWidget(DBNavigator1);
    bar->addStretch();
    topLayout->addLayout(bar);
    topLayout->addWidget(LoansGrid, 1);
    auto* bottom = new QWidget;
    auto* bottomLayout = new QVBoxLayout(bottom);
    auto* itemsBar = new QHBoxLayout;
    itemsBar->addWidget(new QLabel(QStringLiteral("Items available to lend.")));
    itemsBar->addWidget(PrintItemsButton);
    itemsBar->addStretch();
    bottomLayout->addLayout(itemsBar);
    bottomLayout->addWidget(ItemsGrid, 1);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Lending_stock_items_to_clients.htm"));
}

// The label is set here and not in the constructor because LoanAccount is assigned only after
// construction. Showing the window again leaves grids that are already open as they are.
void TLoanMan::showEvent(QShowEvent* event)
{
    AccountLabel->setText(QStringLiteral("Account: %1").arg(LoanAccount));
    if (!patients.isOpen() || !loans.isOpen())
        OpenGrids();
    QDialog::showEvent(event);
}

// If the loans fail to open, the items are not tried; beforePost therefore checks that the item
// list is open.
void TLoanMan::OpenGrids()
{
    try {
        patients.open();
        loans.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TLoanMan::reopenGrids()
{
    patients.close();
    loans.close();
    OpenGrids();
}

// A new loan takes its item from the current row of the items grid, while an edited one keeps the
// item it was saved with. The dates are checked before the stock is moved, so a wrong date leaves
// the count untouched.
void TLoanMan::beforePost(db::Query& q)
{
    const bool newLoan = q.state() == db::DatasetState::Insert;
    QVariant item = q.field(QStringLiteral("ITEMNUM")).value();
    if (newLoan) {
        if (!loans.isOpen() || loans.currentRow() < 0) {
            ui::dialogs().info(QStringLiteral("Please select the item to lend from the items available"));
            throw db::Abort();
        }
        item = loans.field(QStringLiteral("ITEMNUM")).value();
        q.field(QStringLiteral("LINE")).setValue(loans.field(QStringLiteral("LINE")).value());
        q.field(QStringLiteral("ACCNUMBER")).setValue(LoanAccount);
        // The default goes in before checkDates so that it is compared too: saved on 10 March with
        // no date out, a loan due on 9 March is refused.
        if (q.field(QStringLiteral("DATEOUT")).isNull())
            q.field(QStringLiteral("DATEOUT")).setValue(QDate::currentDate());
        q.field(QStringLiteral("ITEMNUM")).setValue(item);
    }
    checkDates(q);
    moveStock(q, newLoan, item);
}

void TLoanMan::checkDates(db::Query& q)
{
    const QDate out = q.field(QStringLiteral("DATEOUT")).asDate();
    const std::pair<const char*, const char*> later[] = {
        {"DATEIN", "The date in cannot be before the date out"},
        {"DATEDUE", "The date due cannot be before the date out"}};
    for (const auto& [column, message] : later) {
        const db::Field& date = q.field(QLatin1String(column));
        // The same day is allowed: out on the 10th and in on the 10th passes, in on the 9th does
        // not. A blank date passes, and with no date out neither column is compared.
        if (out.isValid() && !date.isNull() && date.asDate() < out) {
            ui::dialogs().info(QLatin1String(message));
            throw db::Abort();
        }
    }
}

void TLoanMan::moveStock(db::Query& q, bool newLoan, const QVariant& item)
{
    const db::Field& dateIn = q.field(QStringLiteral("DATEIN"));
    // The second argument says whether the saved row already had a return date, the third whether
    // it has one now. Entering the date on an existing loan gives false, false, true; a later
    // change to its due date gives false, true, true, so the two cases can be told apart.
    const StockMoves moves = LoanStockMoves(newLoan, !newLoan && !dateIn.oldValue().isNull(), !dateIn.isNull());
    if (!moves.takeOne && !moves.giveOneBack)
        return;
    try {
        // Asked before Apply changes the stock, but the message waits until Apply has succeeded,
        // so a refused loan does not announce it.
        const bool reorder = newLoan && stock.ReachedReorderLevel(item);
        stock.Apply(item, moves);
        if (reorder)
            ui::dialogs().info(QStringLiteral("This item has reached its re-order level"));
    } catch (const EloanManager& e) {
        ui::dialogs().warning(e.message());
        finish(false);
        throw db::Abort();
    } catch (const db::Error& e) {
        ui::dialogs().info(e.userText());
        finish(false);
        throw db::Abort();
    }
}

// Calls made before the timer fires are merged into one outcome: true, then false, then true gives
// a rollback. The first call after a finished save starts afresh with its own value.
void TLoanMan::finish(bool commit)
{
    // A refusal wins over a commit asked for in the same action.
    commitPending_ = saveTimer_.isActive() ? commitPending_ && commit : commit;
    saveTimer_.start(0);
}

void TLoanMan::finishNow()
{
    // Callers may come here directly, so the timer is stopped to keep the same work from running a
    // second time.
    saveTimer_.stop();
    const bool commit = std::exchange(commitPending_, true);
    if (commit) {
        db::commitAndReopen(IBTransaction1, [this] { reopenGrids(); });
        return;
    }
    if (IBTransaction1.active())
        IBTransaction1.rollback();
    reopenGrids();
}

void TLoanMan::EditItemsClick()
{
    // The editor runs its own event loop, in which a waiting timer would fire and reopen the grids
    // behind it. Settling the save first prevents that.
    if (SavePending())
        finishNow();
    {
        TTreatmentsItems editor(this);
        ui::execModal(editor);
    }
    // The editor may have changed the items, so both lists are read again once it is gone.
    reopenGrids();
}

void TLoanMan::done(int result)
{
    // checkBrowseMode posts a loan still being edited, which goes through beforePost like any
    // other post. If that is refused, the window stays open.
    if (patients.isOpen() && db::isEditing(patients) && !db::runUserAction([this] { patients.checkBrowseMode(); }))
        return;  // the loan stays for the user to mend or cancel
    // The post above only scheduled its commit. The window may be destroyed before the timer could
    // fire, so the save is finished now.
    if (SavePending())
        finishNow();
    // A failure to reread the client is shown but does not keep the window open, as the loans are
    // already settled.
    try {
        if (DataModule2->Patient_search.isOpen())
            DataModule2->Patient_search.reopen();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    QDialog::done(result);
}

void LendAnItem()
{
    db::Query& client = DataModule2->Patient_search;
    // An account number below 1 counts as no client: 0 is turned away, 1 is accepted.
    if (!client.isOpen() || client.currentRow() < 0 || client.field(QStringLiteral("ACCNUMBER")).asInteger() < 1) {
        ui::dialogs().info(QStringLiteral("Please search for a patient before lending an item"));
        return;
    }
    TLoanMan window(mainform);
    window.LoanAccount = int(client.field(QStringLiteral("ACCNUMBER")).asInteger());
    ui::execModal(window);
}
