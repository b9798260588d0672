/*
 * Gives the windows of a client's record one shared way to ask for the current client and to open
 * their queries for it. Whether a client is current is decided in one test, on which the value
 * lookup and, through it, the query opening rest.
 */
#include "clients/currentclient.h"

#include "core/datamod.h"
#include "core/datamod2.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"

bool ClientIsCurrent()
{
    const db::Query& client = DataModule2->Patient_search;
    return client.isOpen() && client.currentRow() >= 0;
}

QVariant CurrentClientValue(const QString& column)
{
    return ClientIsCurrent() ? DataModule2->Patient_search.field(column).value() : QVariant();
}

void OpenForCurrentClient(db::Transaction& transaction, db::Query& query)
{
    try {
        query.close();
        // With no current client the parameter is null, and in SQL a comparison with null matches
        // no row, so a query that tests for equality opens empty.
        query.setParam(QStringLiteral("account"), CurrentClientValue(QStringLiteral("ACCNUMBER")));
        transaction.ensureStarted();
        query.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void ReopenClientTreatmentLines()
{
    db::Query& lines = Datamodule3->treatmentquery;
    if (!lines.isOpen())
        return;
    try {
        lines.reopen();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}
