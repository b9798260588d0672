#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QString>

// The queries of the client search window: a client found by surname, first
// name, account number or ID code as the user types. Each mode has its own
// query with one parameter, so the typed text is only ever a value (quotes,
// "%" and "_" are letters like any other); the name and ID code searches
// compare upper case with upper case, which the PATPERSURNAME, PATPERFIRST
// and PATPERIDCODE indices serve. All four share SearchTransaction, started when
// one opens and committed when one closes.
class ClientSearch {
public:
    // In the order of the window's "Search Options".
    enum Mode { Surname = 0, FirstName = 1, AccountNumber = 2, IdCode = 3 };

    // What a search came to.
    struct Outcome {
        enum Kind {
            NothingTyped,  // empty text: nothing was searched, the last result stays
            Refused,       // the text cannot be searched for (the query is closed); `message` says why
            NoneFound,     // nobody found (the query is empty, or closed for a text too long); `message` is the caption
            Found,         // the query is open on the clients found
        };
        Kind kind = NothingTyped;
        QString message;
    };

    // The longest text searched for; a longer one finds nobody.
    static constexpr int LongestText = 100;

    explicit ClientSearch(db::Connection& connection);
    ClientSearch(const ClientSearch&) = delete;
    ClientSearch& operator=(const ClientSearch&) = delete;

    db::Transaction SearchTransaction;
    db::Query surnamesearch;
    db::Query firstnamesearch;
    db::Query accountsearch;
    db::Query IDSearch;

    db::Query& query(Mode mode);

    // Closes the mode's query, gives it the typed text and opens it.
    Outcome search(Mode mode, const QString& typed);

    // The statement of each mode's query.
    static QString sql(Mode mode);

private:
    void setUp(db::Query& query, Mode mode);
};

// What the search window's "Client Information" panel shows of a client:
// the balance and three dates from the selectable procedure PATDETAILS, read
// on its own transaction, started before and committed after each reading.
class ClientDetails {
public:
    explicit ClientDetails(db::Connection& connection);
    ClientDetails(const ClientDetails&) = delete;
    ClientDetails& operator=(const ClientDetails&) = delete;

    db::Transaction PATTRANSACTION;
    db::Query PATDETAILS;

    struct Shown {
        bool found = false;    // the procedure gave a row
        QString balance;       // in the currency format
        bool owing = false;    // below nothing: shown in red
        QString lastAttendance, nextAppointment, lastDischarge;  // "None" when unknown
    };
    // Throws db::Error.
    Shown read(int account);
};
