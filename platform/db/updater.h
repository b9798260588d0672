#pragma once

// Internal to platform/db: the statements that write a dataset's edits.

#include "platform/db/statement.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Transaction;
}

namespace db::detail {

// Writes a dataset's new, changed and deleted rows, and reads a row again.
//
// Statements are given as text whose parameters name the row's fields
// (":X" the value now, ":OLD_X" the value as read), or made here for a table
// edited by its key (setTable). Then an edit writes only the columns changed
// in it, each guarded by its value as read, so that a row another station
// changed meanwhile is refused instead of overwritten; a statement is made
// and prepared once for each set of columns. A new row gets its key back
// from the insert.
class Updater {
public:
    enum Kind { Insert, Modify, Delete, Refresh };
    // The value of a parameter by its name (upper case).
    using Values = std::function<QVariant(const QString& name)>;
    // Column name (as the statement names it) and value.
    using Returned = std::vector<std::pair<QString, QVariant>>;

    explicit Updater(Connection& connection);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void setSQL(Kind kind, const QString& sql);
    const QString& sql(Kind kind) const { return sql_[kind]; }
    bool can(Kind kind) const { return !sql_[kind].isEmpty(); }

    // A table edited by its key column: the modify statement of each edit
    // is made for the columns it changed (of `modifyColumns`, blobs
    // included), and the key comes back from the insert statement.
    void setTable(const QString& table, const QString& keyColumn, const QStringList& modifyColumns);
    const QString& keyColumn() const { return keyColumn_; }

    Returned insert(Transaction& transaction, const Values& values);
    // `changed`: the columns changed in the edit (upper case), with whether
    // each is a blob. Throws the "changed or deleted by another user" error
    // when the row is no longer as it was read.
    void modify(Transaction& transaction, const std::vector<std::pair<QString, bool>>& changed, const Values& values);
    void remove(Transaction& transaction, const Values& values);
    // False when the row is gone.
    bool refresh(Transaction& transaction, const Values& values, Returned& row);

    // Lets go of the prepared statements (the connection is closing).
    void release();

private:
    Statement& statement(std::unique_ptr<Statement>& slot, const QString& sql);
    QString modifySqlFor(const std::vector<std::pair<QString, bool>>& changed) const;
    static Returned returned(const Statement& statement, const std::vector<QVariant>& row);

    Connection& connection_;
    QString sql_[4];
    std::unique_ptr<Statement> statements_[4];
    QString table_;
    QString keyColumn_;
    QStringList modifyColumns_;
    // Modify statements made for a table, by the set of columns they write.
    std::map<QString, std::unique_ptr<Statement>> modifyBySet_;
};

}  // namespace db::detail
