#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class Query;
}

namespace report {

// The column names of a data source, found without regard to case.
class Columns {
public:
    explicit Columns(QStringList names);
    const QStringList& names() const { return names_; }
    int indexOf(const QString& name) const
    {
        // Most names are asked for as the columns are called (upper case):
        // found without making an upper-case copy.
        const auto found = index_.constFind(name);
        return found != index_.constEnd() ? *found : index_.value(name.toUpper(), -1);
    }

private:
    QStringList names_;
    QHash<QString, int> index_;
};

// One row of a report's data as a band prints it: a copy of the values, so
// a group footer still reads the last row of its group while the data has
// moved on. Columns are found by name without regard to case.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const Columns> columns, std::vector<QVariant> values, int number);
    // One row of the named values (row number 0).
    static Row fromMap(const QVariantMap& values);

    // A missing column or a row past the data reads as null.
    QVariant value(const QString& column) const;
    bool isNull(const QString& column) const;
    QString text(const QString& column) const { return value(column).toString(); }
    // The row's place in the data (0 for the first); -1 for no row (a band
    // printed before the first row of an empty report).
    int number() const { return number_; }
    bool valid() const { return number_ >= 0; }
    QStringList columns() const;

private:
    std::shared_ptr<const Columns> columns_;
    std::vector<QVariant> values_;
    int number_ = -1;
};

// The current row of a dataset (an invalid row when it is closed or has no
// row), e.g. the one row of CONFIG or of the client a document heads with.
Row currentRow(const db::Query& query);

// The rows a report runs over, read once from first to last.
class DataSource {
public:
    virtual ~DataSource() = default;
    // Goes to the first row (opening what needs opening); throws on a
    // database error.
    virtual void start() = 0;
    // Fills `row` with the next row; false after the last.
    virtual bool next(Row& row) = 0;
};

// Rows of an open or closed dataset, from its first row. The dataset is
// opened when closed; it is read without moving (its current row, grids and
// scroll hooks stay as they are), except a forward-only one, which is walked
// and left where the report ends.
class QueryDataSource : public DataSource {
public:
    explicit QueryDataSource(db::Query& query) : query_(query) {}
    void start() override;
    bool next(Row& row) override;

private:
    db::Query& query_;
    std::shared_ptr<const Columns> columns_;
    int number_ = 0;
};

// Rows given as values, for documents printed from lists the window built,
// or rows already read.
class ListDataSource : public DataSource {
public:
    ListDataSource(QStringList columns, const std::vector<QVariantList>& rows);
    explicit ListDataSource(std::vector<Row> rows) : rows_(std::move(rows)) {}
    void start() override { next_ = 0; }
    bool next(Row& row) override;

private:
    std::vector<Row> rows_;
    size_t next_ = 0;
};

// `count` rows without columns: the band's texts read their row's number().
class CountDataSource : public DataSource {
public:
    explicit CountDataSource(int count) : count_(count) {}
    void start() override { next_ = 0; }
    bool next(Row& row) override;

private:
    int count_;
    int next_ = 0;
};

}  // namespace report
