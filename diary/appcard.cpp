/*
 * Lays out and fills a printed card for a single client. The constructor sets the SQL and has
 * design() build the bands once; no data is read until the report runs. Then beforePrint calls
 * read(), which fills practice_, client_ and the list of appointment rows, and afterPrint calls
 * finish() to close the queries and end the transaction. The title band's callbacks take their
 * text from the two stored rows, while the detail callbacks use the row handed to them.
 * CardAccount must be set before the report is prepared or previewed, since read() binds it.
 */
#include "diary/appcard.h"

#include "billing/documentform.h"
#include "core/datamod.h"
#include "diary/appointmentrows.h"
#include "platform/report/output.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QLocale>

namespace {

using billing::documentFont;
using billing::documentText;
using report::Row;

constexpr double Width = billing::kDocumentWidth;
constexpr double ClientTop = 40;
constexpr double DateLeft = 0, TimeLeft = 45, ResourceLeft = 85;

// The client's name line: the title and a blank only when there is a title.
QString nameLine(const Row& client)
{
    const QString title = client.isNull(QStringLiteral("TITLE")) ? QString() : client.text(QStringLiteral("TITLE")) + QLatin1Char(' ');
    return title + client.text(QStringLiteral("FIRST")) + QLatin1Char(' ') + client.text(QStringLiteral("SURNAME"));
}

}  // namespace

TfrmAppcard::TfrmAppcard(db::Connection& connection)
    : IBTransaction1(connection),
      config(connection, &IBTransaction1),
      client(connection, &IBTransaction1),
      appointments(connection, &IBTransaction1)
{
    // The three queries just select and share this transaction, so a single commit in finish()
    // ends the reading for all of them.
    IBTransaction1.setReadOnly(true);
    config.setSQL(QStringLiteral("select PRACNAME, PRACADD1, PRACADD2, PRACADD3, PRACADD4, PRACPCODE from CONFIG"));
    client.setSQL(QStringLiteral(
        "select TITLE, FIRST, SURNAME, ADD1, ADD2, ADD3, ADD4, POSTCODE from PATPER where ACCNUMBER = :ACC"));
    // The left join keeps an appointment whose RESOURCEID has no match in RESOURCES. There is no
    // "order by": read() gets the order from inDateOrder.
    appointments.setSQL(QStringLiteral(
        "select d.STARTDATE, d.STARTTIME, d.RESOURCEID, r.CAPTION from DIARYTWO d "
        "left join RESOURCES r on r.RESOURCEID = d.RESOURCEID where d.STARTDATE >= current_date and d.ACCOUNT = :ACC"));
    // The callbacks set here capture this, so the report is tied to this object; a copied card
    // would still read the first one's rows.
    design();
}

void TfrmAppcard::design()
{
    QuickRep1.title = QStringLiteral("Appointment card");
    report::Band& title = QuickRep1.titleBand();
    title.height = ClientTop + 35;
    documentText(title, QRectF(0, 0, Width, 8), [this](const Row&) { return practice_.text(QStringLiteral("PRACNAME")); },
                 documentFont(14, true));
    report::TextElement& practiceAddress = title.addMemo(QRectF(0, 9, 90, 5));
    practiceAddress.font = documentFont(10);
    practiceAddress.value = [this](const Row&) {
        return billing::presentLines(practice_, {"PRACADD1", "PRACADD2", "PRACADD3", "PRACADD4", "PRACPCODE"})
            .join(QLatin1Char('\n'));
    };
    report::TextElement& clientBlock = title.addMemo(QRectF(0, ClientTop, 90, 5));
    clientBlock.font = documentFont(11);
    clientBlock.value = [this](const Row&) {
        // After a failed read client_ is an empty Row, and nameLine would still return the blank
        // it puts between the names.
        if (!client_.valid())
            return QString();
        QStringList lines{nameLine(client_)};
        lines << billing::presentLines(client_, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"});
        return lines.join(QLatin1Char('\n'));
    };

    report::Band& header = QuickRep1.columnHeader();
    header.height = 16;
    documentText(header, QRectF(0, 0, Width, 6), documentFont(11)).text =
        QStringLiteral("Appointments have been made for you on the following dates and times.");
    // The headings use the same left edges as the detail columns, so moving a column moves both.
    const std::pair<double, const char*> captions[] = {
        {DateLeft, "Date"}, {TimeLeft, "Time"}, {ResourceLeft, "Clinician/Location"}};
    for (const auto& [left, caption] : captions)
        documentText(header, QRectF(left, 9, 60, 6), documentFont(10, true)).text = QLatin1String(caption);
    header.addRule(15.5, 0, Width);

    report::Band& detail = QuickRep1.detail();
    detail.height = 6;
    documentText(detail, QRectF(DateLeft, 0, 40, 6),
                 [](const Row& row) { return ui::formatDate(row.value(QStringLiteral("STARTDATE")).toDate()); },
                 documentFont(10));
    documentText(detail, QRectF(TimeLeft, 0, 38, 6),
                 [](const Row& row) { return row.text(QStringLiteral("STARTTIME")).trimmed(); }, documentFont(10));
    documentText(detail, QRectF(ResourceLeft, 0, Width - ResourceLeft, 6),
                 [](const Row& row) { return row.text(QStringLiteral("CAPTION")); }, documentFont(10));

    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 6;
    // Worked out when the footer is laid out, so it gives the time of the run and not that of
    // design().
    documentText(footer, QRectF(0, 0, Width, 5), documentFont(8)).value = [](const Row&) {
        const QDateTime now = QDateTime::currentDateTime();
        return QStringLiteral("Printed on ") + ui::formatDate(now.date()) + QStringLiteral(" at ") +
               QLocale().toString(now.time(), QLocale::LongFormat);
    };

    QuickRep1.beforePrint = [this] { read(); };
    QuickRep1.afterPrint = [this] { finish(); };
}

void TfrmAppcard::read()
{
    // Clears what an earlier run left, as the same card can be prepared again.
    practice_ = client_ = Row();
    std::vector<Row> rows;
    try {
        IBTransaction1.ensureStarted();
        config.open();
        practice_ = report::currentRow(config);
        client.setParam(QStringLiteral("ACC"), CardAccount);
        client.open();
        client_ = report::currentRow(client);
        appointments.setParam(QStringLiteral("ACC"), CardAccount);
        rows = diarylists::inDateOrder(appointments);
    } catch (const std::exception& e) {
        // Drops the practice too, even if it had been read, so the card never shows one block
        // without the other after an error. The rows are still empty here, because their
        // assignment is the last step of the try.
        practice_ = client_ = Row();
        ui::dialogs().info(db::errorText(e));
    }
    // Done after an error too: the empty list replaces the rows of an earlier run.
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(std::move(rows)));
}

void TfrmAppcard::finish()
{
    for (db::Query* query : {&config, &client, &appointments})
        query->close();
    db::commitAndReopen(IBTransaction1);
}

bool TfrmAppcard::Preview(QWidget* parent) { return report::show(QuickRep1, report::Destination::Screen, parent); }

void PreviewAppointmentCard(int account, QWidget* parent)
{
    // Construction reads nothing, so the account can be set afterwards, as long as it is before
    // Preview.
    TfrmAppcard card(DataModule2->IBDatabase1);
    card.CardAccount = account;
    card.Preview(parent);
}
