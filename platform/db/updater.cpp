#include "platform/db/updater.h"

#include "platform/db/error.h"
#include "platform/db/sqlparams.h"
#include "platform/db/transaction.h"

#include <QScopeGuard>

namespace db::detail {

Updater::Updater(Connection& connection) : connection_(connection) {}

Updater::~Updater() = default;

void Updater::setSQL(Kind kind, const QString& sql)
{
    sql_[kind] = sql;
    statements_[kind].reset();
    if (kind == Modify)
        modifyBySet_.clear();
}

void Updater::setTable(const QString& table, const QString& keyColumn, const QStringList& modifyColumns)
{
    table_ = table.toUpper();
    keyColumn_ = keyColumn.toUpper();
    modifyColumns_.clear();
    for (const QString& column : modifyColumns)
        modifyColumns_ << column.toUpper();
    modifyBySet_.clear();
}

void Updater::release()
{
    for (auto& statement : statements_) {
        if (statement)
            statement->release();
    }
    modifyBySet_.clear();
}

Statement& Updater::statement(std::unique_ptr<Statement>& slot, const QString& sql)
{
    if (!slot) {
        ParsedSql parsed = parseNamedParams(sql);
        slot = std::make_unique<Statement>(connection_, parsed.sql, parsed.names);
    }
    return *slot;
}

Updater::Returned Updater::returned(const Statement& statement, const std::vector<QVariant>& row)
{
    Returned values;
    const auto& columns = statement.columns();
    for (size_t i = 0; i < columns.size() && i < row.size(); ++i)
        values.emplace_back(columns[i].name, row[i]);
    return values;
}

Updater::Returned Updater::insert(Transaction& transaction, const Values& values)
{
    Statement& insert = statement(statements_[Insert], sql_[Insert]);
    std::vector<QVariant> row;
    insert.execute(transaction, [&](int, const QString& name) { return values(name); }, &row);
    return returned(insert, row);
}

// "update T set A = :A, B = :B where K = :OLD_K and A is not distinct from
// :OLD_A and B is not distinct from :OLD_B": the columns of this edit, each
// as it was read. A blob is compared too (a note typed over another
// station's must not replace it): the database compares the contents, and
// only blobs changed in the edit are sent for it.
QString Updater::modifySqlFor(const std::vector<std::pair<QString, bool>>& changed) const
{
    QStringList assignments;
    QStringList guards{QStringLiteral("%1 = :OLD_%1").arg(keyColumn_)};
    for (const auto& column : changed) {
        const QString& name = column.first;
        assignments << QStringLiteral("%1 = :%1").arg(name);
        if (name != keyColumn_)
            guards << QStringLiteral("%1 is not distinct from :OLD_%1").arg(name);
    }
    return QStringLiteral("update %1 set %2 where %3")
        .arg(table_, assignments.join(QStringLiteral(", ")), guards.join(QStringLiteral(" and ")));
}

void Updater::modify(Transaction& transaction, const std::vector<std::pair<QString, bool>>& changed,
                     const Values& values)
{
    Statement* modify = nullptr;
    if (table_.isEmpty()) {
        modify = &statement(statements_[Modify], sql_[Modify]);
    } else {
        std::vector<std::pair<QString, bool>> written;
        QStringList names;
        for (const auto& column : changed) {
            if (modifyColumns_.contains(column.first)) {
                written.push_back(column);
                names << column.first;
            }
        }
        if (written.empty())
            return;  // nothing this dataset writes was changed
        modify = &statement(modifyBySet_[names.join(QLatin1Char(','))], modifySqlFor(written));
    }
    modify->execute(transaction, [&](int, const QString& name) { return values(name); });
    // Another station deleted the row, changed its key, or changed a column
    // of this edit since the row was read.
    if (modify->affectedRows() == 0)
        throw Error(Error::changedByAnotherUserText());
}

void Updater::remove(Transaction& transaction, const Values& values)
{
    Statement& remove = statement(statements_[Delete], sql_[Delete]);
    remove.execute(transaction, [&](int, const QString& name) { return values(name); });
    if (remove.affectedRows() == 0)
        throw Error(Error::changedByAnotherUserText());
}

bool Updater::refresh(Transaction& transaction, const Values& values, Returned& row)
{
    Statement& refresh = statement(statements_[Refresh], sql_[Refresh]);
    Firebird::IResultSet* cursor =
        refresh.openCursor(transaction, [&](int, const QString& name) { return values(name); });
    const auto close = qScopeGuard([this, cursor] { Statement::closeCursor(connection_, cursor); });
    std::vector<QVariant> fresh;
    if (!refresh.fetch(cursor, fresh))
        return false;
    row = returned(refresh, fresh);
    return true;
}

}  // namespace db::detail
