/*
 * Prints the treatment lines of one invoice, grouped by the GP practice of each patient. The
 * constructor sets up the query and the page once; the text functions given to the bands read the
 * row while the report is laid out. ready() opens the query to see whether the invoice has lines,
 * and QuickRep1BeforePrint() reads the settings, places the heading and hands the query to the
 * report. InvoiceNumber must be set before either runs, since both bind it.
 */
#include "billing/gpcontractinv.h"

#include "core/common.h"
#include "core/datamod.h"
#include "platform/ui/dialogs.h"

using billing::documentFont;
using billing::documentText;
using billing::kDocumentWidth;

TfrmGPContractInv::TfrmGPContractInv() : TfrmGPContractInv(DataModule2->IBDatabase1) {}

TfrmGPContractInv::TfrmGPContractInv(db::Connection& connection)
    : DocumentForm(connection), GPPatients(connection, &transaction)
{
    // The order starts with the practice so that its rows stand together: the group on PRACTICE
    // starts a new page when the value changes, and a mixed order would split one practice over
    // several pages. The left joins keep a line whose patient has no GP or whose invoice has no
    // comment.
    GPPatients.setSQL(QStringLiteral(
        "select pattreat.dat_, pattreat.line, patper.title, patper.first, patper.surname, patper.add1 as patadd1, "
        "gp.practice, gp.add1, gp.add2, gp.add3, gp.add4, gp.postcode, invcom.descrip, invoice.invcomnum "
        "from pattreat left join patper on patper.accnumber = pattreat.accnumber "
        "left join gp on gp.docnumber = patper.docnumber "
        "left join invoice on invoice.invnumber = pattreat.invnumber "
        "left join invcom on invcom.invcomnum = invoice.invcomnum "
        "where pattreat.invnumber = :invoice order by gp.practice, pattreat.dat_, pattreat.treatnum"));
    QuickRep1.beforePrint = [this] { QuickRep1BeforePrint(); };
    setupHeader();

    report::Group& practice = QuickRep1.addGroup(QStringLiteral("PRACTICE"));
    practice.setNewPage(true);
    // Only the number of rows matters here, so the total adds an empty Money for each row and the
    // footer prints its count(); three lines for a practice give 3.
    report::Total& contacts = QuickRep1.addTotal([](const report::Row&) { return Money(); }, &practice);

    report::Band& detail = QuickRep1.detail();
    detail.height = 5;
    const QFont font = documentFont(9);
    detail.addField(QRectF(0, 0, 25, 5), QStringLiteral("DAT_"), report::format::shortDate()).font = font;
    report::TextElement& line = detail.addField(QRectF(26, 0, 70, 5), QStringLiteral("LINE"));
    line.font = font;
    line.stretch = true;
    documentText(
        detail, QRectF(97, 0, 87.6, 5),
        [](const report::Row& row) {
            return row.text(QStringLiteral("TITLE")) + QLatin1Char(' ') + row.text(QStringLiteral("FIRST")) +
                   QLatin1Char(' ') + row.text(QStringLiteral("SURNAME")) + QLatin1Char(' ') +
                   row.text(QStringLiteral("PATADD1"));
        },
        font)
        .stretch = true;

    practice.footer.height = 14;
    practice.footer.addRule(0.5, 0, kDocumentWidth);
    documentText(
        practice.footer, QRectF(0, 1.5, 90, 5),
        [total = &contacts](const report::Row&) {
            return QStringLiteral("Number of contacts: ") + QString::number(total->count());
        },
        documentFont(9, true));
    documentText(
        practice.footer, QRectF(0, 7, kDocumentWidth, 5),
        [](const report::Row& row) { return row.text(QStringLiteral("DESCRIP")); }, font)
        .stretch = true;
}

void TfrmGPContractInv::setupHeader()
{
    report::Band& header = QuickRep1.pageHeader();
    header.height = 62;
    // Kept as the height to return to, because printing on headed paper changes the band.
    designHeaderHeight_ = header.height;
    PracticeName = &documentText(header, QRectF(0, 0, kDocumentWidth, 10), documentFont(16, true), Qt::AlignHCenter);
    PracticeAddress = &documentText(header, QRectF(114.6, 12, 70, 30), documentFont(9), Qt::AlignRight);
    PracticeAddress->wordWrap = true;
    // The GP practice of the page's patients.
    report::TextElement& gp = documentText(
        header, QRectF(0, 18, 100, 30),
        [](const report::Row& row) {
            // The practice's name takes the first line even when it is empty; ADD1 to ADD4 add a
            // line only when they hold text.
            QStringList lines{row.text(QStringLiteral("PRACTICE"))};
            for (const char* column : {"ADD1", "ADD2", "ADD3", "ADD4"}) {
                if (!row.text(QLatin1String(column)).isEmpty())
                    lines << row.text(QLatin1String(column));
            }
            if (!row.isNull(QStringLiteral("POSTCODE")))
                lines << row.text(QStringLiteral("POSTCODE"));
            return lines.join(QLatin1Char('\n'));
        },
        documentFont(10));
    gp.wordWrap = true;
    documentText(header, QRectF(0, 52, kDocumentWidth, 6), documentFont(11, true), Qt::AlignHCenter).text =
        QStringLiteral("Patient Contacts - Private and Confidential.");
    header.addRule(60, 0, kDocumentWidth);
}

bool TfrmGPContractInv::ready()
{
    try {
        transaction.ensureStarted();
        GPPatients.close();
        GPPatients.setParam(QStringLiteral("invoice"), InvoiceNumber);
        GPPatients.open();
        // An empty result ends the transaction before the message shows, so nothing stays open
        // while the user reads it.
        if (GPPatients.isEmpty()) {
            GPPatients.close();
            transaction.commit();
            ui::dialogs().info(QStringLiteral("No information available for invoice ") +
                               QString::number(InvoiceNumber));
            return false;
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
    return true;
}

void TfrmGPContractInv::QuickRep1BeforePrint()
{
    openConfig();
    applyPixelMargins();
    report::Band& header = QuickRep1.pageHeader();
    // Undoes the shift of an earlier print, so that previewing and then printing does not move the
    // heading twice. At a height of 82 against the designed 62 the band moves back by 20; on the
    // first print the difference is 0.
    header.shiftDown(-(header.height - designHeaderHeight_));
    // Headed paper: the heading starts EDITSIZE millimetres down the paper,
    // without the practice's name and address.
    const bool headed = heading().headedPaper();
    // This has to follow the step back above, as the shift is worked out from the top of the
    // practice's name.
    if (headed)
        header.shiftDown(heading().headedPaperShift(PracticeName->rect.top(), true));
    PracticeName->text = headed ? QString() : setting("PRACNAME");
    PracticeName->frame = report::FrameNone;
    heading().styleName(*PracticeName, !headed);
    PracticeAddress->visible = !headed;
    QStringList address;
    for (const char* column : {"PRACADD1", "PRACADD2", "PRACADD3", "PRACADD4", "PRACPCODE"}) {
        if (!setting(column).isEmpty())
            address << setting(column);
    }
    PracticeAddress->setLines(address);
    QuickRep1.title = QStringLiteral("Patient contacts of invoice ") + QString::number(InvoiceNumber);
    // ready() leaves the query open, so it is closed before the parameter is bound again.
    GPPatients.close();
    GPPatients.setParam(QStringLiteral("invoice"), InvoiceNumber);
    QuickRep1.setQuery(GPPatients);
}
