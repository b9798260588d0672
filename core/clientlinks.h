#pragma once

// The lookup boxes that link a client to its referrer, group, contract,
// health company, GP, consultant and practitioner, as every client window
// shows them.

namespace db {
class LookupCombo;
class Query;
}

struct ClientLinkCombos {
    db::LookupCombo* referral = nullptr;
    db::LookupCombo* group = nullptr;
    db::LookupCombo* contract = nullptr;
    db::LookupCombo* healthCo = nullptr;
    db::LookupCombo* gp = nullptr;
    db::LookupCombo* consultant = nullptr;
    db::LookupCombo* practitioner = nullptr;
};

// Who pays for a client's treatments, as the treatment window is told.
struct ClientPayers {
    bool HasGroup = false;
    bool HasHealthCo = false;
    bool HasContract = false;  // a contract number that is neither null nor 0
};
ClientPayers PayersOf(const db::Query& client);

// Gives each box its lookup list from the data modules and binds it to the
// client's column.
void bindClientLinks(db::Query* client, const ClientLinkCombos& combos);
