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
    return hasGdsCode(isc_lock_conflict) || hasGdsCode(isc_update_conflict) || hasGdsCode(isc_deadlock) ||
           hasGdsCode(isc_lock_timeout);
}

QString Error::lockConflictText()
{
    return QStringLiteral("This record is being changed at another computer.\r"
                          "Please try again in a moment.");
}

QString Error::changedByAnotherUserText() { return QStringLiteral("The record was changed or deleted by another user"); }

QString Error::userText() const { return isLockConflict() ? lockConflictText() : message_; }

bool Error::isCancelled() const { return hasGdsCode(isc_cancelled); }

bool Error::hasGdsCode(intptr_t code) const
{
    return std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}

}  // namespace db
