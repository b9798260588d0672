/*
 * Shows the invoices of a date range in a grid and prints them again, each through the form that
 * suits its kind. currentInvoiceOf() turns rows of the list into plain ReprintInvoice values,
 * reprint() walks those values, and invoiceDocument() lays each one out. The dialog's own print()
 * links the buttons to that loop: it supplies the cancel callback, keeps the outcome and shows its
 * message. ReprintFrom and ReprintTo must be set before the dialog is shown, because showing it
 * runs the query. The list is read in IBTransaction1, which done() commits when the dialog closes.
 */
#include "billing/reprintinvoices.h"

#include "billing/contractinvoice.h"
#include "billing/gridcolumns.h"
#include "billing/groupinvoice.h"
#include "billing/qrmdform.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/report/output.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace billing {

// Reads wherever the list stands and does not move it, so the caller must first place it on a row.
ReprintInvoice currentInvoiceOf(const db::Query& list)
{
    ReprintInvoice invoice;
    invoice.invoice = int(list.field(QStringLiteral("INVNUMBER")).asInteger());
    invoice.account = int(list.field(QStringLiteral("ACCNUMBER")).asInteger());
    invoice.kind = invoiceKind(list.field(QStringLiteral("ISGROUPINV")).value(),
                               list.field(QStringLiteral("ISHEALTHINV")).value(),
                               list.field(QStringLiteral("ISCONTRACTINV")).value());
    invoice.accountFound = list.field(QStringLiteral("ACCOUNTFOUND")).asInteger() != 0;
    return invoice;
}

// The account number goes into a different member for each kind, because group, contract and
// client accounts are numbered separately: the same number can mean a group in one form and a
// client in another. Each form is local and lives only until its document has been returned.
report::Document invoiceDocument(const ReprintInvoice& invoice, db::Connection& connection)
{
    switch (invoice.kind) {
    case InvoiceKind::Group: {
        TGroupInvoice form(connection);
        form.InvoiceNumber = invoice.invoice;
        form.GroupAccount = invoice.account;
        return form.Prepare();
    }
    case InvoiceKind::Contract: {
        TfmrContractInvoice form(connection);
        form.InvoiceNumber = invoice.invoice;
        form.ContractNumber = invoice.account;
        return form.Prepare();
    }
    // Both kinds bill a client's account and share the form below. With every kind named and no
    // default, a compiler that checks switches can point out a kind added later.
    case InvoiceKind::Private:
    case InvoiceKind::Health:
        break;
    }
    // DuplicateInvoice keeps its default of false, so the form is not asked to print a paid
    // invoice as an invoice.
    TQRMDForm form(connection);
    form.InvoiceNumber = invoice.invoice;
    form.InvoiceAccount = invoice.account;
    return form.Prepare();
}

// With invoices 101, 102 and 103, a deleted account on 102 gives 101 and 103 as printed and 102 as
// passed over. If 102 fails to print instead, 101 is printed, the run is stopped at 102, and 103
// is not tried.
PrintOutcome reprint(const std::vector<ReprintInvoice>& invoices, db::Connection& connection,
                     const std::function<bool()>& cancelled)
{
    PrintOutcome outcome;
    for (const ReprintInvoice& invoice : invoices) {
        // An empty callback tests false, so a run without one goes through to its end or its first
        // failure. Cancelling leaves stoppedAt unset, which keeps it apart from a failure.
        if (cancelled && cancelled())
            break;
        if (!invoice.accountFound) {
            outcome.passedOver << QStringLiteral("Invoice %1: account %2 no longer exists").arg(invoice.invoice).arg(invoice.account);
            continue;
        }
        // Stays false when laying out or printing throws, so an error and a print that answers
        // false stop the run in the same way.
        bool printed = false;
        try {
            printed = report::print(invoiceDocument(invoice, connection));
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
        if (!printed) {
            outcome.stoppedAt = invoice.invoice;
            break;
        }
        outcome.printed << invoice.invoice;
    }
    return outcome;
}

}  // namespace billing

TfrmReprintInvoices::TfrmReprintInvoices(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    using billing::AccountFoundSql;
    using billing::InvoiceAmountSql;
    using billing::PayerJoinsSql;
    // The left join keeps invoices whose client has no health company. NAME1 keeps the company's
    // name apart from the group's NAME. ACCOUNTFOUND and the three kind flags must stay in the
    // select, as currentInvoiceOf() reads them by name.
    IBQuery1.setSQL(
        QStringLiteral("select i.INVNUMBER, i.ACCNUMBER, i.DAT_, p.FIRST, p.SURNAME, g.NAME, h.NAME as NAME1, "
                       "c.NAME as CONTRACTNAME, i.ISGROUPINV, i.ISHEALTHINV, ") +
        InvoiceAmountSql +
        QStringLiteral(" as AMOUNT, coalesce(i.PARTPAID, 0) as PARTPAID, i.DATEPAID, i.ISCONTRACTINV, i.INVCOMNUM, "
                       "p.COMNUMBER, ") +
        AccountFoundSql + QStringLiteral(" as ACCOUNTFOUND from INVOICE i ") + PayerJoinsSql +
        QStringLiteral("left join HEALTHCO h on h.COMNUMBER = p.COMNUMBER "
                       "where i.DAT_ between :date1 and :date2 and i.WRITTENOFF is distinct from '1' "
                       "order by i.INVNUMBER"));
    // Hooked to the query, so each opening has its transaction without FormActivate() having to
    // start one.
    IBQuery1.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    IBQuery1.afterOpen = [this](db::Query&) { showColumns(); };
    setupUi();
    // The dialog also works without a main window, just without its help page.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Reprint_Invoices.htm"));
}

TfrmReprintInvoices::~TfrmReprintInvoices() = default;

void TfrmReprintInvoices::setupUi()
{
    setWindowTitle(QStringLiteral("Invoices for re-printing"));
    resize(1100, 640);
    InvoiceGrid = new grid::DataGrid;
    InvoiceGrid->setMultiSelect(true);
    InvoiceGrid->setKeyField(QStringLiteral("INVNUMBER"));
    UsePlainRowColours(*InvoiceGrid);
    InvoiceGrid->setYesNoColumn(QStringLiteral("ISGROUPINV"));
    InvoiceGrid->setYesNoColumn(QStringLiteral("ISHEALTHINV"));
    InvoiceGrid->setSummary(QStringLiteral("INVNUMBER"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    // The key names the stored layout that restoreLayout() reads, so it is set first.
    InvoiceGrid->setLayoutKey(settings::UserSettings().subKey(QStringLiteral("InvoiceReprints")));
    InvoiceGrid->restoreLayout();
    InvoiceGrid->setDataset(&IBQuery1);

    const auto button = [this](const QString& caption, auto slot) {
        auto* b = new QPushButton(caption);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    CancelRun = button(QStringLiteral("Cancel Run"), &TfrmReprintInvoices::CancelRunClick);
    // Print() enables this button for the length of a "Reprint All" only.
    CancelRun->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(QStringLiteral("Reprint All"), &TfrmReprintInvoices::ReprintAllClick));
    buttons->addWidget(button(QStringLiteral("Reprint Selected"), &TfrmReprintInvoices::ReprintSelectedClick));
    buttons->addWidget(CancelRun);
    buttons->addStretch();
    // QDialog::reject ends in done(), so this button also commits the reading transaction.
    buttons->addWidget(button(QStringLiteral("Close"), &QDialog::reject));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("These are the invoices for re-printing")));
    layout->addWidget(InvoiceGrid, 1);
    layout->addLayout(buttons);
}

void TfrmReprintInvoices::showColumns()
{
    ShowColumns(*InvoiceGrid, {{"INVNUMBER", "Invoice"},
                               {"ACCNUMBER", "Account"},
                               {"DAT_", "Date"},
                               {"FIRST", "First"},
                               {"SURNAME", "Surname"},
                               {"NAME", "Group"},
                               {"NAME1", "Health Co"},
                               {"CONTRACTNAME", "Contract"},
                               {"ISGROUPINV", "Group Inv?"},
                               {"ISHEALTHINV", "Health Inv?"},
                               {"AMOUNT", "Total"},
                               {"PARTPAID", "Part paid"},
                               {"DATEPAID", "Date Paid"}});
    ShowAsMoney(IBQuery1, {"AMOUNT", "PARTPAID"});
}

// An open list is kept when the dialog is shown again. If the last read failed, the query is still
// closed and showing the dialog tries once more.
void TfrmReprintInvoices::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!IBQuery1.isOpen())
        FormActivate();
}

// May be called again after the dates change: closing the query first makes the new range take
// effect. An empty result leaves the query open, which is why the reprint buttons test for both
// closed and empty.
void TfrmReprintInvoices::FormActivate()
{
    ui::BusyCursor busy;
    try {
        IBQuery1.close();
        IBQuery1.setParam(QStringLiteral("date1"), ReprintFrom);
        IBQuery1.setParam(QStringLiteral("date2"), ReprintTo);
        IBQuery1.open();
        if (IBQuery1.isEmpty())
            ui::dialogs().info(QStringLiteral("No invoices match that date range"));
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

// The rows are copied before anything prints, so the run does not depend on where the list stands
// while events are handled between invoices. The walk moves the query, hence the saved row that is
// put back afterwards.
void TfrmReprintInvoices::ReprintAllClick()
{
    if (!IBQuery1.isOpen() || IBQuery1.isEmpty()) {
        ui::dialogs().info(QStringLiteral("No invoices to reprint"));
        return;
    }
    std::vector<billing::ReprintInvoice> invoices;
    const int current = IBQuery1.currentRow();
    for (IBQuery1.first(); !IBQuery1.eof(); IBQuery1.next())
        invoices.push_back(billing::currentInvoiceOf(IBQuery1));
    IBQuery1.setCurrentRow(current);
    print(invoices, true);
}

void TfrmReprintInvoices::ReprintSelectedClick()
{
    if (!IBQuery1.isOpen() || IBQuery1.isEmpty()) {
        ui::dialogs().info(QStringLiteral("No invoices to reprint"));
        return;
    }
    std::vector<billing::ReprintInvoice> invoices;
    // The callback reads IBQuery1 and not the grid, so it relies on the grid placing the query on
    // the selected row before each call.
    InvoiceGrid->forEachSelectedRow([&] {
        invoices.push_back(billing::currentInvoiceOf(IBQuery1));
        return true;
    });
    print(invoices, false);
}

void TfrmReprintInvoices::print(const std::vector<billing::ReprintInvoice>& invoices, bool cancellable)
{
    // A press of "Cancel Run" in an earlier run leaves this true, and the next run would stop
    // before its first invoice.
    cancelled_ = false;
    CancelRun->setEnabled(cancellable);
    std::function<bool()> cancelled;
    if (cancellable) {
        cancelled = [this] {
            // The run occupies the thread that handles clicks. Without this call a press would
            // wait until the run was over.
            QCoreApplication::processEvents();  // "Cancel Run" can be pressed between invoices
            return cancelled_;
        };
    }
    outcome_ = billing::reprint(invoices, DataModule2->IBDatabase1, cancelled);
    CancelRun->setEnabled(false);
    const QString message = outcome_.message(QStringLiteral("reprinted"));
    if (!message.isEmpty())
        ui::dialogs().info(message);
}

// Accepting, rejecting and closing the window all come through here, so the transaction that read
// the list ends with the dialog. If the list was never read there may be no transaction to commit.
void TfrmReprintInvoices::done(int result)
{
    if (IBTransaction1.active())
        IBTransaction1.commit();
    QDialog::done(result);
}
