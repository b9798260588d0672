#pragma once

// Users of the loopback test server's security database (tests labelled
// "server"): names no other test process uses, dropped when the test ends.

#include "platform/db/services.h"

#include <QString>

namespace testing {

// The loopback server's services as its administrator.
db::Services serverAdmin();

// A user name no other test process uses at the same time.
QString uniqueUserName();

// Drops a user of the loopback server when it goes, whether or not it was made.
class DropServerUser {
public:
    explicit DropServerUser(QString userName) : userName_(std::move(userName)) {}
    ~DropServerUser();
    DropServerUser(const DropServerUser&) = delete;
    DropServerUser& operator=(const DropServerUser&) = delete;

private:
    QString userName_;
};

}  // namespace testing
