#include "clients/clinicalcommands.h"

#include "clients/frmpatientnotes.h"
#include "clients/picform.h"
#include "clients/reportselector.h"
#include "core/main.h"

namespace clients {

void attachClinicalCommands(Tmainform& main)
{
    TPatientNotes::OpenPictureForm = [](const QImage& current) { return ::OpenPictureForm(current); };
    TPatientNotes::OpenReportSelector = [](int account, int episode) { ::OpenReportSelector(account, episode); };
    main.SetCommandAction(QStringLiteral("PictureForm1Click"), [] { OpenPictureFormForDrawing(); });
}

}  // namespace clients
