/*
 * Prints one client's treatment notes as an A4 list of date, treatment and remarks under a
 * confidentiality notice and the client's name and address. The constructor sets the query and the
 * print hooks and calls design(), which only places elements; the notes are read when the report
 * is prepared. The heading comes from the client row copied into client_, while the detail lines
 * come from PatNotes, opened before printing inside the read-only NotesTrans and closed, with a
 * commit, after it.
 */
#include "clients/patientnotesreport.h"

#include "billing/documentform.h"
#include "clients/episodereport.h"
#include "core/datamod.h"
#include "platform/report/output.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QLocale>

namespace {

using report::Row;

const QString Confidential = QStringLiteral(
    "PRIVATE AND CONFIDENTIAL: These notes are intended for the recipient only. If you are not the intended "
    "recipient, or the person responsible for delivering these notes to the recipient you may not copy or deliver "
    "these notes to anyone else.");

}  // namespace

QString NotesReportName(const Row& client)
{
    // A name part that is missing leaves no blank of its own.
    return joinedNames(client, {"TITLE", "FIRST", "SURNAME"});
}

TfrmPatientNotesReport::TfrmPatientNotesReport(db::Connection& connection, Row client)
    : NotesTrans(connection), PatNotes(connection, &NotesTrans), client_(std::move(client))
{
    NotesTrans.setReadOnly(true);
    // Treatments without a note are left out. Only the date sorts them, so two treatments on the
    // same day have no fixed order between them.
    PatNotes.setSQL(QStringLiteral("select dat_, line, Note from pattreat where accnumber = :account and Note is not null "
                                   "order by dat_"));
    QuickRep1.title = QStringLiteral("Treatment notes");
    QuickRep1.page.paper = report::Paper::A4;
    QuickRep1.setQuery(PatNotes);
    // The account is bound at each print, after closing the query, so preparing the report again
    // reads the notes afresh.
    QuickRep1.beforePrint = [this] {
        try {
            PatNotes.close();
            PatNotes.setParam(QStringLiteral("account"), client_.value(QStringLiteral("ACCNUMBER")));
            NotesTrans.ensureStarted();
            PatNotes.open();
        } catch (const std::exception& e) {
            // Caught here so that a failed read is shown to the user and doesn't stop the report
            // from being prepared.
            ui::dialogs().info(db::errorText(e));
        }
    };
    // The transaction may not be running if beforePrint failed before starting it, hence the test
    // before the commit.
    QuickRep1.afterPrint = [this] {
        PatNotes.close();
        if (NotesTrans.active())
            NotesTrans.commit();
    };
    design();
}

void TfrmPatientNotesReport::design()
{
    using billing::documentFont;
    using billing::documentText;
    report::Band& header = QuickRep1.pageHeader();
    report::TextElement& notice = documentText(header, QRectF(0, 0, 180, 12), documentFont(8, true));
    notice.text = Confidential;
    notice.wordWrap = true;
    documentText(header, QRectF(0, 16, 120, 5), documentFont(10, true)).text = QStringLiteral("Medical notes for:");
    // Ignores the detail row and reads client_, so the heading is filled even when the client has
    // no notes.
    documentText(header, QRectF(0, 22, 120, 30),
                 [this](const Row&) {
                     return (QStringList{NotesReportName(client_)} +
                             billing::presentLines(client_, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}))
                         .join(QLatin1Char('\n'));
                 },
                 documentFont(10));
    header.height = 54;

    // The columns take 0 to 25, 27 to 82 and 84 to 180, and the detail elements below repeat these
    // lefts and widths; change both together.
    report::Band& columns = QuickRep1.columnHeader();
    columns.height = 7;
    documentText(columns, QRectF(0, 0, 25, 6), documentFont(10, true)).text = QStringLiteral("Date");
    documentText(columns, QRectF(27, 0, 55, 6), documentFont(10, true)).text = QStringLiteral("Treatment given");
    documentText(columns, QRectF(84, 0, 96, 6), documentFont(10, true)).text = QStringLiteral("Remarks");
    columns.addRule(6.5, 0, 180);

    report::Band& detail = QuickRep1.detail();
    detail.height = 6;
    documentText(detail, QRectF(0, 0, 25, 5), [](const Row& row) { return ui::formatDate(row.value(QStringLiteral("DAT_")).toDate()); },
                 documentFont(9));
    // Treatment and remarks can outgrow one line, so both stretch; the date doesn't.
    documentText(detail, QRectF(27, 0, 55, 5), [](const Row& row) { return row.text(QStringLiteral("LINE")); },
                 documentFont(9))
        .stretch = true;
    documentText(detail, QRectF(84, 0, 96, 5), [](const Row& row) { return row.text(QStringLiteral("NOTE")); },
                 documentFont(9))
        .stretch = true;

    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 8;
    documentText(footer, QRectF(0, 2, 100, 5),
                 [](const Row&) {
                     return QStringLiteral("Printed on ") + QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
                 },
                 documentFont(8));
    documentText(footer, QRectF(100, 2, 80, 5), documentFont(8), Qt::AlignRight).text = QStringLiteral("Produced by Kestrix");
}

bool TfrmPatientNotesReport::Preview(QWidget* parent) { return report::show(QuickRep1, report::Destination::Screen, parent); }

void PreviewPatientNotesReport(QWidget* parent)
{
    // The client is taken from the search dataset's current row at this moment.
    TfrmPatientNotesReport notes(DataModule2->IBDatabase1, report::currentRow(DataModule2->Patient_search));
    notes.Preview(parent);
}
