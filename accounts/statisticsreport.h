#pragma once

// What the practice's statistical and practitioner printouts share: a
// read-only transaction of their own with the practice's settings row (see
// billing::DocumentForm), and a title band headed by the practice's name and
// the date and time of printing, then the practice's address with its
// telephone, the report's title and an optional line under it (the period).
// On headed paper the heading starts EDITSIZE millimetres further down.

#include "billing/documentform.h"

#include <QDate>
#include <QString>

namespace accounts {

class StatisticsReport : public billing::DocumentForm {
public:
    StatisticsReport(db::Connection& connection, const QString& title);

    // Reads the practice's settings and the report's rows. False when there
    // is nothing to print or the rows could not be read; the user has been
    // told which.
    bool Load();

protected:
    bool ready() override { return Load(); }
    // Opens the report's rows; false (having said why) when there are none.
    // Throws db::Error.
    virtual bool loadRows() = 0;
    // A failure to read the settings or the rows: its message by default.
    virtual void loadFailed(const std::exception& error);

    // The title band, as designed: the period line (empty by default) and the
    // height below the heading where the report may add its own texts.
    report::TextElement* PeriodText = nullptr;
    static constexpr double HeadingHeight = 48;

    report::TextElement* PracticeName = nullptr;
    report::TextElement* PrintedAt = nullptr;
    report::TextElement* Address = nullptr;
    report::TextElement* TitleText = nullptr;

private:
    void fillHeading();

    double headedShift_ = 0;  // how far the heading was moved down
};

// A report over the rows of one statement between two dates (its :date1
// and :date2); a period without rows is said so and nothing is printed.
class PeriodReport : public StatisticsReport {
public:
    PeriodReport(db::Connection& connection, const QString& title, const QString& sql, const QString& nothingText);

    db::Query Rows;
    QDate StartDate;
    QDate EndDate;

protected:
    bool loadRows() override;
    // Puts the period into the heading's texts before the rows are read.
    virtual void showPeriod() = 0;

private:
    QString nothingText_;
};

// "Period " + start + " to " + end, the dates as the program shows them.
QString periodLine(const QDate& from, const QDate& to);

// The client as the reports print it: account number, title, first name and
// surname, those present separated by blanks.
QString clientLine(const report::Row& row);

// Element helpers in the reports' font.
report::TextElement& reportText(report::Band& band, const QRectF& rect, const QString& text, int size = 9,
                                bool bold = false, Qt::Alignment alignment = Qt::AlignLeft);
report::TextElement& reportValue(report::Band& band, const QRectF& rect,
                                 std::function<QString(const report::Row&)> value, int size = 9, bool bold = false,
                                 Qt::Alignment alignment = Qt::AlignLeft);

}  // namespace accounts
