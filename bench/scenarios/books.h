#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>

namespace bench {

// The practice's books' scenarios ("B..."): a paying-in slip made of the
// month's payments not paid in yet, and the income report for a year; each
// beside the bare database doing the same work. Needs the program's data
// modules logged in to `practice`. `run` measures one scenario.
void runBookScenarios(const QString& practice, const std::function<void(Scenario&)>& run);

}  // namespace bench
