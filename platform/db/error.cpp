#include "platform/db/error.h"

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

bool Error::hasGdsCode(intptr_t code) const
{
    return std::find(gdsCodes_.begin(), gdsCodes_.end(), code) != gdsCodes_.end();
}

}  // namespace db
