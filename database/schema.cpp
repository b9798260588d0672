/*
 * Holds a fixed list of computed columns and looks names up in it, ignoring letter case and
 * surrounding blanks.
 */
#include "database/schema.h"

#include <QStringList>

namespace schema {

bool isComputedColumn(const QString& column)
{
    static const QStringList computed{
        QStringLiteral("INVOICETOTAL"), QStringLiteral("TREATCOUNT"), QStringLiteral("AMOUNTPHYPAID"),
        QStringLiteral("TOTAL2"), QStringLiteral("PAYMENTSMADE")};
    return computed.contains(column.trimmed(), Qt::CaseInsensitive);
}

}  // namespace schema
