#pragma once

#include <QString>

namespace ui {

// An amount in the workstation's currency format ("£1,234.50"), rounded to
// the penny, half away from zero; an amount that rounds to nothing shows as
// zero, never "-0.00". The same as Money::fromDouble(amount).toString().
QString formatMoney(double amount);

}  // namespace ui
