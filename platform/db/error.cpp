/*
 * Sorts a database failure into kinds and picks the text the user sees. Lock, conversion and
 * cancel tests look for known codes through hasGdsCode. A lost connection is instead marked by
 * connectionLost, and userText looks at that mark before any code.
 */
#include "platform/db/error.h"

#include <firebird/Interface.h>

#include <algorithm>

namespace db {

Error::Error(const QString& message, int sqlCode, std::vector<intptr_t> gdsCodes,
             QString exceptionName, QString sqlState)
    : std::runtime_error(message.toStdString()),
      message_(message),
      sqlCode_(sqlCode),
      gdsCodes_(std::move(gdsCodes)),
      exceptionName_(std::move(exceptionName)),
      sqlState_(std::move(sqlState))
{
}

bool Error::isLockConflict() const
{
    // The whole vector is searched, not just gdsCode(), since the telling code may stand behind a
    // more general one.
    return hasGdsCode(isc_lock_conflict) || hasGdsCode(isc_update_conflict) || hasGdsCode(isc_deadlock) ||
           hasGdsCode(isc_lock_timeout);
}

bool Error::isConversionError() const
{
    return hasGdsCode(isc_convert_error) || hasGdsCode(isc_date_range_exceeded) ||
           hasGdsCode(isc_transliteration_failed);
}

QString Error::lockConflictText()
{
    return QStringLiteral("This record is being changed at another computer.\r"
                          "Please try again in a moment.");
}

QString Error::changedByAnotherUserText() { return QStringLiteral("The record was changed or deleted by another user"); }

QString Error::connectionLostText()
{
    return QStringLiteral("The connection to the practice's server was lost.\r"
                          "What you were doing was not saved. Please log in again.");
}

QString Error::serverTimeoutText()
{
    return QStringLiteral("The practice's server did not answer.\r"
                          "What you were doing was not saved. Please log in again.");
}

Error Error::connectionLost(const Error& cause, int timeoutSeconds)
{
    Error lost = cause;
    // A negative limit becomes 0, because -1 in this field means not lost; the copy keeps the
    // cause's codes and message.
    lost.lostAfter_ = std::max(timeoutSeconds, 0);
    return lost;
}

QString Error::userText() const
{
    // Must come before the connection test: a limit of 30 makes both isServerTimeout and
    // isConnectionLost true, and the other order would hide the timeout text.
    if (isServerTimeout())
        return serverTimeoutText();
    if (isConnectionLost())
        return connectionLostText();
    return isLockConflict() ? lockConflictText() : message_;
}

bool Error::isCancelled() const { return hasGdsCode(isc_cancelled); }

bool Error::hasGdsCode(intptr_t code) const
{
    return std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}

}  // namespace db
