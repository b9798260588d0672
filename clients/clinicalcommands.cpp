/*
 * Connects menu and button commands of the main window, by name, to functions that open clinical
 * windows, and fills two static hooks of the case notes window so that it can open pictures and
 * reports. Three of the commands go through one template, which refuses to open its window without
 * a current client.
 */
#include "clients/clinicalcommands.h"

#include "clients/attachdocument.h"
#include "clients/currentclient.h"
#include "clients/documentsviewer.h"
#include "clients/frmpatientnotes.h"
#include "clients/noteseditor.h"
#include "clients/picform.h"
#include "clients/reportselector.h"
#include "core/main.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

namespace clients {

namespace {

// Opens a window of the current client's record, modally; says so when no
// client is current.
template <class Window>
void openForClient(Tmainform& main)
{
    if (!ClientIsCurrent()) {
        ui::dialogs().info(QStringLiteral("Please search for a patient"));
        return;
    }
    // The window is a local, so it lasts for its modal run and is destroyed on return. Any class
    // used here needs a constructor that takes the main window as parent.
    Window window(&main);
    ui::execModal(window);
}

}  // namespace

void attachClinicalCommands(Tmainform& main)
{
    TPatientNotes::OpenPictureForm = [](const QImage& current) { return ::OpenPictureForm(current); };
    TPatientNotes::OpenReportSelector = [](int account, int episode) { ::OpenReportSelector(account, episode); };
    main.SetCommandAction(QStringLiteral("PictureForm1Click"), [] { OpenPictureFormForDrawing(); });
    // The stored lambda holds the main window by reference, so that window must outlive its
    // commands.
    main.SetCommandAction(QStringLiteral("Attachdocument1Click"), [&main] { openForClient<Tfrmattachdocument>(main); });
    main.SetCommandAction(QStringLiteral("Viewattacheddocuments1Click"), [&main] { openForClient<Tfrmdocmentsviewer>(main); });
    // The events page's "View treatment notes".
    main.SetCommandAction(QStringLiteral("ViewTreatmentNotesClick"), [&main] { openForClient<TfrmNotesEditor>(main); });
}

}  // namespace clients
