#include "platform/grid/columnlayout.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace grid {

namespace {

const QString layoutValue = QStringLiteral("Layout");
const QString ascending = QStringLiteral("ascending");
const QString descending = QStringLiteral("descending");
constexpr int widestColumn = 100000;

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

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
    const QJsonObject object = value.toObject();
    const QJsonValue field = object.value(QStringLiteral("field"));
    const QJsonValue hidden = object.value(QStringLiteral("hidden"));
    const std::optional<int> width = readWidth(object.value(QStringLiteral("width")));
    if (!value.isObject() || !field.isString() || field.toString().isEmpty() || !hidden.isBool() || !width)
        return std::nullopt;
    return ColumnLayout::Column{field.toString(), *width, hidden.toBool()};
}

// The sort of a layout: true when absent or well formed.
bool readSort(const QJsonObject& root, ColumnLayout& layout)
{
    if (!root.contains(QStringLiteral("sort")))
        return true;
    const QJsonObject sort = root.value(QStringLiteral("sort")).toObject();
    const QJsonValue field = sort.value(QStringLiteral("field"));
    const QString order = sort.value(QStringLiteral("order")).toString();
    if (!field.isString() || field.toString().isEmpty() || (order != ascending && order != descending))
        return false;
    layout.sortField = field.toString();
    layout.sortOrder = order == descending ? Qt::DescendingOrder : Qt::AscendingOrder;
    return true;
}

}  // namespace

ColumnLayout::Column* ColumnLayout::find(const QString& field)
{
    const auto found = std::find_if(columns.begin(), columns.end(),
                                    [&](const Column& column) { return sameField(column.field, field); });
    return found == columns.end() ? nullptr : &*found;
}

const ColumnLayout::Column* ColumnLayout::find(const QString& field) const
{
    return const_cast<ColumnLayout*>(this)->find(field);
}

ColumnLayout::Column& ColumnLayout::entry(const QString& field)
{
    if (Column* column = find(field))
        return *column;
    columns.push_back({field, 0, false});
    return columns.back();
}

QString ColumnLayout::toText() const
{
    QJsonArray shown;
    for (const Column& column : columns) {
        shown.append(QJsonObject{{QStringLiteral("field"), column.field},
                                 {QStringLiteral("width"), column.width},
                                 {QStringLiteral("hidden"), column.hidden}});
    }
    QJsonObject root{{QStringLiteral("version"), version}, {QStringLiteral("columns"), shown}};
    if (!sortField.isEmpty()) {
        root.insert(QStringLiteral("sort"),
                    QJsonObject{{QStringLiteral("field"), sortField},
                                {QStringLiteral("order"), sortOrder == Qt::DescendingOrder ? descending : ascending}});
    }
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::optional<ColumnLayout> ColumnLayout::fromText(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    const QJsonObject root = document.object();
    const QJsonValue columns = root.value(QStringLiteral("columns"));
    if (!document.isObject() || root.value(QStringLiteral("version")) != QJsonValue(version) || !columns.isArray())
        return std::nullopt;
    ColumnLayout layout;
    for (const QJsonValue& value : columns.toArray()) {
        const std::optional<Column> column = readColumn(value);
        if (!column || layout.find(column->field))
            return std::nullopt;
        layout.columns.push_back(*column);
    }
    if (!readSort(root, layout))
        return std::nullopt;
    return layout;
}

std::optional<ColumnLayout> readLayout(const settings::UserSettings& key)
{
    try {
        return ColumnLayout::fromText(key.readString(layoutValue));
    } catch (const settings::SettingsError& e) {
        qWarning() << "the grid layout in" << key.keyPath() << "cannot be read:" << e.message();
        return std::nullopt;
    }
}

void writeLayout(settings::UserSettings& key, const ColumnLayout& layout)
{
    key.writeString(layoutValue, layout.toText());
}

}  // namespace grid
