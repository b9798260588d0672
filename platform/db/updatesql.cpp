/*
 * Builds the statements that edit one table row by its key, hands them to a dataset, and asks the
 * database's system tables which columns can be written. Table, key and column names become part
 * of the SQL text, so each passes through checkedIdentifier() first; row values travel only as
 * parameters.
 */
#include "platform/db/updatesql.h"

#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"

namespace db {

namespace {

QString assignments(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << QStringLiteral("%1 = :%1").arg(checkedIdentifier(c));
    return parts.join(QStringLiteral(", "));
}

QString markers(const QStringList& columns)
{
    QStringList parts;
    for (const QString& c : columns)
        parts << QLatin1Char(':') + checkedIdentifier(c);
    return parts.join(QStringLiteral(", "));
}

}  // namespace

UpdateSql updateSqlFor(const QString& table, const QString& key, const QStringList& modifyColumns,
                       const QStringList& insertColumns)
{
    const QString t = checkedIdentifier(table);
    const QString k = checkedIdentifier(key);
    UpdateSql sql;
    sql.table = t;
    sql.key = k;
    for (const QString& c : modifyColumns)
        sql.modifyColumns << checkedIdentifier(c);
    // Without modify columns the text stays empty, and applyUpdateSql() then sets no update table.
    // Table T, key ID and columns A and B give "update T set A = :A, B = :B where ID = :OLD_ID".
    if (!modifyColumns.isEmpty())
        sql.modify = QStringLiteral("update %1 set %2 where %3 = :OLD_%3").arg(t, assignments(modifyColumns), k);
    if (!insertColumns.isEmpty()) {
        QStringList names;
        for (const QString& c : insertColumns)
            names << checkedIdentifier(c);
        // Names and markers come from the same list in the same order, so each value meets its own
        // column.
        sql.insert = QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                         .arg(t, names.join(QStringLiteral(", ")), markers(insertColumns), k);
    }
    sql.remove = QStringLiteral("delete from %1 where %2 = :OLD_%2").arg(t, k);
    sql.refresh = QStringLiteral("select * from %1 where %2 = :%2").arg(t, k);
    return sql;
}

void applyUpdateSql(Query& query, const UpdateSql& sql)
{
    query.setModifySQL(sql.modify);
    query.setInsertSQL(sql.insert);
    query.setDeleteSQL(sql.remove);
    query.setRefreshSQL(sql.refresh);
    if (!sql.table.isEmpty() && !sql.modify.isEmpty())
        query.setUpdateTable(sql.table, sql.key, sql.modifyColumns);
}

QStringList writableColumns(Connection& connection, const QString& table)
{
    Transaction transaction(connection);
    transaction.setReadOnly(true);
    Query q(connection, &transaction);
    q.setSQL(QStringLiteral(
        "select trim(rf.rdb$field_name) as NAME from rdb$relation_fields rf "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
        "where rf.rdb$relation_name = :TABLE and f.rdb$computed_blr is null "
        "order by rf.rdb$field_position"));
    // The name is compared as data here, so it must match the stored spelling exactly.
    q.setParam(QStringLiteral("TABLE"), checkedIdentifier(table));
    q.open();
    QStringList columns;
    // The names are copied out before the query closes and its transaction ends.
    for (; !q.eof(); q.next())
        columns << q.field(QStringLiteral("NAME")).asString();
    q.close();
    transaction.commit();
    return columns;
}

}  // namespace db
