#pragma once

// Internal to platform/db: the rows a dataset has fetched, and indexes of
// them by the value of a column, so that lookups, kept rows and selected
// rows are found without going through every row.

#include <QString>
#include <QVariant>

#include <map>
#include <unordered_map>
#include <vector>

namespace db::detail {

using Row = std::vector<QVariant>;

// The text a key value is indexed under: values that a search treats as
// equal (5, 5.0 and qint64(5); a date and the same date) give one text.
// Empty for null, which no index holds.
QString keyText(const QVariant& value);

class RowCache {
public:
    int size() const { return int(rows_.size()); }
    bool empty() const { return rows_.empty(); }
    Row& operator[](int row) { return rows_[size_t(row)]; }
    const Row& operator[](int row) const { return rows_[size_t(row)]; }

    void clear();
    // A row fetched after the others: the indexes take it up when next used.
    void append(Row row);
    void insert(int at, Row row);
    void erase(int at);
    // Replaces every row (the same rows in another order, or new ones).
    void replace(std::vector<Row> rows);
    std::vector<Row>& rows() { return rows_; }
    const std::vector<Row>& rows() const { return rows_; }
    // A value of `column` changed on some row: its index is made again when next used.
    void columnChanged(int column);
    // Values of the rows changed: every index is made again when next used.
    void invalidate() { indexes_.clear(); }

    // The first row held whose `column` has the key text `key`; -1 when
    // none. `valueOf` gives a cell's value as the dataset shows it.
    template <class ValueOf>
    int find(int column, const QString& key, const ValueOf& valueOf)
    {
        if (key.isEmpty())
            return -1;
        Index& index = indexes_[column];
        for (; index.indexed < size(); ++index.indexed) {
            const QString text = keyText(valueOf(rows_[size_t(index.indexed)][size_t(column)]));
            if (!text.isEmpty())
                index.rows.emplace(text, index.indexed);  // the first row of a key stays
        }
        const auto found = index.rows.find(key);
        return found == index.rows.end() ? -1 : found->second;
    }

private:
    struct Index {
        std::unordered_map<QString, int> rows;
        int indexed = 0;  // rows taken up so far
    };

    std::vector<Row> rows_;
    std::map<int, Index> indexes_;  // by column
};

}  // namespace db::detail
