#pragma once

#include "platform/db/connection.h"

#include <QStringList>

#include <vector>

namespace Firebird {
class ITransaction;
}

namespace db {

class Query;

// A transaction on a connection; a connection may have several.
// Defaults: read committed, record versions, no wait, read-write.
// Committing or rolling back closes every dataset bound to the transaction,
// so windows reopen their datasets after a commit.
class Transaction : public ConnectionClient {
public:
    enum class Isolation { ReadCommitted, Snapshot };

    explicit Transaction(Connection& connection);
    // A transaction still active when it is destroyed is committed, unless
    // it is destroyed by an exception unwinding past it: then it rolls back.
    ~Transaction() override;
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
    void commit();
    void rollback();
    bool active() const { return handle_ != nullptr; }
    // Starts the transaction when it is not active.
    void ensureStarted();

    Connection& connection() const { return connection_; }

    // Internal to platform/db.
    Firebird::ITransaction* handle() const { return handle_; }
    void bind(Query* query);
    void unbind(Query* query);
    void connectionClosing() override;

private:
    void closeBoundDatasets();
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
    bool ending_ = false;
    int uncaughtAtStart_ = 0;
};

}  // namespace db
