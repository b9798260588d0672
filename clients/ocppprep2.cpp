/*
 * Builds the discharge or interim report on OcpppReport: the base draws the heading and the values
 * without the cost, and this class fills the space between with the client's address, the print
 * date and the GP. Those texts are functions, so they show Entry and gpName_ as they stand when
 * printed, after readData has run.
 */
#include "clients/ocppprep2.h"

#include "billing/documentform.h"
#include "platform/ui/dates.h"

TOutMeasForm2::TOutMeasForm2(db::Connection& connection) : OcpppReport(connection), GetGPName(connection, &transaction)
{
    GetGPName.setSQL(QStringLiteral("select Title, First, Surname from GP where docnumber = :doc"));
    QuickRep1.title = QStringLiteral("Discharge/Interim Report");
    const double top = designHeading(QStringLiteral("Discharge/Interim Report"), QString());
    report::Band& title = QuickRep1.titleBand();
    const double width = billing::kDocumentWidth;
    billing::documentText(
        title, QRectF(0, top, 100, 30),
        [this](const report::Row&) {
            return (QStringList{Entry.client.first + QLatin1Char(' ') + Entry.client.surname} + Entry.client.address)
                .join(QLatin1Char('\n'));
        },
        billing::documentFont(10));
    billing::documentText(
        title, QRectF(110, top, width - 110, 6),
        [](const report::Row&) { return QStringLiteral("Printed: ") + ui::formatDate(QDate::currentDate()); },
        billing::documentFont(10), Qt::AlignRight);
    billing::documentText(title, QRectF(0, top + 32, 20, 6), billing::documentFont(10, true)).text = QStringLiteral("GP");
    billing::documentText(title, QRectF(20, top + 32, width - 20, 6), [this](const report::Row&) { return gpName_; },
                          billing::documentFont(10));
    // The GP line ends at top + 38; with top = 26 the band is 68 high and leaves 4 below that
    // line.
    title.height = top + 42;
    designValues(false);
}

void TOutMeasForm2::readData()
{
    OcpppReport::readData();
    // Cleared first, so a client without a matching GP row prints a blank and not the GP of an
    // earlier run.
    gpName_.clear();
    GetGPName.close();
    GetGPName.setParam(QStringLiteral("doc"), Entry.client.gp);
    GetGPName.open();
    if (!GetGPName.isEmpty()) {
        QStringList parts;
        for (const char* column : {"TITLE", "FIRST", "SURNAME"})
            parts << GetGPName.field(QLatin1String(column)).asString();
        gpName_ = parts.join(QLatin1Char(' '));
    }
    GetGPName.close();
}
