#pragma once

#include <QString>

// Flag columns hold one character, "1" or "0", and show as "Yes" or "No".
namespace flags {

inline const QString Yes = QStringLiteral("1");
inline const QString No = QStringLiteral("0");

QString fromBool(bool value);
bool isSet(const QString& stored);       // "1" only
QString display(const QString& stored);  // "1" -> "Yes", anything else -> "No"
QString fromDisplay(const QString& shown);  // "Yes" (any case) -> "1", else "0"

}  // namespace flags
