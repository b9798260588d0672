#pragma once

// The invalid-date fix: walks the clients, the treatments and the
// outcome-measurement records and sets to null every stored date that
// cannot be read, reporting each row and column it mends.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace db {
class Connection;
class Query;
class Transaction;
}

namespace admin {

// One table the fix walks.
struct DateSection {
    QString table;
    QString keyColumn;
    QString rowSql;     // reads one row by its key, ":account"
    QString faultWord;  // the report's "Account " + key + " faulty"
    // The date columns checked; empty: every date column of the table.
    QStringList dateColumns;
};

class InvalidDateFix {
public:
    InvalidDateFix(db::Connection& connection, db::Transaction& reads, db::Transaction& writes);
    virtual ~InvalidDateFix() = default;

    // Walks the clients and the treatments when asked and the outcome
    // records always. Answers how many rows failed to be read, mended or
    // not; a mend that fails throws and ends the run. The report starts
    // empty at each run, so it shows every row the count counts.
    int run(bool clients, bool treatments);

    const QStringList& report() const { return report_; }

    // Told of each line added to the report.
    std::function<void(const QString& line)> onLine;
    // Told as each table starts (its row count) and at each of its rows.
    std::function<void(qint64 rows)> onSectionStart;
    std::function<void()> onStep;

    static const DateSection Clients;
    static const DateSection Treatments;
    static const DateSection OutcomeRecords;

protected:
    // Opens a reader of stored values. A value that cannot be converted
    // makes it throw a db::Error whose isConversionError() is true.
    virtual void openReader(db::Query& reader);

private:
    void walk(const DateSection& section);
    void mend(const DateSection& section, const QStringList& columns, const QVariant& key);
    QStringList dateColumnsOf(const DateSection& section);
    void addLine(const QString& line);

    db::Connection& connection_;
    db::Transaction& reads_;
    db::Transaction& writes_;
    QStringList report_;
    int errors_ = 0;
};

}  // namespace admin
