#pragma once

// SQL privileges of a practice. What each user may do is decided by the
// program (table SEC), so every user of the server may use every object of
// the practice: the master grants it all to PUBLIC, and a practice made
// before it did gets the same grants from grantToPublic().

#include <QString>

namespace db {
class Connection;
}

namespace schema {

// Grants every user the use of every table, view, procedure, function,
// generator and exception of the practice, as the master does. Run it as
// SYSDBA or the practice's owner; it commits. Running it again changes nothing.
void grantToPublic(db::Connection& connection);

// Empty when the connection's login may read the practice's tables and run
// its procedures; otherwise the message that tells the user what is wrong
// and what to do.
QString missingPrivileges(db::Connection& connection);

}  // namespace schema
