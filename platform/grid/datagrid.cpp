#include "platform/grid/datagrid.h"

#include "platform/db/useraction.h"
#include "platform/grid/gridfooter.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridview.h"
#include "platform/ui/modal.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QVBoxLayout>

#include <set>

namespace grid {

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent),
      model_(new GridModel(this)),
      view_(new GridView(*model_, this)),
      footer_(new GridFooter(*view_, [this](int column) { return footerTextAt(column); }, this)),
      footerScrollBar_(new QScrollBar(Qt::Horizontal, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    layout->addWidget(footer_);
    layout->addWidget(footerScrollBar_);
    // The footer sits between the rows and the horizontal scroll bar: with a
    // footer the table's own bar gives way to one under it that drives it
    // (brought up to date once the layout has placed the table, since the
    // range changes while it does).
    QScrollBar* tableBar = view_->horizontalScrollBar();
    connect(tableBar, &QScrollBar::rangeChanged, this, &DataGrid::showFooterScrollBar, Qt::QueuedConnection);
    connect(tableBar, &QScrollBar::valueChanged, footerScrollBar_, &QScrollBar::setValue);
    connect(footerScrollBar_, &QScrollBar::valueChanged, tableBar, &QScrollBar::setValue);
    showFooter(false);
    setFocusProxy(view_);

    db::linkView(*view_, *model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = view_->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this, &DataGrid::sortIndicatorChanged);

    // The header forgets its sections whenever the model resets (each open
    // and close): the layout is taken before and given back after.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, &DataGrid::captureLayout);
    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::applyLayout);

    connect(model_, &QAbstractItemModel::modelReset, this, &DataGrid::footersChanged);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DataGrid::footersChanged);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &DataGrid::footersChanged);
    connect(model_, &QAbstractItemModel::dataChanged, this, &DataGrid::footersChanged);
}

DataGrid::~DataGrid()
{
    if (!layoutKey_)
        return;
    try {
        saveLayout();
    } catch (const settings::SettingsError& e) {
        qWarning() << "the grid layout could not be saved:" << e.message();
    }
}

void DataGrid::setDataset(db::Query* dataset)
{
    model_->setDataset(dataset);
    disconnect(rowInserted_);
    if (dataset) {
        // Once the view has caught up with the new row.
        rowInserted_ = connect(dataset, &db::Query::rowInserted, this, [this] {
            if (rowInsertion_)
                QMetaObject::invokeMethod(this, &DataGrid::editNewRow, Qt::QueuedConnection);
        });
    }
    if (dataset && !layout_.sortField.isEmpty())
        sortBy(layout_.sortField, layout_.sortOrder);
}

db::Query* DataGrid::dataset() const { return model_->dataset(); }

QTableView& DataGrid::view() const { return *view_; }

int DataGrid::columnOf(const QString& fieldName) const { return model_->columnOf(fieldName); }

void DataGrid::editField(const QString& fieldName)
{
    const int column = columnOf(fieldName);
    if (!dataset() || column < 0)
        return;
    const QModelIndex cell = view_->model()->index(dataset()->currentRow(), column);
    view_->setCurrentIndex(cell);
    view_->edit(cell);
}

void DataGrid::setRowInsertion(bool on)
{
    rowInsertion_ = on;
    view_->setRowInsertion(on);
}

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
    if (!data || data->state() != db::DatasetState::Insert || column < 0)
        return;
    const QModelIndex cell = model_->index(data->currentRow(), column);
    view_->setCurrentIndex(cell);
    view_->edit(cell);
}

void DataGrid::setColumnWidth(const QString& fieldName, int width)
{
    captureLayout();
    layout_.entry(fieldName).width = width;
    applyLayout();
}

void DataGrid::setColumnHidden(const QString& fieldName, bool hidden)
{
    captureLayout();
    layout_.entry(fieldName).hidden = hidden;
    applyLayout();
}

bool DataGrid::isColumnHidden(const QString& fieldName) const
{
    const QHeaderView& header = *view_->horizontalHeader();
    const int column = columnOf(fieldName);
    if (column >= 0 && column < header.count())
        return header.isSectionHidden(column);
    const ColumnLayout::Column* entry = layout_.find(fieldName);
    return entry && entry->hidden;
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
    std::set<int> rows;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.insert(row);
    }
    QVariantList keys;
    for (int row : rows)
        keys << data->valueAt(row, key->index());
    return keys;
}

bool DataGrid::forEachSelectedRow(const std::function<bool()>& action)
{
    const QVariantList keys = selectedKeys();
    for (const QVariant& key : keys) {
        db::Query* data = dataset();
        if (!data || !data->isOpen())
            return false;
        if (!data->locate(keyField_, {key}))
            continue;
        if (!action())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

void DataGrid::setSummary(const QString& fieldName, SummaryKind kind, const QString& format)
{
    const auto same = [&](const Footer& footer) { return footer.field.compare(fieldName, Qt::CaseInsensitive) == 0; };
    const auto found = std::find_if(footers_.begin(), footers_.end(), same);
    if (found != footers_.end())
        *found = {fieldName, kind, format, {}};
    else
        footers_.push_back({fieldName, kind, format, {}});
    showFooter(true);
    footersChanged();
}

QString DataGrid::footerText(const QString& fieldName)
{
    updateFooters();
    for (const Footer& footer : footers_) {
        if (footer.field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return footer.text;
    }
    return {};
}

QString DataGrid::footerTextAt(int column) const
{
    const db::Field* field = model_->fieldAt(column);
    for (const Footer& footer : footers_) {
        if (field && footer.field.compare(field->name(), Qt::CaseInsensitive) == 0)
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
    footerScrollBar_->setValue(tableBar.value());
    footerScrollBar_->setVisible(!footer_->isHidden() && tableBar.maximum() > tableBar.minimum());
}

// Figures are worked out once the event loop is reached again, however many
// rows changed meanwhile.
void DataGrid::footersChanged()
{
    if (footers_.empty())
        return;
    footersStale_ = true;
    if (footerUpdateQueued_)
        return;
    footerUpdateQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            footerUpdateQueued_ = false;
            updateFooters();
        },
        Qt::QueuedConnection);
}

void DataGrid::updateFooters()
{
    if (!footersStale_)
        return;
    footersStale_ = false;
    db::Query* data = dataset();
    const bool open = data && data->isOpen();
    if (open && data->canFetchMore()) {
        const ui::BusyCursor busy;
        db::runUserAction([data] { data->recordCount(); });
    }
    for (Footer& footer : footers_) {
        const db::Field* field = open ? data->findField(footer.field) : nullptr;
        footer.text = field ? formatSummary(footer.format, summarize(*data, field->index(), footer.kind)) : QString();
    }
    footer_->update();
}

// The dataset sorts (see db::Query::setSortOrder): a column of the database
// by the database, reading no more rows than the grid shows; a calculated or
// lookup column in memory.
void DataGrid::sortBy(const QString& fieldName, Qt::SortOrder order)
{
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
}

void DataGrid::sortIndicatorChanged(int column, Qt::SortOrder order)
{
    if (applyingLayout_)
        return;
    const db::Field* field = model_->fieldAt(column);
    const bool same = field && field->name().compare(layout_.sortField, Qt::CaseInsensitive) == 0 &&
                      order == layout_.sortOrder;
    if (field && !same)
        sortBy(field->name(), order);
}

void DataGrid::showSortIndicator()
{
    const QScopedValueRollback guard(applyingLayout_, true);
    const int column = layout_.sortField.isEmpty() ? -1 : columnOf(layout_.sortField);
    view_->horizontalHeader()->setSortIndicator(column, layout_.sortOrder);
}

void DataGrid::setEditable(bool editable)
{
    model_->setEditable(editable);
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

// The header's sections as the user left them, by field; fields not shown
// now keep their entries after those shown.
void DataGrid::captureLayout()
{
    const QHeaderView& header = *view_->horizontalHeader();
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
    for (const ColumnLayout::Column& column : layout_.columns) {
        if (!captured.find(column.field))
            captured.columns.push_back(column);
    }
    layout_.columns = std::move(captured.columns);
    layoutOrdered_ = true;
}

void DataGrid::applyLayout()
{
    QHeaderView& header = *view_->horizontalHeader();
    if (header.count() == 0)
        return;
    {
        const QScopedValueRollback guard(applyingLayout_, true);
        int visual = 0;
        for (const ColumnLayout::Column& entry : layout_.columns) {
            const int column = columnOf(entry.field);
            if (column < 0)
                continue;
            if (layoutOrdered_)
                header.moveSection(header.visualIndex(column), visual++);
            if (entry.width > 0)
                header.resizeSection(column, entry.width);
            header.setSectionHidden(column, entry.hidden);
        }
    }
    showSortIndicator();
}

void DataGrid::setLayoutKey(const settings::UserSettings& key) { layoutKey_ = key; }

void DataGrid::restoreLayout()
{
    std::optional<ColumnLayout> saved = layoutKey_ ? readLayout(*layoutKey_) : std::nullopt;
    if (!saved)
        return;
    captureLayout();
    for (const ColumnLayout::Column& column : layout_.columns) {
        if (!saved->find(column.field))
            saved->columns.push_back(column);
    }
    layout_.columns = std::move(saved->columns);
    layoutOrdered_ = true;
    applyLayout();
    sortBy(saved->sortField, saved->sortOrder);
}

void DataGrid::saveLayout()
{
    if (layoutKey_)
        writeLayout(*layoutKey_, currentLayout());
}

ColumnLayout DataGrid::currentLayout()
{
    captureLayout();
    return layout_;
}

}  // namespace grid
