/*
 * Ties a client record to the lists its lookup boxes pick from, and tells from the same record who
 * pays. bindClientLinks goes through one table that names, for each box, the client's column and
 * the list with its key; PayersOf reads three of those columns without changing anything.
 */
#include "core/clientlinks.h"

#include "core/datamod.h"
#include "core/datamod2.h"
#include "platform/db/lookupcombo.h"

ClientPayers PayersOf(const db::Query& client)
{
    // The three answers are independent, so a client can have several payers at once. A contract
    // number of 7 counts as a contract, while null and 0 both count as none.
    const db::Field& contract = client.field(QStringLiteral("CONTRACTNUM"));
    return {!client.field(QStringLiteral("GROUPACCNU")).isNull(), !client.field(QStringLiteral("COMNUMBER")).isNull(),
            !contract.isNull() && contract.asInteger() != 0};
}

void bindClientLinks(db::Query* client, const ClientLinkCombos& combos)
{
    TDataModule2& data = *DataModule2;
    const QString first = QStringLiteral("FIRST");
    const QString middle = QStringLiteral("MIDDLE");
    const QString surname = QStringLiteral("SURNAME");
    const QString name = QStringLiteral("NAME");
    const QString add1 = QStringLiteral("ADD1");
    const QString add2 = QStringLiteral("ADD2");
    // The referrer is linked by its NAME, the others by a number. The contracts come from
    // Datamodule3, which may not exist yet; that box then gets a null list.
    const struct {
        db::LookupCombo* combo;
        const char* column;
        db::Query* list;
        const char* key;
        QStringList listFields;
        QStringList closedFields;
    } lookups[] = {
        {combos.referral, "REFERRAL", &data.getreferrals, "NAME", {name}, {name}},
        {combos.group, "GROUPACCNU", &data.GetGroups, "ACCNUMBER", {name, add1, add2}, {name}},
        {combos.contract, "CONTRACTNUM", Datamodule3 ? &Datamodule3->contracts : nullptr, "CONTRACTNUM", {name}, {name}},
        {combos.healthCo, "COMNUMBER", &data.GetHealthCos, "COMNUMBER", {name, add1, add2}, {name, add1, add2}},
        {combos.gp, "DOCNUMBER", &data.getgps, "DOCNUMBER", {first, middle, surname, QStringLiteral("PRACTICE"), add1},
         {surname}},
        {combos.consultant, "CONSNUMBER", &data.GetCons, "CONSNUMBER", {first, middle, surname, add1}, {surname}},
        {combos.practitioner, "PHYNUMBER", &data.GetPhysios, "PHYNUMBER", {first, surname, add1}, {surname}},
    };
    for (const auto& lookup : lookups) {
        // A window without one of the boxes leaves its pointer null, and that row is passed over.
        if (!lookup.combo)
            continue;
        // The list goes in first, so the box already has it when the client's value is bound.
        lookup.combo->setLookup(lookup.list, QLatin1String(lookup.key), lookup.listFields, lookup.closedFields);
        db::bindField(client, QLatin1String(lookup.column), lookup.combo);
    }
}
