/*
 * Moves an older practice into the connected one in stages: unpackBackup turns an archive into
 * table files, MappingFile hands out one table's field pairs at a time, DataPump::copyTable copies
 * that table's rows, and runFollowUps recalculates what depends on several tables, so it belongs
 * after the last copy. The pump borrows its connection and transaction, which must outlive it. It
 * commits and rolls back that transaction itself, so pending work of the caller on it shares the
 * same fate. The pump's callbacks are called without a test for being set, so they must be
 * assigned before copying starts.
 */
#include "admin/previousversion.h"

#include "admin/restorejob.h"
#include "platform/archive/archive.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/dbf/dbf.h"
#include "platform/settings/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <memory>

namespace previousversion {

// ------------------------------------------------------------ the backup

bool isPlainFolderName(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\:]"));
    const QString trimmed = name.trimmed();
    // The last test refuses two dots anywhere, so "old..data" fails as well as "..", while
    // "old.data" passes.
    return !trimmed.isEmpty() && trimmed != QLatin1String(".") && trimmed != QLatin1String("..") &&
           !trimmed.contains(separators) && !trimmed.contains(QLatin1String(".."));
}

QStringList unpackBackup(const QString& archivePath, const QString& folder)
{
    archive::Reader reader(archivePath);
    // The whole list of names is checked before the first file is extracted, so a refusal leaves
    // the folder untouched. The message quotes at most five names, however many there are.
    if (const QStringList unsafe = admin::backuparchive::unsafeNames(reader.entries()); !unsafe.isEmpty())
        throw archive::ArchiveError(QStringLiteral("The backup holds files whose names lead outside the folder "
                                                   "they would be unpacked into:\r%1")
                                        .arg(unsafe.mid(0, 5).join(QLatin1Char('\r'))));
    QStringList written;
    // Runs when an extraction throws: if the third of five files fails, the two already listed in
    // written are deleted again. It holds written by reference and therefore sees files added
    // later.
    auto removeWritten = qScopeGuard([&] {
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
    });
    for (const archive::Entry& entry : reader.entries()) {
        if (!entry.isDirectory())
            written << reader.extract(entry.index, folder);
    }
    removeWritten.dismiss();
    for (const QString& file : std::as_const(written)) {
        if (file.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            dbf::clearProductionIndex(file);
    }
    return written;
}

QString tablesFolderIn(const QString& chosenFolder)
{
    const QString tables = settings::pathIn(chosenFolder, QStringLiteral("tables"));
    // isDir is false both when nothing has that name and when it is a file; either way the chosen
    // folder is used, with a trailing slash or "." parts tidied away.
    return QFileInfo(tables).isDir() ? tables : QDir::cleanPath(chosenFolder);
}

// ------------------------------------------------------------ the mapping

MappingFile::MappingFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    static const QRegularExpression between(QStringLiteral("[ \\r\\n]+"));
    // Latin-1 turns each byte into one character, so no byte can make the decoding fail. Runs of
    // blanks and line breaks count as one separator, but a tab does not separate tokens.
    tokens_ = QString::fromLatin1(file.readAll()).split(between, Qt::SkipEmptyParts);
}

QString MappingFile::defaultPath() { return settings::programFile(QStringLiteral("tablefields.txt")); }

// Works as a cursor over tokens_: at_ only moves forward, so a second pass needs a new
// MappingFile. The closing token is left unread here and is skipped by the search at the start of
// the next call.
std::optional<TableMapping> MappingFile::next()
{
    while (at_ < tokens_.size() && !tokens_[at_].contains(QLatin1String("###")))
        ++at_;
    if (at_ >= tokens_.size())
        return std::nullopt;
    TableMapping mapping;
    const QString name = tokens_[at_++].mid(3);
    // The table GROUP_ is the one whose dBase file has a different name. "###group_" gives target
    // "GROUP_" and file "GROUP.DBF", while "###PATPER" gives "PATPER" and "PATPER.dbf".
    const bool group = name.compare(QLatin1String("GROUP_"), Qt::CaseInsensitive) == 0;
    mapping.target = group ? QStringLiteral("GROUP_") : name;
    mapping.sourceFile = group ? QStringLiteral("GROUP.DBF") : name + QStringLiteral(".dbf");
    for (; at_ < tokens_.size() && !tokens_[at_].contains(QLatin1String("~~~~")); ++at_) {
        const QString& token = tokens_[at_];
        const qsizetype equals = token.indexOf(QLatin1Char('='));
        // "NAME=SURNAME" gives source "NAME" and target "SURNAME". Without "=" the index is -1,
        // for which left gives the whole token, and the target stays empty; namesAreIdentifiers
        // then refuses the whole table.
        mapping.pairs.append({token.left(equals), equals < 0 ? QString() : token.mid(equals + 1)});
    }
    return mapping;
}

// ------------------------------------------------------------ the pump

namespace {

qint64 countOf(db::Connection& connection, db::Transaction& transaction, const QString& sql)
{
    db::Query count(connection, &transaction);
    count.setSQL(sql);
    count.open();
    return count.fieldAt(0).asInteger();
}

bool isConfig(const QString& table) { return table.compare(QLatin1String("CONFIG"), Qt::CaseInsensitive) == 0; }

// A source value as the practice takes it: a logical becomes "1" or "0".
QVariant pumped(const dbf::Table& table, int field)
{
    const QVariant value = table.value(field);
    // The practice keeps its flags as text, as the follow-up statements show. A null logical
    // becomes "0" too, since toBool gives false for it.
    if (table.fields()[field].type == 'L')
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return value;
}

}  // namespace

PracticeUse practiceUse(db::Connection& connection)
{
    db::Transaction transaction(connection);
    transaction.setReadOnly(true);
    // Ends the read-only transaction on both ways out, after the counts or when one of the queries
    // throws.
    const auto end = qScopeGuard([&] {
        if (transaction.active())
            transaction.rollback();
    });
    PracticeUse use;
    use.clients = countOf(connection, transaction, QStringLiteral("select count(*) from patper"));
    use.treatments = countOf(connection, transaction, QStringLiteral("select count(*) from pattreat"));
    return use;
}

// The order matters: both flags are first cleared in every treatment and then set where the
// conditions hold. With the clearing last, all would end as '0'. The conditions read invoice and
// patper, so those tables must already be filled. A treatment that meets both conditions gets both
// flags.
const QStringList DataPump::FollowUpStatements = {
    QStringLiteral("execute procedure \"RESETGENS\""),
    QStringLiteral("update pattreat set isgrouptreat = '0'"),
    QStringLiteral("update pattreat set ishealthtreat = '0'"),
    QStringLiteral("update pattreat set isgrouptreat = '1' where\n"
                   "invnumber in (select invnumber from invoice where isgroupinv = '1')"),
    QStringLiteral("update pattreat set ishealthtreat = '1' where\n"
                   "accnumber in (select accnumber from patper where comnumber is not null\n"
                   "and billhealth is not null)"),
};

DataPump::DataPump(db::Connection& connection, db::Transaction& transaction)
    : connection_(connection), transaction_(transaction)
{
}

// The mapping's names go into the insert's text, so each must be a plain
// name of a table or column, never anything that could change the statement.
bool DataPump::namesAreIdentifiers(const TableMapping& mapping)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    // The dBase field names are left out of the check, because they are looked up in the source
    // table and never reach the SQL text.
    QStringList names = {mapping.target};
    for (const FieldPair& pair : mapping.pairs)
        names << pair.target;
    for (const QString& name : std::as_const(names)) {
        if (!identifier.match(name).hasMatch()) {
            onTableSkipped(QStringLiteral("\"%1\" is not a table or column name %2").arg(name, mapping.sourceFile));
            return false;
        }
    }
    return true;
}

void DataPump::copyTable(const TableMapping& mapping)
{
    // Set before any early return, so currentTable also names a table that is then skipped.
    current_ = mapping.target;
    const bool config = isConfig(mapping.target);
    if (config && keepSettings_) {
        onTableSkipped(QStringLiteral("CONFIG is kept: this practice's own settings stay"));
        return;
    }
    // A table without pairs ends here without a message; one with a bad name has already been
    // reported by namesAreIdentifiers.
    if (mapping.pairs.isEmpty() || !namesAreIdentifiers(mapping))
        return;
    std::unique_ptr<dbf::Table> source;
    try {
        source = std::make_unique<dbf::Table>(settings::pathIn(folder_, mapping.sourceFile));
    } catch (const dbf::Error& e) {
        onTableSkipped(e.message());
        return;
    }

    // columns, params, fields and mapping.pairs run in parallel: index i means the same pair in
    // all of them, and the row loop relies on that.
    QStringList columns, params;
    std::vector<int> fields;
    for (const FieldPair& pair : mapping.pairs) {
        columns << pair.target.toUpper();
        params << QLatin1Char(':') + pair.target;
        fields.push_back(source->fieldIndex(pair.source));
        // Told once for the table, not once for each row. The negative index stays in fields, and
        // the column is given null in every row.
        if (fields.back() < 0)
            onImportError(QStringLiteral("%1 %2: %3 has no such field").arg(params.back(), pair.source, mapping.sourceFile));
    }
    db::Query insert(connection_, &transaction_);
    insert.setSQL(QStringLiteral("insert into %1(\n%2 \n) values(\n%3 )")
                      .arg(mapping.target, columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    try {
        // Prepared before CONFIG is emptied, so a mapping that does not fit the practice's table
        // is found while the old settings are still there.
        insert.prepare();
        if (config) {
            // Emptied in the same transaction as it is filled: should no row
            // of the previous version go in, the practice keeps its own.
            db::Query empty(connection_, &transaction_);
            empty.setSQL(QStringLiteral("delete from config"));
            empty.execSQL();
        }
    } catch (const db::Error& e) {
        onTableSkipped(e.message().simplified() + QLatin1Char(' ') + mapping.sourceFile);
        transaction_.rollback();
        return;
    }

    PumpProgress progress{mapping.target, 0, source->recordCount()};
    onProgress(progress);
    qint64 inserted = 0;
    // For CONFIG, a run without a single inserted row rolls back the delete as well. Other tables
    // commit whatever is still pending since the last batch.
    const auto commit = [&] {
        if (config && inserted == 0)
            transaction_.rollback();
        else if (transaction_.active())
            transaction_.commit();
    };
    try {
        while (source->next()) {
            for (int i = 0; i < columns.size(); ++i) {
                // Declared afresh for each column, so an unreadable value goes in as null and not
                // as the value left from the column before.
                QVariant value;
                try {
                    if (fields[size_t(i)] >= 0)
                        value = pumped(*source, fields[size_t(i)]);
                } catch (const dbf::FieldError& e) {
                    onImportError(params[i] + QLatin1Char(' ') + mapping.pairs[i].source + QStringLiteral(": ") + e.message());
                }
                insert.setParam(columns[i], value);
            }
            try {
                insert.execSQL();
                ++inserted;
            } catch (const db::Error& e) {
                onImportError(e.message().simplified() + QLatin1Char(' ') + mapping.sourceFile);
            }
            // The increment stands first so that CONFIG rows are counted too, though they are
            // never committed in batches: that would make the delete final too early. Refused rows
            // count as read. A table of 120000 rows commits after 50000 and 100000, and the last
            // 20000 are left to the final commit.
            if (++progress.rowsRead % CommitRows == 0 && !config)
                transaction_.commit();
            if (progress.rowsRead % ProgressRows == 0)
                onProgress(progress);
        }
    } catch (const dbf::Error& e) {
        // An error in the dBase file ends the reading, but the rows inserted so far still go
        // through the commit below.
        onImportError(e.message());
    }
    commit();
    // Reports the true end, which is seldom a multiple of ProgressRows: 600 rows are told as 0,
    // 250, 500 and 600.
    onProgress(progress);
}

void DataPump::runFollowUps()
{
    db::Query statement(connection_, &transaction_);
    for (const QString& sql : FollowUpStatements) {
        try {
            statement.setSQL(sql);
            statement.execSQL();
        } catch (const db::Error& e) {
            onStatementError(e.message());
        }
    }
    try {
        // No transaction may be active here, for instance when no statement managed to start one,
        // and then there is nothing to commit.
        if (transaction_.active())
            transaction_.commit();
    } catch (const db::Error& e) {
        onStatementError(e.message());
    }
}

}  // namespace previousversion
