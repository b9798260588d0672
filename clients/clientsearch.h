#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QString>

// The queries of the client search window: a client found by surname, first
// name, account number or ID code as the user types. Each mode has its own
// query with one parameter, so the typed text is only ever a value; the name
// searches compare upper case with upper case, which the PATPERSURNAME and
// PATPERFIRST indices serve. All four share SearchTransaction, started when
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
            NoneFound,     // the query is open and empty; `message` is the caption to show
            Found,         // the query is open on the clients found
        };
        Kind kind = NothingTyped;
        QString message;
    };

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
