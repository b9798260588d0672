/*
 * Works out footer figures and puts them into their display text. A figure comes either from a
 * Tally fed with rows already in memory, or from one aggregate statement that the database runs
 * around the dataset's own SQL. The second way can fail and then gives nothing, leaving the caller
 * to use the first. Both ways end in a plain double, which formatSummary rounds and places in the
 * format.
 */
#include "platform/grid/summary.h"

#include "platform/db/query.h"
#include "platform/money.h"

#include <QDebug>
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
        // A step is the picture's last decimal in money units: with 2 decimals it is 100, so 1.005
        // (10050 units) becomes (10050 + 50) / 100 * 100 = 10100, or 1.01. Negative values are
        // negated first because integer division cuts towards zero.
        qint64 step = 1;
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        const qint64 units = Money::fromDouble(value).units();
        const qint64 half = step / 2;
        const qint64 rounded = (units >= 0 ? (units + half) / step : -((-units + half) / step)) * step;
        return Money::fromUnits(rounded).toDouble();
    }
    const double scale = std::pow(10.0, decimals);
    // Printing 15 digits drops the binary noise of the multiplication before the round.
    double scaled = std::round(QString::number(value * scale, 'g', 15).toDouble());
    if (scaled == 0)
        scaled = 0;  // drops the sign of -0
    return scaled / scale;
}

// Sums and counts the values of one column, money exactly in its own units.
class Tally {
public:
    Tally(SummaryKind kind, bool money) : kind_(kind), money_(money) {}

    void add(const QVariant& value)
    {
        // Nulls count only for Rows; a Selected tally skips them as Count does.
        if (value.isNull() && kind_ != SummaryKind::Rows)
            return;
        if (kind_ != SummaryKind::Sum)
            figure_ += 1;
        else if (money_)
            total_ += Money::fromVariant(value);
        else
            figure_ += value.toDouble();
    }
    double figure() const { return money_ && kind_ == SummaryKind::Sum ? total_.toDouble() : figure_; }

private:
    SummaryKind kind_;
    bool money_;
    double figure_ = 0;
    Money total_;
};

bool isDatabaseColumn(const db::Field& field)
{
    // Calculated and lookup fields are not columns of the statement, so the database could not
    // name them.
    return !field.isCalculated() && !field.isLookup() && field.type() != db::FieldType::Blob &&
           field.type() != db::FieldType::Memo && field.type() != db::FieldType::Unknown;
}

// A quote inside the name is doubled: a"b becomes "a""b".
QString quotedName(const QString& name) { return u'"' + QString(name).replace(u'"', QLatin1String("\"\"")) + u'"'; }

}  // namespace

QString formatSummary(const QString& format, double value)
{
    // The picture starts at the first 0 or #, so commas and points in the text before it are left
    // alone. In "Sum = £0.00" it is "0.00", with the point at 1 and so 4 - 1 - 1 = 2 decimals.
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
    // Only a comma before the decimal point asks for thousands separators.
    const bool grouped = picture.left(point < 0 ? picture.size() : point).contains(u',');
    locale.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
    const QString number = locale.toString(roundTo(value, decimals), 'f', decimals);
    return format.left(start) + number + format.mid(end);
}

double summarize(const db::Query& dataset, int fieldIndex, SummaryKind kind)
{
    Tally tally(kind, dataset.fieldAt(fieldIndex).currency());
    for (int row = 0; row < dataset.fetchedCount(); ++row)
        tally.add(dataset.valueAt(row, fieldIndex));
    return tally.figure();
}

double summarize(const db::Query& dataset, int fieldIndex, SummaryKind kind, const std::vector<int>& rows)
{
    Tally tally(kind, dataset.fieldAt(fieldIndex).currency());
    for (int row : rows)
        tally.add(dataset.valueAt(row, fieldIndex));
    return tally.figure();
}

DatabaseSummary::DatabaseSummary() = default;
DatabaseSummary::~DatabaseSummary() = default;

bool DatabaseSummary::canSummarize(const db::Query& dataset, const std::vector<Figure>& figures)
{
    if (!dataset.isOpen() || dataset.isForwardOnly() || figures.empty())
        return false;
    for (const Figure& figure : figures) {
        const db::Field* field = dataset.findField(figure.field);
        // The selection lives in the grid, so the database cannot count it.
        if (figure.kind == SummaryKind::Selected || !field || !isDatabaseColumn(*field))
            return false;
    }
    return true;
}

std::optional<std::vector<double>> DatabaseSummary::figures(db::Query& dataset, const std::vector<Figure>& figures)
{
    // canSummarize must have agreed first: a Selected figure is not told apart here and would be
    // summed.
    QStringList columns;
    for (const Figure& figure : figures) {
        const db::Field& field = dataset.field(figure.field);
        const QString name = quotedName(field.name());
        if (figure.kind == SummaryKind::Count)
            columns << QStringLiteral("count(%1)").arg(name);
        else if (figure.kind == SummaryKind::Rows)
            columns << QStringLiteral("count(*)");
        else if (field.type() == db::FieldType::Float)
            columns << QStringLiteral("coalesce(sum(cast(%1 as numeric(18,4))), 0)").arg(name);
        else
            columns << QStringLiteral("coalesce(sum(%1), 0)").arg(name);
    }
    const QString sql = QStringLiteral("select %1 from (%2) KX_SUMMARISED").arg(columns.join(QStringLiteral(", ")), dataset.sql());
    try {
        // The query is kept between calls and replaced only when the dataset uses another
        // connection.
        if (!aggregate_ || &aggregate_->connection() != &dataset.connection())
            aggregate_ = std::make_unique<db::Query>(dataset.connection());
        aggregate_->close();
        aggregate_->setTransaction(&dataset.transaction());
        aggregate_->setSQL(sql);
        // The wrapped SQL still holds the dataset's parameters, so their values must be set before
        // it opens.
        for (const QString& name : dataset.paramNames())
            aggregate_->setParam(name, dataset.param(name));
        aggregate_->open();
        std::vector<double> values;
        for (int i = 0; i < aggregate_->fieldCount(); ++i) {
            const db::Field& value = aggregate_->fieldAt(i);
            values.push_back(value.type() == db::FieldType::Float ? value.asMoney().toDouble() : value.asFloat());
        }
        aggregate_->close();
        return values;
    } catch (const db::Error& e) {
        qWarning() << "the database could not sum the grid's rows, summing them here:" << e.message();
        if (aggregate_)
            aggregate_->close();
        return std::nullopt;
    }
}

}  // namespace grid
