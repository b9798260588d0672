#pragma once

#include "bench/scenarios/measure.h"

#include <QString>

#include <functional>

namespace bench {

// The care of the practice's data ("A..."), on a copy of `practice` in a
// program folder of its own: the backup (the server's backup, the daily copy
// and the ZIP archive with 200 letters) beside gbak, a copy and zip run by
// hand; the restore beside gbak's restore; the data repair (every row into a
// fresh master copy) beside a bare copy of the same rows through the
// Firebird API; the import of the other practice program's practice (as
// many clients as the practice has, at most 20,000) beside the same rows
// copied through the Firebird API. `run` measures one scenario.
void runDataAdminScenarios(const QString& practice, const std::function<void(Scenario&)>& run);

}  // namespace bench
