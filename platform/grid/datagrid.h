#pragma once

#include "platform/db/query.h"
#include "platform/grid/columnlayout.h"
#include "platform/grid/gridrows.h"
#include "platform/grid/rowcolours.h"
#include "platform/grid/summary.h"

#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QScrollBar;
class QTableView;

namespace grid {

class ColumnChooser;
class GridFooter;
class GridModel;
class GridView;

// A data grid over a dataset: a table of the dataset's visible fields whose
// current row stays in step with the dataset's, with what the program's
// grids share: row colours from one hook, a preview line under each row,
// several rows selected and walked by key, summary footers, sorting by a
// click on a column header, filtering and grouping (from a column header's
// menu), Yes/No and pick-list cells, in-place editing, the column
// customising box, and a layout (order, widths, hidden columns, sort,
// grouping, filter) kept across reopens and saved per grid in the per-user
// settings.
//
// Unfiltered and ungrouped, the grid reads its rows as they come into sight.
// Filtered or grouped it shows the rows of a GridRows made over every row of
// the dataset, which it fetches first.
class DataGrid : public QWidget {
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);
    // Saves the layout when the grid has a layout key.
    ~DataGrid() override;

    void setDataset(db::Query* dataset);
    db::Query* dataset() const;
    QTableView& view() const;
    GridModel& model() const { return *model_; }

    // Columns by field name; the dataset's visible fields, in its order until
    // a layout says otherwise. Widths and hidden states set before the
    // dataset opens apply once it does.
    int columnOf(const QString& fieldName) const;  // -1 while not shown
    void setColumnWidth(const QString& fieldName, int width);
    void setColumnHidden(const QString& fieldName, bool hidden);
    // Hidden by setColumnHidden() or the user's layout.
    bool isColumnHidden(const QString& fieldName) const;
    // The columns shown, in the order shown (the model's column numbers).
    std::vector<int> shownColumns() const;

    void setRowColours(RowColourHook hook);
    // The text of `fieldName` (a note) drawn under each row; empty: none.
    void setPreviewField(const QString& fieldName);

    // Several rows selected with Ctrl and Shift; off by default.
    void setMultiSelect(bool multi);
    // The field that tells rows apart, for the walk below.
    void setKeyField(const QString& fieldName);
    // The keys of the selected rows, top to bottom (group rows have none).
    QVariantList selectedKeys() const;
    // The dataset rows selected, in the dataset's order.
    std::vector<int> selectedRows() const;
    int selectedRowCount() const { return int(selectedRows().size()); }
    // Moves the dataset to each selected row in turn and runs `action` there;
    // false from `action` stops the walk. The keys are taken first and each
    // row is found again by its key, since rows move as earlier ones are
    // deleted; a row gone meanwhile is passed over. Pending events are
    // handled between rows. False when the walk was stopped; a dataset
    // error is thrown on to the caller.
    bool forEachSelectedRow(const std::function<bool()>& action);

    // A summary in the footer under the field's column, in a display format
    // such as "Count is 0" or "Sum is 0.00" (see formatSummary()), also shown
    // in each group's footer row while the grid is grouped. Figures are over
    // every row the grid shows: the database works them out while the grid
    // has not read every row (Selected: the rows selected).
    void setSummary(const QString& fieldName, SummaryKind kind, const QString& format);
    // The number of the dataset's rows, for an owner that reads it anyway
    // (nothing: not known): a footer of kind Rows shows it rather than
    // having the database count the rows a second time.
    void setRowCountSource(std::function<std::optional<qint64>()> rowCount);
    // What each group's footer row shows under the field, in place of its summary.
    void setGroupSummary(const QString& fieldName, SummaryKind kind, const QString& format);
    // The background of the field's footer cell.
    void setFooterColour(const QString& fieldName, const QColor& colour);
    // What the footer shows under the field ("" while the dataset is closed).
    QString footerText(const QString& fieldName);

    // A click on a column header sorts by it (ascending, then alternating),
    // in the database for a column of the database (Query::setSortOrder).
    void sortBy(const QString& fieldName, Qt::SortOrder order);

    // The rows shown: those that meet the filter (see GridFilter).
    void setFilter(const GridFilter& filter);
    const GridFilter& filter() const { return layout_.filter; }
    void setColumnFilter(const ColumnFilter& filter);
    void removeColumnFilter(const QString& fieldName);
    void clearFilter();
    // The filter in words, as the filter panel under the rows shows it.
    QString filterText() const;
    // Opens the filter box of the field's column.
    void editColumnFilter(const QString& fieldName);
    // Each value the field holds in the dataset's rows (fetching them all),
    // stored and as shown, blanks first, then in ascending order.
    std::vector<std::pair<QVariant, QString>> distinctValues(const QString& fieldName);

    // Grouping by the fields, outermost first; empty: none.
    void setGrouping(const QStringList& fieldNames);
    const QStringList& grouping() const { return layout_.groupFields; }
    void groupBy(const QString& fieldName);
    void ungroup(const QString& fieldName);
    // Expands or collapses every group.
    void setAllExpanded(bool expanded);
    // The panel above the rows that shows the grouping (hidden by default).
    void setGroupPanelVisible(bool visible);
    bool isGroupPanelVisible() const;
    // The rows the grid shows while it is filtered or grouped; null otherwise.
    GridRows* shapedRows() const { return rows_; }

    // Every row the grid holds, as an export writes them (fetching the rest
    // of the rows first): each dataset row shown, every group expanded with
    // its row first. An error of the fetch is thrown.
    std::vector<GridRows::Line> allLines();

    // In-place editing of the fields the dataset can change; off by default.
    void setEditable(bool editable);
    // Opens the cell editor of the field on the dataset's current row and
    // makes that cell the grid's current one, so that Tab goes on from it.
    void editField(const QString& fieldName);
    // Rows added in the grid itself: Insert adds one before the current row,
    // Down on the last row appends one. However a row comes (those keys, a
    // navigator's Insert, the program), the grid then opens the editor of
    // its first editable column, so that what is typed never goes into a
    // cell of another column or another row. Off by default; for an
    // editable grid.
    void setRowInsertion(bool on);
    // The first column, as the columns stand, that is shown and can be edited
    // in place; -1 when there is none.
    int firstEditableColumn() const;
    // A column shown but never edited in place (one its dataset does not write).
    void setColumnReadOnly(const QString& fieldName, bool readOnly);
    // Shows "Yes" for "1" and "No" for anything else; edits store "1" or "0".
    void setYesNoColumn(const QString& fieldName);
    // Edited by picking one of `items`, stored as shown.
    void setPickList(const QString& fieldName, const QStringList& items);

    // The column customising box beside the grid: opened, or closed when open.
    void toggleColumnChooser();
    bool columnChooserShown() const;

    // Column layouts: `key` is this grid's own settings key (for instance
    // UserSettings().subKey("patevents")). restoreLayout() at creation, after
    // the columns' defaults are set: a missing or damaged layout, or one of
    // another version, leaves the defaults. saveLayout() on request (it
    // throws settings::SettingsError); the grid also saves when destroyed.
    void setLayoutKey(const settings::UserSettings& key);
    void restoreLayout();
    void saveLayout();
    // The whole layout, named after the grid.
    ColumnLayout currentLayout();
    // Applies a whole layout (a saved filter's snapshot); false, leaving the
    // grid as it was, for a layout taken from another grid.
    bool applySnapshot(const ColumnLayout& layout);
    // The name written into the grid's layouts and checked when one is applied.
    void setGridName(const QString& name) { gridName_ = name; }
    const QString& gridName() const { return gridName_; }

signals:
    // The grid's filter or grouping changed.
    void shapeChanged();

private:
    void captureLayout();
    void applyColumns();
    void showSortIndicator();
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void showFooter(bool shown);
    void showFooterScrollBar();
    void footersChanged();
    void rowsPainted();
    void queueFooterUpdate();
    void updateFooters();
    void selectionChanged();
    bool footersFromDatabase();
    bool footersFromRowCount(const std::vector<DatabaseSummary::Figure>& wanted);
    QString footerTextAt(int column) const;
    void editNewRow();
    QColor footerColourAt(int column) const;
    void watchDataset(db::Query* dataset);
    void reshape();
    void showModel(bool shaped);
    void rebuildLater();
    void rebuildRows();
    bool fetchAll();
    void showDatasetRow();
    void updatePanels();
    void updateGroupSummaries();
    void headerMenu(const QPoint& pos);
    QString captionOf(const QString& fieldName) const;
    int datasetRowOf(int viewRow) const;

    struct Footer {
        QString field;
        SummaryKind kind;
        QString format;
        QString text;
    };

    GridModel* model_;
    GridView* view_;
    GridFooter* footer_;
    QScrollBar* footerScrollBar_;
    QFrame* groupPanel_;
    QFrame* filterPanel_;
    QLabel* filterLabel_;
    GridRows* rows_ = nullptr;  // while filtered or grouped
    QObject* link_ = nullptr;
    QPointer<db::Query> watched_;
    QString keyField_;
    std::vector<Footer> footers_;
    std::vector<GroupSummary> groupSummaries_;
    std::map<QString, QColor> footerColours_;  // by upper-case field name
    DatabaseSummary databaseSummary_;
    std::function<std::optional<qint64>()> rowCountSource_;
    bool footersStale_ = false;
    bool footerUpdateQueued_ = false;
    bool rebuildQueued_ = false;
    bool groupPanelShown_ = false;
    ColumnLayout layout_;
    // Whether layout_ holds the columns' order (taken from the header or a
    // saved layout), not only widths set before the columns were there.
    bool layoutOrdered_ = false;
    std::optional<settings::UserSettings> layoutKey_;
    QString gridName_;
    bool applyingLayout_ = false;
    bool rowInsertion_ = false;
    QPointer<ColumnChooser> columnChooser_;
};

}  // namespace grid
