#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>

namespace bench {

// The practice's statistics over its last year ("S..."): the period
// statistics window fetching the year's figures, the monthly statistics
// report laid out and previewed, and the charts window drawing the year's
// payments; each beside the database running the same statements, whose
// aggregation does all the counting. `run` measures one scenario. Needs the
// program logged in to `practice`.
void runStatisticsScenarios(const QString& practice, const std::function<void(Scenario&)>& run);

}  // namespace bench
