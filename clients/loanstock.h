#pragma once

// The stock count of items lent to clients. A loan takes one unit of its
// item out of stock while it is out and gives it back when it is returned:
// when its "Date In" goes from empty to a date, never again for a loan
// already returned, and takes it out again when that date is cleared.

#include "platform/db/query.h"

#include <QVariant>

#include <stdexcept>

// The loan manager's refusal: no unit of the item is left in stock.
class EloanManager : public std::runtime_error {
public:
    explicit EloanManager(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// What posting a loan does to its item's stock.
struct StockMoves {
    bool takeOne = false;     // the item goes out
    bool giveOneBack = false;  // the item comes back
};

// By whether the loan is new, and whether its "Date In" was filled before
// the edit and is filled now.
StockMoves LoanStockMoves(bool newLoan, bool returnedBefore, bool returnedNow);

// The two stock updates on the loan's transaction.
class LoanStock {
public:
    LoanStock(db::Connection& connection, db::Transaction& transaction);

    db::Query UpdateLevel;    // one unit out, only while one is in stock
    db::Query IncreaseStock;  // one unit back
    db::Query ReadLevel;      // the stock and re-order level now

    // Takes then gives back as `moves` says. Throws EloanManager ("Insufficient
    // stock") when no unit is left to take, having changed nothing; a
    // database error is passed on.
    void Apply(const QVariant& item, StockMoves moves);
    // Whether the item's stock is at or below its re-order level.
    bool ReachedReorderLevel(const QVariant& item);
};
