#pragma once

// The money of the practice's own books: a line of expenditure or income is
// a quantity of items at an amount each with VAT each. A missing quantity
// counts as one item and a missing amount or VAT as nothing, in a line's
// total and in every sum of lines.

#include "platform/money.h"

#include <QString>
#include <QVariant>

namespace db {
class Query;
}

namespace billing {

struct LineFigures {
    qint64 quantity = 1;
    Money amount;  // each
    Money vat;     // each

    static LineFigures of(const QVariant& quantity, const QVariant& amount, const QVariant& vat);
    // The line of a dataset's current row (QUANTITY, AMOUNT, VAT).
    static LineFigures ofLine(const db::Query& line);

    Money subtotal() const { return amount * quantity; }  // without VAT
    Money vatTotal() const { return vat * quantity; }
    Money total() const { return subtotal() + vatTotal(); }
};

// Before a line is posted: a missing quantity becomes 1 and TOTAL the
// line's total.
void completeLineTotal(db::Query& line);

// The figures of an account's lines: the sum of TOTAL, the amounts without
// VAT and the VAT, each over the quantities.
struct BookTotals {
    Money total;
    Money withoutVat;
    Money vat;
};

// The statement of an account's totals over the lines table `lines`, whose
// column `accountColumn` names the account (":ACCOUNT"); summed in the
// database to the 1/10000, as money is.
QString bookTotalsSql(const QString& lines, const QString& accountColumn);
// The totals from an open dataset of bookTotalsSql().
BookTotals bookTotals(const db::Query& totals);

}  // namespace billing
