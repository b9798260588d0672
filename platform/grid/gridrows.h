#pragma once

#include "platform/db/query.h"
#include "platform/grid/gridfilter.h"
#include "platform/grid/summary.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace grid {

class GridModel;

// A summary shown in the footer row of each group, under the field's column.
struct GroupSummary {
    QString field;
    SummaryKind kind;
    QString format;
};

// The rows a grid shows while it is filtered or grouped: the dataset's rows
// that meet the filter, in the dataset's order; grouped, they come in groups
// of equal values of the grouping fields (outermost first; groups in
// ascending order of their value, descending when the grid is sorted
// descending by that field), each group under a row of its own that expands
// and collapses (collapsed at first), and over a footer row with the group's
// summaries while it is expanded. Made over every row the dataset has
// fetched (the grid fetches them all first). Rows are held by their number
// in the dataset, never copied.
class GridRows : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role { GroupTextRole = Qt::UserRole + 1, GroupLevelRole, ExpandedRole };
    enum class Kind { Data, GroupHeader, GroupFooter };

    explicit GridRows(GridModel& source, QObject* parent = nullptr);

    // Each takes effect at the next rebuild().
    void setFilter(const GridFilter& filter) { filter_ = filter; }
    void setGrouping(const QStringList& fields, const QString& sortField, Qt::SortOrder sortOrder);
    void setGroupSummaries(std::vector<GroupSummary> summaries);

    // The rows made again from the dataset's rows; groups that were expanded stay so.
    void rebuild();

    int toShown(int datasetRow) const;   // -1 when filtered out or in a collapsed group
    int toDataset(int shownRow) const;   // -1 for a group's row
    // The dataset's rows that meet the filter, in the order shown.
    const std::vector<int>& filteredRows() const { return order_; }

    Kind kindAt(int row) const;
    int levelAt(int row) const;
    // A group row's text: the field's caption, " : " and the value as shown.
    QString groupText(int row) const;
    bool isExpanded(int row) const;
    void setExpanded(int row, bool expanded);
    void setAllExpanded(bool expanded);

    // What an export writes, every group expanded: a group's row as its
    // text (with its level), a data row as its number in the dataset.
    struct Line {
        int datasetRow = -1;  // -1: a group's row
        int level = 0;
        QString groupText;
    };
    std::vector<Line> allLines() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's rows changed in a way the shape must follow: the grid
    // rebuilds once control returns to the event loop (after fetching the
    // rest of the rows).
    void rebuildWanted();

private:
    struct Group {
        int level = 0;
        int begin = 0;  // into order_
        int end = 0;
        std::vector<int> children;  // groups of the next level
        QString path;                // the keys down to it, to keep it expanded across rebuilds
    };
    struct Entry {
        Kind kind;
        int ref;  // the dataset row of a data row; else the group
    };

    void watchDataset();
    void sourceAboutToReset();
    void sourceReset();
    void sourceRowsChanged();
    void sourceDataChanged();
    void datasetRowChanged();
    bool meetsFilter(int datasetRow) const;
    void sortIntoGroups();
    void buildGroups(int level, int begin, int end, const QString& parentPath, std::vector<int>& into);
    void appendGroup(int group, std::vector<Entry>& into, bool whole) const;
    QString groupTextOf(int group) const;
    void mapRows();
    int groupEnd(int headerRow) const;
    QString summaryText(int group, int column) const;
    QVariant keyOf(int level, int datasetRow) const;

    GridModel& source_;
    QPointer<db::Query> watched_;
    GridFilter filter_;
    QStringList groupFields_;
    QString sortField_;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    std::vector<GroupSummary> summaries_;

    std::vector<int> order_;            // dataset rows meeting the filter, in group order
    std::vector<Group> groups_;
    std::vector<int> topGroups_;
    std::vector<Entry> entries_;        // the rows shown
    std::vector<int> shownOf_;          // by dataset row
    std::vector<std::vector<QVariant>> keys_;  // by level, by dataset row (grouping fields only)
    QSet<QString> expanded_;            // paths of the expanded groups
    mutable std::map<std::pair<int, int>, QString> summaryCache_;  // by group and column
};

}  // namespace grid
