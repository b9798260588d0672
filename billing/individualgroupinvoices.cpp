/*
 * Lets the user pick members of a group and makes and prints an invoice for each. The opener sets
 * IndividualGroup and IndividualUpTo before showing the window; the first show event loads the
 * members from them and closes the window again if there are none. A click on the button turns the
 * selected rows into accounts with names, passes them to the invoicing run with callbacks for
 * errors and printing, then reloads the list and reports the result. IBTransaction1 serves the
 * member list, while the run is given only the connection.
 */
#include "billing/individualgroupinvoices.h"

#include "billing/gridcolumns.h"
#include "billing/groupinvoice.h"
#include "core/datamod.h"
#include "platform/db/error.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

TfrmIndividualGroupInvoices::TfrmIndividualGroupInvoices(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      members(DataModule2->IBDatabase1, &IBTransaction1),
      invoicing(DataModule2->IBDatabase1)
{
    members.setSQL(billing::MemberInvoicing::membersSql());
    members.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    members.afterOpen = [this](db::Query& q) {
        ShowColumns(*MembersGrid, {{"ACCNUMBER", "Account"},
                                   {"FIRST", "First"},
                                   {"SURNAME", "Surname"},
                                   {"TREATMENTS", "Tmnt #"},
                                   {"TOTAL", "Total"}});
        q.field(QStringLiteral("TOTAL")).setCurrency(true);
    };

    setWindowTitle(QStringLiteral("Group Individual Invoicing"));
    resize(900, 600);
    setWindowState(windowState() | Qt::WindowMaximized);
    auto* heading = new QLabel(
        QStringLiteral("To select multiple patients to invoice click the first patient, hold down the shirt key and "
                       "click the last patient for the set."));
    heading->setWordWrap(true);
    MembersGrid = new grid::DataGrid;
    UsePlainRowColours(*MembersGrid);
    MembersGrid->setMultiSelect(true);
    MembersGrid->setKeyField(QStringLiteral("ACCNUMBER"));
    MembersGrid->setDataset(&members);
    MembersGrid->setSummary(QStringLiteral("TREATMENTS"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    MembersGrid->setSummary(QStringLiteral("TOTAL"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    InvoiceAndPrint = new QPushButton(QStringLiteral("Invoice and Print"));
    connect(InvoiceAndPrint, &QPushButton::clicked, this, &TfrmIndividualGroupInvoices::InvoiceAndPrintClick);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(InvoiceAndPrint);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(MembersGrid, 1);
    layout->addLayout(buttons);
}

TfrmIndividualGroupInvoices::~TfrmIndividualGroupInvoices() = default;

void TfrmIndividualGroupInvoices::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TfrmIndividualGroupInvoices::openMembers()
{
    // Closed first so that the new parameters take effect; this runs at the start and again after
    // each invoicing run.
    members.close();
    members.setParam(QStringLiteral("group"), IndividualGroup);
    members.setParam(QStringLiteral("upto"), IndividualUpTo);
    members.open();
}

void TfrmIndividualGroupInvoices::FormActivate()
{
    try {
        openMembers();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // A list that failed to open ends like an empty one: this message, the button off and the
    // window closed.
    if (!members.isOpen() || members.isEmpty()) {
        ui::dialogs().info(QStringLiteral("No patients require invoicing for this group"));
        InvoiceAndPrint->setEnabled(false);
        // Closes once the window's showing is over.
        QTimer::singleShot(0, this, &QDialog::reject);
    }
}

std::vector<billing::RunAccount> TfrmIndividualGroupInvoices::selectedMembers()
{
    QVariantList selected = MembersGrid->selectedKeys();
    // With no row selected, the row the list stands on is used. An empty or closed list gives no
    // members at all.
    if (selected.isEmpty() && members.isOpen() && !members.isEmpty())
        selected << members.field(QStringLiteral("ACCNUMBER")).value();
    std::vector<billing::RunAccount> chosen;
    for (const QVariant& key : selected) {
        const auto text = [&](const char* column) {
            // The names are looked up by key, because the selected rows need not include the one
            // the list stands on.
            return members.lookup(QStringLiteral("ACCNUMBER"), {key}, QLatin1String(column)).toString();
        };
        billing::RunAccount member;
        member.account = key.toInt();
        // Trimming removes the joining space when a part is blank: an empty FIRST with SURNAME
        // "Smith" gives "Smith", not " Smith".
        member.name = (text("FIRST") + QLatin1Char(' ') + text("SURNAME")).trimmed();
        chosen.push_back(member);
    }
    return chosen;
}

void TfrmIndividualGroupInvoices::InvoiceAndPrintClick()
{
    // Taken before the run, because the names come from the list as it stands now and the number
    // chosen is needed later for the printing message.
    const std::vector<billing::RunAccount> chosen = selectedMembers();
    invoicing.failed = [](const billing::RunAccount&, const QString& error) { ui::dialogs().info(error); };
    // A printer that fails stops the invoicing; what is made is counted.
    invoicing.print = [this](int invoice, const billing::RunAccount&) {
        TGroupInvoice document;
        // The group's account is set explicitly, since 0 would make the document use the invoice's
        // own account. The result of Print goes back to the run, which decides from it whether to
        // go on.
        document.InvoiceNumber = invoice;
        document.GroupAccount = IndividualGroup;
        return document.Print();
    };
    const billing::MemberInvoicing::Outcome outcome = invoicing.run(IndividualGroup, chosen, IndividualUpTo);
    try {
        // Reloaded whatever the outcome, as invoices may have been made even when printing
        // stopped.
        openMembers();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // The next click then starts from a fresh choice, or from the current row if nothing is
    // selected.
    MembersGrid->view().clearSelection();
    // After a printing failure the user sees both this warning and the total of what was created.
    if (outcome.run.stop == billing::RunOutcome::Stop::PrintingFailed)
        ui::dialogs().warning(billing::printingStoppedText(outcome.run, int(chosen.size())));
    ui::dialogs().info(QString::number(outcome.run.created.size()) +
                       QStringLiteral(" invoices created successfully. Total value = ") + outcome.value.toString());
}

void TfrmIndividualGroupInvoices::done(int result)
{
    // Ends the transaction the member list was read in, whichever way the window is closed.
    if (IBTransaction1.active())
        IBTransaction1.commit();
    QDialog::done(result);
}
