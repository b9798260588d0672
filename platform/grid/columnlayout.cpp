/*
 * Converts a grid's column layout to bytes and back, and keeps it in the user's settings. The
 * stored form is a header line with a magic word and version, then compact JSON with the columns
 * and, when set, the grid name, sort, grouping and filter. Reading is all or nothing: each read
 * function checks its part and adds it to a layout local to fromBytes, and one malformed part
 * discards the whole. An optional part that is absent is fine and leaves its default.
 */
#include "platform/grid/columnlayout.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace grid {

const QByteArray ColumnLayout::magic = QByteArrayLiteral("KXGRIDLAYOUT");

namespace {

const QString layoutValue = QStringLiteral("Layout");
const QString ascending = QStringLiteral("ascending");
const QString descending = QStringLiteral("descending");
// Upper limit for a width read back; larger ones make the layout unreadable.
constexpr int widestColumn = 100000;

// The stored spelling of each operator, used for both writing and reading. Changing a name makes
// filters stored with the old one unreadable, and their layouts with them.
const std::pair<FilterOperator, const char*> operatorNames[] = {
    {FilterOperator::Equal, "equal"},         {FilterOperator::NotEqual, "notequal"},
    {FilterOperator::Less, "less"},           {FilterOperator::LessOrEqual, "lessorequal"},
    {FilterOperator::Greater, "greater"},     {FilterOperator::GreaterOrEqual, "greaterorequal"},
    {FilterOperator::Contains, "contains"},   {FilterOperator::Blank, "blank"},
    {FilterOperator::NonBlank, "nonblank"}};

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isName(const QJsonValue& value) { return value.isString() && !value.toString().isEmpty(); }

// JSON numbers arrive as doubles, so the value must be whole and within 0 to 100000 before the
// cast: 120 passes, while 120.5, -1 and 100001 do not.
std::optional<int> readWidth(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double width = value.toDouble();
    if (width != std::floor(width) || width < 0 || width > widestColumn)
        return std::nullopt;
    return int(width);
}

std::optional<ColumnLayout::Column> readColumn(const QJsonValue& value)
{
    // toObject() on something that is not an object gives an empty one, so the lookups are
    // harmless and one test below covers all the failures.
    const QJsonObject object = value.toObject();
    const QJsonValue field = object.value(QStringLiteral("field"));
    const QJsonValue hidden = object.value(QStringLiteral("hidden"));
    const std::optional<int> width = readWidth(object.value(QStringLiteral("width")));
    if (!value.isObject() || !isName(field) || !hidden.isBool() || !width)
        return std::nullopt;
    return ColumnLayout::Column{field.toString(), *width, hidden.toBool()};
}

// Columns are required: a missing list is not an array and fails. A field listed twice, even in
// different letter case, fails too, since find() could only ever reach the first.
bool readColumns(const QJsonValue& value, ColumnLayout& layout)
{
    if (!value.isArray())
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        const std::optional<ColumnLayout::Column> column = readColumn(entry);
        if (!column || layout.find(column->field))
            return false;
        layout.columns.push_back(*column);
    }
    return true;
}

// The sort of a layout: true when absent or well formed.
bool readSort(const QJsonObject& root, ColumnLayout& layout)
{
    if (!root.contains(QStringLiteral("sort")))
        return true;
    // A "sort" that is not an object becomes an empty one, has no field name and is refused below.
    const QJsonObject sort = root.value(QStringLiteral("sort")).toObject();
    const QJsonValue field = sort.value(QStringLiteral("field"));
    const QString order = sort.value(QStringLiteral("order")).toString();
    // The order must be one of the two stored words exactly; there is no fallback to ascending.
    if (!isName(field) || (order != ascending && order != descending))
        return false;
    layout.sortField = field.toString();
    layout.sortOrder = order == descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    return true;
}

// Grouping fields keep their stored order. An absent list means no grouping, while a field
// repeated in any letter case refuses the layout.
bool readGrouping(const QJsonObject& root, ColumnLayout& layout)
{
    if (!root.contains(QStringLiteral("group")))
        return true;
    const QJsonValue group = root.value(QStringLiteral("group"));
    if (!group.isArray())
        return false;
    for (const QJsonValue& field : group.toArray()) {
        if (!isName(field) || layout.groupFields.contains(field.toString(), Qt::CaseInsensitive))
            return false;
        layout.groupFields << field.toString();
    }
    return true;
}

// A value as a tagged pair: [] for null, ["s", text], ["n", number],
// ["d", "2024-01-31"], ["t", ISO date and time], ["b", true].
QJsonArray writeValue(const QVariant& value)
{
    // Null needs its own form, the empty array, so that it stays distinct from an empty text,
    // which is written as ["s", ""].
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return {QStringLiteral("d"), value.toDate().toString(Qt::ISODate)};
    case QMetaType::QDateTime:
        return {QStringLiteral("t"), value.toDateTime().toString(Qt::ISODateWithMs)};
    case QMetaType::Bool:
        return {QStringLiteral("b"), value.toBool()};
    // The number types share one tag because JSON has a single number type; readValue decides
    // again between integer and double.
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return {QStringLiteral("n"), value.toDouble()};
    // Any other type is stored as its text and comes back as a QString.
    default:
        return {QStringLiteral("s"), value.toString()};
    }
}

// The outer optional tells failure from null: nullopt is a malformed value, while an optional
// holding an empty QVariant is a null that was stored on purpose.
std::optional<QVariant> readValue(const QJsonValue& json)
{
    const QJsonArray pair = json.toArray();
    // Must come before the empty test, because toArray() also gives an empty array for something
    // that is no array, and that would pass as null.
    if (!json.isArray())
        return std::nullopt;
    if (pair.isEmpty())
        return QVariant();
    const QString tag = pair.at(0).toString();
    // Reading past the end of a QJsonArray gives an undefined value, so this is harmless for a
    // one-element array, which the size test then refuses.
    const QJsonValue value = pair.at(1);
    if (pair.size() != 2)
        return std::nullopt;
    if (tag == QLatin1String("s") && value.isString())
        return QVariant(value.toString());
    if (tag == QLatin1String("n") && value.isDouble()) {
        // 5.0 becomes the integer 5 and 2.5 stays a double. The 9e15 limit lies just under 2^53,
        // up to which a double holds every whole number exactly.
        const double number = value.toDouble();
        // Whole numbers come back as integers, as the database gives them.
        if (number == std::floor(number) && std::abs(number) < 9e15)
            return QVariant(qint64(number));
        return QVariant(number);
    }
    if (tag == QLatin1String("b") && value.isBool())
        return QVariant(value.toBool());
    if (tag == QLatin1String("d") && value.isString()) {
        const QDate date = QDate::fromString(value.toString(), Qt::ISODate);
        // Text that is no real date, such as "2024-02-30", is refused rather than turned into an
        // invalid date.
        return date.isValid() ? std::optional<QVariant>(date) : std::nullopt;
    }
    if (tag == QLatin1String("t") && value.isString()) {
        const QDateTime moment = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        return moment.isValid() ? std::optional<QVariant>(moment) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<FilterOperator> readOperator(const QString& name)
{
    for (const auto& [op, text] : operatorNames) {
        if (name == QLatin1String(text))
            return op;
    }
    return std::nullopt;
}

// Empty for an operator without a row in operatorNames, so a new operator needs its row there to
// be stored.
QString operatorName(FilterOperator op)
{
    for (const auto& [known, text] : operatorNames) {
        if (known == op)
            return QLatin1String(text);
    }
    return {};
}

// A condition has as many values as its operator takes.
bool rightNumberOfValues(const ColumnFilter& filter)
{
    // Equal takes one value or more, Blank and NonBlank take none, and the others, NotEqual and
    // Contains included, take exactly one.
    switch (filter.op) {
    case FilterOperator::Blank:
    case FilterOperator::NonBlank:
        return filter.values.isEmpty();
    case FilterOperator::Equal:
        return !filter.values.isEmpty();
    default:
        return filter.values.size() == 1;
    }
}

// Holds one condition per field: a second one for the same field refuses the layout, as do an
// unknown operator and a wrong number of values.
bool readFilter(const QJsonObject& root, ColumnLayout& layout)
{
    if (!root.contains(QStringLiteral("filter")))
        return true;
    const QJsonValue conditions = root.value(QStringLiteral("filter"));
    if (!conditions.isArray())
        return false;
    for (const QJsonValue& entry : conditions.toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue field = object.value(QStringLiteral("field"));
        const std::optional<FilterOperator> op = readOperator(object.value(QStringLiteral("op")).toString());
        const QJsonValue values = object.value(QStringLiteral("values"));
        if (!entry.isObject() || !isName(field) || !op || !values.isArray() || layout.filter.find(field.toString()))
            return false;
        ColumnFilter filter{field.toString(), *op, {}};
        for (const QJsonValue& value : values.toArray()) {
            const std::optional<QVariant> read = readValue(value);
            // This tests the optional, not the value inside, so a stored null is accepted as a
            // filter value.
            if (!read)
                return false;
            filter.values << *read;
        }
        if (!rightNumberOfValues(filter))
            return false;
        layout.filter.columns.push_back(filter);
    }
    return true;
}

// Writes just what the read functions accept. Parts that are not set are left out instead of
// written empty, because an empty grid or sort field name would be refused on reading.
QJsonObject toJson(const ColumnLayout& layout)
{
    QJsonArray shown;
    for (const ColumnLayout::Column& column : layout.columns) {
        shown.append(QJsonObject{{QStringLiteral("field"), column.field},
                                 {QStringLiteral("width"), column.width},
                                 {QStringLiteral("hidden"), column.hidden}});
    }
    // Written even when there are no columns, since reading requires the list.
    QJsonObject root{{QStringLiteral("columns"), shown}};
    if (!layout.grid.isEmpty())
        root.insert(QStringLiteral("grid"), layout.grid);
    if (!layout.sortField.isEmpty()) {
        root.insert(QStringLiteral("sort"),
                    QJsonObject{{QStringLiteral("field"), layout.sortField},
                                {QStringLiteral("order"), layout.sortOrder == Qt::DescendingOrder ? descending : ascending}});
    }
    if (!layout.groupFields.isEmpty())
        root.insert(QStringLiteral("group"), QJsonArray::fromStringList(layout.groupFields));
    if (!layout.filter.isEmpty()) {
        QJsonArray conditions;
        for (const ColumnFilter& filter : layout.filter.columns) {
            QJsonArray values;
            for (const QVariant& value : filter.values)
                values.append(writeValue(value));
            conditions.append(QJsonObject{{QStringLiteral("field"), filter.field},
                                          {QStringLiteral("op"), operatorName(filter.op)},
                                          {QStringLiteral("values"), values}});
        }
        root.insert(QStringLiteral("filter"), conditions);
    }
    return root;
}

// The line break closes the version number, so a header ending in 1 does not match one ending in
// 12.
QByteArray header() { return ColumnLayout::magic + ' ' + QByteArray::number(ColumnLayout::version) + '\n'; }

}  // namespace

// Matches the name in any letter case; null when there is none. The pointer goes into `columns`
// and must not be kept while entries are added or removed.
ColumnLayout::Column* ColumnLayout::find(const QString& field)
{
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const Column& column) { return sameField(column.field, field); });
    return found == columns.end() ? nullptr : &*found;
}

const ColumnLayout::Column* ColumnLayout::find(const QString& field) const
{
    // The cast is sound because the other overload changes nothing, and the result is handed out
    // as const again.
    return const_cast<ColumnLayout*>(this)->find(field);
}

// Finds the column or appends one with width 0 that is not hidden. The reference lasts only until
// `columns` changes again, as another entry() call may do.
ColumnLayout::Column& ColumnLayout::entry(const QString& field)
{
    if (Column* column = find(field))
        return *column;
    columns.push_back({field, 0, false});
    return columns.back();
}

QByteArray ColumnLayout::toBytes() const { return header() + QJsonDocument(toJson(*this)).toJson(QJsonDocument::Compact); }

// Accepts only the magic word and version that toBytes writes now; other versions are not
// converted but answered with nullopt. Unknown JSON keys are ignored.
std::optional<ColumnLayout> ColumnLayout::fromBytes(const QByteArray& bytes)
{
    const QByteArray expected = header();
    if (!bytes.startsWith(expected))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.mid(expected.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    ColumnLayout layout;
    const QJsonValue grid = root.value(QStringLiteral("grid"));
    // An absent name is allowed and leaves `grid` empty; a name that is present must be non-empty
    // text.
    if (root.contains(QStringLiteral("grid")) && !isName(grid))
        return std::nullopt;
    layout.grid = grid.toString();
    if (!readColumns(root.value(QStringLiteral("columns")), layout) || !readSort(root, layout) ||
        !readGrouping(root, layout) || !readFilter(root, layout))
        return std::nullopt;
    return layout;
}

// Nullopt both when the settings cannot be read, which is logged, and when the text is not a valid
// layout, which is not. Callers cannot tell the two apart.
std::optional<ColumnLayout> readLayout(const settings::UserSettings& key)
{
    try {
        return ColumnLayout::fromBytes(key.readString(layoutValue).toUtf8());
    } catch (const settings::SettingsError& e) {
        qWarning() << "the grid layout in" << key.keyPath() << "cannot be read:" << e.message();
        return std::nullopt;
    }
}

void writeLayout(settings::UserSettings& key, const ColumnLayout& layout)
{
    // The header and compact JSON are UTF-8, so the trip through QString and back in readLayout
    // keeps the bytes. A SettingsError is not caught here, unlike in readLayout.
    key.writeString(layoutValue, QString::fromUtf8(layout.toBytes()));
}

}  // namespace grid
