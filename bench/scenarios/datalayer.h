#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>

namespace bench {

// The data layer's own scenarios ("D..."): sorting a big grid, reading every
// treatment forward only, inserting many rows; each beside the Firebird API
// itself (or the database's own ordered read) doing the same work. `run`
// measures one scenario.
void runDataLayerScenarios(const QString& practice, const std::function<void(Scenario&)>& run);

// The process's resident memory now, in kilobytes.
long residentMemoryKb();

}  // namespace bench
