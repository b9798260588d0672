#pragma once

#include "platform/db/query.h"
#include "platform/grid/columnlayout.h"
#include "platform/grid/rowcolours.h"
#include "platform/grid/summary.h"

#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QScrollBar;
class QTableView;

namespace grid {

class GridFooter;
class GridModel;
class GridView;

// A data grid over a dataset: a table of the dataset's visible fields whose
// current row stays in step with the dataset's, with what the program's
// grids share: row colours from one hook, a preview line under each row,
// several rows selected and walked by key, summary footers, sorting by a
// click on a column header, Yes/No and pick-list cells, in-place editing,
// and a column layout (order, widths, hidden columns, sort) kept across
// reopens and saved per grid in the per-user settings.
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

    void setRowColours(RowColourHook hook);
    // The text of `fieldName` (a note) drawn under each row; empty: none.
    void setPreviewField(const QString& fieldName);

    // Several rows selected with Ctrl and Shift; off by default.
    void setMultiSelect(bool multi);
    // The field that tells rows apart, for the walk below.
    void setKeyField(const QString& fieldName);
    // The keys of the selected rows, top to bottom.
    QVariantList selectedKeys() const;
    // Moves the dataset to each selected row in turn and runs `action` there;
    // false from `action` stops the walk. The keys are taken first and each
    // row is found again by its key, since rows move as earlier ones are
    // deleted; a row gone meanwhile is passed over. Pending events are
    // handled between rows. False when the walk was stopped; a dataset
    // error is thrown on to the caller.
    bool forEachSelectedRow(const std::function<bool()>& action);

    // A summary in the footer under the field's column, in a display format
    // such as "Count is 0" or "Sum is 0.00" (see formatSummary()). A grid
    // with footers fetches every row of its dataset when it opens, since a
    // figure over the rows fetched so far would be wrong.
    void setSummary(const QString& fieldName, SummaryKind kind, const QString& format);
    // What the footer shows under the field ("" while the dataset is closed).
    QString footerText(const QString& fieldName);

    // A click on a column header sorts by it (ascending, then alternating),
    // in the database for a column of the database (Query::setSortOrder).
    void sortBy(const QString& fieldName, Qt::SortOrder order);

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

    // Column layouts: `key` is this grid's own settings key (for instance
    // UserSettings().subKey("patevents")). restoreLayout() at creation, after
    // the columns' defaults are set: a missing or damaged layout, or one of
    // another version, leaves the defaults. saveLayout() on request (it
    // throws settings::SettingsError); the grid also saves when destroyed.
    void setLayoutKey(const settings::UserSettings& key);
    void restoreLayout();
    void saveLayout();
    ColumnLayout currentLayout();

private:
    void captureLayout();
    void applyLayout();
    void showSortIndicator();
    void sortIndicatorChanged(int column, Qt::SortOrder order);
    void showFooter(bool shown);
    void showFooterScrollBar();
    void footersChanged();
    void updateFooters();
    QString footerTextAt(int column) const;
    void editNewRow();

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
    QString keyField_;
    std::vector<Footer> footers_;
    bool footersStale_ = false;
    bool footerUpdateQueued_ = false;
    ColumnLayout layout_;
    // Whether layout_ holds the columns' order (taken from the header or a
    // saved layout), not only widths set before the columns were there.
    bool layoutOrdered_ = false;
    std::optional<settings::UserSettings> layoutKey_;
    bool applyingLayout_ = false;
    bool rowInsertion_ = false;
    QMetaObject::Connection rowInserted_;
};

}  // namespace grid
