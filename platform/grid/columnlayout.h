#pragma once

#include "platform/grid/gridfilter.h"
#include "platform/settings/settings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace grid {

// What the user made of a grid: its columns' order, widths and hidden
// state, by field name, the sort, the grouping and the filter. One
// serialisation serves the grid's layout in its settings key and the
// snapshots of saved grid filters: a magic header with a version number,
// then the layout as JSON. A layout of another version, damaged or not a
// layout at all is refused whole rather than misapplied.
struct ColumnLayout {
    struct Column {
        QString field;
        int width = 0;  // 0: the grid's default
        bool hidden = false;
    };

    static constexpr int version = 2;
    static const QByteArray magic;  // "KXGRIDLAYOUT"

    QString grid;                 // the grid it was taken from; empty: any
    std::vector<Column> columns;  // in the order shown
    QString sortField;            // empty: the statement's order
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QStringList groupFields;      // outermost first
    GridFilter filter;

    // The entry of a field (names match without regard to case); null when none.
    Column* find(const QString& field);
    const Column* find(const QString& field) const;
    // The entry of a field, added at the end when missing.
    Column& entry(const QString& field);

    QByteArray toBytes() const;
    // Nothing for bytes that are not a whole layout of this version.
    static std::optional<ColumnLayout> fromBytes(const QByteArray& bytes);
};

// The layout saved under `key` (its value "Layout"); nothing when missing,
// damaged, of another version or unreadable.
std::optional<ColumnLayout> readLayout(const settings::UserSettings& key);
// Throws settings::SettingsError.
void writeLayout(settings::UserSettings& key, const ColumnLayout& layout);

}  // namespace grid
