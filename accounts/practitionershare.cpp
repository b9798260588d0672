/*
 * Turns a rate and an amount into a practitioner's share, using whole numbers throughout.
 */
#include "accounts/practitionershare.h"

#include <cstdlib>

namespace accounts {

int practitionerRate(const QVariant& percentage)
{
    bool ok = false;
    const int rate = percentage.toInt(&ok);
    return ok ? rate : 0;
}

Money practitionerShare(Money amount, const QVariant& percentage)
{
    // amount × rate / 100, in pennies: units × rate / (100 × units a penny).
    const qint64 scaled = amount.units() * practitionerRate(percentage);
    const qint64 divisor = 100 * Money::UnitsPerPenny;
    // Half the divisor rounds to nearest: 10.01 at 50 is 500.5 pennies, so 501, or -501 when
    // negative.
    const qint64 pennies = (std::llabs(scaled) + divisor / 2) / divisor;
    return Money::fromPennies(scaled < 0 ? -pennies : pennies);
}

}  // namespace accounts
