#pragma once

// The practice-wide listings and statistics of the main window's pages:
// their statements, the period a listing's "Fetch Data" reads, and the
// totals. No widgets: the pages show what these datasets hold.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/money.h"

#include <QDate>

#include <optional>

enum class Listing { Events, Invoices, Payments };

// The items of a listing's "Options".
enum class Period { None, Today, Week, Month, Year, DateRanged };

struct PeriodWindow {
    QDate from;
    QDate to;  // both days included
};

// The days a listing's "Fetch Data" reads for the period chosen, `today`
// being the server's date; nothing for None. The event listing's week is
// seven days and its year 366 days in a leap year (365 otherwise); the
// invoice and payment listings' week is eight days and their year 366 days.
std::optional<PeriodWindow> periodWindow(Listing listing, Period period, const QDate& today, const QDate& from = {},
                                         const QDate& to = {});

// The listings, their totals and the statistics, on the practice's
// connection: the three listings and their totals in the shared
// transaction, each statistics page in its own.
class PracticeListings {
public:
    PracticeListings(db::Connection& connection, db::Transaction& shared);

    db::Query Treatmentlisting, treatmenttotal;
    db::Query invoices, invoicetotal;
    db::Query payments, paymentamount;

    db::Transaction IBTransaction2, outcometrans, IBTransaction3, ocppptrans;
    db::Query STATS;
    db::Query outcomestats;  // changes DISCHARGE and deletes rows of OUTCOME
    db::Query patlisting;
    db::Query ocpppforms;    // edits OCPPP rows

    db::Query& listing(Listing which);
    db::Query& total(Listing which);

    // "Fetch Data": the listing read over the period in date order
    // (descending when asked); None closes it and its total and gives false.
    // The dates go to the database as parameters. A failure is thrown with
    // the listing showing what it showed before.
    bool fetch(Listing which, Period period, const QDate& from, const QDate& to, bool descending);
    // The listing's total over the period it was read for: the sums in the
    // database, each 0 when there is nothing to sum. Throws db::Error.
    Money readTotal(Listing which);
    // The server's date, "today" of the periods.
    QDate serverToday();

    // The OCPPP rows' statements, made once the practice's columns are known.
    void prepareOcppp();

private:
    void setupListings();
    void setupStatistics();

    db::Connection& connection_;
    bool ocpppPrepared_ = false;
};
