#pragma once

// What the four clinical reports of an episode share: a transaction of
// their own, started as their queries open and committed once the report
// is laid out; a title band with the practice's name, the report's name and
// the client; a detail band of captions and values; and a page footer for
// the practitioner's signature.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/output.h"
#include "platform/report/report.h"

#include <functional>

class QWidget;

class EpisodeReport {
public:
    EpisodeReport(db::Connection& connection, const QString& reportName);
    virtual ~EpisodeReport();
    EpisodeReport(const EpisodeReport&) = delete;
    EpisodeReport& operator=(const EpisodeReport&) = delete;

    int Account = 0;
    int Episode = 0;

    db::Transaction IBTransaction1;
    db::Query config;  // "select pracname from config"
    report::Report QuickRep1;

    // Lays the report out; a query that fails is shown and the report goes
    // on with what it has. Throws db::Abort when there is nothing to print
    // (said in a box).
    report::Document Prepare() { return QuickRep1.prepare(); }
    // On screen or on the printer; false when nothing was shown or printed.
    bool Show(report::Destination destination, QWidget* parent = nullptr);

    // The episode's values as captions and values on the detail band: each
    // entry one line (a caption, and its value computed from the row).
    struct Line {
        const char* caption;
        std::function<QString(const report::Row&)> value;
        bool rich = false;  // the value is formatted text (RTF) that grows the band
    };

protected:
    // Closes and reopens a query with the report's account and episode (as
    // the parameters "account", and "case" or "epi" where it has them); an
    // error is shown and the report goes on.
    void reopen(db::Query& query);
    // Opens the report's queries; run before each layout.
    virtual void openQueries() = 0;
    // The client the title names (TITLE, FIRST, SURNAME).
    virtual report::Row client() const = 0;
    // The lines, the first on `detail` and each further one on a child band of it.
    void addLines(report::Band& detail, const std::vector<Line>& lines);

private:
    void designTitle(const QString& reportName);
    void designFooter();
};

// The reports of the episode's case history (admission, classification,
// discharge): its CASES row with the client's name and the practitioner's.
// An episode without a case history prints nothing: a box says so.
class CaseReport : public EpisodeReport {
public:
    CaseReport(db::Connection& connection, const QString& reportName);

    db::Query NotesQuery;

protected:
    void openQueries() override;
    report::Row client() const override { return report::currentRow(NotesQuery); }
};

// The classification answers as printed: "0" and "1" give their two
// words, anything else (the unanswered "-", an empty value) nothing.
QString classificationText(const QVariant& answer, const QString& zero, const QString& one);

// Name parts joined by blanks, leaving out the empty ones.
QString joinedNames(const report::Row& row, std::initializer_list<const char*> columns);
// A date column in the short date format.
std::function<QString(const report::Row&)> dateColumn(const char* column);
std::function<QString(const report::Row&)> textColumn(const char* column);
