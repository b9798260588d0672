/*
 * Makes user names from the process id and a counter, so that neither parallel processes nor
 * repeated calls collide, and drops such users on a fresh administrator login.
 */
#include "server_users.h"

#include "temp_practice.h"

#include <QCoreApplication>

namespace testing {

db::Services serverAdmin() { return db::Services(QStringLiteral("127.0.0.1"), QStringLiteral("SYSDBA"), serverPassword()); }

QString uniqueUserName()
{
    static int n = 0;
    // Process 4711 gets KXT4711_1, then KXT4711_2.
    return QStringLiteral("KXT%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

DropServerUser::~DropServerUser()
{
    if (userName_.isEmpty())
        return;
    try {
        serverAdmin().deleteUser(userName_);
    } catch (const db::Error&) {
        // Never made, or gone already.
    }
}

}  // namespace testing
