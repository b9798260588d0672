/*
 * Works out a book line's money in code and an account's sums in SQL, with the same defaults for
 * missing values. completeLineTotal() stores a line's TOTAL, which bookTotalsSql() later adds up
 * as stored, while the other two sums are multiplied out again.
 */
#include "billing/booklines.h"

#include "platform/db/query.h"

namespace billing {

LineFigures LineFigures::of(const QVariant& quantity, const QVariant& amount, const QVariant& vat)
{
    LineFigures figures;
    // A missing quantity keeps the default of 1, but a stored 0 stays 0.
    if (!quantity.isNull() && quantity.isValid())
        figures.quantity = quantity.toLongLong();
    figures.amount = Money::fromVariant(amount);
    figures.vat = Money::fromVariant(vat);
    return figures;
}

LineFigures LineFigures::ofLine(const db::Query& line)
{
    return of(line.field(QStringLiteral("QUANTITY")).value(), line.field(QStringLiteral("AMOUNT")).value(),
              line.field(QStringLiteral("VAT")).value());
}

void completeLineTotal(db::Query& line)
{
    db::Field& quantity = line.field(QStringLiteral("QUANTITY"));
    // Must precede the total: with AMOUNT 10.00, VAT 2.00 and no quantity, QUANTITY becomes 1 and
    // TOTAL 12.00.
    if (quantity.isNull())
        quantity.setValue(1);
    line.field(QStringLiteral("TOTAL")).setValue(LineFigures::ofLine(line).total().toVariant());
}

QString bookTotalsSql(const QString& lines, const QString& accountColumn)
{
    // The outer coalesce gives 0 for an account without lines.
    return QStringLiteral(
               "select coalesce(sum(cast(TOTAL as numeric(18,4))), 0) as TOTAL, "
               "coalesce(sum(cast(coalesce(AMOUNT, 0) as numeric(18,4)) * coalesce(QUANTITY, 1)), 0) as EXVAT, "
               "coalesce(sum(cast(coalesce(VAT, 0) as numeric(18,4)) * coalesce(QUANTITY, 1)), 0) as VAT "
               "from %1 where %2 = :ACCOUNT")
        .arg(lines, accountColumn);
}

BookTotals bookTotals(const db::Query& totals)
{
    return {totals.field(QStringLiteral("TOTAL")).asMoney(), totals.field(QStringLiteral("EXVAT")).asMoney(),
            totals.field(QStringLiteral("VAT")).asMoney()};
}

}  // namespace billing
