/*
 * Builds a group's invoice, or its receipt once paid, with one section for each member treated.
 * The constructor prepares the queries, the bands and the totals; the text functions it hands over
 * read the form's state while the report is laid out. Before a print, QuickRep1BeforePrint()
 * clears the last invoice and reads the settings, then openData() fetches the lines, invoice,
 * comment and group, and fillHeading() fills the title band from them. That order matters, since
 * paid() and the heading depend on the rows read earlier. InvoiceNumber has to be set first.
 */
#include "billing/groupinvoice.h"

#include "billing/invoicetexts.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/db/error.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDate>

using billing::documentFont;
using billing::documentText;
using billing::kDocumentWidth;

namespace invoice
{

// The account, title, name and first address line are written even when empty, and the columns
// after them only when not null, each led by a comma. A member with a POSTCODE but no ADD2 to ADD4
// reads ADD1, a comma and the postcode. With details on, up to five more columns follow, the last
// being NAME, which the query takes from healthco.
QString memberLine(const report::Row& line, bool details)
{
    const auto text = [&](const char* column) { return line.text(QLatin1String(column)); };
    const auto set = [&](const char* column) { return !line.isNull(QLatin1String(column)); };
    QString member = QStringLiteral("Account: ") + text("ACCNUMBER") + QLatin1Char(' ') + text("TITLE") +
                     QLatin1Char(' ') + text("FIRST") + QLatin1Char(' ') + text("SURNAME") + QLatin1Char(' ');
    if (set("DOB"))
        member +=
            QStringLiteral("DOB ") + ui::formatDate(line.value(QStringLiteral("DOB")).toDate()) + QLatin1Char(' ');
    member += text("ADD1");
    const auto append = [&](const char* column, const QString& label = {}) {
        if (set(column))
            member += QStringLiteral(", ") + label + text(column);
    };
    for (const char* column : {"ADD2", "ADD3", "ADD4", "POSTCODE", "GROUPREGNO"})
        append(column);
    if (details) {
        append("REFERRAL");
        append("HOSREFNUM");
        append("TYPEPAT");
        append("HOBBY", QStringLiteral("Work related? "));
        append("NAME");
    }
    return member;
}

GroupSummary groupSummary(bool useVat, bool paid, Money charges, Money vat, const QVariant& partPaid, qint64 contacts)
{
    GroupSummary summary;
    summary.total = QStringLiteral("Invoice total:  ") + charges.toString();
    summary.contacts = QStringLiteral("Total number of contacts: ") + QString::number(contacts);
    if (useVat) {
        summary.vat = QStringLiteral("VAT ") + vat.toString();
        // What is still owed, or what was received once paid: the lines and
        // their VAT less what had been paid on account.
        const Money owed = charges + vat - Money::fromVariant(partPaid);
        summary.due = (paid ? QStringLiteral("Received ") : QStringLiteral("Total Due ")) + owed.toString();
    }
    return summary;
}

}  // namespace invoice

TGroupInvoice::TGroupInvoice() : TGroupInvoice(DataModule2->IBDatabase1) {}

TGroupInvoice::TGroupInvoice(db::Connection& connection)
    : DocumentForm(connection),
      IBQuery1(connection, &transaction),
      IBQuery2(connection, &transaction),
      group(connection, &transaction)
{
    // Sorting by surname and then account keeps each member's lines together even when two members
    // share a surname; the ACCNUMBER section relies on it. The condition on isgrouptreat drops the
    // empty row that the left join gives for an invoice without lines, so such an invoice yields
    // no rows at all.
    IBQuery1.setSQL(QStringLiteral(
        "select pattreat.dat_, pattreat.line, pattreat.vat, pattreat.charge, "
        "patper.accnumber, patper.title, patper.first, patper.surname, patper.groupregno, patper.dob, "
        "patper.add1, patper.add2, patper.add3, patper.add4, patper.postcode, patper.referral, patper.hosrefnum, "
        "patper.typepat, patper.hobby, physio.first as phyfirst, physio.surname as physurname, healthco.name, "
        "invoice.invnumber, invoice.dat_ as invoicedate, invoice.datepaid, invoice.partpaid, invoice.invcomnum "
        "from invoice left join pattreat on pattreat.invnumber = invoice.invnumber "
        "left join patper on patper.accnumber = pattreat.accnumber "
        "left join healthco on healthco.comnumber = patper.comnumber "
        "left join physio on physio.phynumber = pattreat.phynumber "
        "where invoice.invnumber = :invoicenum and pattreat.isgrouptreat = '1' "
        "order by patper.surname, patper.accnumber, pattreat.dat_, pattreat.treatnum"));
    IBQuery2.setSQL(QStringLiteral("select * from invcom where invcomnum = :com"));
    group.setSQL(QStringLiteral("select * from GROUP_ where ACCNUMBER = :account"));

    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    setupTitleBand();
    setupLines();
    setupSummary();
    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 8;
    documentText(
        footer, QRectF(0, 2, kDocumentWidth, 5), [this](const report::Row&) { return setting("FOOTER"); },
        documentFont(9, true, true), Qt::AlignHCenter);
}

void TGroupInvoice::setupTitleBand()
{
    report::Band& band = QuickRep1.titleBand();
    band.height = 100;
    // The number line is asked for because fillHeading() writes to it; otherwise its pointer would
    // stay null.
    heading_.design(band, true);
}

void TGroupInvoice::setupLines()
{
    report::Band& header = QuickRep1.columnHeader();
    header.height = 7;
    const QFont bold = documentFont(10, true);
    const std::pair<const char*, QRectF> captions[] = {{"Date", QRectF(0, 1, 25, 5)},
                                                       {"Treatment", QRectF(26, 1, 84, 5)},
                                                       {"Treated by", QRectF(111, 1, 48, 5)},
                                                       {"Charge", QRectF(159.6, 1, 25, 5)}};
    for (const auto& [caption, rect] : captions)
        documentText(header, rect, bold, caption == QLatin1String("Charge") ? Qt::AlignRight : Qt::AlignLeft).text =
            QLatin1String(caption);
    header.addRule(6.5, 0, kDocumentWidth);

    // One section per member, in the order of the lines.
    report::Group& member = QuickRep1.addGroup(QStringLiteral("ACCNUMBER"));
    member.header.height = 7;
    // MemberDetails is read when the section prints, so the value fillHeading() sets for this
    // print is the one used.
    report::TextElement& name = documentText(
        member.header, QRectF(0, 1.5, kDocumentWidth, 5),
        [this](const report::Row& row) { return invoice::memberLine(row, MemberDetails); }, documentFont(9, true));
    name.stretch = true;

    const QFont font = documentFont(9);
    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    detail.addField(QRectF(0, 0, 25, 5), QStringLiteral("DAT_"), report::format::shortDate()).font = font;
    report::TextElement& line = detail.addField(QRectF(26, 0, 84, 5), QStringLiteral("LINE"));
    line.font = font;
    line.stretch = true;
    documentText(
        detail, QRectF(111, 0, 48, 5),
        [](const report::Row& row) {
            return row.text(QStringLiteral("PHYFIRST")) + QLatin1Char(' ') + row.text(QStringLiteral("PHYSURNAME"));
        },
        font);
    report::TextElement& charge =
        detail.addField(QRectF(159.6, 0, 25, 5), QStringLiteral("CHARGE"), report::format::money());
    charge.font = font;
    charge.alignment = Qt::AlignRight;

    // The first total belongs to the member group and serves that section; the other two run over
    // the whole invoice. The pointers are set here, before the footer and summary functions read
    // them at layout.
    memberCharges_ = &QuickRep1.addTotal(QStringLiteral("CHARGE"), &member);
    charges_ = &QuickRep1.addTotal(QStringLiteral("CHARGE"));
    vat_ = &QuickRep1.addTotal(QStringLiteral("VAT"));

    member.footer.height = 11;
    member.footer.addRule(0.5, 110, kDocumentWidth);
    documentText(
        member.footer, QRectF(84.6, 1, 100, 5),
        [this](const report::Row&) { return QStringLiteral("Patient total:  ") + memberCharges_->sum().toString(); },
        font, Qt::AlignRight);
    documentText(
        member.footer, QRectF(0, 1, 80, 5),
        [this](const report::Row&) {
            // This counts lines, not days: two treatments on one date count as 2.
            return QStringLiteral("Number of contacts: ") + QString::number(memberCharges_->count());
        },
        font);
}

void TGroupInvoice::setupSummary()
{
    report::Band& band = QuickRep1.summary();
    band.height = 32;
    band.addRule(1, 0, kDocumentWidth);
    // Worked out afresh for each text, since the sums, the payment state and the settings are
    // known only at layout. charges_ gives both the sum and the number of contacts.
    const auto summary = [this] {
        return invoice::groupSummary(setting("USEVAT") == QLatin1String("1"), paid(), charges_->sum(), vat_->sum(),
                                     invoice_.value(QStringLiteral("PARTPAID")), charges_->count());
    };
    const QFont font = documentFont(10);
    using Text = QString invoice::GroupSummary::*;
    double top = 2;
    // The three amounts stand at 2, 7 and 12 mm, each picked by a pointer to its member of
    // GroupSummary; due is the bold one.
    for (Text part : {&invoice::GroupSummary::total, &invoice::GroupSummary::vat, &invoice::GroupSummary::due}) {
        documentText(
            band, QRectF(84.6, top, 100, 5), [summary, part](const report::Row&) { return summary().*part; },
            part == &invoice::GroupSummary::due ? documentFont(10, true) : font, Qt::AlignRight);
        top += 5;
    }
    documentText(
        band, QRectF(0, 2, 80, 5), [summary](const report::Row&) { return summary().contacts; }, font);
    // Starts at 19 mm, below the last amount, which ends at 17, and may grow with its text.
    report::TextElement& comment = documentText(
        band, QRectF(0, 19, kDocumentWidth, 5), [this](const report::Row&) { return comment_; }, font);
    comment.stretch = true;
}

bool TGroupInvoice::paid() const
{
    // A payment date makes the document a receipt; a part payment alone does not.
    return !invoice_.isNull(QStringLiteral("DATEPAID"));
}

void TGroupInvoice::QuickRep1BeforePrint()
{
    // A failed read must not leave the former invoice's data to print under the new number.
    invoice_ = group_ = report::Row();
    comment_.clear();
    // Without the practice's settings the document is not shown: the error
    // is reported where it is previewed or printed.
    openConfig();
    applyPixelMargins();
    openData();
    fillHeading();
}

// The lines, the comment and the group. What cannot be read is shown, and
// the invoice prints with what could.
void TGroupInvoice::openData()
{
    // Declared outside the try so that rows read before an error still reach the report.
    std::vector<report::Row> lines;
    try {
        IBQuery1.close();
        IBQuery1.setParam(QStringLiteral("invoicenum"), InvoiceNumber);
        IBQuery1.open();
        for (IBQuery1.first(); !IBQuery1.eof(); IBQuery1.next())
            lines.push_back(report::currentRow(IBQuery1));
        // The invoice itself, also when it holds no group lines.
        db::Query invoice(transaction.connection(), &transaction);
        invoice.setSQL(QStringLiteral("select * from invoice where invnumber = :invoice"));
        invoice.setParam(QStringLiteral("invoice"), InvoiceNumber);
        invoice.open();
        invoice_ = report::currentRow(invoice);
        IBQuery2.close();
        // Needs the invoice row just read, which says which comment belongs to it.
        IBQuery2.setParam(QStringLiteral("com"), invoice_.value(QStringLiteral("INVCOMNUM")));
        IBQuery2.open();
        comment_ = report::currentRow(IBQuery2).text(QStringLiteral("DESCRIP"));
        // The group billed: the one asked for, else the invoice's own account.
        group.close();
        // With GroupAccount 12, group 12 is read; with 0, the invoice's ACCNUMBER decides.
        group.setParam(QStringLiteral("account"),
                       GroupAccount > 0 ? GroupAccount : invoice_.value(QStringLiteral("ACCNUMBER")).toInt());
        group.open();
        group_ = report::currentRow(group);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    // Placed after the try so that a paid invoice gets the receipt text in place of its own
    // comment, even when a read after the invoice row failed.
    if (paid())
        comment_ = setting("RECEIPTDES");
    // The report gets the rows themselves, not the query, so its layout does not depend on the
    // cursor.
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(std::move(lines)));
}

void TGroupInvoice::fillHeading()
{
    const QString practice = setting("PRACNAME");
    // The details show when the user settings hold a value named after the practice; its presence
    // decides, whatever it contains. An empty practice name switches them off.
    MemberDetails = !practice.isEmpty() && settings::UserSettings().valueExists(practice);

    // Headed paper: the heading starts EDITSIZE millimetres down the paper,
    // without the practice's name.
    heading_.fill(QuickRep1.titleBand(), heading(), QStringLiteral("INVHEADERG"), true,
                  PracticeHeader::Address::TelephoneAndFax);
    heading_.billTo->setLines(billing::presentLines(group_, {"NAME", "ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}));

    const QString prefix = setting("INVOICEPREFIX");
    // A reprint keeps the invoice's own date but shows the current day as the print date.
    heading_.dateLine->text = QStringLiteral("Invoice Date: ") +
                              ui::formatDate(invoice_.value(QStringLiteral("DAT_")).toDate()) +
                              QStringLiteral(" Printed on: ") + ui::formatDate(QDate::currentDate());
    heading_.numberLine->text = QStringLiteral("Invoice Number: ") + prefix + QString::number(InvoiceNumber);
    heading_.accountLine->text = QStringLiteral("Account:") + group_.text(QStringLiteral("ACCNUMBER"));
    // The boxed title and the report's title both follow paid(), so they agree with the comment
    // and the wording of the amount due.
    heading_.title->text = paid() ? QStringLiteral("Receipt") : QStringLiteral("Invoice");
    QuickRep1.title = (paid() ? QStringLiteral("Receipt for group invoice ") : QStringLiteral("Group invoice ")) +
                      prefix + QString::number(InvoiceNumber);
}
