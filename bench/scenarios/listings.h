#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>

namespace bench {

// The practice listings' scenarios ("L..."): the event listing for a year,
// the payment listing grouped by date, the year's event listing exported
// to a spreadsheet; each beside the bare database doing the same reads.
// Needs the program's main window logged in to `practice`. `run` measures
// one scenario.
void runListingScenarios(const QString& practice, const std::function<void(Scenario&)>& run);

}  // namespace bench
