/*
 * Gives a practice its SQL grants and tells whether a login lacks them. grantToPublic() cuts one
 * executable block out of the embedded isql script and commits it; missingPrivileges() only reads
 * the system tables and turns a count of unusable objects into a message. Each works in a
 * transaction of its own on the caller's connection.
 */
#include "database/privileges.h"

#include "database/grants_script.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

namespace schema {

namespace {

// Holds what is kept for the practice's administrators (the grants script).
const QString AdministratorRole = QStringLiteral("PRACTICE_ADMINISTRATOR");

// The EXECUTE BLOCK of the grants script, without isql's terminator lines.
QString grantsBlock()
{
    const QString script = QString::fromUtf8(GrantsScript);
    const int begin = script.indexOf(QLatin1String("EXECUTE BLOCK"));
    const int end = script.lastIndexOf(QLatin1String("END^"));
    // "END^" is isql's closing line: adding 3 keeps "END" and drops the "^", which the server
    // would reject. The last match is taken, so an earlier one inside the script does not cut the
    // block short.
    return script.mid(begin, end + 3 - begin);
}

}  // namespace

void grantToPublic(db::Connection& connection)
{
    db::Transaction transaction(connection);
    db::Query grant(connection, &transaction);
    // Colons inside the block belong to its own variables and must not be taken for query
    // parameters.
    grant.setParamCheck(false);
    grant.setSQL(grantsBlock());
    grant.execSQL();
    transaction.commit();
}

QString missingPrivileges(db::Connection& connection)
{
    // Objects the login neither owns nor may use through a grant to itself
    // or to everyone. The administrator may use everything.
    db::Transaction transaction(connection);
    transaction.setReadOnly(true);
    db::Query missing(connection, &transaction);
    // RDB$DATABASE has one row, so the query gives one row with the sum of tables and views
    // without SELECT ('S') and procedures without EXECUTE ('X'). For the administrators the WHERE
    // clause fails and no row comes back.
    missing.setSQL(QStringLiteral(
        "select current_user as LOGIN, "
        "  (select count(*) from rdb$relations r "
        "   where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$owner_name <> current_user "
        "     and not exists (select 1 from rdb$user_privileges p "
        "                     where p.rdb$relation_name = r.rdb$relation_name and p.rdb$privilege = 'S' "
        "                       and p.rdb$user in ('PUBLIC', current_user))) "
        "+ (select count(*) from rdb$procedures r "
        "   where coalesce(r.rdb$system_flag, 0) = 0 and r.rdb$owner_name <> current_user "
        "     and not exists (select 1 from rdb$user_privileges p "
        "                     where p.rdb$relation_name = r.rdb$procedure_name and p.rdb$privilege = 'X' "
        "                       and p.rdb$user in ('PUBLIC', current_user, :KEPT_FOR))) as MISSING "
        "from rdb$database "
        "where current_user <> 'SYSDBA' and current_role <> 'RDB$ADMIN'"));
    // A procedure granted to the administrators' role is withheld on purpose, so it does not count
    // as missing.
    missing.setParam(QStringLiteral("KEPT_FOR"), AdministratorRole);
    missing.open();
    // No row means an administrator; 0 means that nothing is missing.
    if (missing.isEmpty() || missing.field(QStringLiteral("MISSING")).asInteger() == 0)
        return {};
    const QString login = missing.field(QStringLiteral("LOGIN")).asString().trimmed();
    return QStringLiteral(
               "The user %1 has no permission to use the tables of this practice, so you have not been "
               "connected.\r"
               "The practice was made before its users were given their permissions. Please log in as "
               "SYSDBA on the server computer and choose \"Update...\" from the Utilities menu; then every "
               "user can log in.")
        .arg(login);
}

}  // namespace schema
