#pragma once

#include <QString>
#include <stdexcept>
#include <vector>
#include <cstdint>

namespace db {

// A database error as the server reported it. message() is the server's own
// text, which is what the user is shown.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message, int sqlCode = 0, std::vector<intptr_t> gdsCodes = {},
                   QString exceptionName = {}, QString sqlState = {});

    const QString& message() const { return message_; }
    int sqlCode() const { return sqlCode_; }
    // The first GDS code of the status vector (0 for errors raised by this layer).
    intptr_t gdsCode() const { return gdsCodes_.empty() ? 0 : gdsCodes_.front(); }
    const std::vector<intptr_t>& gdsCodes() const { return gdsCodes_; }
    bool hasGdsCode(intptr_t code) const;
    // Name of the database exception for a user exception ("PAYMENTS_FOUND"), else empty.
    const QString& exceptionName() const { return exceptionName_; }
    const QString& sqlState() const { return sqlState_; }

    // Another station holds the row (or the table) this statement wanted to
    // change, and the transaction does not wait (a lock conflict, an update
    // conflict, a deadlock). Nothing was changed: the user may try again.
    bool isLockConflict() const;
    // A stored value that cannot be converted to what it is read as (a date
    // out of the range of dates, text in no character set the connection reads).
    bool isConversionError() const;
    // What the user is told of a lock conflict, in place of the server's text.
    static QString lockConflictText();
    // What the user is told when a row they edited was changed or deleted at
    // another station since it was read (the edit is refused, not written).
    static QString changedByAnotherUserText();
    // The text to show the user: lockConflictText() for a lock conflict,
    // connectionLostText() or serverTimeoutText() for a lost connection,
    // else message().
    QString userText() const;
    // A running statement stopped by Connection::cancelOperation().
    bool isCancelled() const;

    // The connection was lost while open (see Connection::lost()): its link
    // to the server broke, or the server did not answer in time.
    bool isConnectionLost() const { return lostAfter_ >= 0; }
    // Lost because the server did not answer within the limit.
    bool isServerTimeout() const { return lostAfter_ > 0; }
    // What the user is told of a lost connection, in place of the network's text.
    static QString connectionLostText();
    static QString serverTimeoutText();
    // Internal to platform/db: the loss of a connection, caused by `cause`;
    // `timeoutSeconds` is the limit the server did not answer within, or 0.
    static Error connectionLost(const Error& cause, int timeoutSeconds);

private:
    QString message_;
    int sqlCode_;
    std::vector<intptr_t> gdsCodes_;
    QString exceptionName_;
    QString sqlState_;
    int lostAfter_ = -1;  // not lost; 0 the link broke; else the seconds waited
};

// Thrown by a before-hook (beforePost, beforeDelete, beforeOpen, ...) to stop
// the action silently; the dataset call then returns false or does nothing.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

}  // namespace db
