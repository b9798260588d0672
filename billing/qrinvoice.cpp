/*
 * Lays out and fills a one-row reminder letter for a single invoice. The constructor builds the
 * bands once; setInvoice then copies one invoice's figures into the Reminder members, while
 * ReminderComment is set separately. QuickRep1BeforePrint writes the practice and addressee texts
 * at each run, and the figures come from lambdas that read the members as the page is made. The
 * inputs must therefore be in place before the report is run.
 */
#include "billing/qrinvoice.h"

#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDate>

using billing::documentFont;
using billing::documentText;
using billing::kDocumentWidth;

TQRReminders::TQRReminders(db::Connection& connection) : DocumentForm(connection), healthco(connection, &transaction)
{
    healthco.setSQL(QStringLiteral("select * from healthco where comnumber = :account"));
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    design();
}

// Turns the kind into three flags, of which at most one is set; a private invoice sets none. All
// three are written every time, so nothing of the previous invoice's kind remains.
void TQRReminders::setInvoice(const billing::ReminderInvoice& invoice)
{
    ReminderInvoice = invoice.invoice;
    ReminderAccount = invoice.account;
    ReminderIsGroup = invoice.kind == billing::InvoiceKind::Group;
    ReminderIsHealth = invoice.kind == billing::InvoiceKind::Health;
    ReminderIsContract = invoice.kind == billing::InvoiceKind::Contract;
    ReminderDate = invoice.date;
    ReminderPaid = invoice.partPaid;
    ReminderTotal = invoice.amount;
}

// The reverse of setInvoice. Should a caller set more than one flag directly, contract wins over
// group and group over health.
billing::InvoiceKind TQRReminders::kind() const
{
    if (ReminderIsContract)
        return billing::InvoiceKind::Contract;
    if (ReminderIsGroup)
        return billing::InvoiceKind::Group;
    return ReminderIsHealth ? billing::InvoiceKind::Health : billing::InvoiceKind::Private;
}

void TQRReminders::design()
{
    report::Band& title = QuickRep1.titleBand();
    title.height = 96;
    designTitleHeight_ = title.height;
    practiceName_ = &documentText(title, QRectF(0, 0, kDocumentWidth, 10), documentFont(16, true), Qt::AlignHCenter);
    practiceNotes_ = &documentText(title, QRectF(0, 11, kDocumentWidth, 5), documentFont(9, false, true), Qt::AlignHCenter);
    practiceAddress_ = &documentText(title, QRectF(114.6, 18, 70, 5), documentFont(9), Qt::AlignRight);
    practiceAddress_->stretch = true;
    addressee_ = &documentText(title, QRectF(0, 30, 95, 5), documentFont(10));
    addressee_->stretch = true;
    printDate_ = &documentText(title, QRectF(0, 64, 95, 5), documentFont(9));
    provider_ = &documentText(title, QRectF(0, 69, 95, 5), documentFont(9));
    reference_ = &documentText(title, QRectF(104.6, 58, 80, 5), documentFont(9));
    reference_->stretch = true;
    invoiceTitle_ = &documentText(title, QRectF(0, 88, kDocumentWidth, 6), documentFont(11, true), Qt::AlignHCenter);

    // The invoice overdue, printed once.
    report::Band& detail = QuickRep1.detail();
    detail.height = 17;
    documentText(detail, QRectF(0, 2, kDocumentWidth, 7), documentFont(12, true)).text = QStringLiteral("Overdue Account");
    // Amounts are worked out as the row prints: a total of 120.00 with 50.00 received gives 70.00
    // overdue. The last column ends at 146 + 38.6 = 184.6, level with the address block at 114.6 +
    // 70.
    const std::vector<billing::ReportColumn> columns = {
        {QStringLiteral("Invoice"), 0, 35, Qt::AlignLeft,
         [this](const report::Row&) { return setting("INVOICEPREFIX") + QString::number(ReminderInvoice); }},
        {QStringLiteral("Date"), 36, 30, Qt::AlignLeft, [this](const report::Row&) { return ui::formatDate(ReminderDate); }},
        {QStringLiteral("Amount"), 70, 35, Qt::AlignRight, [this](const report::Row&) { return ReminderTotal.toString(); }},
        {QStringLiteral("Total received"), 108, 35, Qt::AlignRight,
         [this](const report::Row&) { return ReminderPaid.toString(); }},
        {QStringLiteral("Overdue"), 146, 38.6, Qt::AlignRight,
         [this](const report::Row&) { return (ReminderTotal - ReminderPaid).toString(); }},
    };
    // The values sit in a child band under the headings.
    report::Band& values = detail.addChild();
    values.height = 7;
    billing::addColumns(detail, 11, values, columns);
    detail.addRule(16.5, 0, kDocumentWidth);

    // With one invoice to a letter, the total is the same difference as in the Overdue column, not
    // a sum over rows.
    report::Band& summary = QuickRep1.summary();
    summary.height = 20;
    summary.addRule(1, 108, kDocumentWidth);
    documentText(summary, QRectF(108, 2, 35, 6), documentFont(11, true), Qt::AlignRight).text = QStringLiteral("Total:");
    documentText(summary, QRectF(146, 2, 38.6, 6), [this](const report::Row&) {
        return (ReminderTotal - ReminderPaid).toString();
    }, documentFont(11, true), Qt::AlignRight);
    documentText(summary, QRectF(0, 12, kDocumentWidth, 5), [this](const report::Row&) { return ReminderComment; },
                 documentFont(10))
        .stretch = true;

    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 8;
    documentText(footer, QRectF(0, 2, kDocumentWidth, 5), [this](const report::Row&) { return setting("FOOTER"); },
                 documentFont(9, true, true), Qt::AlignHCenter);
}

void TQRReminders::QuickRep1BeforePrint()
{
    // On headed paper the practice address is not written below, so without this a reused form
    // would still print the one from an earlier run.
    for (report::TextElement* memo : {addressee_, reference_, practiceAddress_, provider_})
        memo->text.clear();
    QuickRep1.page.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    report::Row account, company;
    try {
        openConfig();
        heading().applyMargins(QuickRep1.page);
        account = billing::readAccount(transaction, kind(), ReminderAccount);
        // Only a health invoice needs the company, and its number comes from the account just
        // read, so a missing account skips the query.
        if (kind() == billing::InvoiceKind::Health && account.valid()) {
            healthco.close();
            healthco.setParam(QStringLiteral("account"), account.value(QStringLiteral("COMNUMBER")));
            healthco.open();
            company = report::currentRow(healthco);
        }
    } catch (const std::exception&) {
        // Printing goes on after the message: account and company keep whatever was read, or stay
        // empty.
        ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
    }

    report::Band& title = QuickRep1.titleBand();
    // Takes back the shift of the previous run, so that shifts do not add up: a band left at 110
    // moves by -14 and is 96 again. The new shift is measured from the practice name, so this must
    // come first.
    title.shiftDown(-(title.height - designTitleHeight_));
    const bool headed = heading().headedPaper();
    if (headed)
        title.shiftDown(heading().headedPaperShift(practiceName_->rect.top()));
    practiceName_->text = headed ? QString() : setting("PRACNAME");
    heading().styleName(*practiceName_, !headed);
    practiceNotes_->text = setting("PRACNOTES");
    if (!headed)
        practiceAddress_->setLines(heading().addressLines(PracticeHeader::Address::Telephone));
    invoiceTitle_->text = setting("INVOICETIT");
    printDate_->text = ui::formatDate(QDate::currentDate());

    const billing::ReminderAddress to = billing::reminderAddress(kind(), account, company);
    addressee_->setLines(to.addressee);
    reference_->setLines(to.reference);
    provider_->text = to.provider;
    QuickRep1.title = QStringLiteral("Reminder ") + setting("INVOICEPREFIX") + QString::number(ReminderInvoice);
    // One row makes the detail band print once; its values come from the members, not from the
    // row.
    QuickRep1.setDataSource(std::make_unique<report::CountDataSource>(1));
}
