#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace testing {

// What a table holds: its row count and a digest of every row's values
// (the same whatever order the rows come in).
struct TableDigest {
    qint64 rows = 0;
    QByteArray digest;
    bool operator==(const TableDigest& other) const { return rows == other.rows && digest == other.digest; }
};

// The digest of `columns` of `table` (every column the database does not
// compute, when empty).
TableDigest tableDigest(db::Connection& connection, const QString& table, QStringList columns = {});

// Every base table of the practice with its digest.
QMap<QString, TableDigest> practiceDigest(db::Connection& connection);

// The columns of a table the database does not compute, in name order.
QStringList storedColumns(db::Connection& connection, const QString& table);

}  // namespace testing
