#pragma once

// What giving one treatment or stock item to a client means, apart from the
// window that asks for it: which payer it goes to, the VAT rate, and the
// write itself (the stock unit taken and the treatment line added, committed
// together or not at all).

#include "core/clientlinks.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>

namespace db {
class Connection;
class Transaction;
}

// The destination boxes of the treatment window, as ticked.
struct DestinationTicks {
    bool group = false;
    bool healthCo = false;
    bool contract = false;
    bool ignoreHealthCo = false;  // Ignore "Mark as Health Company"

    bool operator==(const DestinationTicks&) const = default;
};

// The boxes ticked when the window shows: the client's own payer. A client
// with several payers gets no box ticked (the treatment is private unless
// the user ticks one) and `several` is set, for the message.
DestinationTicks InitialTicks(const ClientPayers& payers, bool& several);

// The refusal when the ticks send one treatment to two payers; empty when
// they do not. The health company ignored is no payer.
QString DestinationConflict(const DestinationTicks& ticks);

// The payer flags GIVE_TREATMENT stores. A box counts only for a payer the
// client has; a contract treatment is charged nothing.
struct Destination {
    bool group = false;
    bool healthCo = false;
    bool contract = false;

    bool operator==(const Destination&) const = default;
};
Destination DestinationOf(const ClientPayers& payers, const DestinationTicks& ticks);

// The entries of the "VAT Rate" list.
QStringList VatRates();
// The rate of an entry of the list (typed or chosen): 0 when it is not a number.
double VatRateOf(const QString& entry);

// One treatment or item to give.
struct GiveTreatmentRequest {
    int account = 0;
    QString line;          // the tariff line's or item's LINE
    Money charge;          // its CHARGE
    QVariant siteCode;
    QVariant item;         // the item's ITEMNUM; null for a tariff treatment
    QVariant physio;       // the practitioner; null for none
    QVariant episode;
    QDate date;
    Destination destination;
    double vatRate = 0;
};

// The item had no unit left when it was to be taken.
class OutOfStock : public std::runtime_error {
public:
    OutOfStock();
};

// Writes treatments on a transaction of its own window: one PATTREAT row
// through GIVE_TREATMENT and, for an item, one unit taken off ITEM's stock,
// only where a unit is left, so the stock never goes below 0 even when two
// stations give the last unit at once.
class TreatmentGiver {
public:
    TreatmentGiver(db::Connection& connection, db::Transaction& transaction);

    // Writes the request and commits. Any failure, OutOfStock included,
    // rolls back everything written and is thrown on.
    void Give(const GiveTreatmentRequest& request);

private:
    void takeOneUnit(const QVariant& item);
    void addTreatmentLine(const GiveTreatmentRequest& request);

    db::Transaction& transaction_;
    db::Query updatelevel;
    db::StoredProc givetreatment;
};
