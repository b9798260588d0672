#pragma once

// What the users and rights windows do beyond their controls: where the
// server's users are managed, and the rights each user has in table SEC.

#include "platform/db/services.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

namespace db {
class Connection;
}

namespace users {

// The right bits of SEC.ATTRIBUTES, in the order of the security editor's boxes.
inline const QStringList RightCaptions = {
    QStringLiteral("Diary"),           QStringLiteral("Expenditure Accounts"),
    QStringLiteral("Income Accounts"), QStringLiteral("Financial Side Bar"),
    QStringLiteral("Payment Listing"), QStringLiteral("Treatment Listing"),
    QStringLiteral("Invoice Listing"), QStringLiteral("Patient Diagnostic Statistics"),
    QStringLiteral("Practitioner screens")};

// Who manages users, and on which server ("local" or a server's name).
struct ServerLogin {
    QString server;
    QString userName;
    QString password;
};

// "SYSDBA" in any letter case: the server's administrator, who holds every right.
bool isAdministrator(const QString& userName);

// The services that manage the users of `server` with the login's name and
// password. "local" (any case) is this computer: the program's own engine,
// or this computer's Firebird server when "local" goes through it.
db::Services servicesOn(const QString& server, const QString& loginName, const QString& loginPassword);

// Whether the practice has the rights table SEC.
bool hasSecurityTable(db::Connection& connection);

// The rights of the practice's users, on a transaction of its own on the
// practice's connection. A user's rows are found without regard to letter
// case, so "anne" and "ANNE" are one user everywhere.
class SecurityRights {
public:
    explicit SecurityRights(db::Connection& connection);

    // The mask of `userName` (as the server lists it). A user without a row
    // gets one with no rights, committed at once.
    int read(const QString& userName);
    // Writes `mask` over the user's rows and commits; a user with no row to
    // change is an error, never a silent success.
    void save(const QString& userName, int mask);

private:
    // The mask, or -1 when the user has no row.
    int find(const QString& userName);

    db::Connection& connection_;
    db::Transaction transaction_;
};

}  // namespace users
