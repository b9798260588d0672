/*
 * Prints a list of figures that were worked out beforehand. The dates, Period and Figures must be
 * set before loadRows runs, since it makes the title and the printed rows from them and queries
 * nothing itself. The detail band reads those rows by the names SECTION, LABEL and VALUE.
 */
#include "accounts/periodprintout.h"

#include "platform/ui/dates.h"

using billing::kDocumentWidth;
using report::Row;

TPeriodPrintOut::TPeriodPrintOut(db::Connection& connection)
    : StatisticsReport(connection, QStringLiteral("Statistical report"))
{
    report::Band& detail = QuickRep1.detail();
    detail.height = 7;
    accounts::reportValue(detail, QRectF(0, 1, 70, 5), [](const Row& row) { return row.text(QStringLiteral("SECTION")); },
                          10, true);
    accounts::reportValue(detail, QRectF(72, 1, 50, 5), [](const Row& row) { return row.text(QStringLiteral("LABEL")); },
                          10);
    accounts::reportValue(detail, QRectF(124, 1, 40, 5), [](const Row& row) { return row.text(QStringLiteral("VALUE")); },
                          10, false, Qt::AlignRight);
}

bool TPeriodPrintOut::loadRows()
{
    TitleText->text = Period ? QStringLiteral("Statistical report for period ") + ui::formatDate(StartDate) +
                                   QStringLiteral(" to ") + ui::formatDate(EndDate)
                             : QStringLiteral("Statistical report for ") + ui::formatDate(StartDate);
    // A heading prints once, beside the first of its figures.
    std::vector<QVariantList> rows;
    QString section;
    for (const accounts::StatisticsRow& figure : Figures) {
        if (figure.section.isEmpty())
            continue;
        // Only the last printed section is compared, so a section's figures must stand together:
        // A, A, B prints A, blank, B, but A, B, A prints A twice. Skipped figures leave that
        // section unchanged.
        rows.push_back({figure.section == section ? QString() : figure.section, figure.printLabel, figure.value.trimmed()});
        section = figure.section;
    }
    QuickRep1.setDataSource(std::make_unique<report::ListDataSource>(
        QStringList{QStringLiteral("SECTION"), QStringLiteral("LABEL"), QStringLiteral("VALUE")}, rows));
    return true;
}
