/*
 * Turns cell values into tagged key texts and holds the fetched rows beside indexes built from
 * those texts. The indexes fill lazily during a search, so the methods here only have to drop
 * whatever a change has made stale. A change that moves rows drops every index, a changed value
 * drops one column's, and a row added at the end drops none.
 */
#include "platform/db/rowcache.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>

namespace db::detail {

// The first letter keeps kinds apart: the number 5 gives "n5" and the string "5" gives "s5". An
// empty string still gives "s", so it can be found, unlike null.
QString keyText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("n1") : QStringLiteral("n0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QLatin1Char('n') + QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Whole numbers take the integer form, so 5.0 gives "n5" as an int 5 does. The bound keeps
        // the cast inside the range of qint64, which ends near 9.22e18.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return QLatin1Char('n') + QString::number(qint64(d));
        // 17 significant digits keep any two different doubles apart.
        return QLatin1Char('d') + QString::number(d, 'g', 17);
    }
    case QMetaType::QString:
        return QLatin1Char('s') + value.toString();
    case QMetaType::QByteArray:
        return QLatin1Char('y') + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::QDate:
        // A date is written as its midnight, so it matches a date-time at 00:00:00.000 of that
        // day.
        return QLatin1Char('t') + value.toDate().toString(Qt::ISODate) + QStringLiteral("T00:00:00.000");
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return QLatin1Char('t') + dt.date().toString(Qt::ISODate) + QLatin1Char('T') +
               dt.time().toString(QStringLiteral("hh:mm:ss.zzz"));
    }
    case QMetaType::QTime:
        return QLatin1Char('h') + value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
    default:
        return QLatin1Char('v') + value.toString();
    }
}

void RowCache::clear()
{
    rows_.clear();
    indexes_.clear();
}

// Earlier rows keep their positions, so the indexes stay valid and the next search goes on from
// the row where it stopped.
void RowCache::append(Row row) { rows_.push_back(std::move(row)); }

void RowCache::insert(int at, Row row)
{
    rows_.insert(rows_.begin() + at, std::move(row));
    indexes_.clear();  // the rows after it moved
}

void RowCache::erase(int at)
{
    rows_.erase(rows_.begin() + at);
    indexes_.clear();
}

void RowCache::replace(std::vector<Row> rows)
{
    rows_ = std::move(rows);
    indexes_.clear();
}

void RowCache::columnChanged(int column) { indexes_.erase(column); }

}  // namespace db::detail
