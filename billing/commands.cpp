// Where the billing windows are opened from.

#include "billing/commands.h"

#include "billing/addtreatment.h"
#include "core/main.h"

namespace billing {

void attachCommands(Tmainform& main)
{
    // The events page's "Add a new treatment to the database".
    main.SetCommandAction(QStringLiteral("AddNewTreatmentClick"), [] { AddNewTreatment(); });
}

}  // namespace billing
