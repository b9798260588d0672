/*
 * Starts a new client on the shared search query and leaves the rest to a modal client form; an
 * insert already pending there stops it first.
 */
#include "clients/addclient.h"

#include "clients/patdetails.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDate>

void AddClient(Tmainform& main)
{
    db::Query& client = DataModule2->Patient_search;
    if (client.state() == db::DatasetState::Insert) {
        ui::dialogs().info(QStringLiteral(
            "You are currently in an editing session, please commit your\rchanges before adding a client"));
        return;
    }
    try {
        // Built before the row is appended, so a form that fails to construct leaves no new row
        // behind.
        TPatientDetails form(main);
        client.open();
        client.append();
        client.field(QStringLiteral("REG")).setValue(QDate::currentDate());
        ui::execModal(form);
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}
