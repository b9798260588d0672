/*
 * Lays out the contract invoice once, in the constructor, and fills it at each printing. The texts
 * that depend on the invoice are functions reading contract_, invoice_ and servicesMonth_, which
 * QuickRep1BeforePrint loads before the bands print. It opens the settings first, then reads the
 * contract, the invoice and its latest line date, and finally fills the heading from them. Whether
 * the invoice has a paid date decides between the invoice and the receipt wording.
 */
#include "billing/contractinvoice.h"

#include "billing/invoicetexts.h"
#include "core/datamod.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

using billing::documentFont;
using billing::documentText;
using billing::kDocumentWidth;

namespace invoice
{

QString monthAndYear(const QDate& date)
{
    static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
    if (!date.isValid())
        return {};
    // Months count from 1 and the names from 0. The year is padded to four digits, so 5 March 2024
    // gives "March 2024".
    return QStringLiteral("%1 %2").arg(QLatin1String(names[date.month() - 1])).arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString contractServices(const QDate& month)
{
    if (!month.isValid())
        return QStringLiteral("For contract services for");
    return QStringLiteral("For contract services for ") + monthAndYear(month);
}

}  // namespace invoice

TfmrContractInvoice::TfmrContractInvoice() : TfmrContractInvoice(DataModule2->IBDatabase1) {}

// The three queries share the base class's transaction, which is constructed before them, so one
// commit after printing ends all the reads.
TfmrContractInvoice::TfmrContractInvoice(db::Connection& connection)
    : DocumentForm(connection),
      Patient_Search(connection, &transaction),
      invoicequery(connection, &transaction),
      treatments(connection, &transaction)
{
    Patient_Search.setSQL(QStringLiteral("select * from contracts where contractnum = :account;"));
    invoicequery.setSQL(QStringLiteral("select * from invoice where invnumber = :invoice"));
    treatments.setSQL(QStringLiteral("select max(dat_) from pattreat where invnumber = :invoice"));
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    QuickRep1.titleBand().height = 100;
    heading_.design(QuickRep1.titleBand());

    report::Band& header = QuickRep1.columnHeader();
    header.height = 7;
    documentText(header, QRectF(0, 1, 120, 5), documentFont(10, true)).text = QStringLiteral("Description");
    documentText(header, QRectF(159.6, 1, 25, 5), documentFont(10, true), Qt::AlignRight).text =
        QStringLiteral("Charge");
    header.addRule(6.5, 0, kDocumentWidth);

    // The one line of the invoice.
    report::Band& detail = QuickRep1.detail();
    detail.height = 6;
    // The row handed in is ignored: the text comes from the member, read when the line prints and
    // not when the band is laid out.
    documentText(
        detail, QRectF(0, 0.5, 150, 5),
        [this](const report::Row&) { return invoice::contractServices(servicesMonth_); }, documentFont(10));
    documentText(
        detail, QRectF(159.6, 0.5, 25, 5),
        [this](const report::Row&) {
            return Money::fromVariant(invoice_.value(QStringLiteral("CONTRACTAMOUNT"))).toString();
        },
        documentFont(10), Qt::AlignRight);

    report::Band& summary = QuickRep1.summary();
    summary.height = 16;
    summary.addRule(1, 110, kDocumentWidth);
    documentText(summary, QRectF(110, 2, 45, 5), documentFont(10, true), Qt::AlignRight).text = QStringLiteral("Total");
    documentText(
        summary, QRectF(159.6, 2, 25, 5),
        [this](const report::Row&) {
            return Money::fromVariant(invoice_.value(QStringLiteral("CONTRACTAMOUNT"))).toString();
        },
        documentFont(10, true), Qt::AlignRight);
    // A receipt closes with its own text from the settings, an unpaid invoice with the contract
    // memo. Either may run over several lines, hence the stretch.
    documentText(
        summary, QRectF(0, 9, kDocumentWidth, 5),
        [this](const report::Row&) { return setting(receipt() ? "RECEIPTDES" : "CONTRACTMEMO"); }, documentFont(10))
        .stretch = true;

    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 8;
    documentText(
        footer, QRectF(0, 2, kDocumentWidth, 5), [this](const report::Row&) { return setting("FOOTER"); },
        documentFont(9, true, true), Qt::AlignHCenter);
}

bool TfmrContractInvoice::receipt() const
{
    // Only the paid date counts: an invoice paid in part but without that date still prints as an
    // invoice.
    return !invoice_.isNull(QStringLiteral("DATEPAID"));
}

void TfmrContractInvoice::QuickRep1BeforePrint()
{
    // Cleared first, so that a failed read cannot print the details of the invoice prepared
    // before.
    contract_ = invoice_ = report::Row();
    servicesMonth_ = QDate();
    // Set here as well as in applyPixelMargins, because openConfig may throw before that is
    // reached.
    QuickRep1.page.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    try {
        // Must come first: it starts the transaction the other queries read on and loads the
        // settings that applyPixelMargins uses.
        openConfig();
        applyPixelMargins();
        Patient_Search.close();
        Patient_Search.setParam(QStringLiteral("account"), ContractNumber);
        Patient_Search.open();
        contract_ = report::currentRow(Patient_Search);
        invoicequery.close();
        invoicequery.setParam(QStringLiteral("invoice"), InvoiceNumber);
        invoicequery.open();
        invoice_ = report::currentRow(invoicequery);
        // The month served: that of the latest line, else the invoice's own date.
        treatments.close();
        treatments.setParam(QStringLiteral("invoice"), InvoiceNumber);
        treatments.open();
        // An aggregate gives one row even when the invoice has no lines; its value is then null
        // and the date invalid, which leads to the fallback below. With lines of 3 and 28 February
        // on an invoice dated 1 March, the services are for February.
        servicesMonth_ = treatments.fieldAt(0).asDate();
    } catch (const std::exception&) {
        // A failure in any of these reads ends here. The printing is not cancelled: the document
        // goes on with whatever was read before the error.
        ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
    }
    if (!servicesMonth_.isValid())
        servicesMonth_ = invoice_.value(QStringLiteral("DAT_")).toDate();
    fillHeading();
    // The single line.
    QuickRep1.setDataSource(std::make_unique<report::CountDataSource>(1));
}

void TfmrContractInvoice::fillHeading()
{
    // Headed paper: the heading starts EDITSIZE millimetres down the paper,
    // without the practice's name, notes and address.
    heading_.fill(QuickRep1.titleBand(), heading(), QStringLiteral("INVHEADERP"), false,
                  PracticeHeader::Address::Invoice);
    // The name always takes the first line, even when blank; empty address lines are dropped so
    // that the address has no gaps.
    heading_.billTo->setLines(QStringList{contract_.text(QStringLiteral("NAME"))} +
                              billing::presentLines(contract_, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}));

    heading_.dateLine->text =
        QStringLiteral("Invoice date: ") + ui::formatDate(invoice_.value(QStringLiteral("DAT_")).toDate());
    heading_.accountLine->text = QStringLiteral("Account: ") + contract_.text(QStringLiteral("CONTRACTNUM"));
    const QString prefix = setting("INVOICEPREFIX");
    heading_.title->text = invoice::title(prefix, InvoiceNumber, receipt());
    // The report's own title, apart from the one on the page. With prefix "C" and number 512 an
    // unpaid invoice is called "Contract invoice C512".
    QuickRep1.title = receipt() ? heading_.title->text
                                : QStringLiteral("Contract invoice ") + prefix + QString::number(InvoiceNumber);
}
