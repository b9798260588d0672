/*
 * Works out how a loan edit changes its item's stock and applies that change through the queries
 * of LoanStock. LoanStockMoves only decides; Apply runs the updates on the caller's transaction
 * and never commits, so loan and stock stand or fall together when the caller ends it.
 */
#include "clients/loanstock.h"

#include "platform/db/transaction.h"

StockMoves LoanStockMoves(bool newLoan, bool returnedBefore, bool returnedNow)
{
    // A new loan entered as already returned takes a unit and then gives it back, so it still
    // needs one in stock.
    if (newLoan)
        return {.takeOne = true, .giveOneBack = returnedNow};
    // Only a change of state moves stock: false to true gives one back, true to false takes one,
    // equal flags do nothing.
    return {.takeOne = returnedBefore && !returnedNow, .giveOneBack = !returnedBefore && returnedNow};
}

LoanStock::LoanStock(db::Connection& connection, db::Transaction& transaction)
    : UpdateLevel(connection, &transaction), IncreaseStock(connection, &transaction), ReadLevel(connection, &transaction)
{
    // Two stations lending the last unit: the second finds none left.
    UpdateLevel.setSQL(
        QStringLiteral("update item set numinstock = numinstock - 1 where itemnum = :num and numinstock > 0"));
    IncreaseStock.setSQL(QStringLiteral("update item set numinstock = numinstock + 1 where itemnum = :itemnumber"));
    ReadLevel.setSQL(QStringLiteral("select numinstock, reorderlev from item where itemnum = :item"));
}

void LoanStock::Apply(const QVariant& item, StockMoves moves)
{
    if (moves.takeOne) {
        UpdateLevel.setParam(QStringLiteral("num"), item);
        UpdateLevel.execSQL();
        // No row matches at zero stock, nor for an unknown item or a null count, so these are all
        // refused.
        if (UpdateLevel.rowsAffected() == 0)
            throw EloanManager(QStringLiteral("Insufficient stock"));
    }
    if (moves.giveOneBack) {
        IncreaseStock.setParam(QStringLiteral("itemnumber"), item);
        IncreaseStock.execSQL();
    }
}

bool LoanStock::ReachedReorderLevel(const QVariant& item)
{
    ReadLevel.close();
    ReadLevel.setParam(QStringLiteral("item"), item);
    ReadLevel.open();
    // A level of 5 with 5 in stock counts as reached; an item without a level never does.
    const bool reached = !ReadLevel.isEmpty() && !ReadLevel.field(QStringLiteral("REORDERLEV")).isNull() &&
                         ReadLevel.field(QStringLiteral("REORDERLEV")).asInteger() >=
                             ReadLevel.field(QStringLiteral("NUMINSTOCK")).asInteger();
    ReadLevel.close();
    return reached;
}
