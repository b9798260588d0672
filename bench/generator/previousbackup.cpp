/*
 * Exports a Firebird practice as a set of dBase tables packed into one archive. The mapping file
 * drives the work: for each table it names, the column types are looked up in the database
 * catalogue, turned into dBase field types, and the rows are written to a file in a temporary
 * folder, which is then added to the archive with its memo file if there is one. The tables are
 * read in a single read-only snapshot, so they agree with each other even if the practice changes
 * meanwhile.
 */
#include "bench/generator/previousbackup.h"

#include "admin/previousversion.h"
#include "platform/archive/archive.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/dbf/dbf.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace bench {

namespace {

struct ColumnType {
    int type = 0;  // RDB$FIELD_TYPE
    int subType = 0;
    int length = 0;  // characters of a text column
};

// Reads the types from Firebird's system tables, keyed by column name as the catalogue spells it.
// The name is upper-cased because unquoted identifiers are stored that way. An unknown table gives
// an empty map, which writeTable() then reports as a missing column.
std::map<QString, ColumnType> columnTypes(db::Connection& connection, db::Transaction& transaction, const QString& table)
{
    db::Query columns(connection, &transaction);
    columns.setSQL(QStringLiteral(
        "select trim(rf.rdb$field_name), f.rdb$field_type, coalesce(f.rdb$field_sub_type, 0), "
        "coalesce(f.rdb$character_length, 0) from rdb$relation_fields rf "
        "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source where rf.rdb$relation_name = :TABLE_NAME"));
    columns.setParam(QStringLiteral("TABLE_NAME"), table.toUpper());
    std::map<QString, ColumnType> types;
    for (columns.open(); !columns.eof(); columns.next())
        types[columns.fieldAt(0).asString()] = {int(columns.fieldAt(1).asInteger()), int(columns.fieldAt(2).asInteger()),
                                                int(columns.fieldAt(3).asInteger())};
    return types;
}

// The dBase field that holds a column of this type, as the previous
// version kept such values.
dbf::Field fieldFor(const QString& name, const ColumnType& column)
{
    switch (column.type) {
    case 7:   // smallint
    case 8:   // integer
        return {name, 'N', 11, 0};
    case 16:  // bigint
        return {name, 'N', 20, 0};
    case 10:  // float
    case 27:  // double
        return {name, 'N', 20, 6};
    case 12:  // date
    case 35:  // timestamp
        return {name, 'D', 8, 0};
    case 13:  // time
        return {name, 'C', 8, 0};
    case 14:  // char
    case 37:  // varchar
        // A dBase character field holds at most 254 characters, so a varchar of 254 stays a 'C'
        // field while one of 255 becomes a memo, whose 10 characters in the row hold a reference
        // to the text.
        return column.length <= 254 ? dbf::Field{name, 'C', column.length, 0} : dbf::Field{name, 'M', 10, 0};
    default:  // text blobs
        return {name, 'M', 10, 0};
    }
}

// Converts a value to suit the field type fieldFor() chose. Null becomes an invalid QVariant,
// times become text because their field is 'C', and a timestamp keeps its date but loses its time
// of day, since 'D' holds eight digits of date.
QVariant fieldValue(const db::Field& field, char type)
{
    if (field.isNull())
        return {};
    if (field.type() == db::FieldType::Time)
        return field.asTime().toString(QStringLiteral("HH:mm:ss"));
    if (type == 'D')
        return field.type() == db::FieldType::DateTime ? QVariant(field.asDateTime().date()) : QVariant(field.asDate());
    return field.value();
}

qint64 writeTable(db::Connection& connection, db::Transaction& transaction, const previousversion::TableMapping& mapping,
                  const QString& path)
{
    // Fields and columns are filled in step, so position i in the select is position i in the
    // dBase row. The field takes the mapping's source name and the select its target name.
    const std::map<QString, ColumnType> types = columnTypes(connection, transaction, mapping.target);
    QList<dbf::Field> fields;
    QStringList columns;
    for (const previousversion::FieldPair& pair : mapping.pairs) {
        const auto type = types.find(pair.target.toUpper());
        if (type == types.end())
            throw db::Error(QStringLiteral("%1 has no column %2").arg(mapping.target, pair.target));
        fields << fieldFor(pair.source, type->second);
        columns << pair.target;
    }
    dbf::Writer writer(path, fields);
    db::Query rows(connection, &transaction);
    rows.setForwardOnly(true);
    rows.setSQL(QStringLiteral("select %1 from %2").arg(columns.join(QLatin1Char(',')), mapping.target));
    qint64 count = 0;
    QVariantList values;
    for (rows.open(); !rows.eof(); rows.next()) {
        values.clear();
        for (int i = 0; i < fields.size(); ++i)
            values << fieldValue(rows.fieldAt(i), fields[i].type);
        writer.append(values);
        ++count;
    }
    // The table must be finished before the caller adds the file to the archive.
    writer.finish();
    return count;
}

}  // namespace

qint64 writePreviousVersionBackup(const QString& practice, const QString& mappingFile, const QString& backupPath)
{
    db::Connection connection;
    connection.setDatabaseName(practice);
    connection.setUserName(QStringLiteral("SYSDBA"));
    connection.open();
    db::Transaction transaction(connection);
    transaction.setIsolation(db::Transaction::Isolation::Snapshot);
    transaction.setReadOnly(true);
    transaction.start();

    // The folder and its tables are deleted when this object goes, so it must outlive
    // backup.write().
    QTemporaryDir tables;
    if (!tables.isValid())
        throw db::Error(QStringLiteral("no folder for the tables: %1").arg(tables.errorString()));
    archive::Writer backup(backupPath);
    previousversion::MappingFile mapping(mappingFile);
    qint64 rows = 0;
    while (const auto table = mapping.next()) {
        const QString path = QDir(tables.path()).filePath(table->sourceFile.toUpper());
        rows += writeTable(connection, transaction, *table, path);
        backup.addFile(path, QFileInfo(path).fileName());
        // A table with long text has its memo beside it under the same base name: NOTES.DBF goes
        // with NOTES.DBT. The reader needs both.
        const QString memo = QDir(tables.path()).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".DBT"));
        if (QFileInfo::exists(memo))
            backup.addFile(memo, QFileInfo(memo).fileName());
    }
    // The transaction was read-only, so rolling back loses nothing.
    transaction.rollback();
    backup.write();
    return rows;
}

}  // namespace bench
