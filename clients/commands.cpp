// Where the client windows are opened from.

#include "clients/commands.h"

#include "clients/actived.h"
#include "clients/addclient.h"
#include "clients/episodecommands.h"
#include "clients/clinicalcommands.h"
#include "clients/frmpatientnotes.h"
#include "clients/kestrixzoom.h"
#include "clients/newpatsearch.h"
#include "clients/patientsheet.h"
#include "clients/registers.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "platform/ui/modal.h"

#include <QApplication>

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
    attachEpisodeWindows(main);
    attachClinicalCommands(main);
    // The toolbar's and the side bar's "Search for client".
    main.SetCommandAction(QStringLiteral("ToolButton25Click"), [] { SearchForClient(); });
    main.SetCommandAction(QStringLiteral("ToolButton36Click"), [&main] {
        TfrmActiveD review(&main);
        ui::execModal(review);
    });
    // The personal page's "Preview" and the diary's client details.
    main.SetCommandAction(QStringLiteral("PatientSheetClick"), [&main] {
        db::Query& client = DataModule2->Patient_search;
        if (client.isOpen() && !client.isEmpty())
            PreviewPatientSheet(int(client.field(QStringLiteral("ACCNUMBER")).asInteger()), &main);
    });
    // The zoom buttons of the events and account pages.
    main.SetZoomWindowMaker([](bool showAccountPage) { return std::make_unique<TfrmKestrixZoom>(showAccountPage); });
    TWPDiary::PreviewPatientSheet = [](int account) { ::PreviewPatientSheet(account, QApplication::activeWindow()); };
}

}  // namespace clients
