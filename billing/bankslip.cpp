/*
 * Runs the window in which received payments are gathered onto paying-in slips. The banks, the
 * slips and the unbanked payments are three datasets on one transaction, so an action commits or
 * rolls back pending work of all three together. Changes that reach across tables go through
 * payingIn inside db::runInTransaction(), after which afterCommit() opens again whatever was
 * closed. The handlers set in setupQueries() use widgets made in setupUi(), so the lists may be
 * opened only when both have run. Closing passes through done(), which can refuse it.
 */
#include "billing/bankslip.h"

#include "billing/gridcolumns.h"
#include "billing/slipdocuments.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

namespace {

using Button = db::NavigatorButton;

// Serves twice: as the select list of the banks and as the columns of their generated update
// statements, so a column added here is both read and saved. The key BANK is kept out and added to
// the select by hand. NOTES is read and can be saved though it is not among the grid's columns.
const QStringList BankColumns = {QStringLiteral("SORTCODE"), QStringLiteral("ACCOUNT"), QStringLiteral("ACCNAME"),
                                 QStringLiteral("NAME"),     QStringLiteral("ADD1"),    QStringLiteral("ADD2"),
                                 QStringLiteral("ADD3"),     QStringLiteral("ADD4"),    QStringLiteral("POSTCODE"),
                                 QStringLiteral("TEL1"),     QStringLiteral("TEL2"),    QStringLiteral("NOTES")};
// The columns an edited payment row writes back. BANKSLIP is left out, so saving a row here cannot
// put a payment on a slip or take it off, and the PATPER columns are left out because they belong
// to the joined table.
const QStringList PaymentColumns = {QStringLiteral("PAYTYPE"),  QStringLiteral("PAYDATE"),   QStringLiteral("PAYAMOUNT"),
                                    QStringLiteral("PAYOVER"),  QStringLiteral("METHODPAY"), QStringLiteral("CHEQUENUM"),
                                    QStringLiteral("PICKED"),   QStringLiteral("GROU_"),     QStringLiteral("PAYFROM")};

const QString NoSlips = QStringLiteral("There are no bankslips");

}  // namespace

// The payments in the columns the grid shows them, then the rest.
const QString UnbankedPaymentsSql = QStringLiteral(
    "select PAYMENT.PAYNUMBER, PAYMENT.ACCNUMBER, PAYMENT.PAYDATE, PAYMENT.PAYAMOUNT, PAYMENT.PAYOVER, "
    "PAYMENT.METHODPAY, PAYMENT.PAYFROM, PATPER.TITLE, PATPER.FIRST, PATPER.SURNAME, PAYMENT.CHEQUENUM, "
    "PAYMENT.INVNUMBER, PAYMENT.PAYTYPE, PAYMENT.PICKED, PAYMENT.BANKSLIP, PAYMENT.GROU_, PAYMENT.IDCODE from PAYMENT "
    "left join PATPER on PATPER.ACCNUMBER = PAYMENT.ACCNUMBER where PAYMENT.BANKSLIP is null order by PAYMENT.PAYDATE");

namespace {

// The button has no parent yet; it gets one, and with it an owner, when setupUi() puts it into a
// panel's layout.
QToolButton* toolButton(const QString& text, const QString& hint)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(hint);
    return button;
}

}  // namespace

// The three queries take the address of IBTransaction1, which is declared before them in the
// class: it is therefore built first and destroyed after them. Keep that order of declaration.
TBankslipForm::TBankslipForm(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      banks(DataModule2->IBDatabase1, &IBTransaction1),
      slips(DataModule2->IBDatabase1, &IBTransaction1),
      payments(DataModule2->IBDatabase1, &IBTransaction1)
{
    // Opening comes last because each afterOpen handler dereferences its grid, which is null until
    // setupUi() has made it.
    setupQueries();
    setupUi();
    // Without a main window the form still works, just without its help page.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Bank_Paying_In_Slips.htm"));
    ui::BusyCursor busy;
    openLists();
}

TBankslipForm::~TBankslipForm() = default;

void TBankslipForm::setupQueries()
{
    // The text becomes "select SORTCODE, ACCOUNT, ..., NOTES, BANK from BANK order by ACCNAME".
    banks.setSQL(QStringLiteral("select %1, BANK from BANK order by ACCNAME").arg(BankColumns.join(QStringLiteral(", "))));
    db::applyUpdateSql(banks, db::updateSqlFor(QStringLiteral("BANK"), QStringLiteral("BANK"), BankColumns, BankColumns));
    // Names the column by which the current row is found again after a reopen, so that a commit
    // does not send the user back to another bank.
    banks.setKeepRowKey(QStringLiteral("BANK"));
    // The left join keeps a slip whose bank is missing in the list, with an empty NAME. The
    // descending order puts the highest slip number first.
    slips.setSQL(QStringLiteral("select BANKSLIP.BANKSLIP, BANKSLIP.DAT_, BANKSLIP.BANK, BANK.NAME, BANKSLIP.OTHERINCOME "
                                "from BANKSLIP left join BANK on BANK.BANK = BANKSLIP.BANK order by BANKSLIP.BANKSLIP desc"));
    // A slip's bank changes through "Tag bank to bank slip" alone, and a
    // slip goes only with what was banked on it freed (deleteSlip()).
    db::UpdateSql slipSql = db::updateSqlFor(QStringLiteral("BANKSLIP"), QStringLiteral("BANKSLIP"),
                                             {QStringLiteral("DAT_")}, {QStringLiteral("DAT_")});
    // With these two statements emptied, a change of DAT_ is all that the slip grid can save by
    // itself.
    slipSql.insert.clear();
    slipSql.remove.clear();
    db::applyUpdateSql(slips, slipSql);
    slips.setKeepRowKey(QStringLiteral("BANKSLIP"));
    // A payment is taken back by unpaying its invoice, which also takes back
    // what the practitioners were due from it: never deleted here, and no
    // payment is made here either.
    payments.setSQL(UnbankedPaymentsSql);
    db::UpdateSql paymentSql =
        db::updateSqlFor(QStringLiteral("PAYMENT"), QStringLiteral("PAYNUMBER"), PaymentColumns, PaymentColumns);
    // Leaves the update statement alone, which is why the payments' navigator shows no buttons to
    // insert or delete.
    paymentSql.insert.clear();
    paymentSql.remove.clear();
    db::applyUpdateSql(payments, paymentSql);
    payments.setKeepRowKey(QStringLiteral("PAYNUMBER"));

    // A commit or rollback ends the shared transaction, and any of the lists may be the first to
    // be opened afterwards, for instance by a navigator's refresh. Each therefore makes sure of
    // the transaction itself.
    for (db::Query* list : {&banks, &slips, &payments})
        list->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // The columns are set at every opening. The grid pointer is read when the handler runs, not
    // when it is set here.
    banks.afterOpen = [this](db::Query&) {
        ShowColumns(*BankGrid, {{"SORTCODE", "Sortcode"},
                                {"ACCOUNT", "Account"},
                                {"ACCNAME", "Account Name"},
                                {"NAME", "Name"},
                                {"ADD1", "Add1"},
                                {"ADD2", "Add2"},
                                {"ADD3", "Add3"},
                                {"ADD4", "Add4"},
                                {"POSTCODE", "Postcode"},
                                {"TEL1", "Tel1"},
                                {"TEL2", "Tel2"}});
    };
    // OTHERINCOME is fetched but not shown: it decides the row's look in the grid and the document
    // that showSlip() uses.
    slips.afterOpen = [this](db::Query&) {
        ShowColumns(*SlipGrid, {{"BANKSLIP", "Slip #"}, {"DAT_", "Date"}, {"NAME", "Bank"}});
    };
    payments.afterOpen = [this](db::Query& q) {
        ShowColumns(*PaymentGrid, {{"PAYNUMBER", "Payment"},
                                   {"ACCNUMBER", "Account"},
                                   {"PAYDATE", "Date"},
                                   {"PAYAMOUNT", "Amount"},
                                   {"PAYOVER", "Overpaid"},
                                   {"METHODPAY", "Method"},
                                   {"PAYFROM", "From"},
                                   {"TITLE", "Title"},
                                   {"FIRST", "First"},
                                   {"SURNAME", "Surname"}});
        // The money format is set on the fields again after each opening, with two decimals.
        for (const char* money : {"PAYAMOUNT", "PAYOVER"}) {
            q.field(QLatin1String(money)).setCurrency(true);
            q.field(QLatin1String(money)).setAmountDecimals(2);
        }
        // A reopened list may have lost its selection, so the button is judged afresh.
        updateCreateButton();
    };
}

void TBankslipForm::setupUi()
{
    setWindowTitle(QStringLiteral("Bank Paying In Slips"));
    setWindowState(Qt::WindowMaximized);
    resize(1200, 860);

    ExitButton = new QPushButton(QStringLiteral("Exit"));
    // In a dialog a push button is otherwise an automatic default, and Enter pressed while editing
    // a cell or date could trigger it.
    ExitButton->setAutoDefault(false);
    // QDialog::reject() calls done(), so leaving by this button also clears the marks and commits.
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);

    BankGrid = new grid::DataGrid;
    BankGrid->setEditable(true);
    // New banks are typed straight into the grid, so deleteBank() must cope with a row that has
    // not been stored.
    BankGrid->setRowInsertion(true);
    UsePlainRowColours(*BankGrid);
    BankGrid->setDataset(&banks);
    BankNavigator = new db::Navigator;
    BankNavigator->setDataset(&banks);
    // Delete is taken over completely: deleteBank() does the work through payingIn, and the
    // exception then keeps the navigator from deleting the row itself. Other buttons pass through
    // unchanged.
    BankNavigator->beforeAction = [this](db::Navigator&, Button button) {
        if (button != Button::Delete)
            return;
        deleteBank();
        throw db::Abort();  // done, or not wanted
    };
    // A bank saved with the navigator is committed at once and the lists are opened again.
    BankNavigator->afterClick = [this](db::Navigator&, Button button) {
        if (button == Button::Post)
            db::commitAndReopen(IBTransaction1, [this] { afterCommit(); });
    };
    TagButton = toolButton(QStringLiteral("Tag"), QStringLiteral("Tag bank to bank slip"));
    connect(TagButton, &QToolButton::clicked, this, &TBankslipForm::TagBankClick);

    SlipGrid = new grid::DataGrid;
    SlipGrid->setEditable(true);
    // The number is the slip's key and NAME comes from the joined BANK table; neither is in the
    // slips' update statement.
    SlipGrid->setColumnReadOnly(QStringLiteral("BANKSLIP"), true);
    SlipGrid->setColumnReadOnly(QStringLiteral("NAME"), true);
    // The colours are copied into the handler below, so painting does not depend on the main
    // window. Without one, the rows are white with black text.
    const GridColours colours = mainform ? mainform->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    // The third value is true for rows whose OTHERINCOME is "1" and false for others, null
    // included.
    SlipGrid->setRowColours([colours](const grid::GridRow& row) {
        return grid::RowColours{colours.privateRow, colours.text,
                                row.value(QStringLiteral("OTHERINCOME")).toString() == QLatin1String("1")};
    });
    SlipGrid->setColumnWidth(QStringLiteral("NAME"), 220);
    SlipGrid->setDataset(&slips);
    SlipNavigator = new db::Navigator;
    // There is no insert button, because a slip is made from selected payments in
    // CreateSlipClick().
    SlipNavigator->setVisibleButtons(
        {Button::First, Button::Prior, Button::Next, Button::Last, Button::Delete, Button::Post, Button::Refresh});
    const std::pair<Button, const char*> hints[] = {
        {Button::First, "First bankslip"},   {Button::Prior, "Previous bankslip"}, {Button::Next, "Next bankslip"},
        {Button::Last, "Last bankslip"},     {Button::Delete, "Delete bankslip"},  {Button::Post, "Save bankslip details"}};
    for (const auto& [button, hint] : hints)
        SlipNavigator->button(button)->setToolTip(QLatin1String(hint));
    SlipNavigator->setDataset(&slips);
    // As with the banks, the exception replaces the navigator's own delete, for which the slips
    // have no statement.
    SlipNavigator->beforeAction = [this](db::Navigator&, Button button) {
        if (button != Button::Delete)
            return;
        deleteSlip();
        throw db::Abort();
    };
    SlipNavigator->afterClick = [this](db::Navigator&, Button button) {
        if (button == Button::Post)
            db::commitAndReopen(IBTransaction1, [this] { afterCommit(); });
    };
    PreviewButton = toolButton(QStringLiteral("Preview"), QStringLiteral("Preview paying-in slip"));
    connect(PreviewButton, &QToolButton::clicked, this, &TBankslipForm::PreviewClick);
    PrintButton = toolButton(QStringLiteral("Print"), QStringLiteral("Print paying-in slip"));
    connect(PrintButton, &QToolButton::clicked, this, &TBankslipForm::PrintClick);

    NewSlipDate = new QDateEdit(QDate::currentDate());
    NewSlipDate->setCalendarPopup(true);
    NewSlipDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    CreateButton = new QPushButton(QStringLiteral("Create slip"));
    CreateButton->setToolTip(QStringLiteral("Create bank paying in slip with the picked payments"));
    CreateButton->setAutoDefault(false);
    // Nothing is selected yet; updateCreateButton() takes over from here.
    CreateButton->setEnabled(false);
    connect(CreateButton, &QPushButton::clicked, this, &TBankslipForm::CreateSlipClick);

    PaymentGrid = new grid::DataGrid;
    PaymentGrid->setEditable(true);
    PaymentGrid->setMultiSelect(true);
    // selectedKeys() gives values of this field, so CreateSlipClick() receives payment numbers and
    // not row positions, which a sort would change.
    PaymentGrid->setKeyField(QStringLiteral("PAYNUMBER"));
    PaymentGrid->setToolTip(QStringLiteral("To select multiple payments please hold the control key (CTRL) down and "
                                           "left click each payment required."));
    // None of these is in PaymentColumns, so a value typed into them could not be saved.
    for (const char* joined : {"PAYNUMBER", "ACCNUMBER", "TITLE", "FIRST", "SURNAME"})
        PaymentGrid->setColumnReadOnly(QLatin1String(joined), true);
    UsePlainRowColours(*PaymentGrid);
    PaymentGrid->setDataset(&payments);
    PaymentGrid->setSummary(QStringLiteral("PAYAMOUNT"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    PaymentGrid->sortBy(QStringLiteral("PAYNUMBER"), Qt::AscendingOrder);
    // A Qt view gets a new selection model whenever its model is set, so this connection has to
    // follow setDataset().
    connect(PaymentGrid->view().selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TBankslipForm::updateCreateButton);
    // No afterClick handler is set here: a posted payment stays in the open transaction until
    // another action, or done() at the latest, commits it.
    PaymentNavigator = new db::Navigator;
    PaymentNavigator->setVisibleButtons({Button::Post, Button::Refresh});
    PaymentNavigator->setDataset(&payments);

    auto* bankBar = new QHBoxLayout;
    bankBar->addWidget(ExitButton);
    bankBar->addWidget(BankNavigator);
    bankBar->addWidget(TagButton);
    bankBar->addStretch();
    auto* bankPanel = new QWidget;
    auto* bankLayout = new QVBoxLayout(bankPanel);
    bankLayout->addLayout(bankBar);
    bankLayout->addWidget(BankGrid, 1);

    auto* slipBar = new QHBoxLayout;
    slipBar->addWidget(SlipNavigator);
    slipBar->addWidget(PreviewButton);
    slipBar->addWidget(PrintButton);
    slipBar->addStretch();
    slipBar->addWidget(new QLabel(QStringLiteral("New Bankslip Date")));
    slipBar->addWidget(NewSlipDate);
    auto* slipPanel = new QWidget;
    auto* slipLayout = new QVBoxLayout(slipPanel);
    slipLayout->addLayout(slipBar);
    slipLayout->addWidget(SlipGrid, 1);

    auto* paymentBar = new QHBoxLayout;
    paymentBar->addWidget(PaymentNavigator);
    paymentBar->addStretch();
    paymentBar->addWidget(new QLabel(QStringLiteral("Select unbanked payments then click here ->")));
    paymentBar->addWidget(CreateButton);
    auto* paymentPanel = new QWidget;
    auto* paymentLayout = new QVBoxLayout(paymentPanel);
    paymentLayout->addLayout(paymentBar);
    paymentLayout->addWidget(PaymentGrid, 1);

    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(bankPanel);
    splitter->addWidget(slipPanel);
    splitter->addWidget(paymentPanel);
    // Index 2 is the payments panel, which gets the extra height when the window grows.
    splitter->setStretchFactor(2, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

// Opens just the lists that are closed, so it can be called at any time. If one fails, the shared
// transaction is rolled back and the message shown; the window stays up with lists possibly
// closed, which is why currentBank(), TagBankClick() and showSlip() test isOpen().
void TBankslipForm::openLists()
{
    try {
        IBTransaction1.ensureStarted();
        for (db::Query* list : {&banks, &payments, &slips}) {
            if (!list->isOpen())
                list->open();
        }
    } catch (const std::exception& e) {
        IBTransaction1.rollback();
        ui::dialogs().info(db::errorText(e));
    }
}

// The lists again after a commit or rollback, and the client's payments on
// the main window with their slips.
void TBankslipForm::afterCommit()
{
    openLists();
    // This dataset belongs to the main data module. It is refreshed only if in use, and as an
    // action of its own, since the commit is already done by then and a failure here must not be
    // taken for a failed commit.
    db::Query& clientPayments = DataModule2->getpayments;
    if (clientPayments.isOpen())
        db::runUserAction([&clientPayments] { clientPayments.reopen(); });
}

// Gives 0 when the list is closed or has no current row; callers treat 0 as "no bank".
int TBankslipForm::currentBank() const
{
    if (!banks.isOpen() || banks.currentRow() < 0)
        return 0;
    return int(banks.field(QStringLiteral("BANK")).asInteger());
}

// Runs at each change of selection, after the payments are opened and at the end of
// CreateSlipClick(), so that the button follows the selection.
void TBankslipForm::updateCreateButton()
{
    CreateButton->setEnabled(payments.isOpen() && !PaymentGrid->selectedKeys().isEmpty());
}

void TBankslipForm::CreateSlipClick()
{
    // The keys are copied before anything is saved or reopened, because either may change the
    // selection.
    QList<int> chosen;
    for (const QVariant& key : PaymentGrid->selectedKeys())
        chosen << key.toInt();
    if (chosen.isEmpty())
        return;
    // Settles a bank row still being edited before its number is used. If that fails, the method
    // stops with the payments still selected.
    if (!db::runUserAction([this] { banks.checkBrowseMode(); }))
        return;
    // Tested after the bank row is settled, so that a bank just typed in counts.
    if (currentBank() == 0) {
        ui::dialogs().info(QStringLiteral(
            "Please add a bank in the top grid. Payments cannot be banked without a valid bank account"));
        return;
    }
    ui::BusyCursor busy;
    // Holds back repainting while the lists are closed and opened again; it must be switched on
    // again below.
    PaymentGrid->setUpdatesEnabled(false);
    // Stays 0 unless makePaymentSlip() returns a number, and so tells the second step whether
    // there is a new slip to go to.
    int made = 0;
    db::runInTransaction(
        IBTransaction1,
        [&] {
            // Pending edits of payments and slips are settled within the same run as the new slip,
            // so they succeed or fail with it.
            for (db::Query* list : {&payments, &slips})
                list->checkBrowseMode();
            made = payingIn.makePaymentSlip(currentBank(), NewSlipDate->date(), chosen);
        },
        [&] {
            // The key must be set before afterCommit() reopens the slips: if made is 57, the list
            // comes back standing on slip 57. With 0 the kept row is left as it was.
            if (made)
                slips.setKeptKey(made);  // the new slip current, ready to print
            afterCommit();
        });
    // Reached whatever the outcome, so payments have to be selected again after a failed attempt
    // too.
    PaymentGrid->view().clearSelection();
    PaymentGrid->setUpdatesEnabled(true);
    updateCreateButton();
}

void TBankslipForm::TagBankClick()
{
    if (!slips.isOpen() || slips.isEmpty()) {
        ui::dialogs().info(NoSlips);
        return;
    }
    if (!banks.isOpen() || banks.isEmpty()) {
        ui::dialogs().info(QStringLiteral("There are no banks"));
        return;
    }
    // The order matters: the edited bank row is settled first, and only then is its number asked
    // for.
    if (!db::runUserAction([this] { banks.checkBrowseMode(); }) || currentBank() == 0)
        return;
    // The slip's number is taken before the transaction runs and its lists are reopened.
    const int slip = int(slips.field(QStringLiteral("BANKSLIP")).asInteger());
    db::runInTransaction(IBTransaction1, [&] { payingIn.tagSlip(slip, currentBank()); }, [this] { afterCommit(); });
}

// Called from the bank navigator's beforeAction handler, which stops the normal delete whichever
// way this returns.
void TBankslipForm::deleteBank()
{
    // A row not stored yet has no slips, so it is dropped without a question and without a
    // transaction.
    if (banks.state() == db::DatasetState::Insert) {
        banks.cancel();  // a new bank not saved yet
        return;
    }
    if (ui::dialogs().question(QStringLiteral("Warning! Deleting a bank account removes bankslips too.\r"
                                              "Remove this bank?")) != ui::Answer::Yes)
        return;
    // Read after the question and held in a local, so the work below does not depend on the grid's
    // current row.
    const int bank = currentBank();
    db::runInTransaction(IBTransaction1, [&] { payingIn.deleteBank(bank); }, [this] { afterCommit(); });
}

void TBankslipForm::deleteSlip()
{
    const int slip = int(slips.field(QStringLiteral("BANKSLIP")).asInteger());
    db::runInTransaction(IBTransaction1, [&] { payingIn.deleteSlip(slip); }, [this] { afterCommit(); });
}

void TBankslipForm::PreviewClick() { showSlip(true); }

void TBankslipForm::PrintClick() { showSlip(false); }

void TBankslipForm::showSlip(bool preview)
{
    if (!slips.isOpen() || slips.isEmpty()) {
        ui::dialogs().info(NoSlips);
        return;
    }
    const int number = int(slips.field(QStringLiteral("BANKSLIP")).asInteger());
    // Takes the common base class, so both kinds of document are handled alike. SlipNumber is set
    // before the document is shown, as it says which slip to show.
    const auto show = [&](TSlipDocument& slip) {
        slip.SlipNumber = number;
        preview ? slip.Preview(this) : slip.Print();
    };
    // "1" picks the other-income document; every other value gives the payment slip. The document
    // lives only until its branch ends.
    if (slips.field(QStringLiteral("OTHERINCOME")).asString() == QLatin1String("1")) {
        TQROtherIncomeSlipForm slip;
        show(slip);
    } else {
        TQRSlipForm slip;
        show(slip);
    }
}

void TBankslipForm::done(int result)
{
    // The marks are cleared in the same transaction as whatever is still pending, so both are
    // committed together. No reopening step is passed, because on success the window goes away.
    const bool closed = db::runInTransaction(IBTransaction1, [this] {
        db::Query unmark(DataModule2->IBDatabase1, &IBTransaction1);
        // Only payments without a slip lose the mark; those already banked keep theirs.
        unmark.setSQL(QStringLiteral(
            "update PAYMENT set PICKED = null where BANKSLIP is null and PICKED = 'Picked'"));
        unmark.execSQL();
    });
    // The base class is not called on this path, so the dialog does not close; the lists are
    // opened again in case the failure closed them.
    if (!closed) {
        openLists();
        return;
    }
    QDialog::done(result);
}

}  // namespace billing
