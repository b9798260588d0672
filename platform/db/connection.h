#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace Firebird {
class IAttachment;
}

namespace db::detail {
class CallWatch;
class StatementCache;
}

namespace db {

class Connection;
class Error;
class Transaction;

// Something that lives on a connection and must let go of its server objects
// before the connection closes (transactions, prepared statements, events).
class ConnectionClient {
public:
    virtual ~ConnectionClient() = default;
    virtual void connectionClosing() = 0;
};

// Something that names a transaction (a dataset, a stored procedure) or
// uses the connection's default one. The transaction tells it when it is
// destroyed, so that it is never used afterwards: using it then throws.
// (It is named at construction, perhaps before the transaction itself is
// made, as members of one window are; it makes itself known to the
// transaction at its first use.)
class TransactionUser {
public:
    virtual ~TransactionUser();
    // Internal to platform/db: the named transaction is being destroyed.
    virtual void transactionGone(Transaction* transaction);

protected:
    Transaction* namedTransaction() const { return named_; }
    void nameTransaction(Transaction* transaction);
    // The transaction named, else the connection's default one; throws
    // db::Error when there is none or the named one is gone. `what` names
    // the user in the message ("dataset", "stored procedure").
    Transaction& namedOrDefault(const Connection& connection, const char* what) const;

private:
    mutable Transaction* named_ = nullptr;
    mutable bool known_ = false;  // the transaction knows of it
    mutable bool lost_ = false;
};

// One attachment to a practice database. A name with a host part
// ("server:/path/x.gdb") goes to the Firebird server over TCP; a bare path
// opens the file with the embedded engine in this process. Dialect 3, UTF8.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setDatabaseName(const QString& name) { databaseName_ = name; }
    const QString& databaseName() const { return databaseName_; }
    void setUserName(const QString& name) { userName_ = name; }
    const QString& userName() const { return userName_; }
    void setPassword(const QString& password) { password_ = password; }
    const QString& password() const { return password_; }

    // Seconds a connection to a server may take before open() gives up
    // (a server that accepts and never answers); 0 leaves the client
    // library's own limit. Not used by the embedded engine.
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    int connectTimeout() const { return connectTimeout_; }
    // Seconds a call to the server (a statement, a fetch, a commit) may go
    // unanswered (a hung server, a pulled cable) before the connection gives
    // it up; 0: no limit. Not used by the embedded engine.
    void setCallTimeout(int seconds) { callTimeout_ = seconds; }
    int callTimeout() const { return callTimeout_; }

    void open();
    // Ends every transaction (committing active ones) and closes every dataset first.
    void close();
    bool connected() const { return attachment_ != nullptr; }

    // The link to the server broke while the connection was open (the
    // server stopped, the network failed), or the server did not answer a
    // call within the limit. The call failed with an error whose
    // isConnectionLost() is true, and so does every call after it, at once,
    // until close(). What was not committed stays as the server's rules
    // leave an attachment that is gone: rolled back.
    bool lost() const;
    // Told once per loss, on the thread of the call that failed, while that
    // call's caller is still on the stack: the owner closes the connection
    // later, once the work under way has unwound.
    std::function<void(const Error&)> onConnectionLost;

    // Stops the statement running on this connection, which then fails with
    // an error whose isCancelled() is true; nothing when none runs. Called
    // from another thread than the one waiting for the statement (a timer
    // thread, a watchdog), as that one is blocked until it ends.
    void cancelOperation();

    // The transaction datasets use when they are given none.
    void setDefaultTransaction(Transaction* transaction) { defaultTransaction_ = transaction; }
    Transaction* defaultTransaction() const { return defaultTransaction_; }

    // Throws when not connected, with a message for the user.
    void checkConnected() const;

    std::function<void()> afterConnect;
    std::function<void()> beforeDisconnect;
    std::function<void()> afterDisconnect;

    // True for a name that the server must open ("host:path"); a drive-less
    // local path, and "C:\..." style names, are not remote.
    static bool isRemote(const QString& databaseName);

    // Creates an empty dialect-3 UTF8 database (used by tools and tests).
    static void createDatabase(const QString& databaseName, const QString& userName,
                               const QString& password, int pageSize = 8192);

    // Internal to platform/db.
    Firebird::IAttachment* handle() const { return attachment_; }
    // Every call on the attachment goes through these (fb::callOn): the
    // time limit is watched, a lost link is told, and a lost connection
    // fails at once with the error of its loss.
    // Whether the call is watched; if so callEnds() follows, answering
    // whether the call was given up.
    bool callStarts();
    bool callEnds();
    // The error to throw for a failed call.
    Error callFailed(const Error& error, bool gaveUp);
    void throwIfLost() const;
    void addClient(ConnectionClient* client);
    void removeClient(ConnectionClient* client);
    detail::StatementCache& statementCache();

private:
    void abortLink();
    void forgetLink();

    QString databaseName_;
    QString userName_;
    QString password_;
    int connectTimeout_ = 0;
    int callTimeout_ = 0;
    bool remote_ = false;
    Firebird::IAttachment* attachment_ = nullptr;
    // The attachment the watch gives up (it outlives attachment_ in close()).
    std::atomic<Firebird::IAttachment*> link_ = nullptr;
    std::unique_ptr<detail::CallWatch> watch_;
    std::unique_ptr<Error> loss_;
    Transaction* defaultTransaction_ = nullptr;
    std::vector<ConnectionClient*> clients_;
    std::unique_ptr<detail::StatementCache> statementCache_;
};

// On SIGINT and SIGTERM the client library shuts down every attachment of
// the process by itself, and the program would run on without its database.
// From this call on it leaves them open and calls `requested` instead (on a
// thread of its own), so that the program can end in its own order.
void handleEngineSignalsWith(void (*requested)());

}  // namespace db
