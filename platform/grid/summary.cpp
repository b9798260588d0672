#include "platform/grid/summary.h"

#include "platform/db/query.h"
#include "platform/money.h"

#include <QLocale>

#include <cmath>

namespace grid {

namespace {

bool isPictureChar(QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; }

// Pictures of up to four decimals round as money does (one rounding path
// for grid cells, footers and messages: 1.005 is 1.01 everywhere); longer
// ones at 15 significant digits first, so that 1.0000005 rounds up as typed.
double roundTo(double value, int decimals)
{
    if (decimals <= 4) {
        qint64 step = 1;
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        const qint64 units = Money::fromDouble(value).units();
        const qint64 half = step / 2;
        const qint64 rounded = (units >= 0 ? (units + half) / step : -((-units + half) / step)) * step;
        return Money::fromUnits(rounded).toDouble();
    }
    const double scale = std::pow(10.0, decimals);
    double scaled = std::round(QString::number(value * scale, 'g', 15).toDouble());
    if (scaled == 0)
        scaled = 0;  // drops the sign of -0
    return scaled / scale;
}

}  // namespace

QString formatSummary(const QString& format, double value)
{
    qsizetype start = 0;
    while (start < format.size() && format[start] != u'0' && format[start] != u'#')
        ++start;
    if (start == format.size())
        return format;
    qsizetype end = start;
    while (end < format.size() && isPictureChar(format[end]))
        ++end;
    const QString picture = format.mid(start, end - start);
    const qsizetype point = picture.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(picture.size() - point - 1);

    QLocale locale;
    const bool grouped = picture.left(point < 0 ? picture.size() : point).contains(u',');
    locale.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    const QString number = locale.toString(roundTo(value, decimals), 'f', decimals);
    return format.left(start) + number + format.mid(end);
}

double summarize(const db::Query& dataset, int fieldIndex, SummaryKind kind)
{
    // Money is summed exactly, in its own units.
    const bool money = dataset.fieldAt(fieldIndex).currency();
    double figure = 0;
    Money total;
    for (int row = 0; row < dataset.fetchedCount(); ++row) {
        const QVariant value = dataset.valueAt(row, fieldIndex);
        if (value.isNull())
            continue;
        if (kind == SummaryKind::Count)
            figure += 1;
        else if (money)
            total += Money::fromVariant(value);
        else
            figure += value.toDouble();
    }
    return money && kind == SummaryKind::Sum ? total.toDouble() : figure;
}

}  // namespace grid
