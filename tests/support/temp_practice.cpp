/*
 * Gives each test a database file of its own and the means to query it. TempDatabase makes the
 * file in a folder opened to other users, then connects by plain path, while openThroughServer
 * reaches the same file by way of the server. The helpers valueOf and exec each use their own
 * transaction, apart from the connection's default one.
 */
#include "temp_practice.h"

#include "platform/db/query.h"

#include <QFile>
#include <QtTest>

namespace testing {

namespace {
constexpr QFile::Permissions Everyone =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
    QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
}

QString serverPassword()
{
    // An empty variable counts as unset.
    const QByteArray fromEnv = qgetenv("KX_FB_PASSWORD");
    return fromEnv.isEmpty() ? QStringLiteral("kxtest") : QString::fromUtf8(fromEnv);
}

QString masterDatabasePath() { return QStringLiteral(KX_MASTER_DB); }

QVariant valueOf(db::Connection& connection, const QString& sql, const QVariantMap& params)
{
    db::Transaction t(connection);
    db::Query q(connection, &t);
    q.setSQL(sql);
    for (auto param = params.begin(); param != params.end(); ++param)
        q.setParam(param.key(), param.value());
    q.open();
    // No row gives an invalid QVariant. The transaction is not committed here, so this is for
    // reading only.
    return q.isEmpty() ? QVariant() : q.fieldAt(0).value();
}

std::unique_ptr<db::Connection> openThroughServer(const QString& path, const QString& user, const QString& password)
{
    auto c = std::make_unique<db::Connection>();
    c->setDatabaseName(QStringLiteral("127.0.0.1:") + path);
    c->setUserName(user);
    c->setPassword(password);
    c->open();
    return c;
}

SharedTempDir::SharedTempDir() : dir_(QDir::tempPath() + QStringLiteral("/kx-test-XXXXXX"))
{
    // QTemporaryDir makes its folder for the owner alone, which would keep the server's user out.
    QFile::setPermissions(dir_.path(), Everyone);
}

void SharedTempDir::shareFile(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                    QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

TempDatabase::TempDatabase(Kind kind)
{
    if (kind == Kind::Practice) {
        path_ = dir_.filePath(QStringLiteral("practice.gdb"));
        if (!QFile::copy(masterDatabasePath(), path_))
            qFatal("cannot copy the master database %s", qPrintable(masterDatabasePath()));
    } else {
        path_ = dir_.filePath(QStringLiteral("scratch.gdb"));
        db::Connection::createDatabase(path_, QStringLiteral("SYSDBA"), QString());
    }
    // The file must exist by now, and it needs its own permissions besides the folder's.
    SharedTempDir::shareFile(path_);
    connection_ = std::make_unique<db::Connection>();
    connection_->setDatabaseName(path_);
    connection_->setUserName(QStringLiteral("SYSDBA"));
    connection_->open();
    transaction_ = std::make_unique<db::Transaction>(*connection_);
    connection_->setDefaultTransaction(transaction_.get());
}

TempDatabase::~TempDatabase()
{
    // The transaction was made on the connection, so it goes first. The folder is a member and
    // outlives this body, so the database is closed before its file is removed.
    transaction_.reset();
    connection_.reset();
}

void TempDatabase::exec(const QString& sql)
{
    db::Transaction t(*connection_);
    db::Query q(*connection_, &t);
    // Colons in the statement, such as :x in a procedure body, are then not taken for parameters.
    q.setParamCheck(false);
    q.setSQL(sql);
    q.execSQL();
    t.commit();
}

}  // namespace testing
