#include "platform/report/datasource.h"

#include "platform/db/query.h"

namespace report {

Columns::Columns(QStringList names) : names_(std::move(names))
{
    for (int i = 0; i < names_.size(); ++i)
        index_.insert(names_[i].toUpper(), i);
}

Row::Row(std::shared_ptr<const Columns> columns, std::vector<QVariant> values, int number)
    : columns_(std::move(columns)), values_(std::move(values)), number_(number)
{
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

void QueryDataSource::start()
{
    if (!query_.isOpen())
        query_.open();
    query_.first();
    columns_ = std::make_shared<const Columns>(query_.fieldNames());
    number_ = 0;
}

bool QueryDataSource::next(Row& row)
{
    if (query_.eof() || query_.isEmpty())
        return false;
    std::vector<QVariant> values;
    values.reserve(size_t(query_.fieldCount()));
    for (int i = 0; i < query_.fieldCount(); ++i)
        values.push_back(query_.fieldAt(i).value());
    row = Row(columns_, std::move(values), number_++);
    query_.next();
    return true;
}

ListDataSource::ListDataSource(QStringList columns, std::vector<QVariantList> rows)
    : columns_(std::make_shared<const Columns>(std::move(columns))), rows_(std::move(rows))
{
}

bool ListDataSource::next(Row& row)
{
    if (next_ >= rows_.size())
        return false;
    const QVariantList& values = rows_[next_];
    row = Row(columns_, std::vector<QVariant>(values.begin(), values.end()), int(next_));
    ++next_;
    return true;
}

bool CountDataSource::next(Row& row)
{
    if (next_ >= count_)
        return false;
    row = Row(nullptr, {}, next_++);
    return true;
}

}  // namespace report
