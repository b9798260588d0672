#pragma once

// The scheduling grid's model: columns, the time axis cut into slots, and
// the items placed on them, with where each item sits (its rows, its lane
// beside overlapping items, clipping to the shown part of the day). It knows
// nothing of painting or of what the items stand for, so every placing rule
// is tested without a window.

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <map>
#include <vector>

namespace planner {

// What the caption bar on top of an item shows.
enum class CaptionType { None = 0, Text = 1, Time = 2, TimeText = 3 };

// One column: a resource, or a day of a week.
struct Column {
    QString caption;  // lines separated by "\r" or "\n"
    QVariant object;  // what the column stands for (a resource number)
    // Rows [activeStart, activeEnd) are painted in the active colour, the
    // others in the model's non-active colour; an empty range makes the whole
    // column active.
    int activeStart = 0;
    int activeEnd = -1;
    QColor activeColour{Qt::white};

    bool hasActiveRange() const { return activeEnd >= activeStart && activeEnd >= 0; }
};

// One item. Times are minutes since midnight (the end may be 1440).
struct Item {
    int kind = 0;  // what the owner's item stands for; the planner does not look at it
    int tag = 0;
    QVariant object;
    int column = 0;
    int start = 0;
    int end = 0;
    int image = -1;          // -1: none
    QColor trackColour;      // invalid: the model's default
    QColor colour;           // the body; invalid: the model's default
    CaptionType captionType = CaptionType::Time;
    QString captionText;
    QString text;            // plain text, several lines
    bool inHeader = false;   // shown in the column's header instead of its rows
    bool movable = true;
    bool sizable = true;
    bool editable = true;
};

// Where an item sits, in rows from the first shown row (fractions for times
// inside a slot) and in lanes across its column.
struct Placement {
    double top = 0;
    double bottom = 0;
    int lane = 0;
    int lanes = 1;
    bool clippedTop = false;     // it starts before the first shown row
    bool clippedBottom = false;  // it ends after the last shown row
    bool header = false;
    int headerLine = 0;          // its line in the header, from 0
};

// A run of selected cells in one column, rows first..last.
struct CellRange {
    int column = -1;
    int first = -1;
    int last = -1;
    bool isValid() const { return column >= 0 && first >= 0 && last >= first; }
    bool contains(int c, int row) const { return isValid() && c == column && row >= first && row <= last; }
    bool operator==(const CellRange&) const = default;
};

// Side-by-side lanes for spans [start, end): an item takes the first lane
// free at its start, and every item of a cluster (items linked by overlap)
// shares the cluster's lane count. Returns (lane, lanes) per span, in the
// order given.
std::vector<std::pair<int, int>> assignLanes(const std::vector<std::pair<double, double>>& spans);

class PlannerModel : public QObject {
    Q_OBJECT

public:
    explicit PlannerModel(QObject* parent = nullptr);

    // ---- the time axis
    // Slot length in minutes (1 to 1440).
    void setInterval(int minutes);
    int interval() const { return interval_; }
    // The slots shown: first..last, counted from midnight (plus the offset).
    void setShownSlots(int first, int last);
    int firstSlot() const { return firstSlot_; }
    int lastSlot() const { return lastSlot_; }
    // Minutes added to every slot's time.
    void setDisplayOffset(int minutes);
    int displayOffset() const { return offset_; }
    int rowCount() const { return lastSlot_ - firstSlot_ + 1; }
    // Minutes since midnight at which a row starts and ends.
    int rowStart(int row) const;
    int rowEnd(int row) const { return rowStart(row + 1); }
    // The row holding a minute (may be outside 0..rowCount()-1).
    int rowAt(int minute) const;
    // The row of a time as the set-up computes it: (minutes - offset) /
    // interval - first slot shown.
    int slotRow(int minute) const { return rowAt(minute); }
    bool use24HourClock() const { return clock24_; }
    void set24HourClock(bool on);
    // "09:30" on the 24-hour clock, "9:30am" on the 12-hour one.
    QString timeText(int minute) const;

    // ---- columns
    void setColumns(const QList<Column>& columns);
    int columnCount() const { return int(columns_.size()); }
    const Column& column(int index) const { return columns_.at(index); }
    void setColumn(int index, const Column& column);
    // The first column whose object equals `object`, or -1.
    int columnOfObject(const QVariant& object) const;
    QColor nonActiveColour() const { return nonActive_; }
    void setNonActiveColour(const QColor& colour);
    bool isActiveCell(int column, int row) const;

    // ---- items (each known by an id that stays while the item lives)
    QColor defaultTrackColour() const { return defaultTrack_; }
    void setDefaultTrackColour(const QColor& colour);
    QColor defaultItemColour() const { return defaultItem_; }
    int addItem(const Item& item);
    // Replaces an item's values; false when the id is unknown.
    bool setItem(int id, const Item& item);
    bool removeItem(int id);
    void clearItems();
    const Item* item(int id) const;
    bool contains(int id) const { return items_.count(id) != 0; }
    // Every id, in the order the items were added (the painting order).
    std::vector<int> itemIds() const;
    int itemCount() const { return int(items_.size()); }
    // The first item with this tag, or 0 (ids start at 1).
    int findItemByTag(int tag) const;
    // The items of a column's rows (not its header), by start.
    std::vector<int> itemsInColumn(int column) const;
    // The items in a column's header, in order.
    std::vector<int> headerItems(int column) const;
    // The most header lines of any column.
    int headerLines() const;
    Placement placement(int id) const;
    // The caption bar's text of an item.
    QString captionOf(const Item& item) const;
    // Rows with an item in any column (for the side bar's occupied marks).
    std::vector<bool> occupiedRows() const;

    // ---- selection
    int selectedItem() const { return selectedItem_; }
    void setSelectedItem(int id);
    const CellRange& selectedCells() const { return selectedCells_; }
    // Clipped to the grid; an invalid range clears the selection.
    void setSelectedCells(CellRange range);
    // Minutes of the selected cells (start of the first, end of the last).
    int selectionStart() const;
    int selectionEnd() const;
    int selectedColumn() const { return selectedCells_.column; }

    // ---- batching: changed() comes once at the end of the outermost batch
    void beginUpdate();
    void endUpdate();

signals:
    void changed();
    void itemRemoved(int id);
    void selectionChanged();

private:
    struct Entry {
        Item item;
        quint64 order = 0;
    };
    void touch();
    void layout() const;

    int interval_ = 30;
    int firstSlot_ = 0;
    int lastSlot_ = 44;
    int offset_ = 0;
    bool clock24_ = false;
    QList<Column> columns_;
    QColor nonActive_{192, 192, 192};
    QColor defaultTrack_{Qt::blue};
    QColor defaultItem_{Qt::white};
    std::map<int, Entry> items_;
    int nextId_ = 1;
    quint64 nextOrder_ = 1;
    int selectedItem_ = 0;
    CellRange selectedCells_;
    int batch_ = 0;
    bool pending_ = false;
    mutable bool layoutValid_ = false;
    mutable std::map<int, Placement> placements_;
    mutable int headerLines_ = 0;
};

}  // namespace planner
