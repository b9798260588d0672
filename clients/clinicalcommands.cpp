#include "clients/clinicalcommands.h"

#include "clients/frmpatientnotes.h"
#include "clients/reportselector.h"
#include "core/main.h"

namespace clients {

void attachClinicalCommands(Tmainform& main)
{
    TPatientNotes::OpenReportSelector = [](int account, int episode) { ::OpenReportSelector(account, episode); };
}

}  // namespace clients
