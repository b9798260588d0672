/*
 * Turns the ticked payer boxes into the flags of a treatment and writes that treatment with its
 * stock change. InitialTicks() proposes the boxes, DestinationConflict() names a pair that cannot
 * go together, and DestinationOf() reduces the ticks to payers the client has. The result travels
 * in the request to Give(), which takes the stock unit and adds the line inside one transaction
 * scope.
 */
#include "billing/givetreatment.h"

#include "platform/db/transaction.h"

namespace {

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

DestinationTicks InitialTicks(const ClientPayers& payers, bool& several)
{
    // Each payer counts as 1, so a client with a group and a contract gives 2: several is set and
    // no box is ticked.
    several = int(payers.HasGroup) + int(payers.HasHealthCo) + int(payers.HasContract) >= 2;
    if (several)
        return {};
    return {payers.HasGroup, payers.HasHealthCo, payers.HasContract, false};
}

QString DestinationConflict(const DestinationTicks& ticks)
{
    // With all three boxes ticked, the group and health company pair is the one reported, as it is
    // tested first.
    const bool healthCo = ticks.healthCo && !ticks.ignoreHealthCo;
    if (ticks.group && healthCo)
        return QStringLiteral("This treatment cannot be given to both the Health Company and the Group");
    if (ticks.contract && ticks.group)
        return QStringLiteral("This treatment cannot be given to both the Contract and the Group");
    if (ticks.contract && healthCo)
        return QStringLiteral("This treatment cannot be given to both the Contract and the Health Company");
    return {};
}

Destination DestinationOf(const ClientPayers& payers, const DestinationTicks& ticks)
{
    return {ticks.group && payers.HasGroup, ticks.healthCo && payers.HasHealthCo && !ticks.ignoreHealthCo,
            ticks.contract && payers.HasContract};
}

QStringList VatRates()
{
    return {QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("7"), QStringLiteral("16"),
            QStringLiteral("17.5")};
}

double VatRateOf(const QString& entry)
{
    bool ok = false;
    // Blanks around the number are allowed: " 5 " gives 5, while an empty entry gives 0.
    const double rate = entry.trimmed().toDouble(&ok);
    return ok ? rate : 0;
}

OutOfStock::OutOfStock() : std::runtime_error("This item is out of stock") {}

TreatmentGiver::TreatmentGiver(db::Connection& connection, db::Transaction& transaction)
    : transaction_(transaction), updatelevel(connection, &transaction), givetreatment(connection, &transaction)
{
    // The stock test sits in the update itself: from 1 the count goes to 0, and the next call
    // changes no row.
    updatelevel.setSQL(
        QStringLiteral("update item set numinstock = numinstock - 1 where itemnum = :item and numinstock > 0"));
    givetreatment.setProcedureName(QStringLiteral("GIVE_TREATMENT"));
}

void TreatmentGiver::Give(const GiveTreatmentRequest& request)
{
    // A failure rolls back and is thrown on: it is the one to report.
    db::TransactionScope scope(transaction_);
    // Stock comes first, so an item that has run out throws before a line is added.
    if (!request.item.isNull())
        takeOneUnit(request.item);
    addTreatmentLine(request);
    scope.commit();
}

void TreatmentGiver::takeOneUnit(const QVariant& item)
{
    updatelevel.setParam(QStringLiteral("item"), item);
    updatelevel.execSQL();
    if (updatelevel.rowsAffected() == 0)
        throw OutOfStock();
}

void TreatmentGiver::addTreatmentLine(const GiveTreatmentRequest& request)
{
    const Destination& to = request.destination;
    givetreatment.clearParams();
    // A contract line with a charge of 40.00 passes an empty Money as AMOUNT1 instead of that
    // charge.
    const std::pair<const char*, QVariant> params[] = {
        {"ACCOUNT", request.account},
        {"TREAT", request.line},
        {"AMOUNT1", (to.contract ? Money() : request.charge).toVariant()},
        {"PHYSIO", request.physio},
        {"EPI", request.episode},
        {"DATE1", request.date},
        {"ISGROUPTREAT", flag(to.group)},
        {"ISHEALTHTREAT", flag(to.healthCo)},
        {"VATRATE", request.vatRate},
        {"ISCONTRACT", flag(to.contract)},
        {"SITECODE", request.siteCode},
    };
    for (const auto& [name, value] : params)
        givetreatment.setParam(QLatin1String(name), value);
    givetreatment.execProc();
}
