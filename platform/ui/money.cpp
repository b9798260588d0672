/*
 * Leaves rounding and layout to Money, so both agree.
 */
#include "platform/ui/money.h"

#include "platform/money.h"

namespace ui {

QString formatMoney(double amount)
{
    return Money::fromDouble(amount).toString();
}

}  // namespace ui
