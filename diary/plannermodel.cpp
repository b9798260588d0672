/*
 * Keeps the planner's columns, items and selection, and works out where each item stands in the
 * grid. Setters store their value and end in touch(), which drops the computed layout and emits
 * changed(), or only notes the change while a batch is open. The layout is rebuilt on the next
 * query that needs it: layout() turns minutes into row positions, and assignLanes() puts
 * overlapping items of a column side by side. An item id of 0 stands for no item throughout.
 */
#include "diary/plannermodel.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace planner {

namespace {

constexpr int MinutesPerDay = 24 * 60;

// Rounds towards minus infinity, where plain division rounds towards zero. With b = 30, a = -10
// gives -1 rather than 0, so a minute just before the axis origin falls in the slot before it, not
// in slot 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Returns for each span, in input order, its lane and the number of lanes in its cluster, a run of
// spans linked by overlaps. Spans (0,4), (1,2) and (2,3) get lanes 0, 1 and 1, and all three
// report 2 lanes: the third reuses lane 1, which is free again at 2, while the first keeps the
// cluster open until 4.
std::vector<std::pair<int, int>> assignLanes(const std::vector<std::pair<double, double>>& spans)
{
    std::vector<std::pair<int, int>> result(spans.size(), {0, 1});
    std::vector<size_t> order(spans.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (spans[a].first != spans[b].first)
            return spans[a].first < spans[b].first;
        return spans[a].second > spans[b].second;  // longer first
    });

    std::vector<double> laneEnds;    // where each lane of the open cluster is free again
    std::vector<size_t> cluster;     // the spans of the open cluster
    double clusterEnd = -1e300;
    const auto closeCluster = [&] {
        // The lane count is known only once the cluster is complete, so it is written back to its
        // members here.
        for (size_t i : cluster)
            result[i].second = int(laneEnds.size());
        cluster.clear();
        laneEnds.clear();
    };
    for (size_t i : order) {
        const auto [start, end] = spans[i];
        // A span that starts exactly where the cluster ends does not overlap it, so back-to-back
        // items each keep the full width.
        if (start >= clusterEnd)
            closeCluster();
        size_t lane = 0;
        while (lane < laneEnds.size() && laneEnds[lane] > start)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(end);
        else
            laneEnds[lane] = end;
        result[i].first = int(lane);
        cluster.push_back(i);
        clusterEnd = cluster.size() == 1 ? end : std::max(clusterEnd, end);
    }
    closeCluster();
    return result;
}

PlannerModel::PlannerModel(QObject* parent) : QObject(parent) {}

// ---------------------------------------------------------------- time axis

void PlannerModel::setInterval(int minutes)
{
    // At least 1, because rowAt() and layout() divide by the interval.
    interval_ = std::clamp(minutes, 1, MinutesPerDay);
    touch();
}

void PlannerModel::setShownSlots(int first, int last)
{
    firstSlot_ = std::max(0, first);
    lastSlot_ = std::max(firstSlot_, last);
    touch();
}

void PlannerModel::setDisplayOffset(int minutes)
{
    offset_ = minutes;
    touch();
}

// With 30-minute slots, first slot 16 and no offset, row 2 starts at (16 + 2) * 30 = 540, which is
// 9:00. rowAt() is the inverse and takes any minute within the row: 555 gives row 2 too. Neither
// checks its result against the shown rows.
int PlannerModel::rowStart(int row) const { return (firstSlot_ + row) * interval_ + offset_; }

int PlannerModel::rowAt(int minute) const { return floorDiv(minute - offset_, interval_) - firstSlot_; }

void PlannerModel::set24HourClock(bool on)
{
    clock24_ = on;
    touch();
}

QString PlannerModel::timeText(int minute) const
{
    // The second modulo brings negative minutes into the day: -30 becomes 1410, shown as 23:30.
    const int m = ((minute % MinutesPerDay) + MinutesPerDay) % MinutesPerDay;
    const int hour = m / 60;
    const QString minutes = QStringLiteral("%1").arg(m % 60, 2, 10, QLatin1Char('0'));
    // Exactly 1440 is written 24:00 even with the 12-hour clock, so that an end at midnight
    // differs from a start at 0. Later minutes wrap round: 1470 gives 00:30 on the 24-hour clock.
    if (clock24_ || minute == MinutesPerDay)
        return QStringLiteral("%1:%2").arg(minute == MinutesPerDay ? 24 : hour, 2, 10, QLatin1Char('0')).arg(minutes);
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2%3").arg(hour12).arg(minutes, hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

// ---------------------------------------------------------------- columns

void PlannerModel::setColumns(const QList<Column>& columns)
{
    columns_ = columns;
    if (selectedCells_.column >= columnCount())
        selectedCells_ = {};
    touch();
}

void PlannerModel::setColumn(int index, const Column& column)
{
    if (index < 0 || index >= columnCount())
        return;
    columns_[index] = column;
    touch();
}

int PlannerModel::columnOfObject(const QVariant& object) const
{
    for (int i = 0; i < columnCount(); ++i) {
        if (columns_[i].object == object)
            return i;
    }
    return -1;
}

void PlannerModel::setNonActiveColour(const QColor& colour)
{
    nonActive_ = colour;
    touch();
}

bool PlannerModel::isActiveCell(int column, int row) const
{
    if (column < 0 || column >= columnCount())
        return false;
    const Column& c = columns_[column];
    // A column without an active range is active in all rows; otherwise activeEnd is the first row
    // past the range.
    return !c.hasActiveRange() || (row >= c.activeStart && row < c.activeEnd);
}

// ---------------------------------------------------------------- items

void PlannerModel::setDefaultTrackColour(const QColor& colour)
{
    defaultTrack_ = colour;
    touch();
}

int PlannerModel::addItem(const Item& item)
{
    const int id = nextId_++;
    items_[id] = Entry{item, nextOrder_++};
    touch();
    return id;
}

bool PlannerModel::setItem(int id, const Item& item)
{
    const auto found = items_.find(id);
    if (found == items_.end())
        return false;
    // Only the contents are replaced; the id, the order number and any selection of the item stay
    // as they were.
    found->second.item = item;
    touch();
    return true;
}

bool PlannerModel::removeItem(int id)
{
    if (!items_.erase(id))
        return false;
    // The selection is cleared before any signal goes out, so receivers never find the removed id
    // selected. By then the item itself is gone too, and itemRemoved() carries nothing but its id.
    if (selectedItem_ == id) {
        selectedItem_ = 0;
        emit selectionChanged();
    }
    emit itemRemoved(id);
    touch();
    return true;
}

void PlannerModel::clearItems()
{
    if (items_.empty())
        return;
    const bool hadSelection = selectedItem_ != 0;
    // The ids are copied first because the signals are sent only after the map has been emptied.
    std::vector<int> ids = itemIds();
    items_.clear();
    selectedItem_ = 0;
    for (int id : ids)
        emit itemRemoved(id);
    if (hadSelection)
        emit selectionChanged();
    touch();
}

const Item* PlannerModel::item(int id) const
{
    const auto found = items_.find(id);
    // Points into the stored entry, so the pointer must not be kept beyond the item's removal.
    return found == items_.end() ? nullptr : &found->second.item;
}

std::vector<int> PlannerModel::itemIds() const
{
    // Ids grow with every addition, so the map's order is the adding order.
    std::vector<int> ids;
    ids.reserve(items_.size());
    for (const auto& entry : items_)
        ids.push_back(entry.first);
    return ids;
}

// When several items share a tag, the one added first is found.
int PlannerModel::findItemByTag(int tag) const
{
    for (const auto& [id, entry] : items_) {
        if (entry.item.tag == tag)
            return id;
    }
    return 0;
}

std::vector<int> PlannerModel::itemsInColumn(int column) const
{
    std::vector<int> ids;
    for (const auto& [id, entry] : items_) {
        if (entry.item.column == column && !entry.item.inHeader)
            ids.push_back(id);
    }
    // Items with the same start keep their adding order, since the sort is stable.
    std::stable_sort(ids.begin(), ids.end(), [this](int a, int b) { return item(a)->start < item(b)->start; });
    return ids;
}

std::vector<int> PlannerModel::headerItems(int column) const
{
    std::vector<int> ids;
    for (const auto& [id, entry] : items_) {
        if (entry.item.column == column && entry.item.inHeader)
            ids.push_back(id);
    }
    return ids;
}

int PlannerModel::headerLines() const
{
    layout();
    return headerLines_;
}

Placement PlannerModel::placement(int id) const
{
    layout();
    const auto found = placements_.find(id);
    return found == placements_.end() ? Placement{} : found->second;
}

QString PlannerModel::captionOf(const Item& item) const
{
    const QString times = timeText(item.start) + QStringLiteral(" - ") + timeText(item.end);
    switch (item.captionType) {
    case CaptionType::None:
        return {};
    case CaptionType::Text:
        return item.captionText;
    case CaptionType::Time:
        return times;
    case CaptionType::TimeText:
        // The separating blank is added only when there is text to follow the times.
        return item.captionText.isEmpty() ? times : times + QLatin1Char(' ') + item.captionText;
    }
    return {};
}

std::vector<bool> PlannerModel::occupiedRows() const
{
    layout();
    std::vector<bool> rows(size_t(std::max(0, rowCount())), false);
    for (const auto& [id, p] : placements_) {
        if (p.header)
            continue;
        // Rows touched only in part count as occupied: an item from 1.5 to 2.25 marks rows 1 and
        // 2. Items of all columns are merged into one list.
        const int first = std::max(0, int(std::floor(p.top)));
        const int last = std::min(rowCount(), int(std::ceil(p.bottom)));
        for (int row = first; row < last; ++row)
            rows[size_t(row)] = true;
    }
    return rows;
}

// Fills the cached placements from const queries and returns at once while they are valid. Header
// items get a line number within their column; the others get top and bottom in rows, then lanes.
void PlannerModel::layout() const
{
    if (layoutValid_)
        return;
    placements_.clear();
    headerLines_ = 0;
    std::map<int, std::vector<int>> rowsByColumn;
    std::map<int, int> headerCount;
    for (const auto& [id, entry] : items_) {
        if (entry.item.inHeader) {
            Placement p;
            p.header = true;
            p.headerLine = headerCount[entry.item.column]++;
            headerLines_ = std::max(headerLines_, p.headerLine + 1);
            placements_[id] = p;
        } else {
            rowsByColumn[entry.item.column].push_back(id);
        }
    }

    const double rows = rowCount();
    for (const auto& [column, ids] : rowsByColumn) {
        std::vector<std::pair<double, double>> spans;
        spans.reserve(ids.size());
        for (int id : ids) {
            const Item& it = items_.at(id).item;
            // An item that ends before it starts (or at its start) is shown
            // one slot long, so it can still be seen and mended.
            const int end = it.end > it.start ? it.end : it.start + interval_;
            Placement p;
            // Fractions of a row are kept: with 30-minute slots and row 0 at 480, an item from 510
            // to 555 runs from 1.0 to 2.5.
            p.top = double(it.start - rowStart(0)) / interval_;
            p.bottom = double(end - rowStart(0)) / interval_;
            // Must be read before the clamping below, which erases the overshoot.
            p.clippedTop = p.top < 0;
            p.clippedBottom = p.bottom > rows;
            p.top = std::clamp(p.top, 0.0, rows);
            p.bottom = std::clamp(p.bottom, 0.0, rows);
            // Wholly outside the shown rows: kept at the nearest edge, one
            // row high, rather than vanishing.
            if (p.bottom - p.top < 1e-9) {
                if (p.clippedTop && !p.clippedBottom) {
                    p.top = 0;
                    p.bottom = std::min(1.0, rows);
                } else {
                    p.bottom = rows;
                    p.top = std::max(0.0, rows - 1);
                }
            }
            placements_[id] = p;
            // Taken after the clamping and edge handling, so items kept at an edge also share
            // lanes with those really there.
            spans.emplace_back(p.top, p.bottom);
        }
        const auto lanes = assignLanes(spans);
        for (size_t i = 0; i < ids.size(); ++i) {
            Placement& p = placements_[ids[i]];
            p.lane = lanes[i].first;
            p.lanes = lanes[i].second;
        }
    }
    layoutValid_ = true;
}

// ---------------------------------------------------------------- selection

void PlannerModel::setSelectedItem(int id)
{
    // An unknown id clears the selection instead of being refused.
    if (id != 0 && !contains(id))
        id = 0;
    if (id == selectedItem_)
        return;
    selectedItem_ = id;
    emit selectionChanged();
    touch();
}

void PlannerModel::setSelectedCells(CellRange range)
{
    if (range.isValid()) {
        // A range starting outside the grid is dropped, while one that merely runs past the last
        // row is shortened to it.
        if (range.column >= columnCount() || range.first >= rowCount())
            range = {};
        else
            range.last = std::min(range.last, rowCount() - 1);
    } else {
        range = {};
    }
    // Compared after the adjustment, so a request that comes down to the present selection emits
    // nothing.
    if (range == selectedCells_)
        return;
    selectedCells_ = range;
    emit selectionChanged();
    touch();
}

int PlannerModel::selectionStart() const
{
    return selectedCells_.isValid() ? rowStart(selectedCells_.first) : -1;
}

int PlannerModel::selectionEnd() const
{
    return selectedCells_.isValid() ? rowEnd(selectedCells_.last) : -1;
}

// ---------------------------------------------------------------- batching

void PlannerModel::beginUpdate() { ++batch_; }

void PlannerModel::endUpdate()
{
    // Batches nest, and only the outermost end emits, once, if something changed. A surplus call
    // does nothing. The flag is reset before the signal, so that a receiver may open a batch of
    // its own.
    if (batch_ > 0 && --batch_ == 0 && pending_) {
        pending_ = false;
        emit changed();
    }
}

void PlannerModel::touch()
{
    // Done even inside a batch, so queries made before endUpdate() already see the new state. Only
    // changed() is held back; selectionChanged() and itemRemoved() are emitted at once.
    layoutValid_ = false;
    if (batch_ > 0) {
        pending_ = true;
        return;
    }
    emit changed();
}

}  // namespace planner
