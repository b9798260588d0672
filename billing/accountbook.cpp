/*
 * Runs a bookkeeping dialog in which a list of accounts drives a list of lines and their totals,
 * with tables, columns and captions taken from an AccountBookSetup. Accounts, pick lists and
 * totals share IBTransaction1 while the lines have IBTransaction2, so a line can be committed
 * without touching the account list. Moving to another account goes through afterScroll to
 * reopenLines(), which loads that account's lines and then its totals. Each post is committed at
 * once and the data read again. The field openedFor_ remembers whose lines are loaded, which can
 * differ for a moment from the account under the cursor.
 */
#include "billing/accountbook.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/money.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

namespace {

using Button = db::NavigatorButton;

QLabel* heading(const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QToolButton* plusButton()
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("+"));
    return button;
}

}  // namespace

TAccountBook::TAccountBook(const AccountBookSetup& setup, QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBTransaction2(DataModule2->IBDatabase1),
      accounts(DataModule2->IBDatabase1, &IBTransaction1),
      lines(DataModule2->IBDatabase1, &IBTransaction2),
      categories(DataModule2->IBDatabase1, &IBTransaction1),
      descriptions(DataModule2->IBDatabase1, &IBTransaction1),
      methods(DataModule2->IBDatabase1, &IBTransaction1),
      totals(DataModule2->IBDatabase1, &IBTransaction1),
      setup_(setup)
{
    // The handlers set here use grids, labels and combos that setupUi() creates later, so no query
    // may be opened until the constructor has finished. openAll() does the first opening.
    setupQueries();
    setupLineRules();
    setupUi();
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QLatin1String(setup_.helpTopic));
}

// A line posted without a navigator button is committed here at the latest.
TAccountBook::~TAccountBook() = default;

// Table and column names are placed into the SQL text from the setup and must be valid
// identifiers; the account number is the one value bound as a parameter.
void TAccountBook::setupQueries()
{
    const QString accountTable = QLatin1String(setup_.accountTable);
    const QString key = QLatin1String(setup_.accountKey);
    accounts.setSQL(QStringLiteral("select * from %1 order by NAME").arg(accountTable));
    db::applyUpdateSql(accounts, db::updateSqlFor(accountTable, key, setup_.accountColumns, setup_.accountColumns));
    accounts.setKeepRowKey(key);
    const QString linesTable = QLatin1String(setup_.linesTable);
    lines.setSQL(QStringLiteral("select %1 from %2 where %3 = :ACCOUNT").arg(lineColumns(), linesTable, key));
    // The account key is added to just one of the two column lists. beforePost gives it a value
    // only for a new line, so an edited line stays with its account.
    db::applyUpdateSql(lines, db::updateSqlFor(linesTable, QStringLiteral("PRIM"), setup_.lineColumns,
                                               setup_.lineColumns + QStringList{key}));
    lines.setKeepRowKey(QStringLiteral("PRIM"));
    // Categories and descriptions are sorted by the same column that later fills their combos; the
    // payment methods come from a fixed table.
    for (auto [list, pick] : {std::pair{&categories, setup_.categories}, std::pair{&descriptions, setup_.descriptions}})
        list->setSQL(QStringLiteral("select * from %1 order by %2").arg(QLatin1String(pick.table), QLatin1String(pick.column)));
    methods.setSQL(QStringLiteral("select * from METHODPY order by METHODPAY"));
    totals.setSQL(bookTotalsSql(linesTable, key));

    // A commit ends the transaction, so each opening makes sure one is running again. The lines
    // use the other transaction and get their own handler below.
    for (db::Query* list : {&accounts, &categories, &descriptions, &methods, &totals})
        list->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    lines.beforeOpen = [this](db::Query&) { IBTransaction2.ensureStarted(); };

    // Opening the accounts always brings the lines along, which is why openAll() does not reload
    // them itself after opening this list.
    accounts.afterOpen = [this](db::Query&) {
        ShowColumns(*AccountGrid, {{"NAME", setup_.nameCaption}});
        reopenLines();
    };
    // While the accounts are being reopened the cursor may pass over other rows, and afterOpen
    // loads the lines anyway. Otherwise only a real change counts: with openedFor_ at 7, moving to
    // account 12 reloads and a scroll that stays on 7 does not.
    accounts.afterScroll = [this](db::Query&) {
        if (!accounts.isReopening() && currentAccount() != openedFor_)
            reopenLines();
    };
    // Throwing db::Abort from a before-handler is how this screen stops an action; here it keeps
    // the row from entering edit mode.
    accounts.beforeEdit = [this](db::Query&) {
        if (!mayEdit())
            throw db::Abort();
    };
    accounts.beforeDelete = [this](db::Query& q) { refuseAccountWithLines(q); };
    // The state is looked at before the post, while it still tells a new account from a changed
    // one.
    accounts.beforePost = [this](db::Query& account) {
        completeAccount(account, account.state() == db::DatasetState::Insert);
    };
    accounts.afterPost = [this](db::Query&) { commitAccounts(); };
}

// The lines' columns in the order the grid shows them, then the others the
// screen reads or writes.
QString TAccountBook::lineColumns() const
{
    QStringList columns;
    for (const auto& [field, caption] : setup_.lineGridColumns)
        columns << QLatin1String(field);
    // Columns the grid already lists are skipped, so none of these is selected twice. Grid columns
    // DAT_ and AMOUNT with setup columns AMOUNT and VAT give DAT_, AMOUNT, VAT, PRIM and the
    // account key. The comparison is case-sensitive, so the setup must spell a column the same way
    // in both lists.
    for (const QString& column : setup_.lineColumns + QStringList{QStringLiteral("PRIM"), QLatin1String(setup_.accountKey)}) {
        if (!columns.contains(column))
            columns << column;
    }
    return columns.join(QStringLiteral(", "));
}

void TAccountBook::setupLineRules()
{
    // The money format is put on the fields at every opening, before the grid columns are set up.
    // The three names are fixed, so every setup must select AMOUNT, VAT and TOTAL.
    lines.afterOpen = [this](db::Query& q) {
        for (const char* money : {"AMOUNT", "VAT", "TOTAL"}) {
            db::Field& field = q.field(QLatin1String(money));
            field.setCurrency(true);
            field.setAmountDecimals(2);
        }
        ShowColumns(*LineGrid, setup_.lineGridColumns);
    };
    // Refusing here stops the user before anything is typed; beforePost asks again before the key
    // is written.
    lines.beforeInsert = [this](db::Query&) { refuseOrphanLine(); };
    lines.beforeEdit = [this](db::Query&) {
        if (!mayEdit())
            throw db::Abort();
    };
    lines.beforePost = [this](db::Query& line) {
        const bool inserting = line.state() == db::DatasetState::Insert;
        // A line belongs to the account its list was opened for, also when
        // it is saved because the user moved on to another account.
        if (inserting) {
            refuseOrphanLine();
            line.field(QLatin1String(setup_.accountKey)).setValue(openedFor_);
        }
        // The total is completed first, so completeLine() works on a line that already has it.
        completeLineTotal(line);
        completeLine(line, inserting);
    };
    lines.afterPost = [this](db::Query&) { commitLines(); };
}

// openedFor_ is 0 when no account was current as the lines were opened. The user is told what to
// choose, and the exception then stops the insert or post that called this.
void TAccountBook::refuseOrphanLine()
{
    if (openedFor_ > 0)
        return;
    ui::dialogs().info(QStringLiteral("Please choose the %1 of this %2 first.")
                           .arg(QLatin1String(setup_.accountKind), QLatin1String(setup_.lineKind)));
    throw db::Abort();
}

// Runs as beforeDelete, so the exception leaves the account in place. The count uses the accounts'
// own transaction.
void TAccountBook::refuseAccountWithLines(db::Query& account)
{
    if (!mayDeleteAccount(IBTransaction1, setup_, int(account.field(QLatin1String(setup_.accountKey)).asInteger())))
        throw db::Abort();
}

// Returns true only when no line refers to the account; otherwise it tells the user how many there
// are and returns false. It needs no open dialog, just a transaction, which it starts if necessary
// and leaves running for the caller to end.
bool mayDeleteAccount(db::Transaction& transaction, const AccountBookSetup& setup, int account)
{
    db::Query count(transaction.connection(), &transaction);
    count.setSQL(QStringLiteral("select count(*) as LINES from %1 where %2 = :ACCOUNT")
                     .arg(QLatin1String(setup.linesTable), QLatin1String(setup.accountKey)));
    count.setParam(QStringLiteral("ACCOUNT"), account);
    transaction.ensureStarted();
    count.open();
    // A count without grouping gives exactly one row, also for an account without lines, so the
    // field can be read straight after opening.
    const qint64 found = count.field(QStringLiteral("LINES")).asInteger();
    count.close();
    if (found == 0)
        return true;
    ui::dialogs().info(QStringLiteral("This %1 has %2 %3s, so it cannot be deleted.\rPlease delete its lines first.")
                           .arg(QLatin1String(setup.accountKind))
                           .arg(found)
                           .arg(QLatin1String(setup.lineKind)));
    return false;
}

// Gives 0 when the list is closed or has no current row. The rest of the class takes 0 as "no
// account": the lines are then opened for 0 and refuseOrphanLine() lets none be added.
int TAccountBook::currentAccount() const
{
    if (!accounts.isOpen() || accounts.currentRow() < 0)
        return 0;
    return int(accounts.field(QLatin1String(setup_.accountKey)).asInteger());
}

// Can be called at any time, as lists that are already open are left alone. The pick lists come
// first so that the combos have their entries before the lines are loaded and shown in them.
void TAccountBook::openAll()
{
    try {
        IBTransaction1.ensureStarted();
        for (db::Query* list : {&categories, &descriptions, &methods}) {
            if (!list->isOpen())
                list->open();
        }
        // Opening the accounts reloads the lines through afterOpen; when they are open already
        // that handler does not run, so the lines are reloaded directly.
        if (!accounts.isOpen())
            accounts.open();
        else
            reopenLines();
    } catch (const std::exception& e) {
        ui::dialogs().warning(QStringLiteral("Error opening account information\r") + db::errorText(e));
    }
}

// The order matters when a line is still being edited. If the user moves from account 7 to 12,
// `account` is 12 but openedFor_ is still 7, so the line is posted to 7 before the list changes.
// If that post fails, the close is skipped and the edit stays open with openedFor_ unchanged.
void TAccountBook::reopenLines()
{
    const int account = currentAccount();
    try {
        if (db::isEditing(lines))
            lines.checkBrowseMode();  // posted (and committed) before its account changes
        lines.close();
        lines.setParam(QStringLiteral("ACCOUNT"), account);
        // Set before opening, so that it already names the new account when the handlers run. It
        // keeps that value if open() throws, and a scroll on the same account then does not try
        // again.
        openedFor_ = account;
        lines.open();
    } catch (const std::exception& e) {
        ui::dialogs().warning(db::errorText(e));
    }
    showTotals();
}

void TAccountBook::showTotals()
{
    // Cleared before the query runs, and the labels are filled after the try block, so a failure
    // shows empty figures instead of those of the previous account.
    shown_ = {};
    try {
        totals.close();
        totals.setParam(QStringLiteral("ACCOUNT"), currentAccount());
        totals.open();
        shown_ = bookTotals(totals);
        totals.close();
    } catch (const db::Error&) {
        // The figures stay at nothing; the lines say what is wrong.
    }
    TotalLabel->setText(shown_.total.toString());
    ExVatLabel->setText(shown_.withoutVat.toString());
    VatLabel->setText(shown_.vat.toString());
}

// Used after a post and after a delete in the navigator. Reloading through reopenLines() also
// brings the totals up to date with the committed line.
void TAccountBook::commitLines()
{
    db::commitAndReopen(IBTransaction2, [this] { reopenLines(); });
}

// The pick lists and totals live in the same transaction as the accounts, so everything is brought
// back through openAll() and not just the account list.
void TAccountBook::commitAccounts()
{
    db::commitAndReopen(IBTransaction1, [this] { openAll(); });
}

void TAccountBook::fillPickList(db::Query& list, const char* column, QComboBox* combo)
{
    QStringList texts;
    // Returning true keeps the loop going to the last row; the entries keep the order of the
    // query.
    list.forEachRow([&](const db::RowRef& row) {
        texts << row.value(QLatin1String(column)).toString();
        return true;
    });
    combo->clear();
    combo->addItems(texts);
    // Refilling a combo changes its selection, and an empty one that gets entries selects the
    // first. The refresh puts the current line's own value back on display.
    for (db::FieldBinding* binding : pickBindings_)
        binding->refresh();
}

// Searches only while browsing, since moving the cursor during an edit would force the unfinished
// account to be posted. Typing "smi" finds "Smith", as case is ignored and the start of the name
// is enough. The move then loads that account's lines through afterScroll.
void TAccountBook::SearchChange(const QString& text)
{
    if (accounts.state() != db::DatasetState::Browse)
        return;
    db::runUserAction([&] { accounts.locate(QStringLiteral("NAME"), {text}, db::LocateCaseInsensitive | db::LocatePartialKey); });
}

// Both dates are filled in even when the answer is false, so callers must test the result before
// using them. Equal dates are accepted and mean a period of one day.
bool TAccountBook::periodChosen(QDate& from, QDate& to)
{
    from = PeriodFrom->date();
    to = PeriodTo->date();
    if (from <= to)
        return true;
    ui::dialogs().warning(QStringLiteral("The start of the period is after its end.\rPlease choose the dates again."));
    return false;
}

void TAccountBook::ReportClick()
{
    QDate from, to;
    if (periodChosen(from, to))
        setup_.previewReport(this, from, to);
}

void TAccountBook::AllClick()
{
    QDate from, to;
    if (!periodChosen(from, to))
        return;
    // The lines are read again as soon as this call returns, so the period grid must have saved
    // its changes by then.
    setup_.showPeriodGrid(this, from, to);
    reopenLines();  // lines changed in the period grid
}

void TAccountBook::CategoryPlusClick() { openPickListEditor(setup_.categoryEditor(this)); }

void TAccountBook::DescriptionPlusClick() { openPickListEditor(setup_.descriptionEditor(this)); }

// Shared by both plus buttons. The editor is destroyed before the lists are read again, so that
// anything it does on closing is already done.
void TAccountBook::openPickListEditor(std::unique_ptr<QDialog> editor)
{
    ui::execModal(*editor);
    editor.reset();
    try {
        // Ending the transaction lets the lists be read in a new one, with the entries the editor
        // has saved. They must also be closed, because openAll() skips a list that is still open.
        if (IBTransaction1.active())
            IBTransaction1.commit();
        for (db::Query* list : {&categories, &descriptions, &methods})
            list->close();
    } catch (const std::exception& e) {
        ui::dialogs().warning(QStringLiteral("Error opening information\r") + db::errorText(e));
        IBTransaction1.rollback();
    }
    openAll();
}

// QDialog sends accept, Escape and the close button through here, so no ordinary way of closing
// skips the saving. Returning without calling the base class keeps the dialog open. Lines are
// posted before accounts.
void TAccountBook::done(int result)
{
    for (db::Query* list : {&lines, &accounts}) {
        if (list->isOpen() && db::isEditing(*list) && !db::runUserAction([list] { list->checkBrowseMode(); }))
            return;  // the edit is kept for the user to mend or cancel
    }
    // Posting alone does not end the transactions, and reading starts them too, so both are
    // committed here. No reopening is passed along, as the dialog is about to go.
    for (db::Transaction* transaction : {&IBTransaction2, &IBTransaction1}) {
        if (transaction->active() && !db::commitAndReopen(*transaction))
            return;
    }
    // Reached only when every edit is posted and both commits have succeeded.
    closing();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the screen

void TAccountBook::setupUi()
{
    setWindowTitle(QLatin1String(setup_.caption));
    resize(1200, 780);

    LineGrid = new grid::DataGrid;
    LineGrid->setLayoutKey(settings::UserSettings().subKey(QLatin1String(setup_.layoutKey)));
    LineGrid->setEditable(true);
    UsePlainRowColours(*LineGrid);
    LineGrid->setKeyField(QStringLiteral("PRIM"));
    LineGrid->setDataset(&lines);

    auto* top = new QHBoxLayout;
    top->addWidget(accountPanel());
    // The stretch gives spare width to the line editor, while the panels on either side keep their
    // own size.
    top->addWidget(linePanel(), 1);
    top->addWidget(periodPanel());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // An empty text in the setup means no heading at all. The pointer is read directly, so it must
    // not be null; the same goes for the other optional headings.
    if (*setup_.linesGridHeading)
        layout->addWidget(heading(setup_.linesGridHeading));
    layout->addWidget(LineGrid, 1);
}

QWidget* TAccountBook::accountPanel()
{
    AccountNavigator = new db::Navigator;
    AccountNavigator->setDataset(&accounts);
    // A delete does not pass through afterPost, so it is committed here. After an insert the focus
    // goes to the grid, where the new name is typed.
    AccountNavigator->afterClick = [this](db::Navigator&, Button button) {
        if (button == Button::Insert)
            AccountGrid->setFocus();
        else if (button == Button::Delete)
            commitAccounts();
    };
    Search = new QLineEdit;
    connect(Search, &QLineEdit::textEdited, this, &TAccountBook::SearchChange);
    AccountGrid = new grid::DataGrid;
    AccountGrid->setEditable(true);
    AccountGrid->setRowInsertion(true);
    UsePlainRowColours(*AccountGrid);
    AccountGrid->setColumnWidth(QStringLiteral("NAME"), 260);
    AccountGrid->setDataset(&accounts);
    TotalLabel = new QLabel;
    ExVatLabel = new QLabel;
    VatLabel = new QLabel;

    auto* panel = new QWidget;
    panel->setMaximumWidth(320);
    sidePanel_ = new QVBoxLayout(panel);
    if (*setup_.accountHeading)
        sidePanel_->addWidget(heading(setup_.accountHeading));
    sidePanel_->addWidget(AccountNavigator);
    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Search")));
    search->addWidget(Search, 1);
    sidePanel_->addLayout(search);
    sidePanel_->addWidget(AccountGrid, 1);
    sidePanel_->addWidget(heading(setup_.totalsHeading));
    auto* figures = new QFormLayout;
    figures->addRow(QString(), TotalLabel);
    figures->addRow(QStringLiteral("Ex VAT"), ExVatLabel);
    figures->addRow(QStringLiteral("VAT"), VatLabel);
    sidePanel_->addLayout(figures);
    return panel;
}

QWidget* TAccountBook::linePanel()
{
    LineNavigator = new db::Navigator;
    LineNavigator->setDataset(&lines);
    // As with the accounts, a delete needs its own commit. A new line starts at the date, the
    // first field of the form.
    LineNavigator->afterClick = [this](db::Navigator&, Button button) {
        if (button == Button::Insert)
            DateEdit->setFocus();
        else if (button == Button::Delete)
            commitLines();
    };
    DateEdit = new db::DateEdit;
    db::bindField(&lines, QStringLiteral("DAT_"), DateEdit);
    CategoryCombo = new QComboBox;
    CategoryButton = plusButton();
    connect(CategoryButton, &QToolButton::clicked, this, &TAccountBook::CategoryPlusClick);
    DescriptionCombo = new QComboBox;
    DescriptionButton = plusButton();
    connect(DescriptionButton, &QToolButton::clicked, this, &TAccountBook::DescriptionPlusClick);
    MethodCombo = new QComboBox;
    // The bindings are kept so that fillPickList() can refresh them, and they must exist before a
    // pick list is opened. The description combo writes to the field LINE.
    pickBindings_ = {db::bindField(&lines, QStringLiteral("CATEGORY"), CategoryCombo),
                     db::bindField(&lines, QStringLiteral("LINE"), DescriptionCombo),
                     db::bindField(&lines, QStringLiteral("METHODPAY"), MethodCombo)};
    // Runs at each opening, so a list changed in its editor reaches the combo without further
    // steps.
    categories.afterOpen = [this](db::Query& q) { fillPickList(q, setup_.categories.column, CategoryCombo); };
    descriptions.afterOpen = [this](db::Query& q) { fillPickList(q, setup_.descriptions.column, DescriptionCombo); };
    methods.afterOpen = [this](db::Query& q) { fillPickList(q, "METHODPAY", MethodCombo); };
    ReferenceEdit = new QLineEdit;
    AmountEdit = new QLineEdit;
    VatEdit = new QLineEdit;
    QuantityEdit = new QLineEdit;
    ChequeEdit = new QLineEdit;
    // These field names are fixed, like those bound above, so each setup must include them among
    // its line or grid columns.
    const std::pair<QLineEdit*, const char*> edits[] = {{ReferenceEdit, "REFNUMBER"}, {AmountEdit, "AMOUNT"},
                                                        {VatEdit, "VAT"},             {QuantityEdit, "QUANTITY"},
                                                        {ChequeEdit, "CHEQUENUM"}};
    for (const auto& [edit, field] : edits)
        db::bindField(&lines, QLatin1String(field), edit);

    const auto withPlus = [](QComboBox* combo, QToolButton* plus) {
        auto* row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(plus);
        return row;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Date"), DateEdit);
    form->addRow(QStringLiteral("Category"), withPlus(CategoryCombo, CategoryButton));
    form->addRow(QLatin1String(setup_.descriptionLabel), withPlus(DescriptionCombo, DescriptionButton));
    form->addRow(QStringLiteral("Reference:"), ReferenceEdit);
    form->addRow(QStringLiteral("Amount per item"), AmountEdit);
    form->addRow(QLatin1String(setup_.vatLabel), VatEdit);
    form->addRow(QStringLiteral("Quantity"), QuantityEdit);
    form->addRow(QStringLiteral("Method"), MethodCombo);
    form->addRow(QStringLiteral("Cheque #"), ChequeEdit);

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    if (*setup_.lineHeading)
        layout->addWidget(heading(setup_.lineHeading));
    layout->addWidget(LineNavigator);
    layout->addLayout(form);
    layout->addStretch();
    return panel;
}

QWidget* TAccountBook::periodPanel()
{
    // Read once for both boxes, so they start on the same day even around midnight and the first
    // period is a valid one.
    const QDate today = QDate::currentDate();
    const auto dateBox = [&today] {
        auto* box = new QDateEdit(today);
        box->setCalendarPopup(true);
        box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return box;
    };
    PeriodFrom = dateBox();
    PeriodTo = dateBox();
    ReportButton = new QPushButton(QLatin1String(setup_.reportButton));
    connect(ReportButton, &QPushButton::clicked, this, &TAccountBook::ReportClick);
    AllButton = new QPushButton(QStringLiteral("All"));
    connect(AllButton, &QPushButton::clicked, this, &TAccountBook::AllClick);
    // Enter in the line editor must not start a report.
    for (QPushButton* button : {ReportButton, AllButton})
        button->setAutoDefault(false);

    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    if (*setup_.periodHeading)
        layout->addWidget(heading(setup_.periodHeading));
    auto* dates = new QFormLayout;
    dates->addRow(QLatin1String(setup_.fromLabel), PeriodFrom);
    dates->addRow(QLatin1String(setup_.toLabel), PeriodTo);
    layout->addLayout(dates);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ReportButton);
    buttons->addWidget(AllButton);
    layout->addLayout(buttons);
    layout->addStretch();
    return panel;
}

}  // namespace billing
