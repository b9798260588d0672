#pragma once

#include "platform/db/connection.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace testing {

// The SYSDBA password of the loopback test server (scripts/test sets it).
QString serverPassword();

// A temporary folder that the Firebird server's own user can also reach.
class SharedTempDir {
public:
    SharedTempDir();
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    // Lets the server's user read and write a file placed here.
    static void shareFile(const QString& path);

private:
    QTemporaryDir dir_;
};

// A database for one test, opened with the embedded engine: either an empty
// scratch database or a fresh copy of the built master practice database.
// The connection has a default transaction.
class TempDatabase {
public:
    enum class Kind { Scratch, Practice };
    explicit TempDatabase(Kind kind = Kind::Practice);
    ~TempDatabase();

    db::Connection& connection() { return *connection_; }
    db::Transaction& transaction() { return *transaction_; }
    const QString& path() const { return path_; }
    // "127.0.0.1:" + path, for a connection through the server.
    QString serverName() const { return QStringLiteral("127.0.0.1:") + path_; }

    // Runs one statement in its own transaction and commits.
    void exec(const QString& sql);

private:
    SharedTempDir dir_;
    QString path_;
    std::unique_ptr<db::Connection> connection_;
    std::unique_ptr<db::Transaction> transaction_;
};

// A fresh copy of the master practice database for a test.
class TempPractice : public TempDatabase {
public:
    TempPractice() : TempDatabase(Kind::Practice) {}
};

QString masterDatabasePath();

// The first value of a query on `connection`, in a transaction of its own.
QVariant valueOf(db::Connection& connection, const QString& sql, const QVariantMap& params = {});

// Opens `path` through the loopback server (a test labelled "server").
std::unique_ptr<db::Connection> openThroughServer(const QString& path, const QString& user = QStringLiteral("SYSDBA"),
                                                  const QString& password = serverPassword());

}  // namespace testing
