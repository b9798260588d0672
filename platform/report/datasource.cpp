/*
 * Supplies rows to a report from a query, from lists of values or from a bare count. A source is
 * started with start(), which sets it to its first row, and then read with next() until that
 * returns false. Rows carry their own copies of the values and share one Columns object for the
 * names, so a row stays readable after its source has moved on.
 */
#include "platform/report/datasource.h"

#include "platform/db/query.h"

namespace report {

Columns::Columns(QStringList names) : names_(std::move(names))
{
    // Keys are stored in upper case, which indexOf() falls back to. When two names differ only in
    // case, the later one takes the entry.
    for (int i = 0; i < names_.size(); ++i)
        index_.insert(names_[i].toUpper(), i);
}

Row::Row(std::shared_ptr<const Columns> columns, std::vector<QVariant> values, int number)
    : columns_(std::move(columns)), values_(std::move(values)), number_(number)
{
}

Row Row::fromMap(const QVariantMap& values)
{
    // A QVariantMap gives its values and its keys in the same key order, so cell i belongs to name
    // i.
    std::vector<QVariant> cells(values.begin(), values.end());
    return Row(std::make_shared<const Columns>(values.keys()), std::move(cells), 0);
}

QVariant Row::value(const QString& column) const
{
    if (!columns_)
        return {};
    const int index = columns_->indexOf(column);
    if (index < 0 || size_t(index) >= values_.size())
        return {};
    return values_[size_t(index)];
}

bool Row::isNull(const QString& column) const
{
    return value(column).isNull();
}

QStringList Row::columns() const
{
    return columns_ ? columns_->names() : QStringList();
}

namespace {

constexpr int DataSourceBatch = 256;

std::vector<QVariant> valuesOf(const db::Query& query)
{
    std::vector<QVariant> values;
    values.reserve(size_t(query.fieldCount()));
    for (int i = 0; i < query.fieldCount(); ++i)
        values.push_back(query.fieldAt(i).value());
    return values;
}

}  // namespace

Row currentRow(const db::Query& query)
{
    if (!query.isOpen() || query.currentRow() < 0)
        return Row();
    return Row(std::make_shared<const Columns>(query.fieldNames()), valuesOf(query), query.currentRow());
}

void QueryDataSource::start()
{
    if (!query_.isOpen())
        query_.open();
    if (query_.isForwardOnly())
        query_.first();
    // The names are read after opening and shared by the rows that next() makes, so start() has to
    // come first.
    columns_ = std::make_shared<const Columns>(query_.fieldNames());
    number_ = 0;
}

bool QueryDataSource::next(Row& row)
{
    // Forward only, the dataset itself is walked: it holds one row.
    if (query_.isForwardOnly()) {
        if (query_.eof() || query_.isEmpty())
            return false;
        // The values are copied before query_.next() moves the dataset off this row.
        row = Row(columns_, valuesOf(query_), number_++);
        query_.next();
        return true;
    }
    // Otherwise each row is read where it is: the dataset stays on its row,
    // and its grids and scroll hooks know nothing of the report.
    while (number_ >= query_.fetchedCount() && query_.canFetchMore())
        query_.fetchMore(DataSourceBatch);
    if (number_ >= query_.fetchedCount())
        return false;
    std::vector<QVariant> values;
    values.reserve(size_t(query_.fieldCount()));
    for (int i = 0; i < query_.fieldCount(); ++i)
        values.push_back(query_.valueAt(number_, i));
    row = Row(columns_, std::move(values), number_);
    ++number_;
    return true;
}

ListDataSource::ListDataSource(QStringList columns, const std::vector<QVariantList>& rows)
{
    const auto shared = std::make_shared<const Columns>(std::move(columns));
    rows_.reserve(rows.size());
    // The row number is the list's size before the row is added, so the first row gets 0.
    for (const QVariantList& values : rows)
        rows_.emplace_back(shared, std::vector<QVariant>(values.begin(), values.end()), int(rows_.size()));
}

bool ListDataSource::next(Row& row)
{
    if (next_ >= rows_.size())
        return false;
    row = rows_[next_++];
    return true;
}

bool CountDataSource::next(Row& row)
{
    if (next_ >= count_)
        return false;
    // Without columns, value() reads as null. A count of 3 gives rows numbered 0, 1 and 2, and a
    // count of 0 or less gives none.
    row = Row(nullptr, {}, next_++);
    return true;
}

}  // namespace report
