#pragma once

#include "platform/db/query.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QAbstractItemView;

namespace db {

// A table model over a dataset for grids: one column per visible field
// (headed by its display label), one row per row fetched so far. Views fetch
// further rows in batches as they scroll; nothing fetches the whole result.
// A dataset closed and opened again with the same columns (a refresh, the
// next client's rows) keeps the views' header sections: only the rows go
// and come; a reopen (Query::reopen) puts the new rows in place of the old
// ones without emptying the views first. A closed dataset's columns go once
// control returns to the event loop, or, while no view shows the model,
// when one shows it again.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The text shown for a value of one column, in place of the field's own
    // display text (which gives dates with four-digit years and money for
    // currency fields).
    using Formatter = std::function<QString(const QVariant& value)>;

    // Views fetch up to a screenful first, the rows they show at once (with
    // one more, so that the last is out of sight and no further fetch
    // follows), and fetchBatch rows at a time as the user scrolls on.
    static constexpr int defaultScreenful = 40;
    static constexpr int fetchBatch = 256;

    explicit DatasetModel(Query* dataset = nullptr, QObject* parent = nullptr);

    void setDataset(Query* dataset);
    Query* dataset() const { return dataset_; }

    // The rows the model's view shows at once (defaultScreenful until told).
    void setScreenful(int rows);

    void setFormatter(const QString& fieldName, Formatter formatter);
    bool hasFormatter(const QString& fieldName) const;
    // Takes up fields hidden, shown or relabelled while the dataset is open.
    void refreshColumns();
    Field* fieldAt(int column) const;
    // The field a column shows, by name: what the column shows even while
    // its dataset is closed.
    QString columnName(int column) const;
    int columnOf(const QString& fieldName) const;  // -1 when not shown

    // Whether a view shows the model (true until told otherwise).
    void setShown(bool shown);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A cell of a dataset row the dataset has fetched, whether or not the
    // views have heard of the row yet (for models made over this one).
    virtual QVariant cellData(int datasetRow, int column, int role) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The dataset moved to `row` (-1: no row); the model already holds it.
    void currentRowChanged(int row);
    // A reopen put new rows where the views still showed the old ones.
    void rowsReplaced();

private:
    void reset();
    void datasetOpened();
    void datasetClosed();
    void checkColumnsLater();
    void dropColumnsIfStillClosed();
    std::vector<int> visibleFields() const;
    QStringList namesOf(const std::vector<int>& fields) const;
    void readColumns();
    void growTo(int count);
    void replaceRows();
    void fetchRows(int count);  // a failure is shown once control returns to the event loop
    void scheduleCatchUp();
    void onRowInserted(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onCurrentRowChanged(int row);
    int datasetRow(int row) const;

    QPointer<Query> dataset_;
    std::vector<int> columns_;  // field index of each column
    QStringList columnNames_;   // the field of each column, by name
    bool columnsCheckQueued_ = false;
    bool shown_ = true;
    int screenful_ = defaultScreenful;
    int rows_ = 0;              // rows the model has announced to its views
    bool catchUpQueued_ = false;
    enum class Change { Insertion, Removal };
    int changingRow_ = -1;  // the row being inserted or removed, while views hear of it
    Change changeKind_ = Change::Insertion;
    std::map<QString, Formatter> formatters_;  // by upper-case field name
};

// How the rows of a model shown in place of a dataset's model (its rows
// filtered or grouped) stand to the dataset's rows: -1 for a row shown that
// is no dataset row (a group's row) and for a dataset row not shown.
struct RowMapping {
    std::function<int(int datasetRow)> toShown;
    std::function<int(int shownRow)> toDataset;
};

// Keeps a view's current row and the dataset's current row in step: picking a
// row in the view moves the dataset there (posting a pending edit first); the
// dataset's moves select the row in the view (rows the user selected beside
// the current one stay selected until the dataset moves elsewhere). Sets the
// view's model and row selection. The link lives as long as the view, or
// until it is deleted (to link the view to another model).
QObject* linkView(QAbstractItemView& view, DatasetModel& model);
// The same for a view that shows `shown`, a model made over `model`'s rows.
QObject* linkView(QAbstractItemView& view, DatasetModel& model, QAbstractItemModel& shown, RowMapping mapping);

}  // namespace db
