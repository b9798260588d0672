/*
 * Decides whether a cell meets a column's condition, and turns typed text into condition values
 * and conditions back into words. A field's type is first mapped to a ValueKind, which then steers
 * both parsing and comparing, so the two must agree on the type of value each kind holds. meets()
 * settles the blank, text-search and any-of conditions itself and leaves the rest to a three-way
 * comparison whose sign is checked against the operator. Field names match without regard to case
 * throughout.
 */
#include "platform/grid/gridfilter.h"

#include "platform/money.h"
#include "platform/ui/dates.h"

#include <QLocale>

#include <algorithm>

namespace grid {

namespace {

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Zero is not blank, since its text is "0", and neither is text made of spaces. Empty text is
// blank here, yet compareValues() still orders it, as only null has no place in an order.
bool isBlank(const QVariant& value) { return value.isNull() || value.toString().isEmpty(); }

// <0, 0 or >0; nothing when either value is null.
std::optional<int> compareValues(ValueKind kind, const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return std::nullopt;
    // Needs nothing but `<` of a type: two values of which neither is less count as equal.
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (kind) {
    case ValueKind::Money:
        return order(Money::fromVariant(a), Money::fromVariant(b));
    case ValueKind::Number:
        return order(a.toDouble(), b.toDouble());
    case ValueKind::Date:
        return order(a.toDate(), b.toDate());
    case ValueKind::DateTime:
        return order(a.toDateTime(), b.toDateTime());
    case ValueKind::Text:
        break;
    }
    // QString::compare() promises only a sign, not -1 or 1, so callers must test the result
    // against zero and no other number.
    return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

// Reads the sign of `order`, the cell's value against the wanted one: a cell of 5 against 7 gives
// -1, which meets Less, LessOrEqual and NotEqual.
bool compares(FilterOperator op, int order)
{
    switch (op) {
    case FilterOperator::NotEqual:
        return order != 0;
    case FilterOperator::Less:
        return order < 0;
    case FilterOperator::LessOrEqual:
        return order <= 0;
    case FilterOperator::Greater:
        return order > 0;
    case FilterOperator::GreaterOrEqual:
        return order >= 0;
    default:
        return order == 0;
    }
}

}  // namespace

const ColumnFilter* GridFilter::find(const QString& field) const
{
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const ColumnFilter& column) { return sameField(column.field, field); });
    // The pointer leads into `columns`, so it lasts only until a condition is added or removed.
    return found == columns.end() ? nullptr : &*found;
}

void GridFilter::set(const ColumnFilter& filter)
{
    // Removing first keeps one condition per field, even when the names differ in case. The new
    // condition goes to the end, and since == compares the columns in order, setting one again can
    // make two filters with the same conditions unequal.
    remove(filter.field);
    columns.push_back(filter);
}

void GridFilter::remove(const QString& field)
{
    std::erase_if(columns, [&](const ColumnFilter& column) { return sameField(column.field, field); });
}

ValueKind valueKindOf(db::FieldType type, bool currency)
{
    switch (type) {
    case db::FieldType::Integer:
    case db::FieldType::Float:
        // The currency flag counts for numeric fields alone; integers flagged so compare as
        // amounts too.
        return currency ? ValueKind::Money : ValueKind::Number;
    case db::FieldType::Date:
        return ValueKind::Date;
    case db::FieldType::DateTime:
        return ValueKind::DateTime;
    // Every remaining type compares as text, without regard to case.
    default:
        return ValueKind::Text;
    }
}

bool meets(const ColumnFilter& filter, ValueKind kind, const QVariant& value, const QString& shown)
{
    switch (filter.op) {
    case FilterOperator::Blank:
        return isBlank(value);
    case FilterOperator::NonBlank:
        return !isBlank(value);
    case FilterOperator::Contains:
        // Searches the text shown, so a Yes/No column is searched for "Yes" and not for the stored
        // "1". Without a value nothing matches, whereas an empty value matches every cell.
        return !filter.values.isEmpty() && shown.contains(filter.values.first().toString(), Qt::CaseInsensitive);
    case FilterOperator::Equal:
        return std::any_of(filter.values.begin(), filter.values.end(), [&](const QVariant& wanted) {
            // A null among the wanted values asks for null cells. It needs its own test because
            // compareValues() gives nothing for a null, and nothing never equals 0.
            return wanted.isNull() ? value.isNull() : compareValues(kind, value, wanted) == 0;
        });
    default:
        break;
    }
    // The operators left need a value to compare with, and this guards the first() below. A
    // condition without one is met by no row, not by every row.
    if (filter.values.isEmpty())
        return false;
    const std::optional<int> order = compareValues(kind, value, filter.values.first());
    // A blank cell is unlike any value, and neither above nor below it.
    if (!order)
        return filter.op == FilterOperator::NotEqual;
    return compares(filter.op, *order);
}

const std::vector<FilterOperator>& filterOperators()
{
    // Built on the first call and kept for the life of the program, so callers may hold on to the
    // reference.
    static const std::vector<FilterOperator> operators = {
        FilterOperator::Equal,   FilterOperator::NotEqual,       FilterOperator::Less,
        FilterOperator::LessOrEqual, FilterOperator::Greater,    FilterOperator::GreaterOrEqual,
        FilterOperator::Contains, FilterOperator::Blank,         FilterOperator::NonBlank};
    return operators;
}

QString operatorText(FilterOperator op)
{
    switch (op) {
    case FilterOperator::Equal:
        return QStringLiteral("=");
    case FilterOperator::NotEqual:
        return QStringLiteral("<>");
    case FilterOperator::Less:
        return QStringLiteral("<");
    case FilterOperator::LessOrEqual:
        return QStringLiteral("<=");
    case FilterOperator::Greater:
        return QStringLiteral(">");
    case FilterOperator::GreaterOrEqual:
        return QStringLiteral(">=");
    case FilterOperator::Contains:
        return QStringLiteral("contains");
    case FilterOperator::Blank:
        return QStringLiteral("is blank");
    case FilterOperator::NonBlank:
        return QStringLiteral("is not blank");
    }
    return {};
}

// Several values are joined by "or", and a null one never reaches `shown`: Equal with Cheque and
// null on the Method column reads "Method = Cheque or (blank)".
QString describe(const ColumnFilter& filter, const QString& caption,
                 const std::function<QString(const QVariant&)>& shown)
{
    if (filter.op == FilterOperator::Blank || filter.op == FilterOperator::NonBlank)
        return caption + QLatin1Char(' ') + operatorText(filter.op);
    QStringList values;
    for (const QVariant& value : filter.values)
        values << (value.isNull() ? QStringLiteral("(blank)") : shown(value));
    return caption + QLatin1Char(' ') + operatorText(filter.op) + QLatin1Char(' ') + values.join(QStringLiteral(" or "));
}

std::optional<QVariant> parseFilterValue(const QString& typed, ValueKind kind, QString* error)
{
    const QString text = typed.trimmed();
    // Lets each case give up in one statement; `error` may be null, and keeps its old content when
    // the value can be read.
    const auto refuse = [&](const QString& why) -> std::optional<QVariant> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    switch (kind) {
    case ValueKind::Text:
        // Text is taken as typed, not trimmed, since spaces can be part of what is looked for.
        return QVariant(typed);
    case ValueKind::Date:
    case ValueKind::DateTime: {
        QDate date = QDate::fromString(text, ui::shortDateFormat());
        // The second pattern puts the day first, so 1/2/2024, when the short date format does not
        // take it, is read as 1 February.
        if (!date.isValid())
            date = QDate::fromString(text, QStringLiteral("d/M/yyyy"));
        if (!date.isValid())
            return refuse(QStringLiteral("'%1' is not a valid date (dd/mm/yyyy)").arg(text));
        // A date and time column gets the first moment of the day: >= 01/02/2024 takes in all of
        // that day and < 01/02/2024 none of it.
        return kind == ValueKind::Date ? QVariant(date) : QVariant(date.startOfDay());
    }
    case ValueKind::Money: {
        const std::optional<Money> amount = Money::parse(text, 4);
        if (!amount)
            return refuse(Money::parseError(text, 4));
        return amount->toVariant();
    }
    case ValueKind::Number: {
        bool ok = false;
        // Reads by the default locale, group separators included: 1,234.5 gives 1234.5 in an
        // English one. Empty text is refused.
        const double number = QLocale().toDouble(text, &ok);
        if (!ok)
            return refuse(QStringLiteral("'%1' is not a valid number").arg(text));
        return QVariant(number);
    }
    }
    return QVariant(typed);
}

}  // namespace grid
