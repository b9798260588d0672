/*
 * Edits the contract list held by Datamodule3 through bound fields and a grid, and raises invoices
 * from it through the billing member. Both invoice buttons need a date, post a contract being
 * edited, ask for confirmation and let billAgain query a contract already invoiced this month
 * before billing is told to raise anything. The run over all contracts works on copies read
 * afresh, the single run on a copy of the current row. Datamodule3 must exist before this window
 * is built.
 */
#include "billing/addcontract.h"

#include "billing/contractaccounts.h"
#include "billing/contractinvoice.h"
#include "billing/gridcolumns.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/error.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

db::Query& contracts()
{
    return Datamodule3->contracts;
}

}  // namespace

// The list is read last, so the bound edits, the grid and the post check are in place before its
// rows arrive.
TfrmAddContract::TfrmAddContract(QWidget* parent) : QDialog(parent), billing(Datamodule3->IBDatabase1)
{
    setupUi();
    // A contract is billed an amount: one without is not kept.
    contracts().beforePost.add(this, [](db::Query& q) {
        // A missing amount is refused, but 0 is not null and passes. The user is told here, so
        // contractSaved stays silent when it catches the Abort.
        if (q.field(QStringLiteral("MONTHLYAMOUNT")).isNull()) {
            ui::dialogs().info(QStringLiteral("Please enter the contract's bill amount"));
            throw db::Abort();
        }
    });
    // The list the main window read at login may be old: another station
    // may have changed a contract since.
    try {
        // A failed read is shown and the window still opens; an exception leaving the constructor
        // would leave no window at all.
        readContracts();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("set_up_contracts.htm"));
}

TfrmAddContract::~TfrmAddContract() = default;

void TfrmAddContract::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Contracts Manager"));
    resize(1000, 700);

    InvoiceUpTo = new db::DateEdit;
    InvoiceUpTo->setRefuseInvalid(true);
    connect(InvoiceUpTo, &db::DateEdit::dateEdited, this, &TfrmAddContract::InvoiceUpToChange);
    Navigator = new db::Navigator;
    Navigator->setDataset(&contracts());
    InvoiceAll = new QPushButton(QStringLiteral("Invoice And Print All"));
    InvoiceAll->setToolTip(
        QStringLiteral("Raise an invoice for all contracts that have \"Include in billing\" ticked."));
    connect(InvoiceAll, &QPushButton::clicked, this, &TfrmAddContract::InvoiceAllClick);
    InvoiceSelected = new QPushButton(QStringLiteral("Invoice Selected"));
    InvoiceSelected->setToolTip(QStringLiteral("Raise invoice for the currently selected contract"));
    connect(InvoiceSelected, &QPushButton::clicked, this, &TfrmAddContract::InvoiceSelectedClick);
    ContractAccounts = new QPushButton(QStringLiteral("Contract accounts"));
    connect(ContractAccounts, &QPushButton::clicked, this, &TfrmAddContract::ContractAccountsClick);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Invoice up to")));
    top->addWidget(InvoiceUpTo);
    top->addWidget(Navigator);
    top->addWidget(InvoiceAll);
    top->addWidget(InvoiceSelected);
    top->addWidget(ContractAccounts);
    top->addStretch();

    auto* edits = new QFormLayout;
    const std::pair<const char*, const char*> fields[] = {{"Name", "NAME"},         {"Add 1", "ADD1"},
                                                          {"Add 2", "ADD2"},        {"Add 3", "ADD3"},
                                                          {"Add 4", "ADD4"},        {"Postcode", "POSTCODE"},
                                                          {"ID Code", "IDCODE"},    {"Bill amount", "MONTHLYAMOUNT"}};
    // The second text of each pair goes to bindField unchanged, so it must be a column name of the
    // contract list.
    for (const auto& [caption, field] : fields) {
        auto* edit = new QLineEdit;
        db::bindField(&contracts(), QLatin1String(field), edit);
        edits->addRow(QLatin1String(caption), edit);
        if (QLatin1String(field) == QLatin1String("MONTHLYAMOUNT"))
            BillAmount = edit;
    }
    IncludeInBilling = new QCheckBox(QStringLiteral("Include in auto billing?"));
    IncludeInBilling->setToolTip(QStringLiteral("Remove \"Tick\" to exclude this contract from being invoiced when "
                                                "the \"Invoice and Print All\" button is pressed."));
    db::bindField(&contracts(), QStringLiteral("INCLUDEINBILLING"), IncludeInBilling);
    edits->addRow(QString(), IncludeInBilling);

    ContractsGrid = new grid::DataGrid;
    ContractsGrid->setLayoutKey(settings::UserSettings(QStringLiteral("Software\\contracts")));
    ContractsGrid->restoreLayout();
    UsePlainRowColours(*ContractsGrid);
    ContractsGrid->setDataset(&contracts());
    // Hidden, but still needed in the dataset: currentContract and contractsToBill read
    // CONTRACTNUM to identify the contract.
    ContractsGrid->setColumnHidden(QStringLiteral("CONTRACTNUM"), true);
    ContractsGrid->setColumnHidden(QStringLiteral("NAME2"), true);
    ContractsGrid->setColumnHidden(QStringLiteral("IDCODE"), true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(edits);
    layout->addWidget(ContractsGrid, 1);
}

void TfrmAddContract::InvoiceUpToChange(const QDate& date)
{
    // An invalid or emptied date is not stored; dateGiven stops the invoice buttons while the edit
    // holds none.
    if (!date.isValid())
        return;
    try {
        // The invoice calls take no date argument, so this is where the chosen date is handed to
        // billing.
        billing.saveContractDate(date);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

bool TfrmAddContract::dateGiven()
{
    if (InvoiceUpTo->date().isValid())
        return true;
    ui::dialogs().info(QStringLiteral("Please enter a date to invoice the treatments up to"));
    InvoiceUpTo->setFocus();
    return false;
}

bool TfrmAddContract::contractSaved()
{
    db::Query& list = contracts();
    // A closed or merely browsed list has nothing to post and counts as saved, so callers that
    // need a row check isOpen and isEmpty themselves.
    if (list.state() != db::DatasetState::Edit && list.state() != db::DatasetState::Insert)
        return true;
    try {
        return list.post();
    } catch (const db::Abort&) {
        return false;
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return false;
    }
}

billing::ContractToBill TfrmAddContract::currentContract() const
{
    // Reads the row the list stands on, so the caller must first make sure that there is one.
    const db::Query& list = contracts();
    billing::ContractToBill contract;
    contract.number = int(list.field(QStringLiteral("CONTRACTNUM")).asInteger());
    contract.name = list.field(QStringLiteral("NAME")).asString();
    contract.amount = list.field(QStringLiteral("MONTHLYAMOUNT")).asMoney();
    // Anything but "0" counts as included here, while contractsToBill takes only "1".
    contract.included = list.field(QStringLiteral("INCLUDEINBILLING")).asString() != QLatin1String("0");
    return contract;
}

void TfrmAddContract::readContracts()
{
    db::Query& list = contracts();
    // Reopening would drop an edit in progress, so a list being edited is left as it is.
    if (!list.isOpen())
        list.open();
    else if (!db::isEditing(list))
        list.reopen();
}

bool TfrmAddContract::billAgain(const billing::ContractToBill& contract)
{
    // No invoice this month gives true without a question. Otherwise only Yes does, and No is the
    // default, so a hasty key press does not bill twice. An exception from the lookup is left to
    // the click handlers, which catch it.
    const std::optional<billing::ContractBilling::MonthInvoice> invoiced = billing.invoiceThisMonth(contract.number);
    return !invoiced ||
           ui::dialogs().questionDefaultNo(billing::ContractBilling::invoiceAgainQuestion(contract, *invoiced)) ==
               ui::Answer::Yes;
}

std::vector<billing::ContractToBill> TfrmAddContract::contractsToBill()
{
    // Billed as they stand now, not as they stood when the list was read.
    readContracts();
    std::vector<billing::ContractToBill> all;
    // Rows are copied out first and the questions asked afterwards, so no dialog opens while the
    // dataset is being walked.
    contracts().forEachRow([&](const db::RowRef& row) {
        billing::ContractToBill contract;
        contract.number = row.value(QStringLiteral("CONTRACTNUM")).toInt();
        contract.name = row.value(QStringLiteral("NAME")).toString();
        contract.amount = Money::fromVariant(row.value(QStringLiteral("MONTHLYAMOUNT")));
        contract.included = row.value(QStringLiteral("INCLUDEINBILLING")).toString() == QLatin1String("1");
        all.push_back(contract);
        return true;
    });
    for (billing::ContractToBill& contract : all) {
        // An excluded contract brings no question. A declined one stays in the list with its flag
        // cleared: of five contracts, three marked and one of those declined, five are returned
        // and two are still included.
        if (contract.included && !billAgain(contract))
            contract.included = false;
    }
    return all;
}

void TfrmAddContract::printInvoice(int invoice, int contract)
{
    TfmrContractInvoice document;
    document.InvoiceNumber = invoice;
    document.ContractNumber = contract;
    document.Print();
}

void TfrmAddContract::InvoiceAllClick()
{
    if (!dateGiven() || !contractSaved())
        return;
    if (ui::dialogs().question(QStringLiteral("Raise invoices for all contracts marked for billing?")) !=
        ui::Answer::Yes)
        return;
    // Asked before the run because the print callback has to be in place when invoiceAll starts.
    const bool print = ui::dialogs().question(QStringLiteral(
                           "After creating invoices do you wish Kestrix to print them?")) == ui::Answer::Yes;
    std::vector<billing::ContractToBill> all;
    try {
        // A failed read or invoice lookup ends the click before any invoice is raised.
        all = contractsToBill();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    // The billing member outlives the click, so both callbacks are set anew each time. Without the
    // null, a Yes to printing from an earlier run would still hold.
    billing.failed = [](const billing::ContractToBill&, const QString& error) { ui::dialogs().info(error); };
    billing.print = print ? std::function<void(int, const billing::ContractToBill&)>(
                                [this](int invoice, const billing::ContractToBill& c) { printInvoice(invoice, c.number); })
                          : nullptr;
    billing::ContractBilling::Outcome outcome;
    {
        // The inner scope ends the busy cursor before the result is shown.
        ui::BusyCursor busy;
        outcome = billing.invoiceAll(all);
    }
    ui::dialogs().info(QString::number(outcome.count) + QStringLiteral(" invoices created. Value = ") +
                       outcome.value.toString());
}

void TfrmAddContract::InvoiceSelectedClick()
{
    if (!dateGiven() || !contractSaved())
        return;
    if (!contracts().isOpen() || contracts().isEmpty())
        return;
    // Copied once, after the post, so the questions, the invoice and the printout all concern the
    // same contract, with its amount as saved.
    const billing::ContractToBill contract = currentContract();
    if (ui::dialogs().question(QStringLiteral("Raise invoice for ") + contract.name + QStringLiteral(" for ") +
                               contract.amount.toString()) != ui::Answer::Yes)
        return;
    if (!contract.included &&
        ui::dialogs().question(contract.name + QStringLiteral(" is marked as \"not included\" - Proceed anyway?")) !=
            ui::Answer::Yes)
        return;
    int invoice = 0;
    try {
        // Inside the try because billAgain reads the database as well.
        if (!billAgain(contract))
            return;
        invoice = billing.raiseInvoice(contract);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    // The invoice exists by now: answering No skips the printout and does not undo it.
    if (ui::dialogs().question(QStringLiteral("Print invoice %1?").arg(invoice)) == ui::Answer::Yes)
        printInvoice(invoice, contract.number);
}

void TfrmAddContract::ContractAccountsClick()
{
    // Posting comes first, so a newly inserted contract is saved before its number is read. With
    // no contract the click does nothing.
    if (!contractSaved() || !contracts().isOpen() || contracts().isEmpty())
        return;
    Tfrmcontractaccounts screen(this);
    screen.ContractAccount = currentContract().number;
    ui::execModal(screen);
}
