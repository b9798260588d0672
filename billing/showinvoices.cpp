/*
 * Turns the rows of a selection query into invoices from a window, prints or previews each one as
 * it is made, and can take a day's invoices back. TRunWindow holds the whole flow: a create button
 * gathers accounts, runAccounts hands them to run with callbacks, then the grid is read again and
 * an early stop is told. The private and group windows supply their texts, columns, chosen rows,
 * document and quick preview. Selection, dates, comment and printer choice must be set before a
 * button is used. Events are processed during a run, so running_ and disabled buttons keep other
 * work out.
 */
#include "billing/showinvoices.h"

#include "billing/gridcolumns.h"
#include "billing/groupinvoice.h"
#include "billing/invoicetree.h"
#include "billing/qrmdform.h"
#include "core/datamod.h"
#include "platform/db/error.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

using billing::RunAccount;
using billing::RunOutcome;

namespace {

// The parts are joined by a carriage return. The private window's text becomes: Invoice Run
// complete, please press the "Delete Invoices" button, and after the break: if you wish to remove
// the created invoices.
QString completion(const QString& start, const QString& end)
{
    return start + QStringLiteral("\"Delete Invoices\" button\r") + end;
}

// Lays a document out once and prints it `copies` times, or previews it.
template <class Document>
bool printOrPreview(Document& form, bool toPrinter, int copies, QWidget* parent)
{
    report::Document document;
    try {
        // Prepare is called once and its result serves every copy, so 3 copies print the same
        // laid-out document. A failure is shown here and returned as false, which stops the run
        // that asked for the printing.
        document = form.Prepare();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return false;
    }
    // A preview is shown once, whatever the number of copies, and counts as success.
    if (!toPrinter) {
        report::preview(document, parent);
        return true;
    }
    // The first copy that fails ends the loop, so the caller gets false even when earlier copies
    // came out.
    for (int copy = 0; copy < copies; ++copy) {
        if (!report::print(document))
            return false;
    }
    return true;
}

}  // namespace

TRunWindow::TRunWindow(billing::RunKind kind, const Texts& texts, QWidget* parent)
    : QDialog(parent), run(DataModule2->IBDatabase1, kind), kind_(kind), texts_(texts)
{
    // The derived window does not exist yet here, so setupUi must call none of the virtual
    // methods. The first call of showColumns comes later, from setSelection or an opening of the
    // query.
    setupUi();
}

TRunWindow::~TRunWindow() = default;

void TRunWindow::setupUi()
{
    setWindowTitle(texts_.caption);
    resize(1100, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    InvoiceGrid = new grid::DataGrid;
    UsePlainRowColours(*InvoiceGrid);
    RunDate = new QDateEdit(QDate::currentDate());
    RunDate->setCalendarPopup(true);
    RunDate->setDisplayFormat(ui::shortDateFormat());
    Copies = new QSpinBox;
    Copies->setRange(1, 10);
    Copies->setValue(1);
    Progress = new QProgressBar;
    Progress->setVisible(false);
    CancelRun = new QPushButton(QStringLiteral("Cancel Run"));
    CancelRun->setVisible(false);
    // The click only asks for a stop. It arrives during a run because the progress callback
    // processes events.
    connect(CancelRun, &QPushButton::clicked, this, [this] { run.requestStop(); });
    RunStatus = new QLabel;

    const auto button = [this](const QString& caption, auto slot) {
        auto* b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    CreateAllLeave = button(QStringLiteral("Create all invoices and leave"), [this] { CreateAll(false); });
    CreateAllPrint = button(QStringLiteral("Create all invoices and print"), [this] { CreateAll(true); });
    CreateSelected = button(QStringLiteral("Create selected invoice only"), [this] { CreateSelectedOnly(false); });
    CreateSelectedPrint =
        button(QStringLiteral("Create selected invoice only and print"), [this] { CreateSelectedOnly(true); });
    DeleteButton = button(QStringLiteral("Delete Invoices"), [this] { DeleteInvoices(); });
    RefreshButton = button(QStringLiteral("Refresh Grids"), [this] { RefreshGrids(); });
    PreviewButton = button(QStringLiteral("Quick preview"), [this] { QuickPreview(); });
    PreviewButton->setToolTip(QStringLiteral("Preview the uninvoiced treatments of the highlighted row"));
    QPushButton* close = button(QStringLiteral("Close"), [this] { reject(); });

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(QStringLiteral("Run Date:")));
    settings->addWidget(RunDate);
    settings->addSpacing(20);
    settings->addWidget(new QLabel(QStringLiteral("Number of copies to print:")));
    settings->addWidget(Copies);
    settings->addStretch();
    // setRunning disables each widget in this column, so a button added here is locked during a
    // run. CancelRun sits in the progress row instead and stays usable.
    auto* buttons = ButtonColumn = new QVBoxLayout;
    for (QPushButton* b : {CreateAllLeave, CreateAllPrint, CreateSelected, CreateSelectedPrint, DeleteButton,
                           RefreshButton, PreviewButton})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* progress = new QHBoxLayout;
    progress->addWidget(Progress, 1);
    progress->addWidget(CancelRun);
    progress->addWidget(RunStatus, 1);

    // With no margins and a minimum height of 0, the panel need take no room while no preview is
    // docked in it.
    DockPanel = new QWidget;
    DockPanel->setLayout(new QVBoxLayout);
    DockPanel->layout()->setContentsMargins(0, 0, 0, 0);
    DockPanel->setMinimumHeight(0);

    auto* left = new QVBoxLayout;
    left->addLayout(settings);
    left->addWidget(InvoiceGrid, 1);
    left->addLayout(progress);
    left->addWidget(DockPanel);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(buttons);
}

void TRunWindow::setSelection(db::Query* selection)
{
    selection_ = selection;
    InvoiceGrid->setDataset(selection);
    // RefreshGrids closes and reopens the query, so the columns are set up after each opening. A
    // query handed over already open has passed that moment, which is why showColumns is then
    // called directly.
    selection->afterOpen.add(this, [this](db::Query&) { showColumns(); });
    if (selection->isOpen())
        showColumns();
}

RunAccount TRunWindow::currentAccount() const
{
    // selection_ is a QPointer and turns null when the wizard's query is destroyed, so it is
    // tested first. Callers recognise the empty account returned here by its account number 0.
    if (!selection_ || !selection_->isOpen() || selection_->isEmpty())
        return {};
    return billing::InvoiceRun::accountOf(kind_, selection_->rowAt(selection_->currentRow()));
}

std::vector<RunAccount> TRunWindow::allAccounts()
{
    std::vector<RunAccount> accounts;
    if (!selection_ || !selection_->isOpen())
        return accounts;
    // The accounts are copied out before the run starts, so the run works from this list and not
    // from the query's rows. Returning true goes on to the next row.
    selection_->forEachRow([&](const db::RowRef& row) {
        accounts.push_back(billing::InvoiceRun::accountOf(kind_, row));
        return true;
    });
    return accounts;
}

void TRunWindow::setRunning(bool running)
{
    running_ = running;
    // The stretch in the column has no widget, hence the null test. Close is in this column and is
    // disabled too; Escape and the title bar still work, and reject and closeEvent turn them into
    // a stop request.
    for (int i = 0; i < ButtonColumn->count(); ++i) {
        if (QWidget* button = ButtonColumn->itemAt(i)->widget())
            button->setEnabled(!running);
    }
    RunDate->setEnabled(!running);
    Copies->setEnabled(!running);
    Progress->setVisible(running);
    CancelRun->setVisible(running);
    CancelRun->setEnabled(running);
}

RunOutcome TRunWindow::runAccounts(const std::vector<RunAccount>& accounts, bool print)
{
    billing::RunSettings settings;
    // The period comes from the wizard, while the invoices' date is the one shown in the window;
    // the two are independent.
    settings.from = RunDateFrom;
    settings.to = RunDateTo;
    settings.runDate = RunDate->date();
    settings.comment = RunComment;
    // Both cases assign the callback, so a run without printing clears the one an earlier printing
    // run left behind.
    run.print = print ? std::function<bool(int, const RunAccount&)>(
                            [this](int invoice, const RunAccount& account) { return printInvoice(invoice, account); })
                      : nullptr;
    // A refused account is told at once in a box. The callback returns nothing, so it has no say
    // in whether the run goes on.
    run.failed = [](const RunAccount&, const QString& error) { ui::dialogs().warning(error); };
    // The bar moves, the window is painted and "Cancel Run" heard a few
    // times a second, not after every invoice.
    progressShown_.start();
    // A step less than 40 ms after the last update is skipped, which allows about 25 updates a
    // second at most. The final step, such as 200 of 200, is let through whatever the time, so the
    // bar ends full.
    run.progress = [this](int done, int total) {
        if (progressShown_.elapsed() < 40 && done < total)
            return;
        progressShown_.restart();
        Progress->setMaximum(total);
        Progress->setValue(done);
        RunStatus->setText(QStringLiteral("%1 of %2").arg(done).arg(total));
        // Clicks are delivered here, in the middle of the run. Cancel Run can reach requestStop,
        // while the disabled buttons keep a second run or a removal from starting inside this one.
        QApplication::processEvents();
    };
    Progress->setRange(0, int(accounts.size()));
    Progress->setValue(0);
    setRunning(true);
    const RunOutcome outcome = run.run(accounts, settings);
    setRunning(false);
    InvoiceGrid->setUpdatesEnabled(true);  // held still by RunAll while the run worked
    CreatedInvoices = outcome.created;

    // Counts of zero are left out of the line: 12 invoices and one refusal read "Invoices made:
    // 12; refused: 1".
    QStringList status{QStringLiteral("Invoices made: %1").arg(outcome.created.size())};
    if (outcome.nothingToInvoice > 0)
        status << QStringLiteral("accounts with nothing left to invoice: %1").arg(outcome.nothingToInvoice);
    if (outcome.failed > 0)
        status << QStringLiteral("refused: %1").arg(outcome.failed);
    RunStatus->setText(status.join(QStringLiteral("; ")));
    // The grid shows what is left before the run says where it stopped.
    RefreshGrids();
    reportStop(outcome, int(accounts.size()));
    InvoiceGrid->view().setFocus();
    return outcome;
}

// Where a run that stopped early stopped, and what it left made.
void TRunWindow::reportStop(const RunOutcome& outcome, int total)
{
    // The box gives accounts handled and invoices created separately, because an account with
    // nothing left to invoice adds to the first and not to the second. A run that reached its end
    // gets no box here.
    if (outcome.stop == RunOutcome::Stop::Cancelled) {
        ui::dialogs().info(QStringLiteral("The invoice run was cancelled after %1 of %2 accounts.\r"
                                          "The %3 invoices made so far are kept; press \"Delete Invoices\" "
                                          "if you wish to remove them.")
                               .arg(outcome.handled)
                               .arg(total)
                               .arg(outcome.created.size()));
    } else if (outcome.stop == RunOutcome::Stop::PrintingFailed) {
        ui::dialogs().warning(billing::printingStoppedText(outcome, total));
    }
}

RunOutcome TRunWindow::RunAll(bool print)
{
    std::vector<RunAccount> accounts;
    {
        // This cursor covers only the reading of the rows and ends with the block.
        ui::BusyCursor busy;
        accounts = allAccounts();
    }
    if (accounts.empty())
        return {};
    // The grid stays still while the run works through its rows.
    InvoiceGrid->setUpdatesEnabled(false);
    // Declared outside the condition so that it lasts until runAccounts returns. For a printing
    // run it stays empty and the normal cursor is kept.
    std::optional<ui::BusyCursor> busy;
    if (!print)
        busy.emplace();
    return runAccounts(accounts, print);
}

void TRunWindow::CreateAll(bool print)
{
    const RunOutcome outcome = RunAll(print);
    // An empty selection comes back as a default outcome with nothing handled, so no box claims a
    // completed run. A run that stopped early has already been told by reportStop.
    if (outcome.handled > 0 && outcome.stop == RunOutcome::Stop::None)
        ui::dialogs().info(print ? texts_.allMadeAndPrinted : texts_.allMade);
}

void TRunWindow::CreateSelectedOnly(bool print)
{
    const std::vector<RunAccount> accounts = selectedAccounts();
    if (accounts.empty())
        return;
    // With 3 rows chosen and one of them having nothing left to invoice, 2 invoices are created; 2
    // is not 3, so the completion text stays away and the status line alone tells the result.
    const RunOutcome outcome = runAccounts(accounts, print);
    // Complete only once every invoice asked for is made.
    const bool complete = outcome.stop == RunOutcome::Stop::None && outcome.created.size() == int(accounts.size());
    // The private window leaves both of these texts empty and so shows no box after a selected
    // run.
    const QString text = print ? texts_.selectedMadeAndPrinted : texts_.selectedMade;
    if (complete && !text.isEmpty())
        ui::dialogs().info(text);
}

void TRunWindow::DeleteInvoices()
{
    // The date comes from the Run Date box, not from the wizard's period, so changing the box
    // changes which day's invoices are removed. It is read once, so the question and the removal
    // use the same day.
    const QDate date = RunDate->date();
    if (ui::dialogs().question(texts_.deleteQuestion + ui::formatDate(date) + QStringLiteral("?")) != ui::Answer::Yes)
        return;
    billing::InvoiceRun::Removed removed;
    try {
        // The cursor is destroyed before the catch block runs, so the warning does not appear
        // under it.
        ui::BusyCursor busy;
        removed = run.deleteInvoices(date);
    } catch (const std::exception& e) {
        ui::dialogs().warning(db::errorText(e));
        return;
    }
    RefreshGrids();
    RunStatus->setText(QStringLiteral("Invoices removed: %1").arg(removed.count));
    if (!removed.keptWithPayments.isEmpty()) {
        QStringList numbers;
        for (int invoice : removed.keptWithPayments)
            numbers << QString::number(invoice);
        ui::dialogs().warning(QStringLiteral("These invoices have payments and were not removed: %1\r"
                                             "Unpay them first if they are to be removed.")
                                  .arg(numbers.join(QStringLiteral(", "))));
    }
}

void TRunWindow::RefreshGrids()
{
    if (!selection_)
        return;
    try {
        // Opening the query again also sets off afterOpen and with it showColumns. Should the
        // opening fail, currentAccount and allAccounts test isOpen and report no rows.
        selection_->close();
        selection_->open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TRunWindow::QuickPreview()
{
    const RunAccount account = currentAccount();
    if (account.account == 0)
        return;
    TUninvoicedTree* tree = makeQuickPreview();
    // The tree gets the account and the same period a run would use, all before it is shown.
    tree->Account = account;
    tree->DateFrom = RunDateFrom;
    tree->DateTo = RunDateTo;
    tree->show();
}

void TRunWindow::reject()
{
    // Closing while a run works stops it after the invoice in hand.
    if (running_) {
        run.requestStop();
        return;
    }
    QDialog::reject();
}

void TRunWindow::closeEvent(QCloseEvent* event)
{
    // The close is dropped, not put off: once the run has stopped the window is still open and has
    // to be closed again.
    if (running_) {
        run.requestStop();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- The private run ----

TShowInvoices::TShowInvoices(QWidget* parent)
    : TRunWindow(billing::RunKind::Private,
                 Texts{QStringLiteral("Your invoice run:"),
                       completion(QStringLiteral("Invoice Run complete, please press the "),
                                  QStringLiteral("if you wish to remove the created invoices")),
                       completion(QStringLiteral("Invoice Run complete, please press the "),
                                  QStringLiteral("if you wish to remove the created invoices")),
                       {}, {}, QStringLiteral("Are you sure you wish to remove invoices dated ")},
                 parent)
{
    // The base constructor has already built the grid and the buttons. Several rows can be chosen
    // in this window, whereas the group window works from the current row.
    InvoiceGrid->setMultiSelect(true);
    PrintListButton = new QPushButton(QStringLiteral("Print list"));
    PrintListButton->setToolTip(
        QStringLiteral("Click to print the list of intended invoices. This does NOT create the invoices."));
    connect(PrintListButton, &QPushButton::clicked, this, [this] {
        grid::GridPrintSetup setup;
        setup.page.orientation = QPageLayout::Landscape;
        setup.shrinkToPageWidth = true;
        setup.title = QStringLiteral("Intended invoices");
        grid::previewGrid(*InvoiceGrid, setup);
    });
    // Placed in ButtonColumn just above the quick preview, the button is also locked by
    // setRunning.
    ButtonColumn->insertWidget(ButtonColumn->indexOf(PreviewButton), PrintListButton);
}

// Defaulted here and not in the header, where TQRMDForm is only declared: unique_ptr needs the
// complete type to delete it.
TShowInvoices::~TShowInvoices() = default;

void TShowInvoices::showColumns()
{
    ShowColumns(*InvoiceGrid, {{"ACCNUMBER", "Account"},
                               {"TITLE", "Title"},
                               {"FIRST", "First"},
                               {"SURNAME", "Surname"},
                               {"ADD1", "Address"},
                               {"ISHEALTHTREAT", "Health Co?"},
                               {"COUNT", "Count"},
                               {"OVERPAYMENTS", "Overpayments"},
                               {"NAME", "Health Company"}});
    InvoiceGrid->setYesNoColumn(QStringLiteral("ISHEALTHTREAT"));
    selection()->field(QStringLiteral("OVERPAYMENTS")).setCurrency(true);
}

std::vector<RunAccount> TShowInvoices::selectedAccounts()
{
    // A set holds each row once and in ascending order, however the selection is cut into ranges:
    // 2 to 4 and 4 to 5 give 2, 3, 4, 5. A row listed twice would send its account through the run
    // twice.
    std::set<int> rows;
    for (const QItemSelectionRange& range : InvoiceGrid->view().selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    // With nothing selected the current row stands in. If there is none either, the list stays
    // empty and CreateSelectedOnly returns without a run.
    if (rows.empty() && selection() && selection()->isOpen() && !selection()->isEmpty())
        rows.insert(selection()->currentRow());
    std::vector<RunAccount> accounts;
    for (int row : rows)
        accounts.push_back(billing::InvoiceRun::accountOf(billing::RunKind::Private, selection()->rowAt(row)));
    return accounts;
}

bool TShowInvoices::printInvoice(int invoice, const RunAccount& account)
{
    // The document is made for the first invoice and reused for later ones, with only the number
    // and the account changed.
    if (!document_)
        document_ = std::make_unique<TQRMDForm>();
    document_->InvoiceNumber = invoice;
    document_->InvoiceAccount = account.account;
    return printOrPreview(*document_, RunToPrinter, Copies->value(), this);
}

TUninvoicedTree* TShowInvoices::makeQuickPreview()
{
    // The preview is given the run's own transaction and this window's dock panel.
    return new TInvoiceTree(run.transaction, this, DockPanel);
}

// ---- The group run ----

TGroupShowInvoices::TGroupShowInvoices(QWidget* parent)
    : TRunWindow(billing::RunKind::Group,
                 Texts{QStringLiteral("Your Group invoice run:"),
                       completion(QStringLiteral("GroupInvoice Run complete, please press the "),
                                  QStringLiteral("if you wish to remove the created invoices")),
                       completion(QStringLiteral("Group Invoice Run complete, please press the "),
                                  QStringLiteral("if you wish to remove the created invoices")),
                       completion(QStringLiteral("Group Invoice Run complete, please press the "),
                                  QStringLiteral("if you wish to remove the created invoices")),
                       completion(QStringLiteral("Group Invoice Run complete, please press the "),
                                  QStringLiteral("if you wish to remove ALL invoices created today")),
                       QStringLiteral("Are you sure you wish to remove ALL invoices dated ")},
                 parent)
{
}

TGroupShowInvoices::~TGroupShowInvoices() = default;

void TGroupShowInvoices::showColumns()
{
    ShowColumns(*InvoiceGrid, {{"NAME", "Group"}, {"ADD1", "Address"}, {"COUNT", "Count"}, {"F_1", "Total"}});
    selection()->field(QStringLiteral("F_1")).setCurrency(true);
}

std::vector<RunAccount> TGroupShowInvoices::selectedAccounts()
{
    // At most one group is returned; account 0 means there is no current row.
    const RunAccount account = currentAccount();
    if (account.account == 0)
        return {};
    return {account};
}

bool TGroupShowInvoices::printInvoice(int invoice, const RunAccount& account)
{
    if (!document_)
        document_ = std::make_unique<TGroupInvoice>();
    document_->InvoiceNumber = invoice;
    document_->GroupAccount = account.account;
    // Copies is disabled while a run works, so each invoice of one run is printed the same number
    // of times.
    return printOrPreview(*document_, RunToPrinter, Copies->value(), this);
}

TUninvoicedTree* TGroupShowInvoices::makeQuickPreview()
{
    return new TGroupInvoiceTree(run.transaction, this, DockPanel);
}
