#pragma once

#include "platform/money.h"

#include <QVariant>

namespace accounts {

// What a practitioner earns of `amount` at `percentage` per cent (PERCENTAGE
// of PHYSIO), rounded to the penny, half away from zero. A practitioner with
// no rate, or no practitioner at all, earns nothing. Each share is rounded
// on its own, so a column of shares adds up to what its footer shows.
Money practitionerShare(Money amount, const QVariant& percentage);

// The rate as printed after "@ " ("40"); 0 when there is none.
int practitionerRate(const QVariant& percentage);

}  // namespace accounts
