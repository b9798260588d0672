/*
 * Prints the outcome measurement as a banded report: a title band with the practice's name and two
 * captions, a detail band repeated for the caption and value pairs, and on the practice copy a
 * summary band to sign. The constructors lay the bands out once; the data comes later, in
 * beforePrint, which starts the report's transaction, calls readData and builds the rows. Entry
 * therefore has to be filled before Prepare, Preview or Print, and afterPrint ends the
 * transaction.
 */
#include "clients/ocppprep.h"

#include "billing/documentform.h"
#include "platform/report/output.h"

namespace {

constexpr double Width = billing::kDocumentWidth;
constexpr double CaptionWidth = 62;
constexpr double LineHeight = 6;

}  // namespace

OcpppReport::OcpppReport(db::Connection& connection) : transaction(connection), config(connection, &transaction)
{
    transaction.setReadOnly(true);
    config.setSQL(QStringLiteral("select PRACNAME from CONFIG"));
    QuickRep1.page.paper = report::Paper::A4;
    QuickRep1.beforePrint = [this] {
        transaction.ensureStarted();
        // Called while printing and not from the constructor, so the virtual call reaches
        // TOutMeasForm2's override, which needs Entry.client to be set by then.
        readData();
        std::vector<QVariantList> rows;
        for (const auto& [caption, value] : ocppp::PrintedValues(Entry, withCost_))
            rows.push_back({caption, value});
        QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(
            QStringList{QStringLiteral("CAPTION"), QStringLiteral("VALUE")}, rows));
    };
    QuickRep1.afterPrint = [this] {
        if (transaction.active())
            transaction.commit();
    };
}

OcpppReport::~OcpppReport() = default;

void OcpppReport::readData()
{
    config.open();
    // Without a CONFIG row the name is empty, and the heading prints with a blank first line.
    practiceName_ = config.isEmpty() ? QString() : config.field(QStringLiteral("PRACNAME")).asString();
    config.close();
}

double OcpppReport::designHeading(const QString& caption, const QString& subCaption)
{
    report::Band& title = QuickRep1.titleBand();
    // The name goes in as a function because it is not known until readData has run; the two
    // captions below are fixed now.
    billing::documentText(
        title, QRectF(0, 0, Width, 8), [this](const report::Row&) { return practiceName_; },
        billing::documentFont(14, true), Qt::AlignHCenter);
    billing::documentText(title, QRectF(0, 10, Width, 7), billing::documentFont(12, true), Qt::AlignHCenter).text = caption;
    billing::documentText(title, QRectF(0, 17, Width, 6), billing::documentFont(10, true), Qt::AlignHCenter).text =
        subCaption;
    // The sub-caption ends at 17 + 6 = 23, so 26 leaves 3 free before a derived form's own lines.
    title.height = 26;
    return title.height;
}

void OcpppReport::designValues(bool withCost)
{
    withCost_ = withCost;
    report::Band& detail = QuickRep1.detail();
    detail.height = LineHeight;
    billing::documentText(detail, QRectF(0, 0, CaptionWidth - 2, LineHeight),
                          [](const report::Row& row) { return row.text(QStringLiteral("CAPTION")); },
                          billing::documentFont(10, true));
    // The caption box ends at 60 and the value begins at 62, which leaves a gap of 2 between the
    // columns.
    billing::documentText(detail, QRectF(CaptionWidth, 0, Width - CaptionWidth, LineHeight),
                          [](const report::Row& row) { return row.text(QStringLiteral("VALUE")); },
                          billing::documentFont(10))
        .stretch = true;
}

bool OcpppReport::Preview(QWidget* parent) { return report::show(QuickRep1, report::Destination::Screen, parent); }

bool OcpppReport::Print(QWidget* parent) { return report::show(QuickRep1, report::Destination::Printer, parent); }

TOutMeasForm::TOutMeasForm(db::Connection& connection) : OcpppReport(connection)
{
    QuickRep1.title = QStringLiteral("OCPPP Outcome Measurements");
    designHeading(QStringLiteral("OCPPP Outcome Measurements"), QStringLiteral("Practice Copy"));
    designValues(true);
    report::Band& summary = QuickRep1.summary();
    summary.height = 30;
    const QFont font = billing::documentFont(10, true);
    billing::documentText(summary, QRectF(0, 10, 50, LineHeight), font).text = QStringLiteral("Therapists Signature:");
    summary.addRule(10 + LineHeight - 1, 50, 120);
    billing::documentText(summary, QRectF(125, 10, 15, LineHeight), font).text = QStringLiteral("Date:");
    summary.addRule(10 + LineHeight - 1, 140, Width);
    billing::documentText(summary, QRectF(0, 22, Width, LineHeight), billing::documentFont(8, false, true),
                          Qt::AlignRight)
        .text = QStringLiteral("Created By Kestrix");
}
