#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>

namespace bench {

// The diary's lists ("7 ..."): the printed diary list of the busiest
// resource on the busiest day, and the appointment history of the client
// with the most appointments; each beside the bare database doing the same
// reads. Needs the program's main window logged in to `practice`. `run`
// measures one scenario.
void runDiaryListScenarios(const QString& practice, const std::function<void(Scenario&)>& run);

}  // namespace bench
