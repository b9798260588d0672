/*
 * Each command reads the row its list stands on, stops with a message when that row does not suit
 * it, and otherwise does its database work as one transaction. Most go through
 * onSharedTransaction, which works on the data module's shared transaction and reopens the shared
 * lists; the write-offs and the invoicing of selected health company lines use other transactions
 * and reopen their own lists. Work that has to stop half-way throws CommandStopped, so the
 * numbers, stamps and rows made so far go with the rollback. Paying and editing are left to modal
 * windows, which are given the invoice number before they run.
 */
#include "billing/accountcommands.h"

#include "billing/add_payment.h"
#include "billing/invoiceeditor.h"
#include "billing/paymentengine.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDateEdit>
#include <QTableView>

#include <optional>
#include <stdexcept>

namespace billing {

namespace {

// A command that cannot go on: its text is shown, and everything it did is
// rolled back.
class CommandStopped : public std::runtime_error {
public:
    // The text is carried as UTF-8 in what(). Code that throws this shows no message of its own,
    // or the user would see it twice.
    explicit CommandStopped(const QString& text) : std::runtime_error(text.toStdString()) {}
};

void reopenShared() { DataModule2->ReopenLookups(); }

// The command's work on the shared transaction: committed and the shared
// lists reopened; on any failure the message, a rollback and the lists
// reopened, so nothing of it is left.
bool onSharedTransaction(const std::function<void()>& work)
{
    // The answer is true only when the work was committed. SpeedButton29Click reports success on
    // it, and ToolButton3Click and ToolButton23Click set InvoiceCreated on it.
    return db::runInTransaction(DataModule2->IBTransaction1, work, reopenShared);
}

// Both tests are needed: a closed list has no row to ask about, and an open one may stand on none,
// which shows as a negative index.
bool hasRow(const db::Query& list) { return list.isOpen() && list.currentRow() >= 0; }

// A null answer has two meanings: the list has no current row, or the column is null in that row.
// Callers that must tell them apart, such as unpaidInvoice, first make sure of the row through
// chosenInvoice.
QVariant valueOf(const db::Query& list, const char* column)
{
    return hasRow(list) ? list.field(QLatin1String(column)).value() : QVariant();
}

// A null flag turns into an empty text and so counts as not set, the same reading that "is
// distinct from '1'" gives in the SQL of ToolButton2Click.
bool isOne(const QVariant& flag) { return flag.toString() == QLatin1String("1"); }

// Gives 0 when the patient list is closed or has no current row, because a null value converts to
// 0.
int currentClient() { return valueOf(DataModule2->Patient_search, "ACCNUMBER").toInt(); }

// The invoice a list stands on; tells the user when there is none.
std::optional<int> chosenInvoice(const db::Query& invoices)
{
    const QVariant number = valueOf(invoices, "INVNUMBER");
    if (number.isNull()) {
        ui::dialogs().info(QStringLiteral("There is no invoice selected."));
        return std::nullopt;
    }
    return number.toInt();
}

// The invoice of the list, unless it is paid already (the user is told).
std::optional<int> unpaidInvoice(const db::Query& invoices)
{
    // When there is no invoice, chosenInvoice has already said so. The test of invoice before
    // DATEPAID keeps a missing row from being read as an unpaid invoice.
    const std::optional<int> invoice = chosenInvoice(invoices);
    if (invoice && !valueOf(invoices, "DATEPAID").isNull()) {
        ui::dialogs().info(QStringLiteral("Invoice number %1 is already paid.").arg(*invoice));
        return std::nullopt;
    }
    return invoice;
}

void runProcedure(db::StoredProc& procedure, std::initializer_list<std::pair<const char*, QVariant>> params)
{
    // The data module's procedures are used again from call to call, so values of an earlier run
    // are dropped before the new ones are set. Output values are read from the same object after
    // this returns, as ToolButton3Click does for its invoice number.
    procedure.clearParams();
    for (const auto& [name, value] : params)
        procedure.setParam(QLatin1String(name), value);
    procedure.execProc();
}

// For procedures the data module has no object for. It runs inside the transaction given and does
// not commit; that stays with the caller's runInTransaction.
void runProcedure(const QString& name, std::initializer_list<std::pair<const char*, QVariant>> params,
                  db::Transaction& transaction)
{
    db::StoredProc procedure(transaction.connection(), &transaction);
    procedure.setProcedureName(name);
    runProcedure(procedure, params);
}

// A treatment line of the events page as the invoicing commands see it.
struct SelectedLine {
    // A copy of the row's values, so the commands can check and count the selection without moving
    // the treatment list again.
    int treatment = 0;
    bool invoiced = false;
    bool group = false, health = false, contract = false;
};

QList<SelectedLine> selectedLines()
{
    QList<SelectedLine> lines;
    const db::Query& treatments = Datamodule3->treatmentquery;
    // The callback is given no row: it reads the treatment query, relying on the grid to put that
    // query on each selected row in turn.
    mainform->EventsGrid->forEachSelectedRow([&] {
        SelectedLine line;
        line.treatment = valueOf(treatments, "TREATNUM").toInt();
        line.invoiced = !valueOf(treatments, "INVNUMBER").isNull();
        line.group = isOne(valueOf(treatments, "ISGROUPTREAT"));
        line.health = isOne(valueOf(treatments, "ISHEALTHTREAT"));
        line.contract = isOne(valueOf(treatments, "ISCONTRACTTREAT"));
        lines << line;
        return true;
    });
    return lines;
}

void reopenTreatments()
{
    // The client is read anew, so the list follows the patient now current. An error is shown here
    // and goes no further; at both calls in ToolButton33Click no work is open that it would have
    // to undo.
    db::Query& treatments = Datamodule3->treatmentquery;
    try {
        treatments.close();
        treatments.setParam(QStringLiteral("account"), currentClient());
        treatments.open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void openPaymentWindow(int invoice, bool group, bool useOverpayment, bool logOnly)
{
    // The window is obtained by reference, not built here, so all four settings are written on
    // each call and none is left from an earlier payment.
    TAddPayment& window = PaymentWindow();
    window.PayInvoiceNumber = invoice;
    window.IsGroupPayment = group;
    window.UseOverpayment = useOverpayment;
    window.LogOnly = logOnly;
    ui::execModal(window);
}

void unpay(int invoice)
{
    onSharedTransaction([invoice] {
        runProcedure(QStringLiteral("UNPAY_INVOICE"), {{"INVOICE", invoice}}, DataModule2->IBTransaction1);
    });
}

// The main window's write-off commands run on a transaction of their own.
void writeOff(const QString& procedure, int invoice)
{
    // The procedure runs and commits apart from the shared transaction, so the shared lists are
    // not reopened. Only the invoice list is read again, to show the new state.
    db::Transaction writeofftransaction(DataModule2->IBDatabase1);
    db::runInTransaction(
        writeofftransaction,
        [&] { runProcedure(procedure, {{"INVOICENUMBER", invoice}}, writeofftransaction); },
        [] {
            // The error is caught inside this step, so a list that will not open is reported by
            // itself and is not taken for a failed write-off.
            db::Query& invoices = DataModule2->getinvoices;
            try {
                invoices.close();
                invoices.setParam(QStringLiteral("account"), currentClient());
                invoices.open();
            } catch (const std::exception& e) {
                ShowErrorMessage(e);
            }
        });
}

void markInvoice(const char* healthFlag)
{
    db::Query& invoices = DataModule2->getinvoices;
    // Checked before the transaction begins, since edit() below needs a current row to work on.
    // The number itself is not used: the change goes through the list's own row.
    if (!chosenInvoice(invoices))
        return;
    // The list comes back on the invoice (kept by its number).
    onSharedTransaction([&] {
        invoices.edit();
        invoices.field(QStringLiteral("ISHEALTHINV")).setValue(QLatin1String(healthFlag));
        invoices.post();
    });
}

void editInvoice(const db::Query& invoices)
{
    const std::optional<int> invoice = chosenInvoice(invoices);
    if (!invoice)
        return;
    TInvEditor editor(mainform);
    editor.EditInvoiceNumber = *invoice;
    ui::execModal(editor);
    // The editor saved on its own transaction: the lists show its changes.
    for (db::Query* list : {&DataModule2->getinvoices, &DataModule2->GetGroupInvoices, &Datamodule3->treatmentquery}) {
        // The try stands inside the loop so that one list failing to reopen does not keep the
        // others from showing the changes. A list that was closed stays closed.
        try {
            if (list->isOpen())
                list->reopen();
        } catch (const std::exception& e) {
            ShowErrorMessage(e);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- events page

void ToolButton2Click()
{
    const int client = currentClient();
    bool invoiced = false;
    onSharedTransaction([&] {
        // The lines are counted first, so a client with nothing to invoice gets a message and
        // GenInvoice is not run. "is distinct from" matters here: with "<> '1'" a line whose flag
        // is null would drop out of the count.
        db::Query uninvoiced(DataModule2->IBDatabase1, &DataModule2->IBTransaction1);
        uninvoiced.setSQL(QStringLiteral(
            "select count(*) from pattreat where accnumber = :account and invnumber is null "
            "and isgrouptreat is distinct from '1' and ishealthtreat is distinct from '1' "
            "and iscontracttreat is distinct from '1'"));
        uninvoiced.setParam(QStringLiteral("account"), client);
        uninvoiced.open();
        invoiced = uninvoiced.fieldAt(0).asInteger() > 0;
        uninvoiced.close();
        if (!invoiced)
            throw CommandStopped(QStringLiteral("There were no treatments to invoice"));
        runProcedure(DataModule2->GenInvoice, {{"ACCOUNT", client}});
    });
    if (invoiced)
        InvoiceCreated = true;
}

void ToolButton3Click()
{
    // The lines are looked at before an invoice number is taken, so a
    // refused selection uses no number.
    const QList<SelectedLine> lines = selectedLines();
    QList<int> toInvoice;
    // One line with another payer refuses the whole selection, while a line already invoiced is
    // only left out. Of three private lines with one invoiced, two go on the invoice; add a group
    // line and none do.
    bool otherPayer = false;
    for (const SelectedLine& line : lines) {
        otherPayer = otherPayer || line.group || line.health || line.contract;
        if (!line.invoiced && !line.group && !line.health && !line.contract)
            toInvoice << line.treatment;
    }
    if (otherPayer || toInvoice.isEmpty()) {
        ui::dialogs().warning(QStringLiteral(
            "Sorry, these treatments could not be invoiced\rCheck to see if the treatment is uninvoiced and that\r"
            "the treatments are not group or health company treatments"));
        return;
    }
    const int client = currentClient();
    const bool invoiced = onSharedTransaction([&] {
        // The procedure takes no parameters and returns the new invoice number in its output named
        // ACCOUNT. It is drawn inside the transaction, ahead of the lines that are stamped with
        // it.
        runProcedure(DataModule2->getinvoicenumber, {});
        const int invoice = DataModule2->getinvoicenumber.output(QStringLiteral("ACCOUNT")).toInt();
        for (int treatment : toInvoice)
            runProcedure(DataModule2->genpartialinvoice, {{"NUMBER", treatment}, {"INVOICE", invoice}});
        // A line invoiced meanwhile at another station is not taken again;
        // with none left there is no invoice to make.
        db::Query stamped(DataModule2->IBDatabase1, &DataModule2->IBTransaction1);
        // Run on the same transaction as the stamping, so it sees the lines just given this number
        // although nothing is committed yet.
        stamped.setSQL(QStringLiteral("select count(*) from pattreat where invnumber = :invoice"));
        stamped.setParam(QStringLiteral("invoice"), invoice);
        stamped.open();
        if (stamped.fieldAt(0).asInteger() == 0)
            throw CommandStopped(QStringLiteral("There were no treatments to invoice"));
        stamped.close();
        // NUMBER means the invoice here, whereas for genpartialinvoice above it means the
        // treatment. This comes last, when the lines already carry the invoice number.
        runProcedure(DataModule2->gensingleinvoice, {{"NUMBER", invoice}, {"ACCOUNT", client}});
    });
    if (invoiced)
        InvoiceCreated = true;
}

void ToolButton33Click()
{
    const QList<SelectedLine> lines = selectedLines();
    if (lines.isEmpty())
        return;
    QList<int> toInvoice;
    for (const SelectedLine& line : lines) {
        if (!line.invoiced && line.health)
            toInvoice << line.treatment;
    }
    // Stricter than ToolButton3Click: every selected line must be an uninvoiced health company
    // line. With five selected, one of them private and one already invoiced, three remain and the
    // message counts 2.
    if (toInvoice.size() != lines.size()) {
        ui::dialogs().info(QStringLiteral("You have selected %1 non health company treaments.\r"
                                          "Please ensure that only health company treatments are selected")
                               .arg(lines.size() - toInvoice.size()));
        reopenTreatments();
        return;
    }
    const int client = currentClient();
    TDatamodule3& data = *Datamodule3;
    // The number, the line updates and the invoice row are one unit on the health transaction,
    // which reopens no lists itself; reopenTreatments follows below.
    const bool invoiced = db::runInTransaction(data.HealthTransaction, [&] {
        runProcedure(data.getinvoicenumber, {});
        const int invoice = data.getinvoicenumber.output(QStringLiteral("ACCOUNT")).toInt();
        for (int treatment : toInvoice) {
            data.UpdateIndividualHealth.setParam(QStringLiteral("invoice"), invoice);
            data.UpdateIndividualHealth.setParam(QStringLiteral("num"), treatment);
            data.UpdateIndividualHealth.execSQL();
            // Each update must change exactly one row. A single line that does not match stops the
            // command and undoes the lines before it, where ToolButton3Click goes on with those
            // that are left.
            if (data.UpdateIndividualHealth.rowsAffected() != 1)
                throw CommandStopped(QStringLiteral("Treatment %1 has been invoiced meanwhile.").arg(treatment));
        }
        data.InsertInvoice.setParam(QStringLiteral("invoice"), invoice);
        data.InsertInvoice.setParam(QStringLiteral("account"), client);
        data.InsertInvoice.execSQL();
    });
    if (invoiced)
        InvoiceCreated = true;
    // Reached after success and failure alike, so the list shows the lines as the database now has
    // them.
    reopenTreatments();
}

void ToolButton23Click()
{
    // The company's number is both the test and the value passed on as HEALTHNUM.
    const QVariant company = valueOf(DataModule2->Patient_search, "COMNUMBER");
    if (company.isNull()) {
        ui::dialogs().info(QStringLiteral("This patient is not assigned to a Health Company"));
        return;
    }
    const int client = currentClient();
    if (onSharedTransaction([&] {
            runProcedure(DataModule2->invoiceprivatehealth, {{"ACCOUNT", client}, {"HEALTHNUM", company}});
        }))
        InvoiceCreated = true;
}

// ---------------------------------------------------------------- account page

void Payinvoice1Click()
{
    if (const std::optional<int> invoice = unpaidInvoice(DataModule2->getinvoices))
        openPaymentWindow(*invoice, false, false, false);
}

void SpeedButton9Click()
{
    if (const std::optional<int> invoice = unpaidInvoice(DataModule2->getinvoices))
        openPaymentWindow(*invoice, false, true, false);
}

// A logged payment belongs to no invoice, so 0 is passed and no row needs to be selected.
void SpeedButton10Click() { openPaymentWindow(0, false, false, true); }

void UnpayInvoice1Click()
{
    const std::optional<int> invoice = chosenInvoice(DataModule2->getinvoices);
    if (!invoice)
        return;
    const QString question = QStringLiteral(
        "You have selected to unpay this invoice\rUnpaying an invoice will delete the payments for this invoice AND \r"
        "remove any payments made to practitioners based on those payments\r"
        "Are you sure you wish to unpay this invoice?");
    if (ui::dialogs().question(question) == ui::Answer::Yes)
        unpay(*invoice);
}

void SendinvoicetoHealthCompany1Click()
{
    // Only marking as health company needs this test; marking as private writes "0" whatever
    // company the patient has.
    if (valueOf(DataModule2->Patient_search, "COMNUMBER").isNull()) {
        ui::dialogs().info(QStringLiteral("This patient is not assigned to a Health Company"));
        return;
    }
    markInvoice("1");
}

void Convertinvoicetoprivate1Click() { markInvoice("0"); }

void SpeedButton29Click()
{
    grid::DataGrid& grid = *mainform->PaymentsGrid;
    QList<int> payments;
    // The keys are the payment numbers given to the engine. They are copied before the work
    // starts, so reopening the lists cannot change what is assigned.
    for (const QVariant& key : grid.selectedKeys())
        payments << key.toInt();
    if (payments.isEmpty())
        return;
    db::Query& invoices = DataModule2->getinvoices;
    const std::optional<int> invoice = chosenInvoice(invoices);
    if (!invoice)
        return;
    if (!valueOf(invoices, "DATEPAID").isNull()) {
        ui::dialogs().info(QStringLiteral("This invoice is already paid"));
        return;
    }
    // The amounts are read again, under lock, in the one transaction.
    const bool assigned = onSharedTransaction([&] {
        PaymentEngine engine(DataModule2->IBTransaction1, InvoiceAmount::Lines);
        engine.assign(*invoice, payments);
    });
    // After a failure the selection is left as it was, so the user can try again; it is cleared
    // only once the payments are assigned.
    if (!assigned)
        return;
    grid.view().clearSelection();
    ui::dialogs().info(QStringLiteral("Payments successfully assigned"));
}

void ToolButton27Click()
{
    const db::Query& invoices = DataModule2->getinvoices;
    const std::optional<int> invoice = chosenInvoice(invoices);
    if (!invoice)
        return;
    if (!valueOf(invoices, "DATEPAID").isNull()) {
        ui::dialogs().info(QStringLiteral("This invoice has already been settled"));
        return;
    }
    if (ui::dialogs().question(QStringLiteral("You have selected to write this invoice off, continue?")) == ui::Answer::Yes)
        writeOff(QStringLiteral("RIGHTOFFINVOICE"), *invoice);
}

void ToolButton28Click()
{
    const db::Query& invoices = DataModule2->getinvoices;
    const std::optional<int> invoice = chosenInvoice(invoices);
    if (!invoice)
        return;
    // Judged by the row as the list shows it. A null WRITTENOFF counts as not written off.
    if (!isOne(valueOf(invoices, "WRITTENOFF"))) {
        ui::dialogs().info(QStringLiteral("This invoice was never written off!"));
        return;
    }
    writeOff(QStringLiteral("UNWRITEOFFINVOICE"), *invoice);
}

void patinvoiceeditorClick() { editInvoice(DataModule2->getinvoices); }

// ---------------------------------------------------------------- Groups page

void ToolButton16Click()
{
    const QVariant group = valueOf(DataModule2->GetGroups, "ACCNUMBER");
    if (group.isNull()) {
        ui::dialogs().info(QStringLiteral("There is no group selected."));
        return;
    }
    // Any answer other than Yes ends the command and points the user to the preview.
    if (ui::dialogs().question(
            QStringLiteral("Have you confirmed that ALL treatments have been marked as \"group\" correctly?")) !=
        ui::Answer::Yes) {
        ui::dialogs().info(QStringLiteral("Click on \"Preview Uninvoiced Group Treatments\" to check before invoicing"));
        return;
    }
    // The date chosen on the page is passed as the procedure's STARTDATE. It is read before the
    // work begins, as are the other inputs of these commands.
    const QDate upTo = mainform->GroupDate->date();
    onSharedTransaction([&] { runProcedure(DataModule2->InvoiceGroup, {{"STARTDATE", upTo}, {"GROUPNUM", group}}); });
}

void PayInvoice2Click()
{
    if (const std::optional<int> invoice = unpaidInvoice(DataModule2->GetGroupInvoices))
        openPaymentWindow(*invoice, true, false, false);
}

void UnpayInvoice2Click()
{
    // The group list comes back on the same group (kept by its account).
    if (const std::optional<int> invoice = chosenInvoice(DataModule2->GetGroupInvoices))
        unpay(*invoice);
}

void InvoiceEditorButtonClick() { editInvoice(DataModule2->GetGroupInvoices); }

}  // namespace billing
