#include "platform/ui/money.h"

#include <QLocale>

#include <cmath>

namespace ui {

QString formatMoney(double amount)
{
    // Rounding the cents at 15 significant digits first makes 1.005, stored
    // as 1.00499999..., round up as the amount typed would.
    double cents = std::round(QString::number(amount * 100.0, 'g', 15).toDouble());
    if (cents == 0)
        cents = 0;  // drops the sign of -0
    return QLocale().toCurrencyString(cents / 100.0, QString(), 2);
}

}  // namespace ui
