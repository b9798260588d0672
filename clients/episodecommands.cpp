// Where the windows of an episode's end are opened from.

#include "clients/episodecommands.h"

#include "clients/diageditor.h"
#include "clients/diagrev.h"
#include "clients/loanmanager.h"
#include "clients/occodeseditor.h"
#include "clients/ocppp.h"
#include "clients/outcomeoptions.h"
#include "clients/outoptswiz.h"
#include "clients/patdiagn.h"
#include "core/datamod.h"
#include "core/listings.h"
#include "platform/db/useraction.h"
#include "core/main.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

namespace clients {

namespace {

// The current client's row; says so when there is none.
db::Query* currentClient()
{
    db::Query& client = DataModule2->Patient_search;
    if (client.isOpen() && client.currentRow() >= 0)
        return &client;
    ui::dialogs().info(QStringLiteral("Please search for a patient"));
    return nullptr;
}

// A window about the current client, given the client's row.
template <class Window>
void openForClient()
{
    if (db::Query* client = currentClient()) {
        Window window(mainform);
        window.patperdatasource = client;
        ui::execModal(window);
    }
}

}  // namespace

void OpenEpisodeWizard()
{
    const db::Query* client = currentClient();
    if (!client)
        return;
    const auto value = [client](const char* column) { return client->field(QLatin1String(column)); };
    TOutcomeForm wizard(mainform);
    wizard.WizardAccount = int(value("ACCNUMBER").asInteger());
    wizard.WizardEpisode = int(value("EPISODE").asInteger());
    wizard.WizardClientName = value("FIRST").asString() + QLatin1Char(' ') + value("SURNAME").asString();
    ui::execModal(wizard);
}

void attachEpisodeWindows(Tmainform& main)
{
    // The Tables menu.
    main.SetCommandAction(QStringLiteral("Edit23Click"), openWindow<TDiagnosisEditor>);
    main.SetCommandAction(QStringLiteral("OCPPPCodeseditor1Click"), openWindow<Tocpppcodeeditor>);
    main.SetCommandAction(QStringLiteral("OutcomeMeasurementsEditor1Click"), openWindow<TOutcomeEditor>);
    // The side bar's "Client Details" and "Loaned Items" pages.
    main.SetCommandAction(QStringLiteral("GiveDiagnosisClick"), openForClient<TPatientDiagnoses>);
    main.SetCommandAction(QStringLiteral("ViewPatientDiagnosesClick"), openForClient<TDiagnosisReview>);
    main.SetCommandAction(QStringLiteral("OcpppFormClick"), OpenOcpppForm);
    main.SetCommandAction(QStringLiteral("LendAnItemClick"), LendAnItem);
    // The events page.
    main.SetCommandAction(QStringLiteral("AssignOutcomeClick"), OpenEpisodeWizard);
    // A deleted diagnosis leaves the episode outcome statistics, when shown.
    TDiagnosisReview::DiagnosesChanged = [&main] {
        db::Query* outcomes = main.Listings ? &main.Listings->outcomestats : nullptr;
        if (outcomes && outcomes->isOpen())
            db::runUserAction([outcomes] { outcomes->reopen(); });
    };
}

}  // namespace clients
