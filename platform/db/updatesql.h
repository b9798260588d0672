#pragma once

#include "platform/db/connection.h"

#include <QString>
#include <QStringList>

namespace db {

class Query;

// The modify, insert, delete and refresh statements of a dataset that edits
// one row of one table by its key: ":X" is the row's value of column X, and
// the key is found by its value before the edit (":OLD_KEY"). The insert
// returns the key, so that a new row numbered by the database can be read
// again, edited or deleted at once.
//
// Given to a dataset by applyUpdateSql(), an edit does not run `modify` as
// it stands: it writes only the columns changed in it (of the modify
// columns), each checked against its value as read (see
// Query::setUpdateTable). `modify` says what the widest edit writes.
struct UpdateSql {
    QString modify;
    QString insert;
    QString remove;
    QString refresh;
    QString table;
    QString key;
    QStringList modifyColumns;
};

UpdateSql updateSqlFor(const QString& table, const QString& key, const QStringList& modifyColumns,
                       const QStringList& insertColumns);

// Gives the dataset the four statements, and the table it edits by key.
void applyUpdateSql(Query& query, const UpdateSql& sql);

// The columns of `table` that can be written (computed columns left out),
// in their order in the table.
QStringList writableColumns(Connection& connection, const QString& table);

}  // namespace db
