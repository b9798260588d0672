/*
 * Provides the common heading and loading sequence for the statistics reports, plus helpers for
 * placing text on their bands. The constructor creates the heading's elements and keeps pointers
 * to them; Load fills them from the settings and then calls the derived class's loadRows.
 * PeriodReport supplies a loadRows for statements that take two dates.
 */
#include "accounts/statisticsreport.h"

#include "core/common.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QLocale>

namespace accounts {

using billing::kDocumentWidth;

StatisticsReport::StatisticsReport(db::Connection& connection, const QString& title) : DocumentForm(connection)
{
    QuickRep1.title = title;
    report::Band& band = QuickRep1.titleBand();
    band.height = HeadingHeight;
    PracticeName = &reportText(band, QRectF(0, 0, 140, 8), QString(), 14, true);
    PrintedAt = &reportText(band, QRectF(140, 1, kDocumentWidth - 140, 5), QString(), 8, false, Qt::AlignRight);
    Address = &reportText(band, QRectF(0, 9, 120, 25), QString());
    TitleText = &reportText(band, QRectF(0, 35, kDocumentWidth, 7), title, 12, true, Qt::AlignHCenter);
    PeriodText = &reportText(band, QRectF(0, 42, kDocumentWidth, 5), QString(), 10, false, Qt::AlignHCenter);
}

// The settings are opened first because the heading is read from them. False means there is
// nothing to print, either because no rows came or because an error was caught and reported.
bool StatisticsReport::Load()
{
    try {
        openConfig();
        fillHeading();
        return loadRows();
    } catch (const std::exception& e) {
        // The error may come before the transaction has started, hence the test. Rolling back
        // first means no transaction stays open behind the message.
        if (transaction.active())
            transaction.rollback();
        loadFailed(e);
        return false;
    }
}

void StatisticsReport::loadFailed(const std::exception& error)
{
    ShowErrorMessage(error);
}

void StatisticsReport::fillHeading()
{
    PracticeName->text = setting("PRACNAME");
    PrintedAt->text = ui::formatDate(QDate::currentDate()) + QLatin1Char(' ') +
                      QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
    Address->setLines(heading().addressLines(PracticeHeader::Address::Telephone));
    // Headed paper: the whole heading starts lower, however often the
    // report is laid out.
    report::Band& band = QuickRep1.titleBand();
    // Takes back the last shift before adding the new one. With a shift of 20, a second load moves
    // by -20 and 20; otherwise the heading would sink to 40.
    band.shiftDown(-headedShift_);
    headedShift_ = heading().headedPaperShift();
    band.shiftDown(headedShift_);
}

PeriodReport::PeriodReport(db::Connection& connection, const QString& title, const QString& sql,
                           const QString& nothingText)
    : StatisticsReport(connection, title), Rows(connection, &transaction), nothingText_(nothingText)
{
    Rows.setForwardOnly(true);
    Rows.setSQL(sql);
    QuickRep1.setDataSource(std::make_unique<report::QueryDataSource>(Rows));
}

bool PeriodReport::loadRows()
{
    // The heading is set from the dates before the query runs, even if no rows follow.
    showPeriod();
    Rows.close();
    Rows.setParam(QStringLiteral("date1"), StartDate);
    Rows.setParam(QStringLiteral("date2"), EndDate);
    Rows.open();
    if (!Rows.eof())
        return true;
    ui::dialogs().info(nothingText_);
    return false;
}

QString periodLine(const QDate& from, const QDate& to)
{
    return QStringLiteral("Period ") + ui::formatDate(from) + QStringLiteral(" to ") + ui::formatDate(to);
}

QString clientLine(const report::Row& row)
{
    QStringList parts;
    // Empty parts are skipped so no double spaces appear: number 1042 without a title gives "1042
    // Ann Lee".
    for (const char* column : {"ACCNUMBER", "TITLE", "FIRST", "SURNAME"}) {
        const QString part = row.text(QLatin1String(column)).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

report::TextElement& reportText(report::Band& band, const QRectF& rect, const QString& text, int size, bool bold,
                                Qt::Alignment alignment)
{
    // Returned by reference so that callers can keep its address and change the text later.
    report::TextElement& element = billing::documentText(band, rect, billing::documentFont(size, bold), alignment);
    element.text = text;
    return element;
}

report::TextElement& reportValue(report::Band& band, const QRectF& rect,
                                 std::function<QString(const report::Row&)> value, int size, bool bold,
                                 Qt::Alignment alignment)
{
    return billing::documentText(band, rect, std::move(value), billing::documentFont(size, bold), alignment);
}

}  // namespace accounts
