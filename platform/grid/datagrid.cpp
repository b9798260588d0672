/*
 * Drives a table view over a database query and keeps what the user makes of it (column order,
 * widths, sort, grouping, filter) in one layout that can be saved and given back. While a filter
 * or grouping is set, a row model placed between the dataset's model and the view maps shown rows
 * to dataset rows; otherwise the two number their rows alike. Before a model resets or is swapped,
 * the header's state is captured into the layout, and afterwards it is applied to the new
 * sections, with a flag keeping the grid's own header changes from being taken for the user's.
 * Footer figures are marked stale on a change and worked out later from the event loop, by the
 * database where it can sum them and otherwise from the rows read.
 */
#include "platform/grid/datagrid.h"

#include "platform/db/useraction.h"
#include "platform/grid/columnchooser.h"
#include "platform/grid/filterdialog.h"
#include "platform/grid/gridfooter.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridview.h"
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <set>

namespace grid {

namespace {

bool sameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The constructor and updatePanels cast this frame's layout back to QHBoxLayout to reach
// addStretch, so the layout must stay of that type. The frame is made without a parent and gets
// the grid as its parent when it is added to the grid's own layout.
QFrame* panel()
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(4, 2, 4, 2);
    return frame;
}

}  // namespace

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent),
      model_(new GridModel(this)),
      view_(new GridView(*model_, this)),
      footer_(new GridFooter(
          *view_, [this](int column) { return footerTextAt(column); }, this)),
      footerScrollBar_(new QScrollBar(Qt::Horizontal, this)),
      groupPanel_(panel()),
      filterPanel_(panel()),
      filterLabel_(new QLabel)
{
    footer_->setColourOf([this](int column) { return footerColourAt(column); });
    auto* clearFilterButton = new QToolButton;
    clearFilterButton->setText(QStringLiteral("Clear filter"));
    connect(clearFilterButton, &QToolButton::clicked, this, &DataGrid::clearFilter);
    filterPanel_->layout()->addWidget(filterLabel_);
    static_cast<QHBoxLayout*>(filterPanel_->layout())->addStretch();
    filterPanel_->layout()->addWidget(clearFilterButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(groupPanel_);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    layout->addWidget(footerScrollBar_);
    layout->addWidget(filterPanel_);
    // The footer sits between the rows and the horizontal scroll bar: with a
    // footer the table's own bar gives way to one under it that drives it
    // (brought up to date once the layout has placed the table, since the
    // range changes while it does).
    QScrollBar* tableBar = view_->horizontalScrollBar();
    connect(tableBar, &QScrollBar::rangeChanged, this, &DataGrid::showFooterScrollBar, Qt::QueuedConnection);
    // The two bars drive each other without looping, because setValue signals only a value that
    // differs. Dragging the footer's bar to 120 sets the table's bar to 120, which sets the
    // footer's bar to 120 again, and there it ends.
    connect(tableBar, &QScrollBar::valueChanged, footerScrollBar_, &QScrollBar::setValue);
    connect(footerScrollBar_, &QScrollBar::valueChanged, tableBar, &QScrollBar::setValue);
    showFooter(false);
    setFocusProxy(view_);

    link_ = db::linkView(*view_, *model_);
    connect(view_, &GridView::painted, this, &DataGrid::rowsPainted);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setSortIndicatorShown(true);
    // Column -1 means that no header carries the sort arrow. It is set before the signal is
    // connected, so this first call does not reach sortIndicatorChanged.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &DataGrid::sortIndicatorChanged);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, &DataGrid::headerMenu);

    // The header forgets its sections whenever the model it shows resets
    // (each open and close, each rebuild of the rows filtered or grouped):
    // the layout is taken before and given back after.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::captureLayout);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumns);
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DataGrid::selectionChanged);
    updatePanels();
}

DataGrid::~DataGrid()
{
    // The chooser holds a reference to this grid and is its child. Left to the QWidget destructor,
    // it would go after the grid's own members were already destroyed.
    delete columnChooser_;
    if (!layoutKey_)
        return;
    // An exception leaving a destructor ends the program, so a failed save is only logged here.
    // The header is still alive at this point, which saveLayout needs to capture the columns as
    // they stand.
    try {
        saveLayout();
    } catch (const settings::SettingsError& e) {
        qWarning() << "the grid layout could not be saved:" << e.message();
    }
}

void DataGrid::setDataset(db::Query* dataset)
{
    model_->setDataset(dataset);
    // This must come before the connection below: watchDataset drops the connections from the
    // dataset watched before to this grid. Called afterwards with the same dataset again, it would
    // take the new connection away too.
    watchDataset(dataset);
    if (dataset) {
        // Once the view has caught up with the new row.
        connect(dataset, &db::Query::rowInserted, this, [this] {
            if (rowInsertion_)
                QMetaObject::invokeMethod(this, &DataGrid::editNewRow, Qt::QueuedConnection);
        });
    }
    // A sort chosen while there was no dataset, or for the earlier one, is carried over to the new
    // one. With no sort field in the layout the dataset keeps the order it has.
    if (dataset && !layout_.sortField.isEmpty())
        sortBy(layout_.sortField, layout_.sortOrder);
    footersChanged();
}

// Footers follow what the dataset's rows hold, not the rows fetched as the
// user scrolls (the database summed those already).
void DataGrid::watchDataset(db::Query* dataset)
{
    if (watched_)
        disconnect(watched_, nullptr, this, nullptr);
    watched_ = dataset;
    if (!dataset)
        return;
    for (auto signal : {&db::Query::opened, &db::Query::closed})
        connect(dataset, signal, this, &DataGrid::footersChanged);
    for (auto signal : {&db::Query::rowInserted, &db::Query::rowRemoved, &db::Query::rowChanged})
        connect(dataset, signal, this, &DataGrid::footersChanged);
}

db::Query* DataGrid::dataset() const { return model_->dataset(); }

QTableView& DataGrid::view() const { return *view_; }

int DataGrid::columnOf(const QString& fieldName) const { return model_->columnOf(fieldName); }

// Callers that read dataset rows check for a negative result first, since a line of the shaped
// view need not stand for a dataset row. Without rows_ the view's numbers are the dataset's own.
int DataGrid::datasetRowOf(int viewRow) const { return rows_ ? rows_->toDataset(viewRow) : viewRow; }

void DataGrid::editField(const QString& fieldName)
{
    const int column = columnOf(fieldName);
    if (!dataset() || column < 0)
        return;
    const int row = rows_ ? rows_->toShown(dataset()->currentRow()) : dataset()->currentRow();
    const QModelIndex cell = view_->model()->index(row, column);
    view_->setCurrentIndex(cell);
    view_->edit(cell);
}

void DataGrid::setRowInsertion(bool on)
{
    rowInsertion_ = on;
    view_->setRowInsertion(on);
}

// Searches in the order shown, so a column the user dragged to the front is tried first, but
// returns the logical column that the models expect. It returns -1 when no visible column of the
// current row can be edited.
int DataGrid::firstEditableColumn() const
{
    const db::Query* data = dataset();
    const QHeaderView& header = *view_->horizontalHeader();
    const int row = data ? data->currentRow() : -1;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (!header.isSectionHidden(column) && model_->canEdit(model_->index(row, column)))
            return column;
    }
    return -1;
}

void DataGrid::editNewRow()
{
    db::Query* data = dataset();
    const int column = firstEditableColumn();
    // The call was queued when the row was inserted, so the insert may have been posted or
    // cancelled since, and the state is checked again. With rows_ in place nothing is opened: the
    // cell below is an index of model_, which the view then does not show.
    if (!data || data->state() != db::DatasetState::Insert || column < 0 || rows_)
        return;
    const QModelIndex cell = model_->index(data->currentRow(), column);
    view_->setCurrentIndex(cell);
    view_->edit(cell);
}

void DataGrid::setColumnWidth(const QString& fieldName, int width)
{
    // applyColumns writes the whole layout back to the header, so the header is read first;
    // otherwise columns the user had dragged or resized since the last capture would jump back.
    // The entry is added if missing, so a width can be set before the field has a column and takes
    // effect once it does.
    captureLayout();
    layout_.entry(fieldName).width = width;
    applyColumns();
}

void DataGrid::setColumnHidden(const QString& fieldName, bool hidden)
{
    captureLayout();
    layout_.entry(fieldName).hidden = hidden;
    applyColumns();
}

bool DataGrid::isColumnHidden(const QString& fieldName) const
{
    const QHeaderView& header = *view_->horizontalHeader();
    const int column = columnOf(fieldName);
    // The header knows best while it has a section for the column. Before the dataset is open, or
    // for a field it does not hold, the remembered layout entry answers, and a field without an
    // entry counts as shown.
    if (column >= 0 && column < header.count())
        return header.isSectionHidden(column);
    const ColumnLayout::Column* entry = layout_.find(fieldName);
    return entry && entry->hidden;
}

std::vector<int> DataGrid::shownColumns() const
{
    const QHeaderView& header = *view_->horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (!header.isSectionHidden(column) && model_->fieldAt(column))
            columns.push_back(column);
    }
    return columns;
}

void DataGrid::setRowColours(RowColourHook hook) { model_->setRowColours(std::move(hook)); }

void DataGrid::setPreviewField(const QString& fieldName) { view_->setPreviewField(fieldName); }

void DataGrid::setMultiSelect(bool multi)
{
    view_->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DataGrid::setKeyField(const QString& fieldName) { keyField_ = fieldName; }

QVariantList DataGrid::selectedKeys() const
{
    const db::Query* data = dataset();
    const db::Field* key = data && data->isOpen() ? data->findField(keyField_) : nullptr;
    if (!key)
        return {};
    // One row can lie in several selection ranges, and ranges come in the order they were
    // selected. The set leaves each row once and in view order: ranges 5 to 6 and 2 to 3 give the
    // keys of rows 2, 3, 5 and 6.
    std::set<int> rows;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    QVariantList keys;
    for (int row : rows) {
        const int datasetRow = datasetRowOf(row);
        if (datasetRow >= 0)
            keys << data->valueAt(datasetRow, key->index());
    }
    return keys;
}

std::vector<int> DataGrid::selectedRows() const
{
    // Unlike selectedKeys, the result is in dataset order, because the rows are mapped before they
    // enter the set. Under a grouping or another order of lines the two can therefore differ.
    std::set<int> rows;
    for (const QModelIndex& row : view_->selectionModel()->selectedRows()) {
        if (const int datasetRow = datasetRowOf(row.row()); datasetRow >= 0)
            rows.insert(datasetRow);
    }
    return {rows.begin(), rows.end()};
}

bool DataGrid::forEachSelectedRow(const std::function<bool()>& action)
{
    // The keys are taken before the first action runs, since an action may change, move or remove
    // rows and so make row numbers worthless. Each key is then located afresh.
    const QVariantList keys = selectedKeys();
    for (const QVariant& key : keys) {
        // Asked for again on each turn, as the action or the events processed below may have
        // closed or replaced the dataset. That ends the run with false, while a key no longer
        // found is merely skipped.
        db::Query* data = dataset();
        if (!data || !data->isOpen())
            return false;
        if (!data->locate(keyField_, {key}))
            continue;
        if (!action())
            return false;
        // Lets the grid repaint between rows, while clicks and keys wait so that the user cannot
        // start something else in the middle of the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

// ---------------------------------------------------------------- footers

void DataGrid::setSummary(const QString& fieldName, SummaryKind kind, const QString& format)
{
    const auto same = [&](const Footer& footer) { return sameField(footer.field, fieldName); };
    const auto found = std::find_if(footers_.begin(), footers_.end(), same);
    // A field has at most one footer: setting it again replaces kind and format and empties the
    // text until the figures are next worked out.
    if (found != footers_.end())
        *found = {fieldName, kind, format, {}};
    else
        footers_.push_back({fieldName, kind, format, {}});
    showFooter(true);
    updateGroupSummaries();
    footersChanged();
}

void DataGrid::setGroupSummary(const QString& fieldName, SummaryKind kind, const QString& format)
{
    std::erase_if(groupSummaries_, [&](const GroupSummary& summary) { return sameField(summary.field, fieldName); });
    groupSummaries_.push_back({fieldName, kind, format});
    updateGroupSummaries();
}

// Each group's footer row: the grid's summaries over the group, unless the
// grid gives a field a summary of its own there.
void DataGrid::updateGroupSummaries()
{
    if (!rows_)
        return;
    // The group summaries set for a field come first and win over the footer of the same field.
    // With footers on A and B and a group summary on B, the groups get B's own summary and A's
    // footer. A count of selected rows is left out, as it belongs to the grid as a whole.
    std::vector<GroupSummary> summaries = groupSummaries_;
    for (const Footer& footer : footers_) {
        const bool own = std::any_of(summaries.begin(), summaries.end(),
                                     [&](const GroupSummary& summary) { return sameField(summary.field, footer.field); });
        if (!own && footer.kind != SummaryKind::Selected)
            summaries.push_back({footer.field, footer.kind, footer.format});
    }
    rows_->setGroupSummaries(std::move(summaries));
}

void DataGrid::setFooterColour(const QString& fieldName, const QColor& colour)
{
    // The key is upper-cased here and in footerColourAt, so that field names match without regard
    // to case in a map that compares exactly.
    footerColours_[fieldName.toUpper()] = colour;
    footer_->update();
}

QColor DataGrid::footerColourAt(int column) const
{
    const db::Field* field = model_->fieldAt(column);
    const auto found = field ? footerColours_.find(field->name().toUpper()) : footerColours_.end();
    return found == footerColours_.end() ? QColor() : found->second;
}

QString DataGrid::footerText(const QString& fieldName)
{
    // Brings stale figures up to date at once, without waiting for the queued update, so a caller
    // may wait for the database here. An update still queued then finds nothing stale and returns.
    updateFooters();
    for (const Footer& footer : footers_) {
        if (sameField(footer.field, fieldName))
            return footer.text;
    }
    return {};
}

QString DataGrid::footerTextAt(int column) const
{
    // Serves the footer row and returns the text last worked out, never starting a sum. A column
    // without a field gets an empty text.
    const db::Field* field = model_->fieldAt(column);
    for (const Footer& footer : footers_) {
        if (field && sameField(footer.field, field->name()))
            return footer.text;
    }
    return {};
}

void DataGrid::showFooter(bool shown)
{
    footer_->setVisible(shown);
    view_->setHorizontalScrollBarPolicy(shown ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    showFooterScrollBar();
}

void DataGrid::showFooterScrollBar()
{
    const QScrollBar& tableBar = *view_->horizontalScrollBar();
    footerScrollBar_->setRange(tableBar.minimum(), tableBar.maximum());
    footerScrollBar_->setPageStep(tableBar.pageStep());
    footerScrollBar_->setSingleStep(tableBar.singleStep());
    // The value comes after the range because setValue cuts it to the range in force. With the
    // range grown from 0-100 to 0-400 and the table at 250, setting the value first would give
    // 100, and the connection would scroll the table back to 100.
    footerScrollBar_->setValue(tableBar.value());
    // isHidden tells whether the footer itself was switched off. isVisible would also be false
    // while the window around the grid is not yet shown, as during construction.
    footerScrollBar_->setVisible(!footer_->isHidden() && tableBar.maximum() > tableBar.minimum());
}

// Only the count of the rows selected changes.
void DataGrid::selectionChanged()
{
    const db::Query* data = dataset();
    const bool open = data && data->isOpen();
    bool shown = false;
    for (Footer& footer : footers_) {
        if (footer.kind == SummaryKind::Selected) {
            footer.text = open ? formatSummary(footer.format, selectedRowCount()) : QString();
            shown = true;
        }
    }
    if (shown)
        footer_->update();
}

// Figures are worked out once the event loop is reached again, however many
// rows changed meanwhile; while the grid is in sight, once its rows are
// painted, so that the user sees the rows before the database has summed
// them all.
void DataGrid::footersChanged()
{
    if (footers_.empty())
        return;
    footersStale_ = true;
    // The repaint ends in the painted signal, and rowsPainted then queues the update because the
    // stale flag is set. A hidden view is not painted, so there the update is queued directly.
    if (view_->isVisible()) {
        view_->viewport()->update();
        return;
    }
    queueFooterUpdate();
}

void DataGrid::rowsPainted()
{
    if (footersStale_)
        queueFooterUpdate();
}

void DataGrid::queueFooterUpdate()
{
    if (footerUpdateQueued_)
        return;
    footerUpdateQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work starts, so a change that arrives during updateFooters can
            // queue another update. Until then further requests fall into the one already waiting.
            footerUpdateQueued_ = false;
            updateFooters();
        },
        Qt::QueuedConnection);
}

// While rows are still to be read and none is being edited, the database
// sums them all; false when it cannot.
bool DataGrid::footersFromDatabase()
{
    // The caller must have checked that the dataset is open; no null test is made here.
    db::Query* data = dataset();
    // The database knows neither the grid's filter nor a row still being edited, so its sums would
    // differ from what is shown. With all rows already read, adding them up in memory costs no
    // query.
    if (rows_ || !data->canFetchMore() || data->state() != db::DatasetState::Browse)
        return false;
    std::vector<DatabaseSummary::Figure> wanted;
    for (const Footer& footer : footers_) {
        if (footer.kind != SummaryKind::Selected)
            wanted.push_back({footer.field, footer.kind});
    }
    // With only counts of selected rows to show there is nothing to sum. Returning true also
    // spares the caller from reading the remaining rows.
    if (wanted.empty())
        return true;
    if (footersFromRowCount(wanted))
        return true;
    if (!DatabaseSummary::canSummarize(*data, wanted))
        return false;
    const std::optional<std::vector<double>> figures = databaseSummary_.figures(*data, wanted);
    if (!figures)
        return false;
    // The figures come in the order of `wanted`, which skipped the selected counts, so the index
    // moves on only for the other footers. With footers A, Selected, B, figure 0 goes to A and
    // figure 1 to B.
    size_t next = 0;
    for (Footer& footer : footers_) {
        if (footer.kind != SummaryKind::Selected)
            footer.text = formatSummary(footer.format, (*figures)[next++]);
    }
    return true;
}

void DataGrid::setRowCountSource(std::function<std::optional<qint64>()> rowCount) { rowCountSource_ = std::move(rowCount); }

// Every figure wanted is the number of rows, and the owner knows it.
bool DataGrid::footersFromRowCount(const std::vector<DatabaseSummary::Figure>& wanted)
{
    const bool onlyRows = std::all_of(wanted.begin(), wanted.end(),
                                      [](const DatabaseSummary::Figure& figure) { return figure.kind == SummaryKind::Rows; });
    // The source is asked only when no other kind of figure is wanted, since the others need a
    // query anyway. If there is no source, or it has no answer, the result is false and the
    // database is tried next.
    const std::optional<qint64> rowCount = onlyRows && rowCountSource_ ? rowCountSource_() : std::nullopt;
    if (!rowCount)
        return false;
    for (Footer& footer : footers_) {
        if (footer.kind == SummaryKind::Rows)
            footer.text = formatSummary(footer.format, double(*rowCount));
    }
    return true;
}

void DataGrid::updateFooters()
{
    if (!footersStale_)
        return;
    // Cleared first, so that a change reported while the figures are being worked out marks them
    // stale again and is not lost.
    footersStale_ = false;
    db::Query* data = dataset();
    const bool open = data && data->isOpen();
    const int selected = selectedRowCount();
    const bool summed = open && footersFromDatabase();
    // The database could not sum, so the remaining rows are read for summarize to see them all. A
    // shaped grid is left out, because rebuildRows has already asked for its rows.
    if (open && !summed && !rows_ && data->canFetchMore()) {
        const ui::BusyCursor busy;
        db::runUserAction([data] { data->recordCount(); });
    }
    for (Footer& footer : footers_) {
        if (footer.kind == SummaryKind::Selected) {
            footer.text = open ? formatSummary(footer.format, selected) : QString();
            continue;
        }
        if (summed)
            continue;
        // A closed dataset, or one without the field, leaves an empty text instead of an old
        // figure. With rows_ the sum runs over the filtered rows, so the footer agrees with the
        // filter.
        const db::Field* field = open ? data->findField(footer.field) : nullptr;
        if (!field)
            footer.text.clear();
        else if (rows_)
            footer.text = formatSummary(footer.format, summarize(*data, field->index(), footer.kind, rows_->filteredRows()));
        else
            footer.text = formatSummary(footer.format, summarize(*data, field->index(), footer.kind));
    }
    footer_->update();
}

// ---------------------------------------------------------------- sorting

// The dataset sorts (see db::Query::setSortOrder): a column of the database
// by the database, reading no more rows than the grid shows; a calculated or
// lookup column in memory.
void DataGrid::sortBy(const QString& fieldName, Qt::SortOrder order)
{
    // The dataset is sorted before the layout is touched. If that fails, the layout still holds
    // the earlier sort, and showSortIndicator moves the arrow, which the click has already
    // changed, back to it. Without a dataset the sort is just remembered, and setDataset applies
    // it.
    if (db::Query* data = dataset()) {
        const ui::BusyCursor busy;
        if (!db::runUserAction([&] { data->setSortOrder(fieldName, order); })) {
            showSortIndicator();
            return;
        }
    }
    layout_.sortField = fieldName;
    layout_.sortOrder = order;
    showSortIndicator();
    if (rows_) {
        rows_->setGrouping(layout_.groupFields, layout_.sortField, layout_.sortOrder);
        rebuildLater();
    }
}

void DataGrid::sortIndicatorChanged(int column, Qt::SortOrder order)
{
    // Setting the arrow from code raises the same signal as a click on the header, and the flag
    // tells them apart. The comparison below further keeps a signal for the sort already in force
    // from sorting again.
    if (applyingLayout_)
        return;
    const db::Field* field = model_->fieldAt(column);
    const bool same = field && sameField(field->name(), layout_.sortField) && order == layout_.sortOrder;
    if (field && !same)
        sortBy(field->name(), order);
}

void DataGrid::showSortIndicator()
{
    // The rollback puts back the value the flag had before, not simply false, so this may also be
    // called while the flag is already set.
    const QScopedValueRollback guard(applyingLayout_, true);
    const int column = layout_.sortField.isEmpty() ? -1 : columnOf(layout_.sortField);
    view_->horizontalHeader()->setSortIndicator(column, layout_.sortOrder);
}

// ---------------------------------------------------------------- filter and grouping

void DataGrid::setFilter(const GridFilter& filter)
{
    layout_.filter = filter;
    reshape();
}

void DataGrid::setColumnFilter(const ColumnFilter& filter)
{
    GridFilter changed = layout_.filter;
    changed.set(filter);
    setFilter(changed);
}

void DataGrid::removeColumnFilter(const QString& fieldName)
{
    GridFilter changed = layout_.filter;
    changed.remove(fieldName);
    setFilter(changed);
}

void DataGrid::clearFilter() { setFilter({}); }

QString DataGrid::captionOf(const QString& fieldName) const
{
    const db::Query* data = dataset();
    const db::Field* field = data ? data->findField(fieldName) : nullptr;
    return field ? field->displayLabel() : fieldName;
}

QString DataGrid::filterText() const
{
    QStringList conditions;
    for (const ColumnFilter& condition : layout_.filter.columns) {
        const int column = columnOf(condition.field);
        // Values are worded as the user sees them in the grid: a column with choices shows the
        // text for the stored value, and a date reads day first, so the fifth of March 2021
        // becomes 05/03/2021. Conditions on two columns come out as "(...) and (...)".
        const Choices* choices = column >= 0 ? model_->choicesAt(column) : nullptr;
        conditions << QLatin1Char('(') +
                          describe(condition, captionOf(condition.field),
                                   [&](const QVariant& value) {
                                       if (choices)
                                           return choices->textFor(value);
                                       if (value.typeId() == QMetaType::QDate)
                                           return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
                                       return value.toString();
                                   }) +
                          QLatin1Char(')');
    }
    return conditions.join(QStringLiteral(" and "));
}

std::vector<std::pair<QVariant, QString>> DataGrid::distinctValues(const QString& fieldName)
{
    std::vector<std::pair<QVariant, QString>> values;
    db::Query* data = dataset();
    const db::Field* field = data && data->isOpen() ? data->findField(fieldName) : nullptr;
    // Values in rows not yet scrolled to belong in the list as well, so every row is read first.
    // When that fails the list is empty, not partial.
    if (!field || !fetchAll())
        return values;
    const int column = columnOf(fieldName);
    std::map<QString, int> seen;  // by the value's text, without regard to case
    for (int row = 0; row < data->fetchedCount(); ++row) {
        const QVariant value = data->valueAt(row, field->index());
        // The leading v keeps an empty text apart from null: null has the key "", an empty text
        // "v". Both "abc" and "ABC" become "vABC", so the first one met stands for both.
        const QString key = value.isNull() ? QString() : QLatin1Char('v') + value.toString().toUpper();
        if (seen.count(key))
            continue;
        seen[key] = int(values.size());
        const QString shown = column >= 0 ? model_->cellData(row, column, Qt::DisplayRole).toString()
                                          : data->displayTextAt(row, field->index());
        values.push_back({value, shown});
    }
    const ValueKind kind = valueKindOf(field->type(), field->currency());
    std::sort(values.begin(), values.end(), [&](const auto& a, const auto& b) {
        // Nulls go first, and two nulls count as equal, as std::sort requires of a comparison. The
        // rest is ordered by the filter's own Less, so the list agrees with what a "less than"
        // condition would let through.
        if (a.first.isNull() || b.first.isNull())
            return a.first.isNull() && !b.first.isNull();
        return meets(ColumnFilter{fieldName, FilterOperator::Less, {b.first}}, kind, a.first, a.second);
    });
    return values;
}

void DataGrid::editColumnFilter(const QString& fieldName)
{
    const db::Query* data = dataset();
    const db::Field* field = data && data->isOpen() ? data->findField(fieldName) : nullptr;
    if (!field)
        return;
    ColumnFilterDialog box(captionOf(fieldName), valueKindOf(field->type(), field->currency()),
                           distinctValues(fieldName), layout_.filter.find(fieldName), field->name(), this);
    // Cancelling leaves the filter as it was. Accepting without a condition removes the column's
    // filter, which is a different outcome.
    if (ui::execModal(box) != QDialog::Accepted)
        return;
    if (box.result())
        setColumnFilter(*box.result());
    else
        removeColumnFilter(fieldName);
}

void DataGrid::setGrouping(const QStringList& fieldNames)
{
    layout_.groupFields = fieldNames;
    reshape();
}

void DataGrid::groupBy(const QString& fieldName)
{
    // A field already grouped by, in whatever case it is written, keeps its level. A new one is
    // added at the end and so becomes the innermost group.
    if (layout_.groupFields.contains(fieldName, Qt::CaseInsensitive))
        return;
    setGrouping(layout_.groupFields + QStringList{fieldName});
}

void DataGrid::ungroup(const QString& fieldName)
{
    QStringList fields = layout_.groupFields;
    fields.removeIf([&](const QString& field) { return sameField(field, fieldName); });
    setGrouping(fields);
}

void DataGrid::setAllExpanded(bool expanded)
{
    if (rows_)
        rows_->setAllExpanded(expanded);
    showDatasetRow();
}

void DataGrid::setGroupPanelVisible(bool visible)
{
    groupPanelShown_ = visible;
    updatePanels();
}

bool DataGrid::isGroupPanelVisible() const { return groupPanelShown_; }

// Filtered or grouped, the view shows GridRows over every row of the
// dataset; neither, the dataset's model itself.
void DataGrid::reshape()
{
    // rows_ is created and dropped here alone, and is null exactly while the view shows the
    // dataset's model. Other methods test it to know which row numbers they are handling.
    const bool shaped = !layout_.filter.isEmpty() || !layout_.groupFields.isEmpty();
    if (shaped && !rows_) {
        rows_ = new GridRows(*model_, this);
        connect(rows_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::captureLayout);
        connect(rows_, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumns);
        connect(rows_, &GridRows::rebuildWanted, this, &DataGrid::rebuildLater);
        updateGroupSummaries();
        showModel(true);
    } else if (!shaped && rows_) {
        // The view goes back to the dataset's model before rows_ is given up, so it is never left
        // on a model about to be deleted. deleteLater keeps the object until control is back in
        // the event loop, in case one of its signals is still being handled.
        showModel(false);
        rows_->deleteLater();
        rows_ = nullptr;
    }
    if (rows_) {
        // Filter, grouping and sort are all handed over before the one rebuild, so the rows are
        // not made several times for a single change.
        rows_->setFilter(layout_.filter);
        rows_->setGrouping(layout_.groupFields, layout_.sortField, layout_.sortOrder);
        rebuildRows();
    }
    updatePanels();
    footersChanged();
    emit shapeChanged();
}

void DataGrid::showModel(bool shaped)
{
    // The header loses its sections with the change of model, so they are captured while the old
    // model is still in the view, and applyColumns restores them at the end. The selection mode is
    // likewise read before relinking and put back after it.
    captureLayout();
    const QAbstractItemView::SelectionMode mode = view_->selectionMode();
    delete link_;
    if (shaped) {
        // The mapping looks at rows_ when it is called, not when it is made, so it passes row
        // numbers through unchanged once rows_ is null.
        db::RowMapping mapping{[this](int row) { return rows_ ? rows_->toShown(row) : row; },
                               [this](int row) { return rows_ ? rows_->toDataset(row) : row; }};
        link_ = db::linkView(*view_, *model_, *rows_, mapping);
        view_->setRowMapping([this](int row) { return datasetRowOf(row); });
    } else {
        link_ = db::linkView(*view_, *model_);
    connect(view_, &GridView::painted, this, &DataGrid::rowsPainted);
        view_->setRowMapping({});
    }
    view_->setSelectionMode(mode);
    // A view given another model gets a new selection model, and the connection to the old one
    // does not carry over. Without this line the count of selected rows would stop following the
    // selection.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DataGrid::selectionChanged);
    applyColumns();
}

void DataGrid::rebuildLater()
{
    if (rebuildQueued_)
        return;
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildQueued_ = false;
            // The filter and grouping may have been removed between queueing and now, and then
            // there is nothing left to rebuild.
            if (rows_)
                rebuildRows();
        },
        Qt::QueuedConnection);
}

// Every row of the dataset, read now (an error is shown); false when the
// dataset is closed or the read failed.
bool DataGrid::fetchAll()
{
    db::Query* data = dataset();
    if (!data || !data->isOpen())
        return false;
    if (!data->canFetchMore())
        return true;
    // The busy cursor lasts until the function returns. Asking for the record count makes the
    // dataset read its remaining rows.
    const ui::BusyCursor busy;
    return db::runUserAction([data] { data->recordCount(); });
}

void DataGrid::rebuildRows()
{
    // Requires rows_. The result is not checked: after a failed read, whose error has been shown,
    // the rows are made from those fetched so far.
    fetchAll();
    rows_->rebuild();
    showDatasetRow();
    // The dataset's row filtered out or in a collapsed group: the first rows.
    if (const db::Query* data = dataset(); !data || rows_->toShown(data->currentRow()) < 0)
        view_->scrollToTop();
    footersChanged();
}

// The view on the dataset's row once the rows shown were made again.
void DataGrid::showDatasetRow()
{
    if (const db::Query* data = dataset(); data && data->isOpen())
        emit model_->currentRowChanged(data->currentRow());
}

void DataGrid::updatePanels()
{
    filterPanel_->setVisible(!layout_.filter.isEmpty());
    filterLabel_->setText(filterText());

    QLayout* layout = groupPanel_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (layout_.groupFields.isEmpty()) {
        auto* hint = new QLabel(QStringLiteral("Right-click a column header to group or filter by that column"));
        hint->setEnabled(false);
        layout->addWidget(hint);
    }
    for (const QString& field : layout_.groupFields) {
        auto* button = new QToolButton;
        button->setText(captionOf(field));
        button->setToolTip(QStringLiteral("Click to stop grouping by this column"));
        connect(button, &QToolButton::clicked, this, [this, field] { ungroup(field); });
        layout->addWidget(button);
    }
    static_cast<QHBoxLayout*>(layout)->addStretch();
    groupPanel_->setVisible(groupPanelShown_);
}

void DataGrid::headerMenu(const QPoint& pos)
{
    // A click beyond the last header gives no field, and then no menu opens.
    const db::Field* field = model_->fieldAt(view_->horizontalHeader()->logicalIndexAt(pos));
    if (!field || !dataset() || !dataset()->isOpen())
        return;
    // The actions capture the name, not the field, so they do not depend on the field object once
    // grouping or filtering changes the grid.
    const QString name = field->name();
    QMenu menu(this);
    if (layout_.groupFields.contains(name, Qt::CaseInsensitive))
        connect(menu.addAction(QStringLiteral("Remove From Grouping")), &QAction::triggered, this, [this, name] { ungroup(name); });
    else
        connect(menu.addAction(QStringLiteral("Group By This Column")), &QAction::triggered, this, [this, name] { groupBy(name); });
    connect(menu.addAction(QStringLiteral("Filter...")), &QAction::triggered, this, [this, name] { editColumnFilter(name); });
    QAction* clear = menu.addAction(QStringLiteral("Clear Filter"));
    clear->setEnabled(layout_.filter.find(name) != nullptr);
    connect(clear, &QAction::triggered, this, [this, name] { removeColumnFilter(name); });
    menu.exec(view_->horizontalHeader()->mapToGlobal(pos));
}

std::vector<GridRows::Line> DataGrid::allLines()
{
    db::Query* data = dataset();
    if (!data || !data->isOpen())
        return {};
    if (data->canFetchMore()) {
        const ui::BusyCursor busy;
        // Unlike fetchAll, this does not go through runUserAction, so an error in reading reaches
        // the caller. Rows read here are not yet in rows_, so it is rebuilt before its lines are
        // handed out.
        data->recordCount();
        if (rows_)
            rows_->rebuild();
    }
    if (rows_)
        return rows_->allLines();
    std::vector<GridRows::Line> lines;
    lines.reserve(size_t(data->fetchedCount()));
    // Without filter or grouping each dataset row is one line, in dataset order: three rows give
    // lines for rows 0, 1 and 2.
    for (int row = 0; row < data->fetchedCount(); ++row)
        lines.push_back({row, 0, {}});
    return lines;
}

// ---------------------------------------------------------------- editing

void DataGrid::setEditable(bool editable)
{
    model_->setEditable(editable);
    // The model decides whether a cell may be edited, the triggers which user input opens an
    // editor. Both are set, so a grid that is not editable ignores double clicks and typing.
    view_->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                          QAbstractItemView::AnyKeyPressed
                                    : QAbstractItemView::NoEditTriggers);
}

void DataGrid::setColumnReadOnly(const QString& fieldName, bool readOnly) { model_->setReadOnly(fieldName, readOnly); }

void DataGrid::setYesNoColumn(const QString& fieldName) { model_->setChoices(fieldName, Choices::yesNo()); }

void DataGrid::setPickList(const QString& fieldName, const QStringList& items)
{
    model_->setChoices(fieldName, Choices::pickList(items));
}

void DataGrid::toggleColumnChooser()
{
    if (columnChooser_) {
        columnChooser_->close();
        delete columnChooser_;
        return;
    }
    std::vector<std::pair<QString, QString>> columns;
    for (int column = 0; column < model_->columnCount(); ++column) {
        if (const db::Field* field = model_->fieldAt(column))
            columns.push_back({field->name(), field->displayLabel()});
    }
    columnChooser_ = new ColumnChooser(*this, columns, this);
    columnChooser_->setAttribute(Qt::WA_DeleteOnClose);
    // The chooser's top left corner goes 20 pixels in from the grid's right edge, level with its
    // top. In a grid 800 wide that is the point (780, 0), turned into screen coordinates as a
    // window of its own needs.
    columnChooser_->move(mapToGlobal(QPoint(width() - 20, 0)));
    columnChooser_->show();
}

bool DataGrid::columnChooserShown() const { return columnChooser_ && columnChooser_->isVisible(); }

// ---------------------------------------------------------------- layouts

// The header's sections as the user left them, by field; fields not shown
// now keep their entries after those shown.
void DataGrid::captureLayout()
{
    const QHeaderView& header = *view_->horizontalHeader();
    // While applyColumns is moving sections the header is half done and must not be read back. An
    // empty header, as with a closed dataset, says nothing about the order, so layoutOrdered_ must
    // not be set from it.
    if (applyingLayout_ || header.count() == 0)
        return;
    ColumnLayout captured;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        // By the name the column had: the dataset may hold other fields by now.
        const QString name = model_->columnName(column);
        if (name.isEmpty())
            continue;
        const ColumnLayout::Column* known = layout_.find(name);
        const bool hidden = header.isSectionHidden(column);
        // A hidden section has no size of its own: it keeps the width it had.
        const int width = hidden ? (known ? known->width : 0) : header.sectionSize(column);
        captured.columns.push_back({name, width, hidden});
    }
    // Entries the header does not show are kept for when their fields come back. With B, A in the
    // header and A, B, C in the layout, the result is B, A, C.
    for (const ColumnLayout::Column& column : layout_.columns) {
        if (!captured.find(column.field))
            captured.columns.push_back(column);
    }
    layout_.columns = std::move(captured.columns);
    layoutOrdered_ = true;
}

void DataGrid::applyColumns()
{
    QHeaderView& header = *view_->horizontalHeader();
    if (header.count() == 0)
        return;
    {
        // Keeps the changes below from being captured or taken for a click on a header. The block
        // ends the guard before showSortIndicator, which sets its own.
        const QScopedValueRollback guard(applyingLayout_, true);
        int visual = 0;
        for (const ColumnLayout::Column& entry : layout_.columns) {
            const int column = columnOf(entry.field);
            if (column < 0 || column >= header.count())
                continue;
            // Each known column moves to the next place from the left, and fields without a column
            // use up no place. Sections A, B, C with the layout C, X, A, B become C, A, B. Until
            // an order was captured or given, entries stand in the order they were set from code,
            // which is no display order, so the sections stay where they are.
            if (layoutOrdered_)
                header.moveSection(header.visualIndex(column), visual++);
            if (entry.width > 0)
                header.resizeSection(column, entry.width);
            header.setSectionHidden(column, entry.hidden);
        }
    }
    showSortIndicator();
}

void DataGrid::setLayoutKey(const settings::UserSettings& key)
{
    layoutKey_ = key;
    // The last part of the key's path serves as the grid's name unless it has one already: a path
    // ending in "Orders\Main" gives "Main". Nothing is read here; restoreLayout does that.
    if (gridName_.isEmpty())
        gridName_ = key.keyPath().section(QLatin1Char('\\'), -1);
}

void DataGrid::restoreLayout()
{
    std::optional<ColumnLayout> saved = layoutKey_ ? readLayout(*layoutKey_) : std::nullopt;
    if (saved)
        applySnapshot(*saved);
}

bool DataGrid::applySnapshot(const ColumnLayout& snapshot)
{
    // A snapshot that names another grid is refused before anything changes. If either side has no
    // name there is nothing to compare, and it is accepted.
    if (!snapshot.grid.isEmpty() && !gridName_.isEmpty() && !sameField(snapshot.grid, gridName_))
        return false;
    ColumnLayout saved = snapshot;
    // Columns the snapshot does not mention are added after its own with their present width and
    // hidden state, which this capture brings up to date.
    captureLayout();
    for (const ColumnLayout::Column& column : layout_.columns) {
        if (!saved.find(column.field))
            saved.columns.push_back(column);
    }
    layout_.columns = std::move(saved.columns);
    layoutOrdered_ = true;
    applyColumns();
    // Should the sort fail, the earlier one stays in force and the rest of the snapshot is still
    // applied. The grouping and filter are set afterwards, and the final reshape puts them into
    // effect together.
    sortBy(saved.sortField, saved.sortOrder);
    layout_.groupFields = saved.groupFields;
    layout_.filter = saved.filter;
    reshape();
    return true;
}

void DataGrid::saveLayout()
{
    // A failed write throws to the caller, and the destructor catches it. Without a key the grid's
    // layout is simply not kept.
    if (layoutKey_)
        writeLayout(*layoutKey_, currentLayout());
}

ColumnLayout DataGrid::currentLayout()
{
    captureLayout();
    ColumnLayout layout = layout_;
    // The name is put on the copy handed out, and applySnapshot compares it later to refuse a
    // layout taken from another grid.
    layout.grid = gridName_;
    return layout;
}

}  // namespace grid
