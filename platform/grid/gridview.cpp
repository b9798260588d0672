#include "platform/grid/gridview.h"

#include "platform/grid/griddelegate.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridrows.h"

#include "platform/db/useraction.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>
#include <QHash>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>

namespace grid {

namespace {

constexpr int textMargin = 4;
constexpr int groupIndent = 16;
constexpr int expanderSize = 9;

// A header that measures each label once. The header measures every section
// again whenever its sections are rebuilt or resized, which is at every open
// of the dataset, and measuring a label lays its text out. A section's size
// depends only on its label, the room for a sort indicator, the font and the
// style (the grid's model gives no icons, fonts or sizes of its own).
class GridHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override
    {
        const QString label = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
        const QString key = (isSortIndicatorShown() ? QLatin1Char('1') : QLatin1Char('0')) + label;
        const auto known = sizes_.constFind(key);
        if (known != sizes_.constEnd())
            return *known;
        return *sizes_.insert(key, QHeaderView::sectionSizeFromContents(logicalIndex));
    }

    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            sizes_.clear();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QHash<QString, QSize> sizes_;
};

}  // namespace

GridView::GridView(GridModel& model, QWidget* parent)
    : QTableView(parent), model_(model), delegate_(new GridDelegate(model, this))
{
    setItemDelegate(delegate_);
    auto* header = new GridHeader(Qt::Horizontal, this);
    // As the table's own header.
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    setHorizontalHeader(header);
    model_.setShown(false);
    verticalHeader()->hide();
    lineHeight_ = verticalHeader()->defaultSectionSize();
    // A cell editor edits the current row: rows read again may put another
    // row there, so the editor closes (what it wrote went with the old rows).
    connect(&model_, &db::DatasetModel::rowsReplaced, this, [this] {
        if (QWidget* editor = delegate_->openEditor())
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    });
}

void GridView::setPreviewField(const QString& fieldName)
{
    previewField_ = fieldName;
    const bool shown = !fieldName.isEmpty();
    delegate_->setCellHeight(shown ? lineHeight_ : 0);
    verticalHeader()->setDefaultSectionSize(shown ? lineHeight_ + fontMetrics().height() + textMargin : lineHeight_);
    tellScreenful();
    viewport()->update();
}

void GridView::showEvent(QShowEvent* event)
{
    model_.setShown(true);
    QTableView::showEvent(event);
}

void GridView::hideEvent(QHideEvent* event)
{
    model_.setShown(false);
    QTableView::hideEvent(event);
}

void GridView::keyPressEvent(QKeyEvent* event)
{
    db::Query* dataset = model_.dataset();
    if (event->key() == Qt::Key_Escape && state() != EditingState && dataset && db::isEditing(*dataset)) {
        db::runUserAction([dataset] { dataset->cancel(); });
        event->accept();
        return;
    }
    if (rowInsertion_ && addRowFor(*event)) {
        event->accept();
        return;
    }
    const int row = currentIndex().row();
    const bool expand = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Right;
    const bool collapse = event->key() == Qt::Key_Minus || event->key() == Qt::Key_Left;
    if ((expand || collapse) && setGroupExpanded(row, expand)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

bool GridView::addRowFor(const QKeyEvent& event)
{
    db::Query* dataset = model_.dataset();
    // A filtered or grouped view shows other rows than the dataset's: no new rows there.
    if (model() != &model_ || !dataset || !dataset->isOpen() || !model_.isEditable() || !dataset->canModify() ||
        (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const bool insertKey = event.key() == Qt::Key_Insert;
    const bool downFromLast =
        event.key() == Qt::Key_Down && currentIndex().row() == model_.rowCount() - 1 && !model_.canFetchMore({});
    if (!insertKey && !downFromLast)
        return false;
    // What the open cell editor holds goes into its row first.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    db::runUserAction([&] { insertKey ? dataset->insert() : dataset->append(); });
    return true;
}

void GridView::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::LeftButton && isGroupRow(row) && expanderRect(row).contains(event->position().toPoint())) {
        setGroupExpanded(row, !model()->index(row, 0).data(GridRows::ExpandedRole).toBool());
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void GridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint().y());
    if (event->button() == Qt::LeftButton && isGroupRow(row)) {
        setGroupExpanded(row, !model()->index(row, 0).data(GridRows::ExpandedRole).toBool());
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool GridView::isGroupRow(int row) const
{
    return row >= 0 && model() && model()->index(row, 0).data(GridRows::GroupTextRole).isValid();
}

bool GridView::setGroupExpanded(int row, bool expanded)
{
    auto* rows = qobject_cast<GridRows*>(model());
    if (!rows || !isGroupRow(row))
        return false;
    rows->setExpanded(row, expanded);
    return true;
}

void GridView::setRowMapping(std::function<int(int)> datasetRowOf)
{
    datasetRowOf_ = datasetRowOf;
    delegate_->setRowMapping(std::move(datasetRowOf));
}

void GridView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    tellScreenful();
}

void GridView::updateGeometries()
{
    QTableView::updateGeometries();
    QMetaObject::invokeMethod(this, &GridView::fetchWhileLastRowShows, Qt::QueuedConnection);
}

// Qt's own view asks for more rows while the cell of the last row in the
// first column shows: with that column hidden (a key, as often) it never
// asks, and the grid stays on the rows the dataset's open read. The row
// itself is what counts.
void GridView::fetchWhileLastRowShows()
{
    QAbstractItemModel* data = model();
    if (!data || !data->canFetchMore({}))
        return;
    const int last = data->rowCount() - 1;
    if (last < 0 || rowViewportPosition(last) < viewport()->height())
        data->fetchMore({});
}

// The rows that fill the viewport, and one more that starts below it.
void GridView::tellScreenful()
{
    model_.setScreenful(viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1) + 2);
}

QRect GridView::previewRect(int row) const
{
    if (previewField_.isEmpty() || row < 0 || !model() || row >= model()->rowCount() || datasetRowOf(row) < 0)
        return {};
    const int gridLine = showGrid() ? 1 : 0;
    return QRect(-horizontalOffset(), rowViewportPosition(row) + lineHeight_, horizontalHeader()->length(),
                 rowHeight(row) - lineHeight_ - gridLine);
}

QRect GridView::expanderRect(int row) const
{
    const int level = model()->index(row, 0).data(GridRows::GroupLevelRole).toInt();
    const int top = rowViewportPosition(row) + (std::min(rowHeight(row), lineHeight_) - expanderSize) / 2;
    return QRect(textMargin + level * groupIndent, top, expanderSize, expanderSize);
}

void GridView::paintEvent(QPaintEvent* event)
{
    model_.forgetRowColours();
    QTableView::paintEvent(event);
    const int rows = model() ? model()->rowCount() : 0;
    const auto done = qScopeGuard([this] { emit painted(); });
    if (rows == 0)
        return;
    QPainter painter(viewport());
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = rows - 1;
    for (int row = first; row <= last; ++row) {
        if (isGroupRow(row))
            paintGroupRow(painter, row);
        else if (!previewField_.isEmpty())
            paintPreview(painter, row);
    }
}

// Across the whole row, whatever the columns: the expander and the text.
void GridView::paintGroupRow(QPainter& painter, int row)
{
    const QModelIndex cell = model()->index(row, 0);
    const bool selected = selectionModel() && selectionModel()->isRowSelected(row, {});
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QRect band(0, rowViewportPosition(row), viewport()->width(), rowHeight(row) - (showGrid() ? 1 : 0));
    painter.fillRect(band, palette().color(group, selected ? QPalette::Highlight : QPalette::Button));
    const QRect box = expanderRect(row);
    painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::ButtonText));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    const int middle = box.top() + box.height() / 2;
    painter.drawLine(box.left() + 2, middle, box.right() - 2, middle);
    if (!cell.data(GridRows::ExpandedRole).toBool()) {
        const int centre = box.left() + box.width() / 2;
        painter.drawLine(centre, box.top() + 2, centre, box.bottom() - 2);
    }
    const QRect textArea(box.right() + textMargin, band.top(), band.right() - box.right() - textMargin, lineHeight_);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(cell.data(GridRows::GroupTextRole).toString(), Qt::ElideRight,
                                              textArea.width()));
}

// In the colours of the row's cells: the selection's, else the row's own.
void GridView::paintPreview(QPainter& painter, int row)
{
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    QColor background = palette().color(group, QPalette::Base);
    QColor text = palette().color(group, QPalette::Text);
    if (selectionModel() && selectionModel()->isRowSelected(row, {})) {
        background = palette().color(group, QPalette::Highlight);
        text = palette().color(group, QPalette::HighlightedText);
    } else {
        const QModelIndex cell = model()->index(row, 0);
        if (const QVariant brush = cell.data(Qt::BackgroundRole); brush.isValid())
            background = brush.value<QBrush>().color();
        if (const QVariant brush = cell.data(Qt::ForegroundRole); brush.isValid())
            text = brush.value<QBrush>().color();
    }
    const QRect band = previewRect(row);
    if (band.isEmpty())
        return;
    painter.fillRect(band, background);
    const QRect textArea = band.adjusted(textMargin * 2, 0, -textMargin, 0);
    painter.setPen(text);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(previewText(row), Qt::ElideRight, textArea.width()));
}

QString GridView::previewText(int row) const
{
    db::Query* dataset = model_.dataset();
    const db::Field* field = dataset ? dataset->findField(previewField_) : nullptr;
    const int datasetRow = datasetRowOf(row);
    if (!field || datasetRow < 0)
        return {};
    try {
        return dataset->displayTextAt(datasetRow, field->index()).simplified();
    } catch (const db::Error& e) {  // a note that cannot be read: an empty line
        qWarning() << "reading" << previewField_ << "failed:" << e.message();
        return {};
    }
}

}  // namespace grid
