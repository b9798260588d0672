/*
 * Lists one account's invoices in a grid and passes the selected ones to a summary report. The
 * opener sets SummaryAccount before showing the dialog, because each showing reads the list anew
 * for that account. Opening the query triggers the column setup through its afterOpen hook.
 * Preview and Print share one path, which takes the invoice numbers from the grid's selection and
 * differs only in where the report goes.
 */
#include "billing/selectinvoices.h"

#include "billing/gridcolumns.h"
#include "billing/repselectableinvoices.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// In the query, "is distinct from" also keeps invoices whose ISCONTRACTINV is null, which a plain
// <> '1' would drop. The hooks are set before the first open, which comes only when the dialog is
// shown and the grid exists.
TInvoiceSummary::TInvoiceSummary(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    // A contract's invoices carry the contract's number, which may also be a
    // client's: they are never this client's.
    IBQuery1.setSQL(QStringLiteral("select invnumber, dat_, invoicetotal, partpaid from invoice "
                                   "where accnumber = :account and iscontractinv is distinct from '1' "
                                   "order by dat_, invnumber"));
    IBQuery1.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    IBQuery1.afterOpen = [this](db::Query&) { showColumns(); };
    setupUi();
}

TInvoiceSummary::~TInvoiceSummary() = default;

void TInvoiceSummary::setupUi()
{
    setWindowTitle(QStringLiteral("Selectable Invoice Summary"));
    resize(560, 480);
    InvoiceGrid = new grid::DataGrid;
    InvoiceGrid->setMultiSelect(true);
    InvoiceGrid->setKeyField(QStringLiteral("INVNUMBER"));
    UsePlainRowColours(*InvoiceGrid);
    InvoiceGrid->setSummary(QStringLiteral("INVOICETOTAL"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    InvoiceGrid->setDataset(&IBQuery1);
    SelectAll = new QCheckBox(QStringLiteral("Select all"));
    // Unticking clears the whole selection, including rows the user had picked by hand.
    connect(SelectAll, &QCheckBox::toggled, this, [this](bool all) {
        if (all)
            InvoiceGrid->view().selectAll();
        else
            InvoiceGrid->view().clearSelection();
    });
    const auto button = [this](const QString& caption, auto slot) {
        auto* b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectAll);
    buttons->addStretch();
    buttons->addWidget(button(QStringLiteral("Preview"), [this] { ShowSummary(report::Destination::Screen); }));
    buttons->addWidget(button(QStringLiteral("Print"), [this] { ShowSummary(report::Destination::Printer); }));
    buttons->addWidget(button(QStringLiteral("Close"), [this] { reject(); }));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InvoiceGrid, 1);
    layout->addLayout(buttons);
}

// Runs after every open of the query, so the captions and money formats are set for each newly
// read list.
void TInvoiceSummary::showColumns()
{
    ShowColumns(*InvoiceGrid, {{"INVNUMBER", "Invoice"},
                               {"DAT_", "Date"},
                               {"INVOICETOTAL", "Invoice Amount"},
                               {"PARTPAID", "Part paid"}});
    ShowAsMoney(IBQuery1, {"INVOICETOTAL", "PARTPAID"});
}

void TInvoiceSummary::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TInvoiceSummary::FormActivate()
{
    try {
        // Closed first, as the dialog may be shown again for another account; the parameter must
        // be in place before the open.
        IBQuery1.close();
        IBQuery1.setParam(QStringLiteral("account"), SummaryAccount);
        IBQuery1.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

QList<int> TInvoiceSummary::SummaryInvoiceList() const
{
    QList<int> invoices;
    // The keys are INVNUMBER values, the key field given to the grid in setupUi, so they can go to
    // the report as they are.
    for (const QVariant& key : InvoiceGrid->selectedKeys())
        invoices << key.toInt();
    return invoices;
}

void TInvoiceSummary::ShowSummary(report::Destination destination)
{
    const QList<int> invoices = SummaryInvoiceList();
    if (invoices.isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please select the invoices to put on the summary"));
        return;
    }
    // A new report object for each press, so no account or invoice list carries over from an
    // earlier one.
    TfrmSelectableInvoiceSummary summary;
    summary.SummaryAccount = SummaryAccount;
    summary.SummaryInvoiceList = invoices;
    if (destination == report::Destination::Printer)
        summary.Print();
    else
        summary.Preview(this);
}
