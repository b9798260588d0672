/*
 * Works out which server manages the users, and reads and writes each user's rights mask in table
 * SEC. SecurityRights keeps one transaction for all its calls: find() starts it if needed and
 * leaves it running, and read() and save() end it by commit or rollback before they return. save()
 * changes existing rows only, so read() must have run first for a user who has no row yet.
 */
#include "core/usersecurity.h"

#include "core/connection.h"
#include "platform/db/query.h"

namespace users {

bool isAdministrator(const QString& userName)
{
    return userName.trimmed().compare(QLatin1String("SYSDBA"), Qt::CaseInsensitive) == 0;
}

db::Services servicesOn(const QString& server, const QString& loginName, const QString& loginPassword)
{
    QString host = server.trimmed();
    // A local name becomes "localhost" when it must go through the server, otherwise an empty
    // host; other names pass on trimmed.
    if (practice::isLocalServer(host))
        host = practice::localGoesThroughServer() ? QStringLiteral("localhost") : QString();
    db::Services services(host, loginName, loginPassword);
    services.setConnectTimeout(practice::connectTimeout());
    return services;
}

bool hasSecurityTable(db::Connection& connection)
{
    db::Transaction transaction(connection);
    transaction.setReadOnly(true);
    db::Query tables(connection, &transaction);
    // System tables store unquoted names in upper case, hence 'SEC'.
    tables.setSQL(QStringLiteral("select 1 from rdb$relations where rdb$relation_name = 'SEC'"));
    tables.open();
    const bool found = !tables.isEmpty();
    tables.close();
    transaction.rollback();
    return found;
}

SecurityRights::SecurityRights(db::Connection& connection) : connection_(connection), transaction_(connection) {}

int SecurityRights::find(const QString& userName)
{
    transaction_.ensureStarted();
    db::Query sec(connection_, &transaction_);
    sec.setSQL(QStringLiteral("select * from sec where upper(username)  = :username"));
    sec.setParam(QStringLiteral("username"), userName.toUpper());
    sec.open();
    // -1 stands for "no row", because 0 is a real mask: a user without rights.
    const int mask = sec.isEmpty() ? -1 : int(sec.field(QStringLiteral("ATTRIBUTES")).asInteger());
    sec.close();
    return mask;
}

int SecurityRights::read(const QString& userName)
{
    const int mask = find(userName);
    if (mask >= 0) {
        transaction_.rollback();
        return mask;
    }
    try {
        // The insert runs in the transaction that find() left open.
        db::Query add(connection_, &transaction_);
        add.setSQL(QStringLiteral("insert into SEC(USERNAME, ATTRIBUTES) VALUES(:USERNAME,:ATTRIBUTES)"));
        add.setParam(QStringLiteral("USERNAME"), userName);
        add.setParam(QStringLiteral("ATTRIBUTES"), 0);
        add.execSQL();
        transaction_.commit();
    } catch (...) {
        if (transaction_.active())
            transaction_.rollback();
        throw;
    }
    // The commit ended the transaction, so find() starts a new one and reads what is now stored; a
    // row still not found counts as 0.
    const int added = find(userName);
    transaction_.rollback();
    return std::max(added, 0);
}

void SecurityRights::save(const QString& userName, int mask)
{
    try {
        transaction_.ensureStarted();
        db::Query update(connection_, &transaction_);
        update.setSQL(QStringLiteral("update sec set attributes = :attrib where upper(username) = :username"));
        update.setParam(QStringLiteral("attrib"), mask);
        update.setParam(QStringLiteral("username"), userName.toUpper());
        update.execSQL();
        // An update that matches nothing succeeds in SQL, so the count is checked here; the throw
        // lands in the catch below, which rolls back.
        if (update.rowsAffected() == 0)
            throw db::Error(QStringLiteral("The rights of %1 were not saved: the practice has no security record "
                                           "for this user.\rPlease click the user's name again and tick the rights.")
                                .arg(userName));
        transaction_.commit();
    } catch (...) {
        if (transaction_.active())
            transaction_.rollback();
        throw;
    }
}

}  // namespace users
