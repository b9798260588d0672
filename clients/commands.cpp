// Where the client windows are opened from.

#include "clients/commands.h"

#include "clients/addclient.h"
#include "clients/frmpatientnotes.h"
#include "clients/registers.h"
#include "core/main.h"
#include "diary/demdiary.h"

namespace clients {

void attachCommands(Tmainform& main)
{
    // "Add" of the personal page and the side bar's "Add a client".
    main.SetCommandAction(QStringLiteral("ToolButton5Click"), [&main] { AddClient(main); });
    // The events page's "Enter patient notes", the side bar's "Patient Notes"
    // and the diary's "Notes".
    main.SetCommandAction(QStringLiteral("EnterPatientNotesClick"), [] { OpenPatientNotes(); });
    TWPDiary::OpenPatientNotes = [] { ::OpenPatientNotes(); };
    attachRegisters(main);
}

}  // namespace clients
