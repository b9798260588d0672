/*
 * Prints a one-page-wide summary of chosen invoices for one client and works out the balance, type
 * and written-off amount of each line. The constructor sets the queries and lays out the bands
 * once; QuickRep1BeforePrint() fills them from SummaryAccount and SummaryInvoiceList, which must
 * be set by then. The invoices are collected as rows in memory and handed to the report as a list,
 * so the column functions need nothing but a row. What is owed on an invoice shows under "Balance"
 * or under "Written off", not under both.
 */
#include "billing/repselectableinvoices.h"

#include "billing/debts.h"
#include "platform/db/error.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

using billing::documentFont;
using billing::documentText;

namespace {

// Letter is 215.9 mm wide, and two margins of 12.7 leave 190.5. The margins set before printing
// and the last column, 166 + 24.5, must agree with this.
constexpr double kWidth = 190.5;  // between the margins of Letter paper

Money owedOn(const report::Row& invoice)
{
    return billing::owed(Money::fromVariant(invoice.value(QStringLiteral("INVOICETOTAL"))),
                         invoice.value(QStringLiteral("PARTPAID")));
}

// Only the text "1" counts as written off.
bool writtenOff(const report::Row& invoice)
{
    return invoice.text(QStringLiteral("WRITTENOFF")) == QLatin1String("1");
}

}  // namespace

namespace invoice {

// A total of 100.00 with 40.00 part paid gives 60.00. Once DATEPAID is set the balance is zero,
// even though PARTPAID may still say 40.00.
Money summaryBalance(const report::Row& invoice)
{
    if (writtenOff(invoice) || !invoice.isNull(QStringLiteral("DATEPAID")))
        return Money();
    return owedOn(invoice);
}

// For that same invoice written off, this gives 60.00 while the balance is zero. Others get an
// empty text, which leaves the cell blank.
QString writtenOffText(const report::Row& invoice)
{
    return writtenOff(invoice) ? owedOn(invoice).toString() : QString();
}

// The health flag is tested first and wins if both flags are set.
QString typeText(const report::Row& invoice)
{
    if (invoice.text(QStringLiteral("ISHEALTHINV")) == QLatin1String("1"))
        return QStringLiteral("Health Co.");
    if (invoice.text(QStringLiteral("ISGROUPINV")) == QLatin1String("1"))
        return QStringLiteral("Group");
    return QStringLiteral("Private");
}

}  // namespace invoice

TfrmSelectableInvoiceSummary::TfrmSelectableInvoiceSummary(db::Connection& connection)
    : DocumentForm(connection), Patient_Search(connection, &transaction), invoice(connection, &transaction)
{
    Patient_Search.setSQL(QStringLiteral("select * from patper where accnumber = :account"));
    // Each invoice by its number, and only one of the account's.
    invoice.setSQL(QStringLiteral("select * from invoice where invnumber = :invoice and accnumber = :account"));
    QuickRep1.page.paper = report::Paper::Letter;
    QuickRep1.title = QStringLiteral("Selected Invoice Summary");
    // The callback holds this form's address, so the form must stay alive while the report prints.
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    design();
}

void TfrmSelectableInvoiceSummary::design()
{
    report::Band& title = QuickRep1.titleBand();
    title.height = 30;
    heading_.design(title, QStringLiteral("Selected Invoice Summary"));
    clientMemo_ = &documentText(title, QRectF(0, 25, 100, 5), documentFont(10));
    // Designed one line high but filled with up to six: the name, four address lines and the
    // postcode.
    clientMemo_->stretch = true;

    using billing::dateOf;
    using billing::moneyOf;
    using billing::textOf;
    // The numbers are each column's left edge and width. A column must start after the one before
    // it ends: "Date" ends at 22 and "Invoice" starts at 23.
    const std::vector<billing::ReportColumn> columns = {
        {QStringLiteral("Date"), 0, 22, Qt::AlignLeft, dateOf("DAT_")},
        {QStringLiteral("Invoice"), 23, 17, Qt::AlignLeft, textOf("INVNUMBER")},
        {QStringLiteral("Invoice Total"), 41, 24, Qt::AlignRight, moneyOf("INVOICETOTAL")},
        {QStringLiteral("Partially paid"), 66, 24, Qt::AlignRight, moneyOf("PARTPAID")},
        {QStringLiteral("Balance"), 91, 24, Qt::AlignRight,
         [](const report::Row& r) { return invoice::summaryBalance(r).toString(); }},
        {QStringLiteral("Type"), 118, 20, Qt::AlignLeft, invoice::typeText},
        {QStringLiteral("Written off"), 139, 24, Qt::AlignRight, invoice::writtenOffText},
        {QStringLiteral("Date Paid"), 166, 24.5, Qt::AlignLeft, dateOf("DATEPAID")},
    };
    report::Band& header = QuickRep1.columnHeader();
    header.height = 8;
    QuickRep1.detail().height = 5;
    billing::addColumns(header, 1, QuickRep1.detail(), columns);
    header.addRule(7, 0, kWidth);
}

void TfrmSelectableInvoiceSummary::QuickRep1BeforePrint()
{
    // The form can print more than once, and the last client's address must not remain.
    clientMemo_->text.clear();
    QuickRep1.page.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    try {
        openConfig();
    } catch (const std::exception&) {
        // Printing goes on without the configuration.
        ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
    }
    heading_.fill(QuickRep1.titleBand(), heading(), PracticeHeader::Address::Plain);
    heading_.printDate->text.prepend(QStringLiteral("Date "));

    // Declared outside the try so that a failed read leaves it invalid and ends in the same stop
    // as a deleted account.
    report::Row client;
    try {
        transaction.ensureStarted();
        Patient_Search.close();
        Patient_Search.setParam(QStringLiteral("account"), SummaryAccount);
        Patient_Search.open();
        client = report::currentRow(Patient_Search);
        Patient_Search.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    if (!client.valid()) {
        ui::dialogs().info(billing::accountGoneText(SummaryAccount) + QStringLiteral(": no summary is printed."));
        // The user has already been told why, and Abort ends the printing before any invoice is
        // read.
        throw db::Abort();
    }
    clientMemo_->setLines(QStringList{billing::presentWords(client, {"TITLE", "FIRST", "SURNAME"})} +
                          billing::presentLines(client, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}));

    std::vector<report::Row> lines;
    try {
        // Lines follow the order of SummaryInvoiceList, and a number listed twice prints twice. A
        // number that is not found on this account adds no line. After a database error the lines
        // read so far are still printed.
        for (int number : SummaryInvoiceList) {
            invoice.close();
            invoice.setParam(QStringLiteral("invoice"), number);
            invoice.setParam(QStringLiteral("account"), SummaryAccount);
            invoice.open();
            if (!invoice.isEmpty())
                lines.push_back(report::currentRow(invoice));
        }
        invoice.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(std::move(lines)));
}
