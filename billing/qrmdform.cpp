/*
 * Prints one invoice, or a receipt once it is paid, from the database through a banded report. The
 * constructor prepares the queries, reads the user's display settings and builds the layout,
 * leaving much of the text to lambdas that read members when a band prints. Each run goes through
 * QuickRep1BeforePrint, which loads the practice, client, company and invoice rows, fills the
 * title band from them and then reads the comment and lines. InvoiceNumber and InvoiceAccount must
 * be set before that. The queries share one read-only transaction, started before a run and
 * committed after it.
 */
#include "billing/qrmdform.h"

#include "core/datamod.h"
#include "platform/settings/settings.h"
#include "platform/ui/colours.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDate>

using report::FrameAll;
using report::FrameBottom;

namespace {

// 210 mm less two margins of 12.7 gives 184.6. openHeading sets the same margins, and the
// right-hand elements are placed to end here, such as the charge at 159.6 + 25.
constexpr double kWidth = 184.6;  // between the margins of an A4 page

// The did-not-attend mark: a ticked box.
const QString kTickedBox = QStringLiteral("\u2611");

QFont arial(int size, bool bold = false, bool italic = false)
{
    QFont font(QStringLiteral("Arial"), size);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

report::TextElement& text(report::Band& band, const QRectF& rect, const QString& fixed, const QFont& font,
                          Qt::Alignment alignment = Qt::AlignLeft)
{
    report::TextElement& element = band.addText(rect, fixed);
    element.font = font;
    element.alignment = alignment;
    return element;
}

// The function is called as the band prints, so it sees the invoice of the current run although
// the layout is built only once.
report::TextElement& computed(report::Band& band, const QRectF& rect, std::function<QString(const report::Row&)> value,
                              const QFont& font, Qt::Alignment alignment = Qt::AlignLeft)
{
    report::TextElement& element = text(band, rect, QString(), font, alignment);
    element.value = std::move(value);
    return element;
}

}  // namespace

TQRMDForm::TQRMDForm() : TQRMDForm(DataModule2->IBDatabase1) {}

TQRMDForm::TQRMDForm(db::Connection& connection)
    : transaction(connection),
      config(connection, &transaction),
      Patient_Search(connection, &transaction),
      invoicequery(connection, &transaction),
      treatments(connection, &transaction),
      invoicecomment(connection, &transaction),
      healthco(connection, &transaction)
{
    transaction.setReadOnly(true);
    config.setSQL(QStringLiteral("select * from CONFIG"));
    Patient_Search.setSQL(QStringLiteral("select * from patper where accnumber = :account;"));
    invoicequery.setSQL(QStringLiteral("select * from invoice where invnumber = :invoice"));
    // The left join keeps lines without a practitioner. TREATNUM settles the order of lines with
    // the same date and rank, so reprints list them alike.
    treatments.setSQL(QStringLiteral(
        "select pattreat.TREATNUM, pattreat.ACCNUMBER, pattreat.DAT_, pattreat.LINE, pattreat.CHARGE, "
        "pattreat.INVNUMBER, pattreat.VATCODE, pattreat.PICKED, pattreat.SELECTED, pattreat.CHOSEN, pattreat.NOTE, "
        "pattreat.PHYNUMBER, pattreat.DNA, pattreat.EPISODE, pattreat.ISPAID, pattreat.AMOUNT, pattreat.VAT, "
        "pattreat.RANKORDER, pattreat.CLAIM, pattreat.AUTHCODE, pattreat.ISGROUPTREAT, pattreat.ISHEALTHTREAT, "
        "physio.title, physio.first, physio.surname, physio.qualificat "
        "from pattreat left join physio on physio.phynumber = pattreat.phynumber "
        "where invnumber = :invoice "
        "order by dat_, RANKORDER, TREATNUM"));
    invoicecomment.setSQL(QStringLiteral("select descrip from invcom where invcomnum = :commentnumber"));
    healthco.setSQL(QStringLiteral("select * from healthco where comnumber = :comnumber"));

    const settings::UserSettings key;
    // Settings are read when the form is made, so a later change in them reaches only a form made
    // afterwards. The second value is the default for a setting not stored.
    ShowPractitioner = key.readBool(QStringLiteral("ShowPractitioner"), true);
    ShowPrivatePractitioner = key.readBool(QStringLiteral("ShowPrivatePractitioner"), true);
    ShowDNA = key.readBool(QStringLiteral("showdna"), false);
    const int windowText = int(0xFF000008u);
    InvoiceFontColour = ui::colourFromValue(key.readInt(QStringLiteral("InvoiceFontColour"), windowText));

    setupReport();
    // Colours the elements that exist by now, so it must follow setupReport.
    applyFontColour();
    DuplicateInvoice = false;
}

TQRMDForm::~TQRMDForm() = default;

// ---- Design ----

void TQRMDForm::setupReport()
{
    QuickRep1.page.paper = report::Paper::A4;
    // An invoice without lines still prints, with its heading and totals.
    QuickRep1.printIfEmpty = true;
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    // What the document read is not kept open while it is shown.
    QuickRep1.afterPrint = [this] {
        if (transaction.active())
            transaction.commit();
    };
    setupTitleBand();
    setupLines();
    setupSummary();

    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 8;
    text(footer, QRectF(0, 2, kWidth, 5), QString(), arial(9, true, true), Qt::AlignHCenter).value =
        [this](const report::Row&) { return heading_.text(QStringLiteral("FOOTER")); };
}

void TQRMDForm::setupTitleBand()
{
    report::Band& band = QuickRep1.titleBand();
    band.height = 115;
    designTitleHeight_ = band.height;

    PracticeName = &text(band, QRectF(0, 0, kWidth, 10), QString(), arial(16, true), Qt::AlignHCenter);
    PracticeNotes = &text(band, QRectF(0, 11, kWidth, 5), QString(), arial(9, false, true), Qt::AlignHCenter);
    PracticeAddress = &text(band, QRectF(114.6, 18, 70, 32), QString(), arial(9), Qt::AlignRight);
    PracticeAddress->wordWrap = true;
    BillTo = &text(band, QRectF(0, 30, 95, 30), QString(), arial(10));
    BillTo->wordWrap = true;
    // The box runs from 104.6 to 184.6 and its text from 106.6 to 182.6, leaving 2 mm at either
    // side; move the two together.
    ReferenceBox = &band.addShape(QRectF(104.6, 52, 80, 30));
    Reference = &text(band, QRectF(106.6, 53, 76, 28), QString(), arial(9));
    Reference->wordWrap = true;

    DateLine = &text(band, QRectF(0, 64, 100, 5), QString(), arial(9));
    AccountLine = &text(band, QRectF(0, 69, 100, 5), QString(), arial(9));
    ProviderLine = &text(band, QRectF(0, 74, 100, 5), QString(), arial(9));
    HospitalLine = &text(band, QRectF(0, 79, 100, 5), QString(), arial(9));

    InvoiceTitle = &text(band, QRectF(0, 86, kWidth, 6), QString(), arial(11, true), Qt::AlignHCenter);
    TitleBox = &band.addShape(QRectF(0, 93, kWidth, 9));
    Title = &text(band, QRectF(0, 93, kWidth, 9), QString(), arial(12, true), Qt::AlignHCenter | Qt::AlignVCenter);
    HealthCoLine = &text(band, QRectF(0, 104, kWidth, 5), QString(), arial(10, true));
    ClaimLine = &text(band, QRectF(0, 109, kWidth, 5), QString(), arial(10, true));
}

// The headings and the detail fields repeat the same offsets, 0, 26, 111, 124 and 159.6, so a
// column has to be moved in both bands.
void TQRMDForm::setupLines()
{
    report::Band& header = QuickRep1.columnHeader();
    header.height = 7;
    const QFont bold = arial(10, true);
    text(header, QRectF(0, 1, 25, 5), QStringLiteral("Date"), bold);
    text(header, QRectF(26, 1, 84, 5), QStringLiteral("Description"), bold);
    // A column switched off goes blank but keeps its width; the description does not grow into it.
    computed(header, QRectF(111, 1, 12, 5), [this](const report::Row&) { return ShowDNA ? QStringLiteral("DNA") : QString(); },
             bold, Qt::AlignHCenter);
    computed(header, QRectF(124, 1, 35, 5),
             [this](const report::Row&) { return practitionerShown() ? QStringLiteral("Treated by") : QString(); }, bold);
    text(header, QRectF(159.6, 1, 25, 5), QStringLiteral("Charge"), bold, Qt::AlignRight);
    header.addRule(6.5, 0, kWidth);

    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    const QFont font = arial(9);
    detail.addField(QRectF(0, 0, 25, 5), QStringLiteral("DAT_"), report::format::shortDate()).font = font;
    report::TextElement& line = detail.addField(QRectF(26, 0, 84, 5), QStringLiteral("LINE"));
    line.font = font;
    line.stretch = true;
    computed(detail, QRectF(111, 0, 12, 5), [this](const report::Row& row) {
        return ShowDNA && row.text(QStringLiteral("DNA")) == QLatin1String("1") ? kTickedBox : QString();
    }, font, Qt::AlignHCenter);
    report::TextElement& by = computed(detail, QRectF(124, 0, 35, 5), [this](const report::Row& row) {
        return practitionerShown() ? invoice::practitioner(row) : QString();
    }, font);
    by.stretch = true;
    report::TextElement& charge = detail.addField(QRectF(159.6, 0, 25, 5), QStringLiteral("CHARGE"), report::format::money(true));
    charge.font = font;
    charge.alignment = Qt::AlignRight;
    // The report adds these up over the lines. VAT has no column of its own but is needed in the
    // summary.
    charges_ = &QuickRep1.addTotal(QStringLiteral("CHARGE"));
    vat_ = &QuickRep1.addTotal(QStringLiteral("VAT"));
}

void TQRMDForm::setupSummary()
{
    report::Band& band = QuickRep1.summary();
    band.height = 30;
    band.addRule(1, 110, kWidth);
    // Worked out when the summary is about to print, because the two sums are complete only after
    // the last line. The labels and amounts below read summary_, which is filled here.
    band.beforePrint = [this](const report::Row&) {
        invoice::Amounts amounts;
        amounts.useVat = heading_.text(QStringLiteral("USEVAT")) == QLatin1String("1");
        // Follows the payment date alone: a duplicate of a paid invoice loses its receipt title
        // but still counts as paid in the amounts.
        amounts.paid = !invoice_.isNull(QStringLiteral("DATEPAID"));
        amounts.partPaid = invoice_.value(QStringLiteral("PARTPAID"));
        amounts.charges = charges_->sum();
        amounts.vat = vat_->sum();
        amounts.invoiceTotal = Money::fromVariant(invoice_.value(QStringLiteral("INVOICETOTAL")));
        summary_ = invoice::summary(amounts);
        return true;
    };
    const QFont font = arial(10);
    const QFont bold = arial(10, true);
    using Field = QString invoice::Summary::*;
    // Each pair names a label and its amount in invoice::Summary. The rows start at 2, 7, 12 and
    // 17, with the balance in bold; the last ends at 22, clear of the comment at 24.
    const std::pair<Field, Field> rows[] = {{&invoice::Summary::totalLabel, &invoice::Summary::total},
                                            {&invoice::Summary::vatLabel, &invoice::Summary::vat},
                                            {&invoice::Summary::receivedLabel, &invoice::Summary::received},
                                            {&invoice::Summary::balanceLabel, &invoice::Summary::balance}};
    double top = 2;
    for (const auto& [label, amount] : rows) {
        const bool last = label == &invoice::Summary::balanceLabel;
        computed(band, QRectF(110, top, 45, 5), [this, label](const report::Row&) { return summary_.*label; },
                 last ? bold : font, Qt::AlignRight);
        computed(band, QRectF(159.6, top, 25, 5), [this, amount](const report::Row&) { return summary_.*amount; },
                 last ? bold : font, Qt::AlignRight);
        top += 5;
    }
    report::TextElement& comment = computed(band, QRectF(0, 24, kWidth, 5),
                                            [this](const report::Row&) { return comment_; }, font);
    comment.stretch = true;
}

void TQRMDForm::applyFontColour()
{
    for (report::Band* band : QuickRep1.bands()) {
        for (report::TextElement* element : band->texts())
            element->colour = InvoiceFontColour;
    }
    ReferenceBox->colour = InvoiceFontColour;
    TitleBox->colour = InvoiceFontColour;
}

// Health invoices and private ones have separate settings, and anything but "1" in ISHEALTHINV
// counts as private.
bool TQRMDForm::practitionerShown() const
{
    const bool health = invoice_.text(QStringLiteral("ISHEALTHINV")) == QLatin1String("1");
    return health ? ShowPractitioner : ShowPrivatePractitioner;
}

// A paid invoice prints as a receipt unless a duplicate of the invoice itself is asked for. The
// title, the job name and the comment all follow this.
bool TQRMDForm::receipt() const
{
    return !invoice_.isNull(QStringLiteral("DATEPAID")) && !DuplicateInvoice;
}

// ---- Before printing ----

void TQRMDForm::QuickRep1BeforePrint()
{
    // afterPrint commits the transaction, so a further run has to start it again. The order of the
    // steps matters: the heading text needs the rows read in step one, and openLines needs the
    // invoice and practice rows for the comment.
    transaction.ensureStarted();
    openHeading();
    fillHeading();
    openLines();
}

// Step one: the practice, the client, the company and the invoice. What
// cannot be read is shown, and the invoice prints with what could.
void TQRMDForm::openHeading()
{
    // Emptied first, so a failed read leaves blanks and not the rows of an earlier invoice.
    heading_ = PracticeHeader();
    client_ = company_ = invoice_ = report::Row();
    QuickRep1.page.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // The reads share one try: if one fails, the rows before it are kept and those after it stay
    // empty.
    try {
        config.close();
        config.open();
        heading_ = PracticeHeader::fromDataset(config);
        heading_.applyMargins(QuickRep1.page);
        Patient_Search.close();
        Patient_Search.setParam(QStringLiteral("account"), InvoiceAccount);
        Patient_Search.open();
        client_ = report::currentRow(Patient_Search);
        // The company number comes from the client row, so the client must be read first; a client
        // with none looks up number 0.
        healthco.close();
        healthco.setParam(QStringLiteral("comnumber"), client_.value(QStringLiteral("COMNUMBER")).toInt());
        healthco.open();
        company_ = report::currentRow(healthco);
        invoicequery.close();
        invoicequery.setParam(QStringLiteral("invoice"), InvoiceNumber);
        invoicequery.open();
        invoice_ = report::currentRow(invoicequery);
    } catch (const std::exception&) {
        ui::dialogs().info(QStringLiteral("Error opening configuration table. Please try again"));
    }
    // Meant for a configuration that opened but gave no heading. If the opening itself failed, the
    // message above has already been shown.
    if (config.isOpen() && !heading_.found()) {
        ui::dialogs().info(PracticeHeader::missingText());
    }
}

void TQRMDForm::fillHeading()
{
    // The band goes back to its design position before a new shift, or the shifts would add up:
    // one left at 130 by the previous run moves by -15 to 115.
    report::Band& band = QuickRep1.titleBand();
    // Headed paper: the heading starts EDITSIZE millimetres down the paper.
    band.shiftDown(-(band.height - designTitleHeight_));
    const bool headed = heading_.headedPaper();
    if (headed)
        band.shiftDown(heading_.headedPaperShift(PracticeName->rect.top(), true));

    PracticeName->text = headed ? QString() : heading_.text(QStringLiteral("PRACNAME"));
    PracticeName->frame = report::FrameNone;
    heading_.styleName(*PracticeName, !headed);
    PracticeNotes->text = headed ? QString() : heading_.text(QStringLiteral("PRACNOTES"));
    PracticeAddress->visible = !headed;
    PracticeAddress->setLines(heading_.addressLines(PracticeHeader::Address::Invoice));

    const bool health = invoice_.text(QStringLiteral("ISHEALTHINV")) == QLatin1String("1");
    const invoice::Addressees to = invoice::addressees(client_, company_, health);
    BillTo->setLines(to.billTo);
    Reference->setLines(to.reference);
    Reference->visible = ReferenceBox->visible = to.referenceShown;
    HealthCoLine->text = to.healthCompanyLine;

    // Without a client row the account number asked for is printed, so the document can still be
    // matched to its account.
    const QString account = client_.valid() ? client_.text(QStringLiteral("ACCNUMBER")) : QString::number(InvoiceAccount);
    AccountLine->text = QStringLiteral("Account: ") + account;
    DateLine->text = QStringLiteral("Invoice date: ") + ui::formatDate(invoice_.value(QStringLiteral("DAT_")).toDate()) +
                     QStringLiteral(" Printed on: ") + ui::formatDate(QDate::currentDate());
    const QString provider = company_.text(QStringLiteral("PROVIDER"));
    ProviderLine->text = provider.isEmpty() ? QString() : QStringLiteral("Provider number: ") + provider;
    HospitalLine->text = client_.isNull(QStringLiteral("HOSREFNUM"))
                             ? QString()
                             : QStringLiteral("Hospital reference number: ") + client_.text(QStringLiteral("HOSREFNUM"));
    InvoiceTitle->text = heading_.text(QStringLiteral("INVOICETIT"));
    Title->text = invoice::title(heading_.text(QStringLiteral("INVOICEPREFIX")), InvoiceNumber, receipt());
    // A receipt's job takes the printed title. An invoice's is put together here: prefix K and
    // number 1042 give "Invoice K1042".
    QuickRep1.title = receipt() ? Title->text
                                : QStringLiteral("Invoice ") + heading_.text(QStringLiteral("INVOICEPREFIX")) +
                                      QString::number(InvoiceNumber);
}

// The comment and the lines, each shown when it cannot be read.
void TQRMDForm::openLines()
{
    comment_.clear();
    // A missing comment number reads as 0 and skips the query.
    const int commentNumber = invoice_.value(QStringLiteral("INVCOMNUM")).toInt();
    if (commentNumber > 0) {
        try {
            invoicecomment.close();
            invoicecomment.setParam(QStringLiteral("commentnumber"), commentNumber);
            invoicecomment.open();
            comment_ = report::currentRow(invoicecomment).text(QStringLiteral("DESCRIP"));
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
    }
    // On a receipt the practice's receipt text replaces the invoice's own comment, even one just
    // read.
    if (receipt())
        comment_ = heading_.text(QStringLiteral("RECEIPTDES"));

    // Collected in full before printing, because the claim line is made from all of them and sits
    // in the title band, above the lines.
    std::vector<report::Row> lines;
    try {
        treatments.close();
        treatments.setParam(QStringLiteral("invoice"), InvoiceNumber);
        treatments.open();
        for (treatments.first(); !treatments.eof(); treatments.next())
            lines.push_back(report::currentRow(treatments));
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        // Part of the lines would give totals that look complete, so a broken read prints none.
        lines.clear();
    }
    ClaimLine->text = invoice::claimLine(lines);
    // Moves the rows away, so it must come after claimLine.
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(std::move(lines)));
}

// ---- Output ----

report::Document TQRMDForm::Prepare()
{
    return QuickRep1.prepare();
}

// Works on the same report as Prepare and Print, so the three give the same document for the same
// inputs. The result is that of report::show.
bool TQRMDForm::Preview(QWidget* parent)
{
    return report::show(QuickRep1, report::Destination::Screen, parent);
}

bool TQRMDForm::Print()
{
    return report::show(QuickRep1, report::Destination::Printer);
}
