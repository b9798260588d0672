#include "platform/grid/summary.h"

#include "platform/db/query.h"

#include <QLocale>

#include <cmath>

namespace grid {

namespace {

bool isPictureChar(QChar c) { return c == u'0' || c == u'#' || c == u',' || c == u'.'; }

// Rounding at 15 significant digits first makes 1.005, stored as
// 1.00499999..., round up as the amount typed would.
double roundTo(double value, int decimals)
{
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
    double figure = 0;
    for (int row = 0; row < dataset.fetchedCount(); ++row) {
        const QVariant value = dataset.valueAt(row, fieldIndex);
        if (value.isNull())
            continue;
        figure += kind == SummaryKind::Count ? 1 : value.toDouble();
    }
    return figure;
}

}  // namespace grid
