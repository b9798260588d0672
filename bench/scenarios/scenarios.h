#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>
#include <vector>

namespace bench {

// Times the scenarios on a generated practice (opened with the embedded
// engine), each `repeats` times, and gives their figures in scenario order:
// every scenario, or those whose name starts with `only` ("2": the
// searches). `done` hears of each figure as soon as it is measured. Needs a
// QApplication; throws db::Error when a scenario fails or shows a box.
std::vector<Figure> runScenarios(const QString& practice, int repeats, const QString& only = {},
                                 const std::function<void(const Figure&)>& done = {});

}  // namespace bench
