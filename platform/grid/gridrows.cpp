/*
 * Turns the dataset's fetched rows into the list of rows a filtered or grouped grid shows. A
 * rebuild filters the row numbers into `order_`, sorts them by the grouping keys, cuts the sorted
 * run into nested groups and flattens the expanded ones into `entries_`, which the model's methods
 * then read. Groups are index ranges into `order_`, and an entry refers to a dataset row or to a
 * group, so these vectors are valid only together. Expanding or collapsing edits `entries_` alone,
 * and `mapRows()` has to follow each such edit. The expanded paths outlive rebuilds and resets.
 */
#include "platform/grid/gridrows.h"

#include "platform/grid/gridmodel.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace grid {

namespace {

// Stands before each key in a group's path. Without it the keys "AB", "C" and "A", "BC" would give
// the same path, and expanding one group would expand the other.
const QChar pathSeparator(0x1f);

// Lets values of different numeric types be compared by amount, so an integer 2 sorts before a
// double 2.5.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// The order of group values: blanks first, text without regard to case.
int compareKeys(const QVariant& a, const QVariant& b)
{
    // Two blanks are equal and so fall into one group. The test comes first because the
    // comparisons below would turn a null into a value such as 0 or an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // One text is enough to compare both as text; a number against a text ends up here too.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseInsensitive);
    // Values that QVariant cannot order count as equal, which leaves them in the dataset's order.
    const QPartialOrdering order = QVariant::compare(a, b);
    return order == QPartialOrdering::Less ? -1 : (order == QPartialOrdering::Greater ? 1 : 0);
}

// Upper case matches the case-blind comparison: "Anna" and "ANNA" share a group, and its path
// stays the same whichever of them comes first after a rebuild.
QString keyText(const QVariant& value) { return value.isNull() ? QStringLiteral("(null)") : value.toString().toUpper(); }

}  // namespace

GridRows::GridRows(GridModel& source, QObject* parent) : QAbstractTableModel(parent), source_(source)
{
    connect(&source, &QAbstractItemModel::modelAboutToBeReset, this, &GridRows::sourceAboutToReset);
    connect(&source, &QAbstractItemModel::modelReset, this, &GridRows::sourceReset);
    connect(&source, &QAbstractItemModel::dataChanged, this, &GridRows::sourceDataChanged);
    connect(&source, &db::DatasetModel::rowsReplaced, this, &GridRows::rebuildWanted);
    watchDataset();
}

// Rows added to or taken from the dataset; rows it fetches are no change
// (every row was fetched before the rows were made), nor are the views of
// the dataset's own model hearing of them.
void GridRows::watchDataset()
{
    // This also runs after a reset that kept the same dataset; without the disconnect each of its
    // signals would then be handled twice.
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = source_.dataset();
    if (!watched_)
        return;
    connect(watched_, &db::Query::rowInserted, this, &GridRows::sourceRowsChanged);
    connect(watched_, &db::Query::rowRemoved, this, &GridRows::sourceRowsChanged);
    connect(watched_, &db::Query::rowChanged, this, &GridRows::datasetRowChanged);
}

// A row posted may belong elsewhere now; one being edited stays put.
void GridRows::datasetRowChanged()
{
    if (watched_ && watched_->isOpen() && watched_->state() == db::DatasetState::Browse)
        emit rebuildWanted();
}

void GridRows::setGrouping(const QStringList& fields, const QString& sortField, Qt::SortOrder sortOrder)
{
    groupFields_ = fields;
    sortField_ = sortField;
    sortOrder_ = sortOrder;
}

void GridRows::setGroupSummaries(std::vector<GroupSummary> summaries) { summaries_ = std::move(summaries); }

// The columns go and come with the dataset's: the rows held refer to the
// dataset's rows, so they go at once and come back with the rebuild.
void GridRows::sourceAboutToReset() { beginResetModel(); }

void GridRows::sourceReset()
{
    // Ends the reset begun in sourceAboutToReset(). What holds row or group numbers is dropped,
    // while the filter, the grouping and the expanded paths stay for the rebuild asked for below.
    // Until then the model has no rows.
    order_.clear();
    groups_.clear();
    topGroups_.clear();
    entries_.clear();
    shownOf_.clear();
    keys_.clear();
    summaryCache_.clear();
    endResetModel();
    // The source may have been given another dataset, so its signals are connected anew before the
    // rebuild is asked for.
    watchDataset();
    emit rebuildWanted();
}

// A row added or taken away moves the numbers of the rows after it.
void GridRows::sourceRowsChanged() { rebuild(); }

// Values shown changed (a row's, or the colours and texts of every row).
void GridRows::sourceDataChanged()
{
    // Footer texts are computed from the values, so they go stale with them. The rows themselves
    // are neither filtered nor grouped again here.
    summaryCache_.clear();
    if (!entries_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, std::max(columnCount() - 1, 0)));
}

// A row has to meet each condition, so a filter without conditions lets it through. The dataset is
// used unchecked: rebuild() calls this only for rows of an open one.
bool GridRows::meetsFilter(int datasetRow) const
{
    const db::Query& dataset = *source_.dataset();
    for (const ColumnFilter& condition : filter_.columns) {
        const int column = source_.columnOf(condition.field);
        const db::Field* field = column >= 0 ? source_.fieldAt(column) : dataset.findField(condition.field);
        if (!field)
            continue;  // a field this dataset does not have
        const QVariant value = dataset.valueAt(datasetRow, field->index());
        QString shown;
        // Only Contains looks at the text as displayed; for the other operators `shown` stays
        // empty. A field with a grid column gives the text the grid shows, any other the dataset's
        // own display text.
        if (condition.op == FilterOperator::Contains)
            shown = column >= 0 ? source_.cellData(datasetRow, column, Qt::DisplayRole).toString()
                                : dataset.displayTextAt(datasetRow, field->index());
        if (!meets(condition, valueKindOf(field->type(), field->currency()), value, shown))
            return false;
    }
    return true;
}

// Meaningful only for rows in `order_`: the slots of rows filtered out exist but hold null.
QVariant GridRows::keyOf(int level, int datasetRow) const { return keys_[size_t(level)][size_t(datasetRow)]; }

void GridRows::rebuild()
{
    beginResetModel();
    order_.clear();
    groups_.clear();
    topGroups_.clear();
    entries_.clear();
    keys_.clear();
    summaryCache_.clear();
    const db::Query* dataset = source_.dataset();
    // A missing or closed dataset counts as having no rows, which leaves the model empty.
    const int count = dataset && dataset->isOpen() ? dataset->fetchedCount() : 0;
    for (int row = 0; row < count; ++row) {
        if (meetsFilter(row))
            order_.push_back(row);
    }
    sortIntoGroups();
    // There are no groups either when nothing is grouped or when no row met the filter; in the
    // second case `order_` is empty too and the loop adds nothing.
    if (groups_.empty()) {
        for (int row : order_)
            entries_.push_back({Kind::Data, row});
    } else {
        for (int group : topGroups_)
            appendGroup(group, entries_, false);
    }
    mapRows();
    endResetModel();
}

void GridRows::sortIntoGroups()
{
    const db::Query* dataset = source_.dataset();
    std::vector<int> fields;
    std::vector<bool> descending;
    for (const QString& name : groupFields_) {
        if (const db::Field* field = dataset ? dataset->findField(name) : nullptr) {
            fields.push_back(field->index());
            // Only the field the grid is sorted by can run descending. Grouped by country and city
            // and sorted descending by city, the countries still ascend while the cities within
            // each descend.
            descending.push_back(sortOrder_ == Qt::DescendingOrder && name.compare(sortField_, Qt::CaseInsensitive) == 0);
        }
    }
    if (fields.empty())
        return;
    // Sized by the fetched rows, not the filtered ones, so that a dataset row number indexes it
    // directly.
    keys_.assign(fields.size(), std::vector<QVariant>(size_t(dataset->fetchedCount())));
    for (size_t level = 0; level < fields.size(); ++level) {
        for (int row : order_)
            keys_[level][size_t(row)] = dataset->valueAt(row, fields[level]);
    }
    // Within a group the rows keep the dataset's order (the grid's sort).
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        // The first level whose keys differ decides. Reversing the result for a descending level
        // also moves its blanks to the end.
        for (size_t level = 0; level < fields.size(); ++level) {
            const int order = compareKeys(keys_[level][size_t(a)], keys_[level][size_t(b)]);
            if (order != 0)
                return descending[level] ? order > 0 : order < 0;
        }
        return false;
    });
    buildGroups(0, 0, int(order_.size()), QString(), topGroups_);
}

// Cuts `order_` from `begin` up to but not including `end` into runs of equal keys at this level,
// then each run again at the next. Keys a, a, b from 0 to 3 give the groups 0 to 2 and 2 to 3.
// This relies on the sort having used the same comparison, since otherwise equal keys could lie
// apart and make two groups.
void GridRows::buildGroups(int level, int begin, int end, const QString& parentPath, std::vector<int>& into)
{
    for (int first = begin; first < end;) {
        const QVariant key = keyOf(level, order_[size_t(first)]);
        int last = first + 1;
        while (last < end && compareKeys(keyOf(level, order_[size_t(last)]), key) == 0)
            ++last;
        const int group = int(groups_.size());
        groups_.push_back({level, first, last, {}, parentPath + pathSeparator + keyText(key)});
        into.push_back(group);
        if (level + 1 < int(keys_.size())) {
            std::vector<int> children;
            buildGroups(level + 1, first, last, groups_[size_t(group)].path, children);
            groups_[size_t(group)].children = std::move(children);
        }
        first = last;
    }
}

// The group's row and, while it is expanded, what it holds and its footer;
// `whole`: every group expanded and no footers (what an export writes).
void GridRows::appendGroup(int group, std::vector<Entry>& into, bool whole) const
{
    const Group& g = groups_[size_t(group)];
    into.push_back({Kind::GroupHeader, group});
    // A collapsed group adds just its own row. Groups inside it keep their paths in `expanded_`,
    // so they come back open when it is expanded again.
    if (!whole && !expanded_.contains(g.path))
        return;
    // Data rows are added at the innermost level only; an outer group's range covers the same rows
    // and would list them twice.
    if (!g.children.empty()) {
        for (int child : g.children)
            appendGroup(child, into, whole);
    } else {
        for (int i = g.begin; i < g.end; ++i)
            into.push_back({Kind::Data, order_[size_t(i)]});
    }
    // The footer follows the nested groups, so an inner group's footer stands above that of the
    // group around it.
    if (!whole && !summaries_.empty())
        into.push_back({Kind::GroupFooter, group});
}

void GridRows::mapRows()
{
    const db::Query* dataset = source_.dataset();
    // Rows filtered out or inside a collapsed group keep the -1, which toShown() passes on.
    shownOf_.assign(size_t(dataset && dataset->isOpen() ? dataset->fetchedCount() : 0), -1);
    for (size_t row = 0; row < entries_.size(); ++row) {
        // A group row's `ref` is a group number and must not be taken for a dataset row.
        if (entries_[row].kind == Kind::Data && size_t(entries_[row].ref) < shownOf_.size())
            shownOf_[size_t(entries_[row].ref)] = int(row);
    }
}

int GridRows::toShown(int datasetRow) const
{
    return datasetRow >= 0 && size_t(datasetRow) < shownOf_.size() ? shownOf_[size_t(datasetRow)] : -1;
}

int GridRows::toDataset(int shownRow) const
{
    if (shownRow < 0 || size_t(shownRow) >= entries_.size() || entries_[size_t(shownRow)].kind != Kind::Data)
        return -1;
    return entries_[size_t(shownRow)].ref;
}

GridRows::Kind GridRows::kindAt(int row) const
{
    // A row out of range reports Data, so callers that go on to read `entries_` check the range
    // themselves.
    return row >= 0 && size_t(row) < entries_.size() ? entries_[size_t(row)].kind : Kind::Data;
}

int GridRows::levelAt(int row) const
{
    // Data rows lie one level below the innermost group: with two grouping fields the groups have
    // levels 0 and 1 and the data rows 2. Ungrouped, the result is 0.
    if (row < 0 || size_t(row) >= entries_.size() || entries_[size_t(row)].kind == Kind::Data)
        return int(keys_.size());
    return groups_[size_t(entries_[size_t(row)].ref)].level;
}

QString GridRows::groupText(int row) const
{
    if (kindAt(row) == Kind::Data || size_t(row) >= entries_.size())
        return {};
    return groupTextOf(entries_[size_t(row)].ref);
}

QString GridRows::groupTextOf(int group) const
{
    const Group& g = groups_[size_t(group)];
    const db::Query& dataset = *source_.dataset();
    const QString& name = groupFields_.value(g.level);
    const db::Field* field = dataset.findField(name);
    const int column = source_.columnOf(name);
    // The first row speaks for the whole group, which always has at least one. Where spellings
    // differ only in case, its spelling is the one shown.
    const int first = order_[size_t(g.begin)];
    const QString caption = field ? field->displayLabel() : name;
    const QString value = column >= 0 ? source_.cellData(first, column, Qt::DisplayRole).toString()
                                      : (field ? dataset.displayTextAt(first, field->index()) : QString());
    return caption + QStringLiteral(" : ") + value;
}

bool GridRows::isExpanded(int row) const
{
    return kindAt(row) == Kind::GroupHeader && expanded_.contains(groups_[size_t(entries_[size_t(row)].ref)].path);
}

// The rows after a group's own row that belong to it: up to the next group
// row of its level or above, or the footer of a group above it.
int GridRows::groupEnd(int headerRow) const
{
    const int level = levelAt(headerRow);
    int row = headerRow + 1;
    for (; size_t(row) < entries_.size(); ++row) {
        const Entry& entry = entries_[size_t(row)];
        if (entry.kind == Kind::Data)
            continue;
        const int entryLevel = groups_[size_t(entry.ref)].level;
        // Take rows of header 0, header 1, data, footer 1, footer 0, header 0, the numbers being
        // levels. From row 0 the end is 5, past the group's own footer; from row 1 it is 4, at the
        // outer group's footer.
        if ((entry.kind == Kind::GroupHeader && entryLevel <= level) || (entry.kind == Kind::GroupFooter && entryLevel < level))
            break;
    }
    return row;
}

void GridRows::setExpanded(int row, bool expanded)
{
    if (kindAt(row) != Kind::GroupHeader || isExpanded(row) == expanded)
        return;
    const int group = entries_[size_t(row)].ref;
    if (!expanded) {
        // Found while the group's rows are still in `entries_`; the result is the first row after
        // them.
        const int end = groupEnd(row);
        expanded_.remove(groups_[size_t(group)].path);
        if (end > row + 1) {
            // Qt takes the last row inclusively, while erase() below stops before `end`. The map
            // is renewed before endRemoveRows(), so views that react to it already find the right
            // row numbers.
            beginRemoveRows({}, row + 1, end - 1);
            entries_.erase(entries_.begin() + row + 1, entries_.begin() + end);
            mapRows();
            endRemoveRows();
        }
        // The group's own row was neither added nor removed, but its expanded state changed and it
        // has to be repainted.
        emit dataChanged(index(row, 0), index(row, std::max(columnCount() - 1, 0)));
        return;
    }
    // Has to come before appendGroup(), which would otherwise take the group for collapsed and
    // give only its own row.
    expanded_.insert(groups_[size_t(group)].path);
    std::vector<Entry> inside;
    appendGroup(group, inside, false);
    inside.erase(inside.begin());  // its own row is there already
    if (!inside.empty()) {
        beginInsertRows({}, row + 1, row + int(inside.size()));
        entries_.insert(entries_.begin() + row + 1, inside.begin(), inside.end());
        mapRows();
        endInsertRows();
    }
    emit dataChanged(index(row, 0), index(row, std::max(columnCount() - 1, 0)));
}

void GridRows::setAllExpanded(bool expanded)
{
    if (groups_.empty())
        return;
    beginResetModel();
    // Also forgets paths of groups that are not there at present, for instance because of the
    // filter. The groups and their order stay as they are; only the rows shown are made again.
    expanded_.clear();
    if (expanded) {
        for (const Group& g : groups_)
            expanded_.insert(g.path);
    }
    entries_.clear();
    for (int group : topGroups_)
        appendGroup(group, entries_, false);
    mapRows();
    endResetModel();
}

std::vector<GridRows::Line> GridRows::allLines() const
{
    std::vector<Line> lines;
    if (groups_.empty()) {
        lines.reserve(order_.size());
        for (int row : order_)
            lines.push_back({row, 0, {}});
        return lines;
    }
    // Built apart from `entries_`, so what is expanded on screen is neither used nor changed.
    std::vector<Entry> all;
    for (int group : topGroups_)
        appendGroup(group, all, true);
    lines.reserve(all.size());
    for (const Entry& entry : all) {
        if (entry.kind == Kind::Data)
            lines.push_back({entry.ref, int(keys_.size()), {}});
        else
            lines.push_back({-1, groups_[size_t(entry.ref)].level, groupTextOf(entry.ref)});
    }
    return lines;
}

int GridRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(entries_.size()); }

int GridRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : source_.columnCount(); }

QString GridRows::summaryText(int group, int column) const
{
    // The key holds a group's number, which means another group after a rebuild; this is why the
    // cache is emptied there.
    const auto cached = summaryCache_.find({group, column});
    if (cached != summaryCache_.end())
        return cached->second;
    QString text;
    const db::Field* field = source_.fieldAt(column);
    for (const GroupSummary& summary : summaries_) {
        if (!field || summary.field.compare(field->name(), Qt::CaseInsensitive) != 0)
            continue;
        const Group& g = groups_[size_t(group)];
        // The group's range takes in the rows of its nested groups, collapsed or not. A group from
        // 2 to 5 is summed over `order_` 2, 3 and 4.
        const std::vector<int> rows(order_.begin() + g.begin, order_.begin() + g.end);
        // A summary over the selected rows is worked out as Rows here, over the group's rows.
        const SummaryKind kind = summary.kind == SummaryKind::Selected ? SummaryKind::Rows : summary.kind;
        text = formatSummary(summary.format, summarize(*source_.dataset(), field->index(), kind, rows));
    }
    // Columns without a summary are stored too, as an empty text, and so are not searched for
    // again.
    summaryCache_[{group, column}] = text;
    return text;
}

QVariant GridRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= entries_.size())
        return {};
    const Entry& entry = entries_[size_t(index.row())];
    if (entry.kind == Kind::Data)
        return source_.cellData(entry.ref, index.column(), role);
    switch (role) {
    case GroupTextRole:
        // A group's text is given under this role only and not as any cell's display text, because
        // the view paints it across the whole row.
        return entry.kind == Kind::GroupHeader ? QVariant(groupText(index.row())) : QVariant();
    case GroupLevelRole:
        return groups_[size_t(entry.ref)].level;
    case ExpandedRole:
        return isExpanded(index.row());
    case Qt::DisplayRole:
        return entry.kind == Kind::GroupFooter ? QVariant(summaryText(entry.ref, index.column())) : QVariant();
    case Qt::BackgroundRole:
        return QBrush(QGuiApplication::palette().color(QPalette::Button));
    default:
        return {};
    }
}

QVariant GridRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    return source_.headerData(section, orientation, role);
}

Qt::ItemFlags GridRows::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Group rows and footers have no dataset row behind them, so they can be selected but not
    // edited.
    if (toDataset(index.row()) >= 0 && source_.canEditColumn(index.column()))
        return flags | Qt::ItemIsEditable;
    return flags;
}

}  // namespace grid
