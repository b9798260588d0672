#pragma once

// SQL privileges of a practice. What each user may do in the windows is
// decided by the program (table SEC), so every user of the server may use
// the practice's objects; but writing SEC and running the procedures that act
// on the whole practice are kept for the administrators (the role
// PRACTICE_ADMINISTRATOR, and SYSDBA). The master holds these grants; a
// practice made before it did gets them from grantToPublic().

#include <QString>

namespace db {
class Connection;
}

namespace schema {

// Gives the practice the master's grants: every user the use of every
// table, view, procedure, function, generator and exception, but for what
// is kept for the administrators, which is taken from everyone else. Run it
// as SYSDBA or the practice's owner; it commits. Running it again changes
// nothing.
void grantToPublic(db::Connection& connection);

// Empty when the connection's login may read the practice's tables and run
// its procedures (those kept for the administrators aside); otherwise the
// message that tells the user what is wrong and what to do.
QString missingPrivileges(db::Connection& connection);

}  // namespace schema
