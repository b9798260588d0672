/*
 * Decides on the fallback by language alone and installs the result as QLocale's process-wide
 * default.
 */
#include "platform/ui/locale.h"

namespace ui {

QLocale regionalLocale(const QLocale& workstation)
{
    if (workstation.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    return workstation;
}

void useRegionalLocale() { QLocale::setDefault(regionalLocale()); }

}  // namespace ui
