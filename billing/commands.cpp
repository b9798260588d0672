// Where the billing windows are opened from.

#include "billing/commands.h"

#include "billing/addtreatment.h"
#include "billing/selecttreatment.h"
#include "billing/treatmentsitems.h"
#include "clients/patdetails.h"
#include "core/main.h"

namespace billing {

void attachCommands(Tmainform& main)
{
    // The events page's "Add a new treatment to the database".
    main.SetCommandAction(QStringLiteral("AddNewTreatmentClick"), [] { AddNewTreatment(); });

    // "Give treatment" of the events page and its side bar, and the client
    // form's "Give Treatment".
    main.OpenTreatmentDialog = GiveTreatment;
    main.SetCommandAction(QStringLiteral("SpeedButton1Click"), [&main] { main.SpeedButton1Click(); });
    TPatientDetails::OpenSelectTreatment = GiveTreatment;

    // Tables, "Treatment/Items Editor...".
    main.SetCommandAction(QStringLiteral("TreatmentItemsEditor1Click"), [] { EditTreatmentsAndItems(); });
}

}  // namespace billing
