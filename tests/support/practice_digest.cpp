/*
 * Reduces a database to values that can be compared before and after some work: for each table a
 * row count and one SHA-1 hash. The table list and, unless the caller names them, the columns come
 * from Firebird's system tables. Each row is hashed on its own, then the row hashes are combined.
 * Columns and rows are read in separate transactions, so the schema should stay unchanged between
 * the two.
 */
#include "support/practice_digest.h"

#include "database/schema.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QCryptographicHash>

#include <algorithm>

namespace testing {

namespace {

// Quoting keeps an identifier's exact case and lets a reserved word serve as a column or table
// name.
QString quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// Null gets a marker so that it differs from an empty string. Byte arrays go in as hex, so bytes
// that are not valid text still count: 0x01 0xFF becomes "01ff".
QByteArray valueBytes(const QVariant& value)
{
    if (value.isNull())
        return QByteArrayLiteral("<null>");
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toHex();
    return value.toString().toUtf8();
}

}  // namespace

QStringList storedColumns(db::Connection& connection, const QString& table)
{
    db::Transaction t(connection);
    db::Query q(connection, &t);
    q.setSQL(QStringLiteral(
        "select trim(rf.rdb$field_name) from rdb$relation_fields rf "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = :T and f.rdb$computed_blr is null order by 1"));
    // System names are stored in capitals unless they were created quoted, so `table` must match
    // the stored spelling.
    q.setParam(QStringLiteral("T"), table);
    QStringList names;
    for (q.open(); !q.eof(); q.next()) {
        if (!schema::isComputedColumn(q.fieldAt(0).asString()))
            names << q.fieldAt(0).asString();
    }
    return names;
}

TableDigest tableDigest(db::Connection& connection, const QString& table, QStringList columns)
{
    if (columns.isEmpty())
        columns = storedColumns(connection, table);
    QStringList quotedColumns;
    for (const QString& c : columns)
        quotedColumns << quoted(c);
    db::Transaction t(connection);
    db::Query q(connection, &t);
    q.setSQL(QStringLiteral("select %1 from %2").arg(quotedColumns.join(QStringLiteral(", ")), quoted(table)));
    QList<QByteArray> rowHashes;
    for (q.open(); !q.eof(); q.next()) {
        QCryptographicHash row(QCryptographicHash::Sha1);
        for (int i = 0; i < columns.size(); ++i) {
            // The name and the 0x1F separator mark where each value ends: A=ab, B=c hashes
            // differently from A=a, B=bc.
            row.addData(columns[i].toUtf8() + '=');
            row.addData(valueBytes(q.fieldAt(i).value()) + '\x1f');
        }
        rowHashes << row.result();
    }
    // Sorting removes the order in which the server returned the rows. Equal rows keep one hash
    // each, so a duplicated row still changes the result.
    std::sort(rowHashes.begin(), rowHashes.end());
    QCryptographicHash all(QCryptographicHash::Sha1);
    for (const QByteArray& h : rowHashes)
        all.addData(h);
    return {qint64(rowHashes.size()), all.result().toHex()};
}

QMap<QString, TableDigest> practiceDigest(db::Connection& connection)
{
    QStringList tables;
    {
        db::Transaction t(connection);
        db::Query q(connection, &t);
        // Views are left out because their rows belong to other tables; a null system flag counts
        // as a user table.
        q.setSQL(QStringLiteral(
            "select trim(rdb$relation_name) from rdb$relations "
            "where coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null order by 1"));
        for (q.open(); !q.eof(); q.next())
            tables << q.fieldAt(0).asString();
    }
    QMap<QString, TableDigest> digests;
    for (const QString& table : tables)
        digests.insert(table, tableDigest(connection, table));
    return digests;
}

}  // namespace testing
