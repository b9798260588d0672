/*
 * Looks up row values by field name and turns rows dated today white on black.
 */
#include "platform/grid/rowcolours.h"

#include "platform/db/query.h"

#include <QDateTime>

namespace grid {

QVariant GridRow::value(const QString& fieldName) const
{
    const db::Field* field = dataset_.findField(fieldName);
    return field ? dataset_.valueAt(row_, field->index()) : QVariant();
}

RowColours todayInBlack(const RowColours& colours, const QVariant& date, const QDate& today)
{
    // The time is dropped, so a row of 23:59 today still matches.
    const QDate day = date.typeId() == QMetaType::QDateTime ? date.toDateTime().date() : date.toDate();
    if (date.isNull() || day != today)
        return colours;
    return {Qt::black, Qt::white};
}

}  // namespace grid
