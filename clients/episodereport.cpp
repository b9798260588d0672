/*
 * Lays out and shows the printed reports of one episode. The constructor designs the title and
 * footer once; each layout then starts the read-only transaction, reads the practice's name and
 * runs the derived class's queries. Text elements are given functions that read the current rows
 * during layout, so Account and Episode must be set before Prepare or Show. A query that fails is
 * shown in a box and the layout goes on without it, while db::Abort from openQueries ends it.
 */
#include "clients/episodereport.h"

#include "billing/documentform.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

namespace {

using billing::documentFont;
using billing::documentText;
using report::Row;

// Captions take 0 to 55, a gap of 5 follows, and values run from 60 to 180, the right end of the
// title's rule.
constexpr double CaptionWidth = 55;
constexpr double ValueLeft = 60;
constexpr double ValueWidth = 120;
constexpr double LineHeight = 6;

}  // namespace

QString joinedNames(const Row& row, std::initializer_list<const char*> columns)
{
    QStringList parts;
    for (const char* column : columns) {
        // Trimming comes before the test, so a part of blanks only is left out too: "Ms", "  " and
        // "Hall" give "Ms Hall".
        const QString part = row.text(QLatin1String(column)).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

std::function<QString(const Row&)> dateColumn(const char* column)
{
    // The returned function holds its own copy of the name, so it stays usable long after this
    // call.
    const QString name = QLatin1String(column);
    return [name](const Row& row) { return ui::formatDate(row.value(name).toDate()); };
}

std::function<QString(const Row&)> textColumn(const char* column)
{
    const QString name = QLatin1String(column);
    return [name](const Row& row) { return row.text(name); };
}

QString classificationText(const QVariant& answer, const QString& zero, const QString& one)
{
    // Compared as text, so a number 0 and a character "0" both match.
    const QString value = answer.toString();
    return value == QLatin1String("0") ? zero : value == QLatin1String("1") ? one : QString();
}

EpisodeReport::EpisodeReport(db::Connection& connection, const QString& reportName)
    : IBTransaction1(connection), config(connection, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    config.setSQL(QStringLiteral("select pracname from config"));
    QuickRep1.title = reportName;
    QuickRep1.page.paper = report::Paper::A4;
    QuickRep1.beforePrint = [this] {
        try {
            IBTransaction1.ensureStarted();
            config.close();
            config.open();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
        // Outside the try on purpose: a db::Abort thrown here has to leave this function to stop
        // the layout.
        openQueries();
    };
    // Nothing stays open while the report is shown.
    QuickRep1.afterPrint = [this] {
        try {
            // If the transaction could not be started there is nothing to commit.
            if (IBTransaction1.active())
                IBTransaction1.commit();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
    };
    designTitle(reportName);
    designFooter();
}

EpisodeReport::~EpisodeReport() = default;

bool EpisodeReport::Show(report::Destination destination, QWidget* parent)
{
    return report::show(QuickRep1, destination, parent);
}

void EpisodeReport::reopen(db::Query& query)
{
    try {
        query.close();
        for (const QString& name : query.paramNames()) {
            // Any name other than "account" receives the episode, so a query used here cannot have
            // a third kind of parameter.
            if (name.compare(QLatin1String("account"), Qt::CaseInsensitive) == 0)
                query.setParam(name, Account);
            else
                query.setParam(name, Episode);
        }
        IBTransaction1.ensureStarted();
        query.open();
    } catch (const std::exception& e) {
        // The query may be left closed now, so callers test isOpen before they rely on its rows.
        ui::dialogs().info(db::errorText(e));
    }
}

void EpisodeReport::designTitle(const QString& reportName)
{
    report::Band& title = QuickRep1.titleBand();
    title.height = 36;
    // config is not open yet while the title is designed, so its text is read at layout.
    documentText(title, QRectF(0, 0, 180, 8),
                 [this](const Row&) { return report::currentRow(config).text(QStringLiteral("PRACNAME")); },
                 documentFont(14, true), Qt::AlignHCenter);
    documentText(title, QRectF(0, 10, 180, 7), documentFont(12, true), Qt::AlignHCenter).text =
        QStringLiteral("Private and Confidential Physiotherapy Report");
    documentText(title, QRectF(0, 18, 180, 7), documentFont(12, true), Qt::AlignHCenter).text = reportName;
    documentText(title, QRectF(0, 28, 180, 6),
                 [this](const Row&) {
                     // client() is implemented by the derived class, which is not yet constructed
                     // when this runs; inside the function the call waits until layout.
                     return QStringLiteral("Client: ") + joinedNames(client(), {"TITLE", "FIRST", "SURNAME"}) +
                            QStringLiteral(" Account: ") + QString::number(Account);
                 },
                 documentFont(10));
    title.addRule(35, 0, 180);
}

void EpisodeReport::designFooter()
{
    report::Band& footer = QuickRep1.pageFooter();
    footer.height = 16;
    const QString dots(40, QLatin1Char('.'));
    documentText(footer, QRectF(0, 4, 180, 5), documentFont(10)).text = QStringLiteral("Practitioner signature: ") + dots;
    documentText(footer, QRectF(0, 10, 180, 5), documentFont(10)).text = QStringLiteral("Signature Date: ") + dots;
}

void EpisodeReport::addLines(report::Band& detail, const std::vector<Line>& lines)
{
    // One band per line, each after the one before: a value that grows
    // pushes the lines below it down.
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // Three lines make the detail band itself and two child bands.
        report::Band& band = i == 0 ? detail : detail.addChild();
        band.height = LineHeight + 1;
        documentText(band, QRectF(0, 0, CaptionWidth, LineHeight), documentFont(10, true)).text =
            QLatin1String(line.caption);
        if (line.rich) {
            report::RichTextElement& text = band.addRichText(QRectF(ValueLeft, 0, ValueWidth, LineHeight));
            text.font = documentFont(10);
            text.value = line.value;
        } else {
            documentText(band, QRectF(ValueLeft, 0, ValueWidth, LineHeight), line.value, documentFont(10)).stretch = true;
        }
    }
}

CaseReport::CaseReport(db::Connection& connection, const QString& reportName)
    : EpisodeReport(connection, reportName), NotesQuery(connection, &IBTransaction1)
{
    // The left joins keep the CASES row when its client or practitioner is not found, so the
    // report still prints, without those names.
    NotesQuery.setSQL(QStringLiteral(
        "select cases.*, patper.title, patper.first, patper.surname, "
        "physio.first as phyfirst, physio.surname as physurname, physio.qualificat "
        "from cases left join patper on patper.accnumber = cases.accnumber "
        "left join physio on physio.phynumber = cases.consid "
        "where cases.accnumber = :account and cases.episode = :epi"));
    QuickRep1.setQuery(NotesQuery);
}

void CaseReport::openQueries()
{
    reopen(NotesQuery);
    // A query that failed is not open and its error has been shown already; this box is only for
    // one that opened without a row.
    if (NotesQuery.isOpen() && NotesQuery.isEmpty()) {
        ui::dialogs().info(QStringLiteral("There is no case history for episode %1 of this client, so there is no %2 to print")
                               .arg(Episode)
                               .arg(QuickRep1.title));
        throw db::Abort();
    }
}
