#pragma once

// Internal to platform/db: access to Firebird's interfaces and the conversion
// of its status vectors into db::Error.

#include <firebird/Interface.h>

#include "platform/db/connection.h"
#include "platform/db/error.h"

#include <utility>

namespace db::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();

// Converts a failed status into our error type.
Error toError(const Firebird::IStatus* status);

// A throwing status wrapper that disposes itself.
class Status : public Firebird::ThrowStatusWrapper {
public:
    Status() : ThrowStatusWrapper(master()->getStatus()) {}
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

// Runs f(Status*) and turns Firebird's exceptions into db::Error.
template <class F>
decltype(auto) call(F&& f)
{
    Status status;
    try {
        return std::forward<F>(f)(&status);
    } catch (const Firebird::FbException& e) {
        throw toError(e.getStatus());
    }
}

// A call to `connection`'s database: it runs under the connection's time
// limit, and a lost link is reported as the loss of the connection (see
// Connection::lost()); on a lost connection it fails at once.
template <class F>
decltype(auto) callOn(Connection& connection, F&& f)
{
    connection.throwIfLost();
    struct Watched {
        Connection& connection;
        bool watched = connection.callStarts();
        bool end() { return std::exchange(watched, false) && connection.callEnds(); }
        ~Watched() { end(); }
    } scope{connection};
    try {
        return call(std::forward<F>(f));
    } catch (const Error& e) {
        throw connection.callFailed(e, scope.end());
    }
}

}  // namespace db::fb
