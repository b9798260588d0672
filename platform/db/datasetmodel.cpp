#include "platform/db/datasetmodel.h"

#include "platform/db/useraction.h"
#include "platform/ui/dialogs.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QDebug>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QTableView>

#include <algorithm>

namespace db {

DatasetModel::DatasetModel(Query* dataset, QObject* parent) : QAbstractTableModel(parent)
{
    setDataset(dataset);
}

void DatasetModel::setDataset(Query* dataset)
{
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset_) {
        connect(dataset_, &Query::opened, this, &DatasetModel::datasetOpened);
        connect(dataset_, &Query::closed, this, &DatasetModel::datasetClosed);
        connect(dataset_, &Query::rowsFetched, this, &DatasetModel::scheduleCatchUp);
        connect(dataset_, &Query::rowInserted, this, &DatasetModel::onRowInserted);
        connect(dataset_, &Query::rowRemoved, this, &DatasetModel::onRowRemoved);
        connect(dataset_, &Query::rowChanged, this, &DatasetModel::onRowChanged);
        connect(dataset_, &Query::currentRowChanged, this, &DatasetModel::onCurrentRowChanged);
        connect(dataset_, &Query::rowsReordered, this, &DatasetModel::refreshColumns);
    }
    reset();
}

void DatasetModel::setScreenful(int rows) { screenful_ = std::max(rows, 1); }

void DatasetModel::setFormatter(const QString& fieldName, Formatter formatter)
{
    formatters_[fieldName.toUpper()] = std::move(formatter);
    if (rows_ > 0 && !columns_.empty())
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1), {Qt::DisplayRole});
}

bool DatasetModel::hasFormatter(const QString& fieldName) const
{
    const auto found = formatters_.find(fieldName.toUpper());
    return found != formatters_.end() && found->second;
}

void DatasetModel::refreshColumns()
{
    reset();
    if (dataset_ && dataset_->isOpen())
        emit currentRowChanged(dataset_->currentRow());
}

Field* DatasetModel::fieldAt(int column) const
{
    if (!dataset_ || column < 0 || size_t(column) >= columns_.size() ||
        columns_[size_t(column)] >= dataset_->fieldCount())
        return nullptr;
    Field* field = &dataset_->fieldAt(columns_[size_t(column)]);
    // A closed dataset may have other fields by now under the columns kept.
    if (!dataset_->isOpen() && field->name() != columnNames_[column])
        return nullptr;
    return field;
}

QString DatasetModel::columnName(int column) const { return columnNames_.value(column); }

int DatasetModel::columnOf(const QString& fieldName) const
{
    for (qsizetype column = 0; column < columnNames_.size(); ++column) {
        if (columnNames_[column].compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(column);
    }
    return -1;
}

void DatasetModel::setShown(bool shown)
{
    shown_ = shown;
    if (shown_ && !columns_.empty() && (!dataset_ || !dataset_->isOpen()))
        checkColumnsLater();
}

int DatasetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_)
        return {};
    const int row = datasetRow(index.row());
    return row < 0 ? QVariant() : cellData(row, index.column(), role);
}

QVariant DatasetModel::cellData(int row, int column, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !dataset_ || !dataset_->isOpen() || row < 0 ||
        row >= dataset_->fetchedCount())
        return {};
    const Field* field = fieldAt(column);
    if (!field)
        return {};
    try {
        if (role == Qt::EditRole)
            return dataset_->valueAt(row, field->index());
        const auto formatter = formatters_.find(field->name().toUpper());
        if (formatter != formatters_.end() && formatter->second)
            return formatter->second(dataset_->valueAt(row, field->index()));
        return dataset_->displayTextAt(row, field->index());
    } catch (const Error& e) {  // a blob that cannot be read: show the cell empty
        qWarning() << "reading" << field->name() << "failed:" << e.message();
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        const Field* field = fieldAt(section);
        return field ? QVariant(field->displayLabel()) : QVariant();
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid() || !dataset_ || !dataset_->isOpen() || changingRow_ >= 0)
        return false;
    return rows_ < dataset_->fetchedCount() || dataset_->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !dataset_ || !dataset_->isOpen())
        return;
    const int fetched = dataset_->fetchedCount();
    fetchRows(fetched < screenful_ ? screenful_ - fetched : fetchBatch);
    growTo(dataset_->fetchedCount());
}

void DatasetModel::fetchRows(int count)
{
    try {
        dataset_->fetchMore(count);
    } catch (const Error& e) {
        // A lost connection is told by its owner, once.
        if (e.isConnectionLost())
            return;
        // Views fetch while laying out: tell the user once the view is done.
        QMetaObject::invokeMethod(
            this, [message = e.userText()] { ui::dialogs().error(message); }, Qt::QueuedConnection);
    }
}

void DatasetModel::reset()
{
    beginResetModel();
    readColumns();
    rows_ = dataset_ && dataset_->isOpen() ? dataset_->fetchedCount() : 0;
    endResetModel();
}

// Opened with the columns shown before it closed: the rows come in, the
// views' header sections (widths, order, sort) stay as they are.
void DatasetModel::datasetOpened()
{
    const std::vector<int> fields = visibleFields();
    if (columns_.empty() || fields != columns_ || namesOf(fields) != columnNames_) {
        reset();
        return;
    }
    if (rows_ > 0)
        replaceRows();
    else
        growTo(dataset_->fetchedCount());
}

// The old rows held through a reopen give way to the new ones: as many as
// the views showed are fetched (up to a screenful), those rows change in
// place and only the difference in number comes or goes, so the views keep
// their current row and scroll position and lay nothing out again.
void DatasetModel::replaceRows()
{
    const int wanted = std::min(rows_, screenful_);
    if (dataset_->fetchedCount() < wanted)
        fetchRows(wanted - dataset_->fetchedCount());
    const int fetched = dataset_->fetchedCount();
    if (fetched < rows_) {
        beginRemoveRows({}, fetched, rows_ - 1);
        rows_ = fetched;
        endRemoveRows();
    }
    if (rows_ > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    growTo(fetched);
    emit rowsReplaced();
}

// The rows go at once (after a reopen's close, once the new ones are in);
// the columns once control returns to the event loop with the dataset still
// closed, as a close is mostly followed by an open.
void DatasetModel::datasetClosed()
{
    if (dataset_->isReopening())
        return;
    if (columns_.empty()) {
        reset();
        return;
    }
    if (rows_ > 0) {
        beginRemoveRows({}, 0, rows_ - 1);
        rows_ = 0;
        endRemoveRows();
    }
    checkColumnsLater();
}

void DatasetModel::checkColumnsLater()
{
    if (columnsCheckQueued_)
        return;
    columnsCheckQueued_ = true;
    QMetaObject::invokeMethod(this, &DatasetModel::dropColumnsIfStillClosed, Qt::QueuedConnection);
}

// Out of sight the columns stay for the next open: a page's grid keeps its
// header while the user is on another page.
void DatasetModel::dropColumnsIfStillClosed()
{
    columnsCheckQueued_ = false;
    if (shown_ && (!dataset_ || !dataset_->isOpen()))
        reset();
}

std::vector<int> DatasetModel::visibleFields() const
{
    std::vector<int> fields;
    if (!dataset_ || !dataset_->isOpen())
        return fields;
    for (int i = 0; i < dataset_->fieldCount(); ++i) {
        if (dataset_->fieldAt(i).visible())
            fields.push_back(i);
    }
    return fields;
}

QStringList DatasetModel::namesOf(const std::vector<int>& fields) const
{
    QStringList names;
    for (int field : fields)
        names << dataset_->fieldAt(field).name();
    return names;
}

void DatasetModel::readColumns()
{
    columns_ = visibleFields();
    columnNames_ = namesOf(columns_);
}

// The dataset reports each fetched row on its own; the model announces them
// in one step, either before it passes on the dataset's next change (given
// the dataset's row count before that change) or once control returns to the
// event loop.
void DatasetModel::growTo(int count)
{
    if (count <= rows_ || changingRow_ >= 0)
        return;
    beginInsertRows({}, rows_, count - 1);
    rows_ = count;
    endInsertRows();
}

void DatasetModel::scheduleCatchUp()
{
    if (catchUpQueued_)
        return;
    catchUpQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            catchUpQueued_ = false;
            if (dataset_ && dataset_->isOpen())
                growTo(dataset_->fetchedCount());
        },
        Qt::QueuedConnection);
}

// The dataset tells of an insertion or removal once it is made; while the
// views hear of it beforehand, the model shows the rows as they stood.
int DatasetModel::datasetRow(int row) const
{
    if (changingRow_ < 0 || row < changingRow_)
        return row;
    if (changeKind_ == Change::Insertion)
        return row + 1;
    return row == changingRow_ ? -1 : row - 1;  // the removed row is gone
}

void DatasetModel::onRowInserted(int row)
{
    growTo(dataset_->fetchedCount() - 1);
    changingRow_ = row;
    changeKind_ = Change::Insertion;
    beginInsertRows({}, row, row);
    changingRow_ = -1;
    ++rows_;
    endInsertRows();
}

void DatasetModel::onRowRemoved(int row)
{
    growTo(dataset_->fetchedCount() + 1);
    changingRow_ = row;
    changeKind_ = Change::Removal;
    beginRemoveRows({}, row, row);
    changingRow_ = -1;
    --rows_;
    endRemoveRows();
}

void DatasetModel::onRowChanged(int row)
{
    growTo(dataset_->fetchedCount());
    if (row >= 0 && row < rows_ && !columns_.empty())
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DatasetModel::onCurrentRowChanged(int row)
{
    growTo(dataset_->fetchedCount());
    emit currentRowChanged(row);
}

namespace {

class ViewLink : public QObject {
public:
    // Made before the view gets the model, so that it hears of rows coming
    // and going before the view moves its current index for them.
    ViewLink(QAbstractItemView& view, DatasetModel& model, QAbstractItemModel& shown, RowMapping mapping)
        : QObject(&view), view_(view), model_(&model), shown_(&shown), mapping_(std::move(mapping))
    {
        // Rows coming and going move the view's current index by themselves;
        // that is not the user picking a row.
        for (auto begin : {&QAbstractItemModel::rowsAboutToBeInserted, &QAbstractItemModel::rowsAboutToBeRemoved})
            connect(&shown, begin, this, [this] { ++structural_; });
        for (auto end : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(&shown, end, this, [this] { --structural_; });
        connect(&shown, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ++structural_; });
        connect(&shown, &QAbstractItemModel::modelReset, this, [this] { --structural_; });
    }

    void follow()
    {
        connect(model_, &DatasetModel::currentRowChanged, this, &ViewLink::showRow);
        connect(model_, &DatasetModel::rowsReplaced, this, &ViewLink::forgetReplacedRows);
        connect(view_.selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ViewLink::rowPicked);
        showDatasetRow();
    }

private:
    Query* dataset() const { return model_ ? model_->dataset() : nullptr; }
    int toShown(int row) const { return mapping_.toShown ? mapping_.toShown(row) : row; }
    int toDataset(int row) const { return mapping_.toDataset ? mapping_.toDataset(row) : row; }

    void showDatasetRow() { showRow(dataset() && dataset()->isOpen() ? dataset()->currentRow() : -1); }

    void showRow(int datasetRow)
    {
        const QScopedValueRollback guard(showing_, true);
        QItemSelectionModel* selection = view_.selectionModel();
        const int row = datasetRow < 0 ? -1 : toShown(datasetRow);
        const QModelIndex index = shown_ && row >= 0 ? shown_->index(row, shownColumn()) : QModelIndex();
        if (!index.isValid()) {
            selection->clear();
            return;
        }
        // The view is on this row already (the user picked it): a selection
        // of several rows stays.
        if (selection->currentIndex().row() == row && selection->hasSelection())
            return;
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_.scrollTo(index);
    }

    // The view's current column, else the first the view shows: a table
    // neither scrolls to nor moves from a cell of a hidden column.
    int shownColumn() const
    {
        const int current = view_.selectionModel()->currentIndex().column();
        const auto* table = qobject_cast<const QTableView*>(&view_);
        if (!table || (current >= 0 && !table->isColumnHidden(current)))
            return std::max(current, 0);
        const QHeaderView& header = *table->horizontalHeader();
        for (int visual = 0; visual < header.count(); ++visual) {
            if (!header.isSectionHidden(header.logicalIndex(visual)))
                return header.logicalIndex(visual);
        }
        return 0;
    }

    // The view's current and selected rows were of the rows replaced: unless
    // it is on the dataset's row with that row alone selected, the selection
    // goes and the view moves to the dataset's row (before the open's own
    // hooks run, which may fail and leave the dataset there).
    void forgetReplacedRows()
    {
        Query* data = dataset();
        if (!data)
            return;
        QItemSelectionModel* selection = view_.selectionModel();
        const int row = data->currentRow() < 0 ? -1 : toShown(data->currentRow());
        const QModelIndexList selected = selection->selectedRows();
        if (row >= 0 && selection->currentIndex().row() == row && selected.size() == 1 && selected.first().row() == row)
            return;
        selection->clearSelection();
        showDatasetRow();
    }

    void rowPicked(const QModelIndex& current)
    {
        Query* data = dataset();
        const int picked = current.isValid() ? toDataset(current.row()) : -1;
        if (showing_ || structural_ > 0 || picked < 0 || !data || !data->isOpen() || picked == data->currentRow())
            return;
        const QPersistentModelIndex target(current);
        runUserAction([&] {
            data->checkBrowseMode();  // an untouched new row goes away; `target` follows the shift
            const int row = target.isValid() ? toDataset(target.row()) : -1;
            if (row >= 0)
                data->setCurrentRow(row);
        });
        // The view may still be handling the click that got here: settle its
        // selection on the dataset's row (which stays put after an error)
        // once it is done.
        QMetaObject::invokeMethod(this, &ViewLink::showDatasetRow, Qt::QueuedConnection);
    }

    QAbstractItemView& view_;
    QPointer<DatasetModel> model_;
    QPointer<QAbstractItemModel> shown_;
    RowMapping mapping_;
    bool showing_ = false;
    int structural_ = 0;
};

}  // namespace

QObject* linkView(QAbstractItemView& view, DatasetModel& model) { return linkView(view, model, model, {}); }

QObject* linkView(QAbstractItemView& view, DatasetModel& model, QAbstractItemModel& shown, RowMapping mapping)
{
    auto* link = new ViewLink(view, model, shown, std::move(mapping));
    view.setModel(&shown);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    link->follow();
    return link;
}

}  // namespace db
