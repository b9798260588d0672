#pragma once

#include "platform/db/connection.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

namespace Firebird {
class ITransaction;
}

namespace db {

class Query;

// A transaction on a connection; a connection may have several.
// Defaults: read committed, record versions, no wait, read-write.
// Committing or rolling back closes every dataset bound to the transaction,
// so windows reopen their datasets after a commit (see TransactionScope and
// commitAndReopen() below, and Query::setKeepRowKey()). A commit never drops
// what the user typed: it posts every dataset's pending edit first.
class Transaction : public ConnectionClient {
public:
    enum class Isolation { ReadCommitted, Snapshot };

    explicit Transaction(Connection& connection);
    // A transaction still active when it is destroyed is committed, unless
    // it is destroyed by an exception unwinding past it: then it rolls back.
    // So is one still active when its connection closes.
    ~Transaction() override;
    // How those implicit ends go for every transaction: committed, as the
    // windows expect, or rolled back, while the program ends without its user
    // in the middle of the user's work.
    enum class ImplicitEnd { Commit, Rollback };
    static void setImplicitEnd(ImplicitEnd end);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void setIsolation(Isolation isolation) { isolation_ = isolation; }
    Isolation isolation() const { return isolation_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setWait(bool wait) { wait_ = wait; }
    // Tables reserved for protected writing when the transaction starts:
    // other transactions may read them but not write them until it ends.
    void setProtectedTables(const QStringList& tables) { protectedTables_ = tables; }

    void start();
    // Posts the pending edits of the datasets open on the transaction first
    // (an untouched new row is dropped). A post the database refuses throws
    // its db::Error, one a beforePost hook stops throws db::Abort: the
    // transaction then stays active with nothing committed.
    void commit();
    // Cancels the datasets' pending edits and rolls back.
    void rollback();
    // Whether a dataset open on the transaction holds an edit or a new row
    // the user changed and that is not posted yet ("Save pending changes?").
    bool hasPendingEdits() const;
    bool active() const { return handle_ != nullptr; }
    // Starts the transaction when it is not active.
    void ensureStarted();

    Connection& connection() const { return connection_; }

    // Internal to platform/db.
    Firebird::ITransaction* handle() const { return handle_; }
    void bind(Query* query);
    void unbind(Query* query);
    // Datasets and procedures that name the transaction, told when it goes.
    void addUser(TransactionUser* user);
    void removeUser(TransactionUser* user);
    void connectionClosing() override;

private:
    friend class TransactionScope;
    void closeBoundDatasets();
    void postPendingEdits();
    void cancelPendingEdits();
    // Rolls back, telling nobody of a failure (the handle is let go).
    void rollbackQuietly();
    // Commits or rolls back; a call made while the transaction is already
    // ending (by a dataset's close hook) does nothing.
    void end(bool commit);

    Connection& connection_;
    Isolation isolation_ = Isolation::ReadCommitted;
    bool readOnly_ = false;
    bool wait_ = false;
    QStringList protectedTables_;
    Firebird::ITransaction* handle_ = nullptr;
    std::vector<Query*> bound_;
    std::vector<TransactionUser*> users_;
    bool ending_ = false;
    int uncaughtAtStart_ = 0;
};

// One unit of the user's work on a transaction, from its start to its
// commit, as the windows do it: the work, then a commit, then the window's
// lists reopened (a commit closes them); when anything fails, the message
// shown, a rollback, and the lists reopened all the same.
//
//     db::TransactionScope scope(DataModule2->IBTransaction1, [] { DataModule2->ReopenLookups(); });
//     try {
//         ... work ...
//         scope.commit();
//     } catch (const std::exception& e) {
//         scope.fail(e);
//     }
//
// or in one call, runInTransaction() below. (The work starts the
// transaction: datasets and procedures start theirs when it is not active.)
// Leaving the scope without a commit (an early return, an exception passing
// through) rolls back; either way the reopen runs once, after the
// transaction has ended.
class TransactionScope {
public:
    explicit TransactionScope(Transaction& transaction, std::function<void()> reopen = {});
    // Rolls back unless committed, then reopens; never throws (a failure of
    // the reopen is shown).
    ~TransactionScope();
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;

    Transaction& transaction() const { return transaction_; }
    // Commits (posting pending edits first, see Transaction::commit()); throws
    // what the commit throws, the transaction still active.
    void commit();
    bool committed() const { return committed_; }
    // The unit failed: shows the error's text in an information box
    // (nothing for db::Abort, the lock conflict text for a lock conflict) and
    // rolls back at once.
    void fail(const std::exception& error);
    // The unit did not happen after all (a hook said no while the user is
    // still editing): the transaction and the lists stay as they are, with
    // no rollback and no reopen.
    void dismiss() { dismissed_ = true; }

private:
    Transaction& transaction_;
    std::function<void()> reopen_;
    bool committed_ = false;
    bool dismissed_ = false;
};

// Runs `work` as one unit in a TransactionScope: commits when it returns;
// when it or the commit throws, shows the message (db::Abort: nothing) and
// rolls back; runs `reopen` after either. True when committed.
bool runInTransaction(Transaction& transaction, const std::function<void()>& work,
                      const std::function<void()>& reopen = {});

// Commits what the transaction holds and reopens the lists: the usual end
// of a window's save. A failed commit shows its message and rolls back; the
// reopen runs either way. A transaction that is not active has nothing to
// commit and is only reopened. True unless the commit failed.
bool commitAndReopen(Transaction& transaction, const std::function<void()>& reopen = {});

// The text a failure shows the user: Error::userText() for a database
// error, else the exception's own text.
QString errorText(const std::exception& error);

}  // namespace db
