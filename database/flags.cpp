/*
 * Converts flags between bool, stored and shown text; blanks around the text are ignored, and an
 * empty or unknown text counts as No.
 */
#include "database/flags.h"

namespace flags {

QString fromBool(bool value) { return value ? Yes : No; }

bool isSet(const QString& stored) { return stored.trimmed() == Yes; }

QString display(const QString& stored)
{
    return isSet(stored) ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString fromDisplay(const QString& shown)
{
    return fromBool(shown.trimmed().compare(QLatin1String("Yes"), Qt::CaseInsensitive) == 0);
}

}  // namespace flags
