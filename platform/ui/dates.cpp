/*
 * Builds on the default QLocale's short pattern.
 */
#include "platform/ui/dates.h"

#include <QLocale>

namespace ui {

QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Tested first because replacing "yy" inside "yyyy" would give eight letters.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(shortDateFormat()) : QString();
}

}  // namespace ui
