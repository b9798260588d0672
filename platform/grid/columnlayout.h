#pragma once

#include "platform/settings/settings.h"

#include <QString>

#include <optional>
#include <vector>

namespace grid {

// What the user made of a grid's columns: their order, widths and hidden
// state, by field name, and the sort. Stored per grid in its own settings
// key, in this program's own format (JSON text with a version number: a
// layout of another shape is ignored rather than misapplied).
struct ColumnLayout {
    struct Column {
        QString field;
        int width = 0;  // 0: the grid's default
        bool hidden = false;
    };

    static constexpr int version = 1;

    std::vector<Column> columns;  // in the order shown
    QString sortField;            // empty: the statement's order
    Qt::SortOrder sortOrder = Qt::AscendingOrder;

    // The entry of a field (names match without regard to case); null when none.
    Column* find(const QString& field);
    const Column* find(const QString& field) const;
    // The entry of a field, added at the end when missing.
    Column& entry(const QString& field);

    QString toText() const;
    // Nothing for text that is not a whole layout of this version.
    static std::optional<ColumnLayout> fromText(const QString& text);
};

// The layout saved under `key` (its value "Layout"); nothing when missing,
// damaged, of another version or unreadable.
std::optional<ColumnLayout> readLayout(const settings::UserSettings& key);
// Throws settings::SettingsError.
void writeLayout(settings::UserSettings& key, const ColumnLayout& layout);

}  // namespace grid
