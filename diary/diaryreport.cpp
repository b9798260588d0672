/*
 * Prints one resource's appointments for one day. The constructor lays out the bands once and
 * installs two hooks: before a print the band heights are set and the day is read, and after it
 * the transaction is committed. The resource, the date and the notes choice are plain members that
 * the hooks read, so they must be set before the report is prepared or shown. Both queries share
 * one read-only transaction.
 */
#include "diary/diaryreport.h"

#include "billing/documentform.h"
#include "core/datamod.h"
#include "diary/appointmentrows.h"
#include "platform/db/error.h"
#include "platform/report/output.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

namespace {

using billing::documentFont;
using billing::documentText;
using report::Row;

constexpr double StartLeft = 0, FinishLeft = 25, ClientLeft = 50, NotesLeft = 110;
constexpr double TimeWidth = 24, ClientWidth = 58, NotesWidth = billing::kDocumentWidth - NotesLeft;
// The two heights of an appointment's band, converted from design pixels to the report's own unit;
// the hook before printing picks one.
const double LargeBand = report::fromDesignPixels(100);
const double SmallBand = report::fromDesignPixels(22);

}  // namespace

// The queries take the transaction's address, so it has to be declared before them in the class.
// The functions installed by design() capture this object, so they are tied to its address.
TDiaryReport::TDiaryReport(db::Connection& connection)
    : IBTransaction1(connection), appointments(connection, &IBTransaction1), resource(connection, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    // Matches on the start date alone, so an appointment that began on an earlier day and runs
    // into this one is not listed.
    appointments.setSQL(QStringLiteral("select SUBJECT, STARTDATE, ENDDATE, STARTTIME, ENDTIME, NOTES from DIARYTWO "
                                       "where RESOURCEID = :RESOURCE and STARTDATE = :DATE1"));
    resource.setSQL(QStringLiteral("select CAPTION from RESOURCES where RESOURCEID = :RESOURCE"));
    design();
}

void TDiaryReport::design()
{
    QuickRep1.title = QStringLiteral("Diary List");
    report::Band& title = QuickRep1.titleBand();
    title.height = 26;
    documentText(title, QRectF(0, 0, billing::kDocumentWidth, 9), documentFont(18, true)).text = QStringLiteral("Diary List");
    // The caption and the date are given as functions because design() runs in the constructor,
    // when neither is known yet.
    documentText(title, QRectF(0, 10, 120, 6), [this](const Row&) { return QStringLiteral("For ") + caption_; },
                 documentFont(11, true));
    documentText(title, QRectF(0, 17, 120, 6), [this](const Row&) { return ui::formatDate(ReportDate); },
                 documentFont(11));

    report::Band& header = QuickRep1.columnHeader();
    header.height = 7;
    const std::pair<double, const char*> captions[] = {
        {StartLeft, "Start"}, {FinishLeft, "Finish"}, {ClientLeft, "Client"}, {NotesLeft, "Notes"}};
    for (const auto& [left, caption] : captions)
        documentText(header, QRectF(left, 0, 40, 6), documentFont(10, true)).text = QLatin1String(caption);
    header.addRule(6.5, 0, billing::kDocumentWidth);

    report::Band& detail = QuickRep1.detail();
    // Adds one column's text to the detail band. The column name is captured by value, since the
    // function is called long after this helper has returned.
    const auto field = [&](double left, double width, const char* column) {
        const QString name = QLatin1String(column);
        report::TextElement& text =
            documentText(detail, QRectF(left, 0.5, width, SmallBand - 1),
                         [name](const Row& row) { return row.text(name).trimmed(); }, documentFont(10));
        text.wordWrap = true;
        return &text;
    };
    // The hook below keeps these pointers and a reference to the band, so the elements must stay
    // at their addresses for as long as the report can print.
    const std::vector<report::TextElement*> fields = {
        field(StartLeft, TimeWidth, "STARTTIME"), field(FinishLeft, TimeWidth, "ENDTIME"),
        field(ClientLeft, ClientWidth, "SUBJECT"), field(NotesLeft, NotesWidth, "NOTES")};
    detail.addRule(0, 0, billing::kDocumentWidth);

    // Each appointment's texts fill the band, as many lines as it holds.
    QuickRep1.beforePrint = [this, &detail, fields] {
        // Set on each print, because the notes choice may have changed since the last one. The
        // texts are one unit lower than the band and start at 0.5, which leaves half a unit free
        // above and below.
        detail.height = LargeNotesArea ? LargeBand : SmallBand;
        for (report::TextElement* text : fields)
            text->rect.setHeight(detail.height - 1);
        readDay();
    };
    QuickRep1.afterPrint = [this] { commit(); };
}

// Fills the caption and the rows for the coming print. The old caption is cleared first, so a
// failed read can't print the name of the resource shown before.
void TDiaryReport::readDay()
{
    std::vector<Row> rows;
    caption_.clear();
    try {
        IBTransaction1.ensureStarted();
        resource.setParam(QStringLiteral("RESOURCE"), ReportResourceId);
        resource.open();
        if (!resource.isEmpty())
            caption_ = resource.field(QStringLiteral("CAPTION")).asString();
        resource.close();
        appointments.setParam(QStringLiteral("RESOURCE"), ReportResourceId);
        appointments.setParam(QStringLiteral("DATE1"), ReportDate);
        rows = diarylists::inDateOrder(appointments);
        appointments.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Stands outside the try block so that a failed read also replaces the data source, here with
    // an empty list, instead of leaving the previous day's rows in place.
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(std::move(rows)));
}

void TDiaryReport::commit() { db::commitAndReopen(IBTransaction1); }

bool TDiaryReport::Preview(QWidget* parent)
{
    // Asked before the report is shown, since the hook that sizes the band reads the answer.
    LargeNotesArea = ui::dialogs().question(QStringLiteral("Print large notes area?")) == ui::Answer::Yes;
    return report::show(QuickRep1, report::Destination::Screen, parent);
}

void PreviewDiaryList(int resourceId, const QDate& date, QWidget* parent)
{
    TDiaryReport list(DataModule2->IBDatabase1);
    list.ReportResourceId = resourceId;
    list.ReportDate = date;
    list.Preview(parent);
}
