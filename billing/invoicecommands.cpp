/*
 * Carries out the invoice commands of the main window: showing or printing an invoice, and giving
 * one its comment. Each command reads its invoice number from the current row of a list, tells the
 * user when there is none, and otherwise goes on to ShowInvoice or ChooseInvoiceComment. The
 * account page commands work from getinvoices and the events page commands from treatmentquery,
 * and the client is the current row of Patient_search. The comment change runs in a transaction,
 * after which the caller's lists are opened again.
 */
#include "billing/invoicecommands.h"

#include "billing/qrmdform.h"
#include "billing/selectinvoicecomment.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

namespace billing {

namespace {

// A closed or empty list gives a null value, so callers need only one isNull test and never read a
// field without a row.
QVariant currentValue(db::Query& list, const char* column)
{
    if (!list.isOpen() || list.isEmpty())
        return {};
    return list.field(QLatin1String(column)).value();
}

int currentClient()
{
    return DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).value().toInt();
}

// The client's selected invoice on the account page; null when there is none.
QVariant selectedInvoice()
{
    const QVariant number = currentValue(DataModule2->getinvoices, "INVNUMBER");
    if (number.isNull())
        ui::dialogs().info(QStringLiteral("There is no invoice selected."));
    return number;
}

}  // namespace

void ShowInvoice(int invoice, int account, bool duplicate, report::Destination destination)
{
    TQRMDForm form;
    // The form takes its inputs from these members, so they are set before Print or Preview.
    form.InvoiceNumber = invoice;
    form.InvoiceAccount = account;
    form.DuplicateInvoice = duplicate;
    if (destination == report::Destination::Printer)
        form.Print();
    else
        form.Preview(mainform);
}

void SpeedButton3Click(report::Destination destination)
{
    const QVariant invoice = selectedInvoice();
    if (!invoice.isNull())
        ShowInvoice(invoice.toInt(), currentClient(), false, destination);
}

void SpeedButton11Click(report::Destination destination)
{
    const QVariant invoice = selectedInvoice();
    if (!invoice.isNull())
        ShowInvoice(invoice.toInt(), currentClient(), true, destination);
}

void ToolButton4Click(report::Destination destination)
{
    db::Query& lines = Datamodule3->treatmentquery;
    // The contract and group flags are tested before the invoice number, so an uninvoiced contract
    // line is sent to the Contracts page rather than reported as not invoiced. With no current row
    // both tests fail, and the null number below gives the message.
    if (currentValue(lines, "ISCONTRACTTREAT").toString() == QLatin1String("1")) {
        ui::dialogs().info(QStringLiteral("Please preview Contract invoices from the Contracts page"));
        return;
    }
    if (currentValue(lines, "ISGROUPTREAT").toString() == QLatin1String("1")) {
        ui::dialogs().info(QStringLiteral("Please preview Group invoices from the Groups page"));
        return;
    }
    const QVariant invoice = currentValue(lines, "INVNUMBER");
    if (invoice.isNull()) {
        ui::dialogs().info(QStringLiteral("Sorry, this treatment has not been invoiced"));
        return;
    }
    ShowInvoice(invoice.toInt(), currentClient(), false, destination);
}

void ChooseInvoiceComment(db::Query& invoices)
{
    ChooseInvoiceComment(invoices, DataModule2->IBTransaction1, [] { DataModule2->ReopenLookups(); });
}

void ChooseInvoiceComment(db::Query& invoices, db::Transaction& transaction, const std::function<void()>& reopen)
{
    const QVariant invoice = currentValue(invoices, "INVNUMBER");
    if (invoice.isNull()) {
        ui::dialogs().info(QStringLiteral("There is no invoice selected."));
        return;
    }
    TSelectInvoiceComment dialog(mainform);
    // An invoice without a comment has a null here, which becomes 0.
    dialog.CurrentComment = currentValue(invoices, "INVCOMNUM").toInt();
    ui::execModal(dialog);
    const int comment = dialog.SelectedComment;
    // A number below 1 means nothing was chosen, so the invoice is left as it was.
    if (comment < 1)
        return;
    const QString question = QStringLiteral("You have selected comment number %1\r\"%2\"\rUpdate invoice settings?")
                                 .arg(comment)
                                 .arg(dialog.SelectedCommentText);
    if (ui::dialogs().question(question) != ui::Answer::Yes)
        return;
    // Set before the update, because the reopening that follows reads the list again and would
    // otherwise lose the place.
    invoices.setKeptKey(invoice);  // the list comes back on the invoice
    db::runInTransaction(
        transaction,
        [&] {
            db::Query update(transaction.connection(), &transaction);
            // The parameter called invoice holds the comment number; invoicenum picks the row to
            // change.
            update.setSQL(QStringLiteral("update invoice set invcomnum = :invoice where invnumber = :invoicenum"));
            update.setParam(QStringLiteral("invoice"), comment);
            update.setParam(QStringLiteral("invoicenum"), invoice);
            update.execSQL();
        },
        reopen);
}

void SpeedButton25Click()
{
    const QVariant invoice = currentValue(Datamodule3->treatmentquery, "INVNUMBER");
    if (invoice.isNull()) {
        ui::dialogs().info(QStringLiteral("This treatment is uninvoiced"));
        return;
    }
    db::Query& invoices = DataModule2->getinvoices;
    try {
        // The account page's list may not have been opened yet. One that is already open is
        // searched as it stands.
        if (!invoices.isOpen()) {
            invoices.setParam(QStringLiteral("account"), currentClient());
            invoices.open();
        }
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    // This also moves the list onto the invoice, which matters because ChooseInvoiceComment works
    // on the current row.
    if (!invoices.locate(QStringLiteral("INVNUMBER"), {invoice})) {
        ui::dialogs().warning(QStringLiteral("Invoice not found"));
        return;
    }
    ChooseInvoiceComment(invoices);
}

}  // namespace billing
