#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

namespace db {
class Query;
}

namespace grid {

// The colours of one row's cells; an invalid colour leaves the grid's own.
// Selected rows always keep the selection colours.
struct RowColours {
    QColor background;
    QColor text;
    bool bold = false;  // the row's texts in bold
};

// One row of a grid's dataset, read without moving the dataset.
class GridRow {
public:
    GridRow(const db::Query& dataset, int row) : dataset_(dataset), row_(row) {}

    int index() const { return row_; }
    // The value the row holds (null when the dataset has no such field).
    QVariant value(const QString& fieldName) const;

private:
    const db::Query& dataset_;
    int row_;
};

// Gives the colours of a row that is not selected.
using RowColourHook = std::function<RowColours(const GridRow& row)>;

// Rows of today shown in black: a row whose date is `today` is drawn on
// black with white text, whatever colours it had; other rows keep `colours`.
RowColours todayInBlack(const RowColours& colours, const QVariant& date,
                        const QDate& today = QDate::currentDate());

}  // namespace grid
