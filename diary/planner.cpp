/*
 * Draws a time grid of columns and rows with items on it, and turns mouse, keyboard and drop input
 * into changes of a PlannerModel and signals to the owner. The cells are painted on the viewport,
 * while the header, side bar and footer are child widgets in its margins that follow the scroll
 * bars. Painting, hit tests and printing share a Frame, which says where column 0 and row 0 start
 * and which cells are covered. The model's changed signal leads to updateGeometries, which
 * recomputes margins and scroll ranges and repaints. A mouse gesture runs from press through
 * applyDrag to finishDrag with its state in drag_, and an edit runs from editItem to endEdit.
 * Signals can make the owner remove items, so ids are looked up again after a selection.
 */
#include "diary/planner.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace planner {

namespace {

// The floor for columns fitted to the view: seven columns in a view 350 pixels wide would get 50
// each, but get 60 and scroll sideways.
constexpr int MinFitColumnWidth = 60;
// The floor for a width that is set or dragged, as opposed to fitted.
constexpr int MinColumnWidth = 20;
constexpr int EdgeGrip = 4;      // pixels at an item's top and bottom that resize it
constexpr int BorderGrip = 3;    // pixels either side of a header border that resize columns
constexpr int TrackWidth = 5;
const QColor SelectedCellColour(204, 224, 255);
const QColor OccupiedColour(Qt::blue);
const QColor GridLineColour(200, 200, 200);
const QColor HourLineColour(150, 150, 150);

QStringList captionLines(const QString& caption)
{
    QString text = caption;
    // CR LF has to go first. Replacing single CRs first would turn each CR LF into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

}  // namespace

// ---------------------------------------------------------------- the header and side bar

// The title, the blank section over the side bar and the column captions,
// scrolled sideways with the cells.
class Planner::HeaderArea : public QWidget {
public:
    // Tracking delivers mouse moves without a pressed button, which headerMoved needs to show the
    // resize cursor over a border.
    explicit HeaderArea(Planner& planner) : QWidget(&planner), planner_(planner) { setMouseTracking(true); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const Frame frame = planner_.screenFrame();
        const int title = planner_.titleHeight();
        planner_.paintTitle(painter, QRect(0, 0, width(), title), planner_.title_);
        // The clip starts below the title, so whatever the sections paint cannot run up into it.
        painter.setClipRect(QRect(0, title, width(), height() - title));
        planner_.paintHeader(painter, frame, planner_.sideBarWidth_, title);
    }
    void mousePressEvent(QMouseEvent* event) override { planner_.headerPressed(event->pos(), event->button()); }
    void mouseMoveEvent(QMouseEvent* event) override { planner_.headerMoved(event); }
    void mouseReleaseEvent(QMouseEvent*) override { planner_.headerReleased(); }
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // Id 0 stands for no item, as it does throughout the planner.
            const int id = planner_.headerItemAt(help->pos());
            if (id)
                QToolTip::showText(help->globalPos(), planner::Planner::toolTipText(planner_.hintFor(id)), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    Planner& planner_;
};

// The times of the rows, scrolled up and down with the cells.
class Planner::SideBarArea : public QWidget {
public:
    explicit SideBarArea(Planner& planner) : QWidget(&planner), planner_(planner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        planner_.paintSideBar(painter, planner_.screenFrame(), width());
    }

private:
    Planner& planner_;
};

// The completion of each column, under the cells.
class Planner::FooterArea : public QWidget {
public:
    explicit FooterArea(Planner& planner) : QWidget(&planner), planner_(planner) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        planner_.paintFooter(painter, planner_.screenFrame(), planner_.sideBarWidth_, height());
    }

private:
    Planner& planner_;
};

// ---------------------------------------------------------------- set-up

Planner::Planner(QWidget* parent)
    : QAbstractScrollArea(parent),
      model_(new PlannerModel(this)),
      header_(new HeaderArea(*this)),
      sideBar_(new SideBarArea(*this)),
      footer_(new FooterArea(*this))
{
    footer_->hide();
    setFocusPolicy(Qt::StrongFocus);
    // The scroll area's contents belong to the viewport, so drops and mouse tracking are switched
    // on there and not on the planner itself.
    viewport()->setAcceptDrops(true);
    viewport()->setMouseTracking(true);
    // Tells Qt not to clear the background first. In return paintEvent has to cover the whole
    // area, which its first fillRect does.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(model_, &PlannerModel::changed, this, &Planner::modelChanged);
    // An edit or a drag holds only the id of its item. When that item goes, the edit is dropped
    // without saving and the drag stops, so neither goes on with a stale id.
    connect(model_, &PlannerModel::itemRemoved, this, [this](int id) {
        if (id == editedId_)
            endEdit(false);
        if (id == dragId_)
            drag_ = Drag::None;
    });
    // Needs the model and the three areas, which the initialiser list has created by now.
    updateGeometries();
}

Planner::~Planner() = default;

void Planner::setTitle(const QString& title)
{
    title_ = title;
    updateGeometries();
}

void Planner::setSideBarWidth(int width)
{
    sideBarWidth_ = std::max(0, width);
    updateGeometries();
}

void Planner::setHeaderHeight(int height)
{
    headerHeight_ = std::max(0, height);
    updateGeometries();
}

void Planner::setRowHeight(int height)
{
    // The minimum also keeps the many divisions by the row height from dividing by zero.
    rowHeight_ = std::max(4, height);
    updateGeometries();
}

void Planner::setColumnWidth(int width)
{
    // 0 is kept as the mark for fitting the columns to the view, and negative widths count as 0. A
    // set width of 10 becomes 20.
    columnWidth_ = width <= 0 ? 0 : std::max(MinColumnWidth, width);
    updateGeometries();
}

int Planner::columnWidth() const
{
    if (columnWidth_ > 0)
        return columnWidth_;
    // At least one column is assumed, so an empty model does not divide by zero. With no set
    // width, a view of 703 pixels and 5 columns gives 140 each and leaves 3 pixels over.
    const int columns = std::max(1, model_->columnCount());
    return std::max(MinFitColumnWidth, viewport()->width() / columns);
}

void Planner::setFooterVisible(bool visible)
{
    footerVisible_ = visible;
    footer_->setVisible(visible);
    updateGeometries();
}

// A hidden footer has no height, so updateGeometries reserves no margin for it.
int Planner::footerHeight() const { return footerVisible_ ? fontMetrics().height() + 8 : 0; }

// The share of a column's rows touched by an item, from 0 to 1. Only the active range counts if
// the column has one, otherwise all rows. A column that is out of range or has no such rows gives
// 0.
double Planner::completion(int column) const
{
    if (column < 0 || column >= model_->columnCount() || model_->rowCount() <= 0)
        return 0;
    const Column& c = model_->column(column);
    // The range is half open and is cut to the rows that exist: activeEnd is the first row after
    // it.
    const int first = c.hasActiveRange() ? std::max(0, c.activeStart) : 0;
    const int last = c.hasActiveRange() ? std::min(model_->rowCount(), c.activeEnd) : model_->rowCount();
    if (last <= first)
        return 0;
    // One flag per row, so overlapping items count a row once.
    std::vector<bool> taken(size_t(last - first), false);
    for (int id : model_->itemsInColumn(column)) {
        const Placement p = model_->placement(id);
        // A partly covered row counts in full. With active rows 2 to 9, an item from 3.5 to 5.0
        // takes rows 3 and 4, which makes 2 of 8, or 0.25. The limits keep the index inside the
        // flags.
        for (int row = std::max(first, int(std::floor(p.top))); row < std::min(last, int(std::ceil(p.bottom))); ++row)
            taken[size_t(row - first)] = true;
    }
    return double(std::count(taken.begin(), taken.end(), true)) / taken.size();
}

void Planner::setItemGap(int gap)
{
    // The gap is the strip kept free at the right of each column, where a click reaches the cell
    // and not an item. effectiveGap may narrow it.
    itemGap_ = std::max(0, gap);
    viewport()->update();
}

void Planner::setImages(const QList<QPixmap>& images)
{
    // An item's image number is an index into this list, so a new list changes the pictures of
    // existing items.
    images_ = images;
    viewport()->update();
}

int Planner::titleHeight() const { return title_.isEmpty() ? 0 : fontMetrics().height() + 6; }

int Planner::headerLineHeight() const { return fontMetrics().height() + 4; }

int Planner::topMargin() const
{
    // Title, captions and header item lines are stacked in this order. The header's painting and
    // hit tests count down from the top in the same way and have to change together with it.
    return titleHeight() + headerHeight_ + model_->headerLines() * headerLineHeight();
}

void Planner::modelChanged()
{
    // The edited item may have gone with this change. The editor is closed before updateGeometries
    // tries to place it.
    if (editedId_ && !model_->contains(editedId_))
        endEdit(false);
    updateGeometries();
}

void Planner::updateGeometries()
{
    const int top = topMargin();
    const int bottom = footerHeight();
    // The margins come first: they set the viewport's size, which the column width and the scroll
    // ranges below are worked out from.
    setViewportMargins(sideBarWidth_, top, 0, bottom);
    const QRect area = contentsRect();
    header_->setGeometry(area.left(), area.top(), area.width(), top);
    sideBar_->setGeometry(area.left(), area.top() + top, sideBarWidth_, viewport()->height());
    // QRect::bottom is the last pixel inside, so the footer starts one below it.
    footer_->setGeometry(area.left(), viewport()->geometry().bottom() + 1, area.width(), bottom);

    const int contentHeight = model_->rowCount() * rowHeight_;
    // 40 rows of 20 pixels in a view 500 high scroll from 0 to 300. Content that fits gives the
    // range 0 to 0.
    verticalScrollBar()->setRange(0, std::max(0, contentHeight - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(rowHeight_);
    const int contentWidth = model_->columnCount() * columnWidth();
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(columnWidth() / 4 + 1);

    // The editor is placed once the scroll ranges are settled, as a shorter range can change the
    // scroll position.
    placeEditor();
    header_->update();
    sideBar_->update();
    footer_->update();
    viewport()->update();
}

void Planner::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateGeometries();
}

void Planner::scrollContentsBy(int, int)
{
    // No pixels are shifted here: each part is painted anew from the scroll bars' values. The
    // editor is a real widget and has to be moved along.
    placeEditor();
    header_->update();
    footer_->update();
    sideBar_->update();
    viewport()->update();
}

QWidget* Planner::headerWidget() const { return header_; }
QWidget* Planner::sideBarWidget() const { return sideBar_; }

// ---------------------------------------------------------------- geometry

Planner::Frame Planner::screenFrame() const
{
    Frame frame;
    frame.columnWidth = columnWidth();
    const int x = horizontalScrollBar()->value();
    const int y = verticalScrollBar()->value();
    // Scrolling by 50 pixels puts the start of column 0 at -50, so the position of a column is x0
    // plus its number times the width.
    frame.x0 = -x;
    frame.y0 = -y;
    frame.firstColumn = std::max(0, x / frame.columnWidth);
    frame.lastColumn = std::min(model_->columnCount() - 1, (x + viewport()->width()) / frame.columnWidth);
    // Both ends are inclusive and partly visible rows count. With rows of 20, a scroll position of
    // 50 and a view 100 high, these are rows 2 to 7. An empty model gives a last row of -1, so
    // loops from first to last do not run.
    frame.firstRow = std::max(0, y / rowHeight_);
    frame.lastRow = std::min(model_->rowCount() - 1, (y + viewport()->height()) / rowHeight_);
    // x0 and y0 are where column 0 and row 0 start.
    return frame;
}

// At most a quarter of the column goes to the gap: a gap of 10 in a column 20 wide becomes 5.
int Planner::effectiveGap(int width) const { return std::min(itemGap_, width / 4); }

QRectF Planner::itemRectIn(const Frame& frame, int id) const
{
    const Item* it = model_->item(id);
    if (!it)
        return {};
    const Placement p = model_->placement(id);
    const double usable = frame.columnWidth - effectiveGap(frame.columnWidth);
    // Overlapping items share the column in lanes of equal width. A column of 100 with a gap of 10
    // and 2 lanes gives 45 each, so lane 1 starts 45 pixels into the column. The placement's top
    // and bottom are in rows and may be fractions.
    const double laneWidth = usable / std::max(1, p.lanes);
    const double x = frame.x0 + double(it->column) * frame.columnWidth + p.lane * laneWidth;
    return QRectF(x, frame.y0 + p.top * rowHeight_, laneWidth, (p.bottom - p.top) * rowHeight_);
}

QRect Planner::cellRect(int column, int row) const
{
    // In viewport coordinates. The cell is not checked against the model, so callers pass a valid
    // one.
    const Frame frame = screenFrame();
    return QRect(frame.x0 + column * frame.columnWidth, frame.y0 + row * rowHeight_, frame.columnWidth, rowHeight_);
}

QRect Planner::itemRect(int id) const
{
    const Item* it = model_->item(id);
    // An item in the header has no place among the cells, so its rectangle is empty. placeEditor
    // relies on this.
    if (!it || it->inHeader)
        return {};
    return itemRectIn(screenFrame(), id).toAlignedRect();
}

int Planner::itemAt(const QPoint& pos) const
{
    const Frame frame = screenFrame();
    // Only the column narrows the search. The item's own rectangle decides the height, as items
    // can start and end within a row.
    const auto [column, row] = cellAt(pos);
    if (column < 0)
        return 0;
    // The last painted item is on top.
    const std::vector<int> ids = model_->itemsInColumn(column);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        if (itemRectIn(frame, *id).contains(QPointF(pos)))
            return *id;
    }
    return 0;
}

std::pair<int, int> Planner::cellAt(const QPoint& pos) const
{
    const Frame frame = screenFrame();
    const int x = pos.x() - frame.x0;
    const int y = pos.y() - frame.y0;
    // Negative distances are caught before dividing, because integer division rounds towards zero:
    // -5 / 20 is 0 and would hit column 0. Column and row are judged separately, so one can be -1
    // while the other is valid.
    const int column = x < 0 ? -1 : x / frame.columnWidth;
    const int row = y < 0 ? -1 : y / rowHeight_;
    return {column < model_->columnCount() ? column : -1, row < model_->rowCount() ? row : -1};
}

QRect Planner::headerSectionRect(int column) const
{
    // In the header widget's coordinates, which start at the left of the side bar. That is why its
    // width is added here but not in cellRect.
    const Frame frame = screenFrame();
    return QRect(sideBarWidth_ + frame.x0 + column * frame.columnWidth, titleHeight(), frame.columnWidth,
                 headerHeight_);
}

Planner::Edge Planner::edgeAt(int id, const QPoint& pos) const
{
    const Item* it = model_->item(id);
    if (!it || !it->sizable)
        return Edge::None;
    const QRect r = itemRect(id);
    // On low items each grip shrinks to a third of the height, which leaves a middle to drag the
    // item by. An item 9 pixels high has grips of 3, one of 20 has the full 4.
    const int grip = std::min(EdgeGrip, r.height() / 3);
    if (pos.y() < r.top() + grip)
        return Edge::Top;
    if (pos.y() > r.bottom() - grip)
        return Edge::Bottom;
    return Edge::None;
}

void Planner::scrollToRow(int row)
{
    // The inner maximum keeps the clamp's limits in order when there are no rows. The scroll bar
    // itself stops at its end, so a late row may not reach the top.
    verticalScrollBar()->setValue(std::clamp(row, 0, std::max(0, model_->rowCount() - 1)) * rowHeight_);
}

// A row partly scrolled out at the top still counts as the top row.
int Planner::topRow() const { return verticalScrollBar()->value() / rowHeight_; }

void Planner::scrollToItem(int id)
{
    const Item* it = model_->item(id);
    if (!it || it->inHeader)
        return;
    const Placement p = model_->placement(id);
    // Brings the row of the item's start into view. The end of a long item may stay outside.
    ensureCellVisible(it->column, int(p.top));
}

// Scrolls no further than needed and not at all for a cell in full view. With rows of 20, a view
// 100 high and position 0, row 7 ends at 160, so the position becomes 60.
void Planner::ensureCellVisible(int column, int row)
{
    const int y = row * rowHeight_;
    QScrollBar* v = verticalScrollBar();
    if (y < v->value())
        v->setValue(y);
    else if (y + rowHeight_ > v->value() + viewport()->height())
        v->setValue(y + rowHeight_ - viewport()->height());
    const int width = columnWidth();
    const int x = column * width;
    QScrollBar* h = horizontalScrollBar();
    if (x < h->value())
        h->setValue(x);
    else if (x + width > h->value() + viewport()->width())
        h->setValue(x + width - viewport()->width());
}

// ---------------------------------------------------------------- painting

void Planner::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    painter.setClipRect(event->rect());
    const Frame frame = screenFrame();
    // Fills the whole viewport, including the space beyond the last row and column that no cell
    // covers.
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Window));
    paintCells(painter, frame);
    paintItems(painter, frame);
    // A column of -1 means that nothing is being dragged over the grid. The frame is painted last
    // so that items do not cover it.
    if (dropCell_.first >= 0) {
        painter.setPen(QPen(Qt::darkBlue, 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cellRect(dropCell_.first, dropCell_.second).adjusted(1, 1, -1, -1));
    }
}

void Planner::paintCells(QPainter& painter, const Frame& frame) const
{
    const int width = frame.columnWidth;
    const CellRange& selected = model_->selectedCells();
    for (int column = frame.firstColumn; column <= frame.lastColumn; ++column) {
        const int x = frame.x0 + column * width;
        const Column& c = model_->column(column);
        for (int row = frame.firstRow; row <= frame.lastRow; ++row) {
            const QRect cell(x, frame.y0 + row * rowHeight_, width, rowHeight_);
            QColor fill = model_->isActiveCell(column, row) ? c.activeColour : model_->nonActiveColour();
            // Paper shows no selection, so a printed page does not depend on what was selected on
            // screen.
            if (!frame.printing && selected.contains(column, row))
                fill = SelectedCellColour;
            painter.fillRect(cell, fill);
        }
    }
    // Without any cell there are no grid lines either. The code below would otherwise still draw
    // the closing line.
    if (frame.lastColumn < frame.firstColumn || frame.lastRow < frame.firstRow)
        return;
    const int left = frame.x0 + frame.firstColumn * width;
    const int right = frame.x0 + (frame.lastColumn + 1) * width;
    const int top = frame.y0 + frame.firstRow * rowHeight_;
    const int bottom = frame.y0 + (frame.lastRow + 1) * rowHeight_;
    // Runs one past the last row to draw the line that closes the grid.
    for (int row = frame.firstRow; row <= frame.lastRow + 1; ++row) {
        const int y = frame.y0 + row * rowHeight_;
        // Row starts are in minutes: 540 (9:00) gets the darker hour line, 555 (9:15) the lighter
        // one.
        const bool hour = model_->rowStart(row) % 60 == 0;
        painter.setPen(hour ? HourLineColour : GridLineColour);
        painter.drawLine(left, y, right, y);
    }
    painter.setPen(HourLineColour);
    for (int column = frame.firstColumn; column <= frame.lastColumn + 1; ++column) {
        const int x = frame.x0 + column * width;
        painter.drawLine(x, top, x, bottom);
    }
}

void Planner::paintItems(QPainter& painter, const Frame& frame) const
{
    // The area of the frame's cells, used to skip items out of sight. When printing it spans all
    // rows of the chosen columns.
    const QRectF visible(frame.x0 + frame.firstColumn * frame.columnWidth, frame.y0 + frame.firstRow * rowHeight_,
                         (frame.lastColumn - frame.firstColumn + 1) * frame.columnWidth,
                         (frame.lastRow - frame.firstRow + 1) * rowHeight_);
    for (int column = frame.firstColumn; column <= frame.lastColumn; ++column) {
        for (int id : model_->itemsInColumn(column)) {
            const QRectF r = itemRectIn(frame, id);
            if (r.intersects(visible))
                paintItem(painter, r, id, !frame.printing && id == model_->selectedItem());
        }
    }
}

void Planner::paintItem(QPainter& painter, const QRectF& rect, int id, bool selected) const
{
    // The id must exist in the model, as the pointer is used unchecked. The callers take their ids
    // straight from the model's lists.
    const Item& it = *model_->item(id);
    const Placement p = model_->placement(id);
    const QRectF r = rect.adjusted(1, 1, -1, -1);
    if (r.width() < 2 || r.height() < 2)
        return;
    painter.save();
    // Intersecting keeps the caller's clip in force, be it the repainted region or the printed
    // cells.
    painter.setClipRect(r.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    const QColor body = it.colour.isValid() ? it.colour : model_->defaultItemColour();
    painter.fillRect(r, body);
    const QColor track = it.trackColour.isValid() ? it.trackColour : model_->defaultTrackColour();
    // The track takes no more than a third of a narrow lane: 4 pixels when the item is 12 wide.
    painter.fillRect(QRectF(r.left(), r.top(), std::min<double>(TrackWidth, r.width() / 3), r.height()), track);

    const QFontMetrics metrics = painter.fontMetrics();
    const double textLeft = r.left() + TrackWidth + 2;
    double y = r.top();
    const QString caption = model_->captionOf(it);
    // White text on dark bodies. Lightness runs from 0 to 255: pure blue has 127 and gets black
    // text, a blue of half that strength has 64 and gets white.
    const QColor ink = body.lightness() < 110 ? QColor(Qt::white) : QColor(Qt::black);
    double x = textLeft;
    // An image number outside the list, or an empty picture, simply means no picture.
    const QPixmap* picture = it.image >= 0 && it.image < images_.size() && !images_[it.image].isNull()
                                 ? &images_[it.image]
                                 : nullptr;
    // With a font 14 pixels high a line takes 16, so items lower than 32 use the one-line form
    // below.
    const int line = metrics.height() + 2;
    painter.setPen(ink);
    // An item too short for a caption bar and a line of text shows both on one line.
    if (r.height() < 2 * line) {
        if (picture) {
            painter.drawPixmap(QPointF(x, y + (r.height() - picture->height()) / 2), *picture);
            x += picture->width() + 2;
        }
        QString text = it.text;
        // In the one-line form the line breaks become spaces, so the later lines of a text follow
        // the first until the width runs out.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QString single = caption.isEmpty() ? text : caption + QStringLiteral("  ") + text;
        painter.drawText(QRectF(x, r.top(), r.right() - x - 1, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(single, Qt::ElideRight, int(r.right() - x - 1)));
    } else {
        if (it.captionType != CaptionType::None) {
            const QRectF bar(r.left() + TrackWidth, y, r.width() - TrackWidth, line);
            painter.fillRect(bar, body.darker(112));
            painter.drawText(bar.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             metrics.elidedText(caption, Qt::ElideRight, int(bar.width()) - 4));
            // The text and the picture start under the caption bar, or at the top if the item has
            // none.
            y = bar.bottom();
        }
        if (picture) {
            painter.drawPixmap(QPointF(x, y + 1), *picture);
            x += picture->width() + 2;
        }
        painter.drawText(QRectF(x, y + 1, r.right() - x - 1, r.bottom() - y - 1),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, it.text);
    }

    // Marks where an item runs on beyond the shown rows.
    painter.setPen(Qt::NoPen);
    // The small triangles point up or down, towards the hidden part of the item.
    painter.setBrush(Qt::black);
    const double cx = r.center().x();
    if (p.clippedTop)
        painter.drawPolygon(QPolygonF({QPointF(cx - 4, r.top() + 5), QPointF(cx + 4, r.top() + 5), QPointF(cx, r.top() + 1)}));
    if (p.clippedBottom)
        painter.drawPolygon(
            QPolygonF({QPointF(cx - 4, r.bottom() - 5), QPointF(cx + 4, r.bottom() - 5), QPointF(cx, r.bottom() - 1)}));
    // Without this reset the frame below would be filled black and hide the item.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(selected ? QPen(Qt::black, 2) : QPen(Qt::darkGray, 1));
    // The selected frame's pen is 2 wide, so it is drawn further in to stay inside the item's
    // clip.
    painter.drawRect(selected ? r.adjusted(1, 1, -1, -1) : r);
    painter.restore();
}

void Planner::paintTitle(QPainter& painter, const QRect& rect, const QString& text) const
{
    // No title means a height of 0 and nothing to paint.
    if (rect.height() <= 0)
        return;
    painter.fillRect(rect, buttonFace());
    painter.setPen(palette().color(QPalette::ButtonText));
    QFont font = painter.font();
    font.setBold(true);
    painter.save();
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    painter.restore();
}

void Planner::paintHeader(QPainter& painter, const Frame& frame, int left, int top) const
{
    // On screen, top lies below the title; a printed page passes 0, as it has its own heading.
    const int width = frame.columnWidth;
    const int lines = model_->headerLines();
    const int height = headerHeight_ + lines * headerLineHeight();
    // The side bar's blank section and whatever lies beyond the last column.
    painter.fillRect(QRect(0, top, painter.device()->width(), height), buttonFace());
    painter.setPen(HourLineColour);
    painter.drawRect(QRect(0, top, left - 1, height - 1));
    for (int column = frame.firstColumn; column <= frame.lastColumn; ++column) {
        const QRect section(left + frame.x0 + column * width, top, width, headerHeight_);
        painter.save();
        // The owner's hook returns true when it has painted the section itself. Otherwise the
        // default below fills the section again, over anything it drew. The save and restore
        // around it keep its pens, fonts and clips from leaking into the next section.
        const bool painted = paintHeaderSection && paintHeaderSection(painter, section, column);
        painter.restore();
        if (painted)
            continue;
        painter.fillRect(section, buttonFace());
        painter.setPen(HourLineColour);
        painter.drawRect(section.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(section.adjusted(2, 1, -2, -1), Qt::AlignCenter,
                         captionLines(model_->column(column).caption).join(QLatin1Char('\n')));
    }
    paintHeaderItems(painter, frame, left, top + headerHeight_);
}

void Planner::paintHeaderItems(QPainter& painter, const Frame& frame, int left, int top) const
{
    const int line = headerLineHeight();
    for (int column = frame.firstColumn; column <= frame.lastColumn; ++column) {
        for (int id : model_->headerItems(column)) {
            // Header items are not split into lanes: each has its own line, at the column's width
            // less the gap.
            const Placement p = model_->placement(id);
            const QRectF r(left + frame.x0 + column * frame.columnWidth, top + p.headerLine * line,
                           frame.columnWidth - effectiveGap(frame.columnWidth), line);
            paintItem(painter, r, id, !frame.printing && id == model_->selectedItem());
        }
    }
}

void Planner::paintSideBar(QPainter& painter, const Frame& frame, int width) const
{
    painter.fillRect(QRect(0, 0, width, painter.device()->height()), buttonFace());
    // The mark beside a row tells whether the model counts it as occupied, without telling by
    // which column.
    const std::vector<bool> occupied = model_->occupiedRows();
    QFont bold = painter.font();
    bold.setBold(true);
    const QFont plain = painter.font();
    for (int row = frame.firstRow; row <= frame.lastRow; ++row) {
        const int y = frame.y0 + row * rowHeight_;
        const int minute = model_->rowStart(row);
        const bool hour = minute % 60 == 0;
        painter.setPen(hour ? HourLineColour : GridLineColour);
        // Hour lines cross the whole bar, the others its right half: from 25 on in a bar 50 wide.
        painter.drawLine(hour ? 0 : width / 2, y, width, y);
        // The list of occupied rows may be shorter than the grid, so its size is checked first.
        if (size_t(row) < occupied.size() && occupied[size_t(row)])
            painter.fillRect(QRect(width - 4, y + 1, 3, rowHeight_ - 1), OccupiedColour);
        painter.setFont(hour ? bold : plain);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(QRect(1, y, width - 6, rowHeight_), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                         model_->timeText(minute));
    }
    painter.setFont(plain);
    painter.setPen(HourLineColour);
    painter.drawLine(width - 1, 0, width - 1, painter.device()->height());
}

void Planner::paintFooter(QPainter& painter, const Frame& frame, int left, int height) const
{
    painter.fillRect(QRect(0, 0, painter.device()->width(), height), buttonFace());
    for (int column = frame.firstColumn; column <= frame.lastColumn; ++column) {
        const QRect section(left + frame.x0 + column * frame.columnWidth, 0, frame.columnWidth, height);
        const double share = completion(column);
        const QRect bar = section.adjusted(3, 3, -3, -3);
        painter.setPen(HourLineColour);
        painter.setBrush(Qt::white);
        // An outline drawn around a QRect reaches one pixel beyond it on the right and at the
        // bottom, hence the smaller rectangle.
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        // The filled part lies inside the outline: a bar 100 wide with a share of 0.25 is filled
        // for 24 of its 98 inner pixels, and the text says 25%.
        painter.fillRect(QRect(bar.left() + 1, bar.top() + 1, int((bar.width() - 2) * share), bar.height() - 2),
                         SelectedCellColour.darker(115));
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(bar, Qt::AlignCenter, QStringLiteral("%1%").arg(qRound(share * 100)));
    }
}

// ---------------------------------------------------------------- printing

void Planner::print(QPainter& painter, const QRectF& page, int firstColumn, int lastColumn, const QString& header) const
{
    // Columns outside the model are cut off. If none is left, nothing is printed, not even the
    // heading.
    firstColumn = std::max(0, firstColumn);
    lastColumn = std::min(model_->columnCount() - 1, lastColumn);
    if (lastColumn < firstColumn)
        return;
    painter.save();
    QFont titleFont = painter.font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    painter.setFont(titleFont);
    // Two lines of the larger font are reserved for the heading, and none if it is empty.
    const int headerSpace = header.isEmpty() ? 0 : painter.fontMetrics().height() * 2;
    painter.setPen(Qt::black);
    painter.drawText(QRectF(page.left(), page.top(), page.width(), headerSpace), Qt::AlignCenter, header);
    painter.restore();

    Frame frame;
    frame.printing = true;
    frame.firstColumn = firstColumn;
    frame.lastColumn = lastColumn;
    // All rows are printed, wherever the view happens to be scrolled.
    frame.firstRow = 0;
    frame.lastRow = model_->rowCount() - 1;
    frame.columnWidth = columnWidth();
    // Shifts the first printed column to the left edge: starting at column 2 with a width of 100,
    // column 0 lies at -200.
    frame.x0 = -firstColumn * frame.columnWidth;
    const int headerHeight = headerHeight_ + model_->headerLines() * headerLineHeight();
    frame.y0 = 0;
    const double contentWidth = sideBarWidth_ + (lastColumn - firstColumn + 1) * frame.columnWidth;
    const double contentHeight = headerHeight + model_->rowCount() * rowHeight_;
    // One scale for both directions, so nothing is distorted. A content of 500 by 1000 on a page
    // of 1000 by 1500 could grow 2 times in width but 1.5 in height, so 1.5 is used.
    const double scale = std::min(page.width() / contentWidth, (page.height() - headerSpace) / contentHeight);

    painter.save();
    painter.translate(page.left(), page.top() + headerSpace);
    painter.scale(scale, scale);
    painter.setClipRect(QRectF(0, 0, contentWidth, headerHeight));
    paintHeader(painter, frame, sideBarWidth_, 0);
    // The header's clip has to go before the origin moves below it, or it would cut off the rest
    // of the page.
    painter.setClipping(false);
    painter.translate(0, headerHeight);
    // The inner save confines the side bar's clip to the side bar. Its restore returns to the
    // origin below the header.
    painter.save();
    painter.setClipRect(QRectF(0, 0, sideBarWidth_, model_->rowCount() * rowHeight_));
    paintSideBar(painter, frame, sideBarWidth_);
    painter.restore();
    painter.translate(sideBarWidth_, 0);
    // One unit more than the rows' height, so that the closing grid line is not clipped away.
    painter.setClipRect(QRectF(0, 0, contentWidth - sideBarWidth_, model_->rowCount() * rowHeight_ + 1));
    paintCells(painter, frame);
    paintItems(painter, frame);
    painter.restore();
}

void Planner::print(QPagedPaintDevice& device, int firstColumn, int lastColumn, const QString& header) const
{
    // Everything goes on one page: the columns are scaled to fit, and no further page is started
    // here.
    QPainter painter(&device);
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    print(painter, QRectF(0, 0, page.width(), page.height()), firstColumn, lastColumn, header);
}

// ---------------------------------------------------------------- selection

void Planner::selectItem(int id)
{
    // Selecting the same item again is silent, so the owner hears of real changes only.
    const int before = model_->selectedItem();
    if (before == id)
        return;
    model_->setSelectedItem(id);
    // The model already holds the new selection when the signals go out. An item that has been
    // removed is not reported as left.
    if (before && model_->contains(before))
        emit itemLeft(before);
    if (id)
        emit itemSelected(id);
}

void Planner::selectCells(const CellRange& range, bool report)
{
    model_->setSelectedCells(range);
    // A drag over cells passes false for each step, and finishDrag reports the result once.
    if (report)
        emit cellsSelected();
}

// A range has a fixed end, the anchor, and a moving end, the cursor. Extending moves the cursor
// and keeps the anchor, while any other move shrinks the range to a single cell.
void Planner::moveCellCursor(int columns, int rows, bool extend)
{
    CellRange range = model_->selectedCells();
    if (!range.isValid()) {
        if (model_->columnCount() == 0 || model_->rowCount() == 0)
            return;
        // With no range yet, the first key press selects a cell instead of moving: the top visible
        // row of the first column.
        range = {0, topRow(), topRow()};
        anchorRow_ = range.first;
        selectItem(0);
        selectCells(range, true);
        ensureCellVisible(range.column, range.first);
        return;
    }
    // The range may have been set without the anchor, by the owner for instance. An anchor outside
    // it is moved to its first row.
    if (anchorRow_ < range.first || anchorRow_ > range.last)
        anchorRow_ = range.first;
    // The cursor is the end opposite the anchor. With anchor 5 and rows 5 to 8 it is 8, and one
    // extended step down gives 5 to 9. With anchor 8 the cursor is 5, and the same step gives 6 to
    // 8.
    const int cursor = anchorRow_ == range.first ? range.last : range.first;
    const int row = std::clamp(cursor + rows, 0, model_->rowCount() - 1);
    const int column = std::clamp(range.column + columns, 0, model_->columnCount() - 1);
    if (extend && columns == 0)
        range = {column, std::min(anchorRow_, row), std::max(anchorRow_, row)};
    else {
        range = {column, row, row};
        anchorRow_ = row;
    }
    // The item is let go first, so the owner hears itemLeft before cellsSelected.
    selectItem(0);
    selectCells(range, true);
    ensureCellVisible(column, row);
}

void Planner::selectNeighbourItem(bool forward)
{
    // Column by column, each column's items by start.
    std::vector<int> order;
    for (int column = 0; column < model_->columnCount(); ++column) {
        const std::vector<int> ids = model_->itemsInColumn(column);
        order.insert(order.end(), ids.begin(), ids.end());
    }
    if (order.empty())
        return;
    // Steps wrap around at both ends. Adding the size keeps a step back from the first item
    // positive: with 4 items, (0 - 1 + 4) % 4 is 3, the last one. With nothing in this order
    // selected, it starts at the first or the last item.
    const auto at = std::find(order.begin(), order.end(), model_->selectedItem());
    int index = 0;
    if (at == order.end())
        index = forward ? 0 : int(order.size()) - 1;
    else
        index = (int(at - order.begin()) + (forward ? 1 : -1) + int(order.size())) % int(order.size());
    selectItem(order[size_t(index)]);
    // The owner may have removed the item on selection; scrollToItem then does nothing.
    scrollToItem(order[size_t(index)]);
}

// ---------------------------------------------------------------- mouse

void Planner::mousePressEvent(QMouseEvent* event)
{
    // The edit is saved before the hit test, as saving can change the items that the test looks
    // at.
    if (isEditing())
        endEdit(true);
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->pos();
    const int id = itemAt(pos);
    const auto [column, row] = cellAt(pos);
    pressPos_ = pos;
    pressColumn_ = column;
    pressRow_ = row;

    if (event->button() == Qt::RightButton) {
        // A right click selects what it hits before the menu is asked for, so the menu applies to
        // it. A click inside the selected cells keeps the whole range.
        if (id) {
            selectItem(id);
        } else if (column >= 0 && row >= 0) {
            selectItem(0);
            if (!model_->selectedCells().contains(column, row)) {
                anchorRow_ = row;
                selectCells({column, row, row}, true);
            }
        }
        emit contextMenuRequested(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (id) {
        selectItem(id);
        if (!model_->contains(id))  // the owner removed it on selection
            return;
        dragId_ = id;
        // A copy of the item as it was: applyDrag computes from it, and finishDrag reports its old
        // times.
        dragOriginal_ = *model_->item(id);
        const Edge edge = edgeAt(id, pos);
        // The edges come before moving, so an item that cannot be moved can still be resized if it
        // is sizable. A move starts as pending until the mouse has travelled far enough.
        drag_ = edge == Edge::Top      ? Drag::SizeTop
                : edge == Edge::Bottom ? Drag::SizeBottom
                : dragOriginal_.movable ? Drag::PendingMove
                                        : Drag::None;
        return;
    }
    if (column < 0 || row < 0)
        return;
    selectItem(0);
    anchorRow_ = row;
    drag_ = Drag::Cells;
    // Not reported yet: the range may still grow, and the release reports it.
    selectCells({column, row, row}, false);
}

void Planner::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->pos();
    // Without a gesture, a move just updates the cursor to show where an item can be resized.
    if (drag_ == Drag::None) {
        const int id = itemAt(pos);
        const bool edge = id && edgeAt(id, pos) != Edge::None;
        viewport()->setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    if (drag_ == Drag::PendingMove) {
        // A small tremble during a click must not shift an appointment, so the move begins at the
        // system's drag distance.
        if ((pos - pressPos_).manhattanLength() < QApplication::startDragDistance())
            return;
        drag_ = Drag::Move;
    }
    applyDrag(pos);
}

// Each step starts from the original item and the whole distance since the press. Rounding does
// not add up, and dragging back to the start restores the old times.
void Planner::applyDrag(const QPoint& pos)
{
    const Frame frame = screenFrame();
    const int rows = model_->rowCount();
    const int dayStart = model_->rowStart(0);
    // The start of the row after the last one is the end of the shown day.
    const int dayEnd = model_->rowStart(rows);
    const int interval = model_->interval();
    if (drag_ == Drag::Cells) {
        const int row = std::clamp((pos.y() - frame.y0) / rowHeight_, 0, rows - 1);
        selectCells({pressColumn_, std::min(anchorRow_, row), std::max(anchorRow_, row)}, false);
        // Scrolls along when the mouse leaves the view, so a range can grow beyond what is
        // visible.
        ensureCellVisible(pressColumn_, row);
        return;
    }
    if (!model_->contains(dragId_)) {
        drag_ = Drag::None;
        return;
    }
    Item it = dragOriginal_;
    // The nearest slot boundary under the mouse.
    const int boundary = std::clamp(int(std::lround(double(pos.y() - frame.y0) / rowHeight_)), 0, rows);
    if (drag_ == Drag::SizeTop) {
        // The item keeps at least one interval. With its end at 600 and an interval of 15, a top
        // dragged down to 600 stops at 585. If that would lie before the day's start, the day's
        // start is used.
        it.start = std::min(model_->rowStart(boundary), std::max(dayStart, it.end - interval));
        it.start = std::max(it.start, dayStart);
    } else if (drag_ == Drag::SizeBottom) {
        // The mirror image for the lower edge: with its start at 540, an end dragged up to 540
        // stops at 555, and it does not pass the end of the day.
        it.end = std::max(model_->rowStart(boundary), std::min(dayEnd, it.start + interval));
        it.end = std::min(it.end, dayEnd);
    } else if (drag_ == Drag::Move) {
        // An item without a positive length is moved as if it were one interval long.
        const int duration = it.end > it.start ? it.end - it.start : interval;
        // Rounding down instead of towards zero keeps the row steps even when the mouse is above
        // the grid.
        const int rowNow = int(std::floor(double(pos.y() - frame.y0) / rowHeight_));
        const int pressRow = int(std::floor(double(pressPos_.y() - frame.y0) / rowHeight_));
        // Moves by whole rows and keeps an odd start time: 9:10 dragged down two rows of 15
        // minutes becomes 9:40.
        it.start = dragOriginal_.start + (rowNow - pressRow) * interval;
        // The whole item stays inside the day. If the day ends at 1080, an item of 60 minutes
        // starts at 1020 at the latest. One longer than the day starts at the day's start.
        it.start = std::max(dayStart, std::min(it.start, dayEnd - duration));
        it.end = it.start + duration;
        const int columnNow = int(std::floor(double(pos.x() - frame.x0) / frame.columnWidth));
        const int pressColumn = int(std::floor(double(pressPos_.x() - frame.x0) / frame.columnWidth));
        it.column = std::clamp(dragOriginal_.column + columnNow - pressColumn, 0, model_->columnCount() - 1);
    }
    const Item* now = model_->item(dragId_);
    // Most mouse moves stay within the same slot, so the model is written only when something
    // differs.
    if (now->start != it.start || now->end != it.end || now->column != it.column) {
        // Starts from the item as it is now and not from the copy, so a text or colour changed
        // during the drag is kept.
        Item changed = *now;
        changed.start = it.start;
        changed.end = it.end;
        changed.column = it.column;
        model_->setItem(dragId_, changed);
    }
}

void Planner::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        finishDrag();
}

void Planner::finishDrag()
{
    // The state is cleared before any signal goes out, so a slot finds no gesture in progress.
    const Drag drag = std::exchange(drag_, Drag::None);
    if (drag == Drag::Cells) {
        emit cellsSelected();
        return;
    }
    // The id outlives the gesture, so the item may have been removed since.
    const Item* now = model_->item(dragId_);
    if (!now)
        return;
    const Item before = dragOriginal_;
    // The model has held the new place since the last step of the drag. The signal therefore
    // carries the old one, and stays away if the item ended where it began.
    if (drag == Drag::Move && (now->start != before.start || now->column != before.column))
        emit itemMoved(dragId_, before.column, before.start, before.end);
    else if ((drag == Drag::SizeTop || drag == Drag::SizeBottom) && (now->start != before.start || now->end != before.end))
        emit itemSized(dragId_, before.start, before.end);
}

void Planner::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Another release follows the double click. With the gesture cleared it reports nothing.
    drag_ = Drag::None;
    const int id = itemAt(event->pos());
    if (id) {
        editItem(id);
        return;
    }
    const auto [column, row] = cellAt(event->pos());
    if (column < 0 || row < 0)
        return;
    // A double click inside the selected cells keeps the range, so the owner can insert over all
    // of it.
    if (!model_->selectedCells().contains(column, row))
        selectCells({column, row, row}, true);
    emit insertRequested();
}

// ---------------------------------------------------------------- the header

int Planner::headerItemAt(const QPoint& pos) const
{
    const int top = titleHeight() + headerHeight_;
    if (pos.y() < top || pos.x() < sideBarWidth_)
        return 0;
    const Frame frame = screenFrame();
    const int column = (pos.x() - sideBarWidth_ - frame.x0) / frame.columnWidth;
    const int line = (pos.y() - top) / headerLineHeight();
    for (int id : model_->headerItems(column)) {
        if (model_->placement(id).headerLine == line)
            return id;
    }
    return 0;
}

int Planner::headerBorderAt(const QPoint& pos) const
{
    const int top = titleHeight();
    // Borders can be gripped beside the captions only. The item lines below stay free for
    // selecting.
    if (pos.y() < top || pos.y() >= top + headerHeight_)
        return -1;
    const Frame frame = screenFrame();
    for (int column = frame.firstColumn; column <= frame.lastColumn; ++column) {
        const int right = sideBarWidth_ + frame.x0 + (column + 1) * frame.columnWidth;
        // The border belongs to the column on its left. One at x 200 is caught from 197 to 203.
        if (std::abs(pos.x() - right) <= BorderGrip)
            return column;
    }
    return -1;
}

void Planner::headerPressed(const QPoint& pos, Qt::MouseButton button)
{
    if (isEditing())
        endEdit(true);
    if (button != Qt::LeftButton)
        return;
    // Borders are tested before anything else, otherwise a press on one would count as a click on
    // a column.
    if (headerBorderAt(pos) >= 0) {
        // A position of 0 or more doubles as the mark that a resize is in progress; headerReleased
        // sets it back to -1.
        resizingFrom_ = pos.x();
        resizeStartWidth_ = columnWidth();
        return;
    }
    if (const int id = headerItemAt(pos)) {
        selectItem(id);
        return;
    }
    if (pos.y() < titleHeight())
        return;
    const Frame frame = screenFrame();
    const int x = pos.x() - sideBarWidth_ - frame.x0;
    // The blank section over the side bar and the space after the last column are reported as -1.
    // The sign is tested first, as dividing a small negative distance would give column 0.
    const int column = pos.x() < sideBarWidth_ || x < 0 ? -1 : x / frame.columnWidth;
    emit headerClicked(column < model_->columnCount() ? column : -1);
}

void Planner::headerMoved(QMouseEvent* event)
{
    if (resizingFrom_ < 0) {
        header_->setCursor(headerBorderAt(event->pos()) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        return;
    }
    // All columns share one width, whichever border is dragged. From 120, a pull from 300 to 330
    // gives 150.
    const int width = std::max(MinColumnWidth, resizeStartWidth_ + event->pos().x() - resizingFrom_);
    // Compared with the stored width, which is 0 while the columns are fitted. The first move
    // therefore turns the fitted width into a fixed one.
    if (width != columnWidth_) {
        setColumnWidth(width);
        emit columnWidthChanged(width);
    }
}

void Planner::headerReleased() { resizingFrom_ = -1; }

// ---------------------------------------------------------------- keyboard

void Planner::keyPressEvent(QKeyEvent* event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // One row less than the view holds, so a page step leaves a row in common: 19 rows in a view
    // of 400 with rows of 20.
    const int page = std::max(1, viewport()->height() / rowHeight_ - 1);
    const int selected = model_->selectedItem();
    switch (event->key()) {
    case Qt::Key_Up:
        moveCellCursor(0, -1, shift);
        break;
    case Qt::Key_Down:
        moveCellCursor(0, 1, shift);
        break;
    case Qt::Key_Left:
        // Shift is not passed on here, because a range lies within one column.
        moveCellCursor(-1, 0, false);
        break;
    case Qt::Key_Right:
        moveCellCursor(1, 0, false);
        break;
    case Qt::Key_PageUp:
        moveCellCursor(0, -page, shift);
        break;
    case Qt::Key_PageDown:
        moveCellCursor(0, page, shift);
        break;
    case Qt::Key_Home:
        // A step as large as the grid; moveCellCursor stops it at the first row, or at the last
        // one for End.
        moveCellCursor(0, -model_->rowCount(), shift);
        break;
    case Qt::Key_End:
        moveCellCursor(0, model_->rowCount(), shift);
        break;
    case Qt::Key_Tab:
        selectNeighbourItem(true);
        break;
    case Qt::Key_Backtab:
        selectNeighbourItem(false);
        break;
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (selected)
            editItem(selected);
        break;
    case Qt::Key_Delete:
        // Only asks for the deletion: the item stays until the owner removes it.
        if (selected)
            emit deleteRequested(selected);
        break;
    case Qt::Key_Insert:
        if (model_->selectedCells().isValid())
            emit insertRequested();
        break;
    case Qt::Key_Escape:
        // Lets go of the item but leaves the selected cells as they are.
        selectItem(0);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        // Returns without accepting, so the base class decides what becomes of the key.
        return;
    }
    event->accept();
}

// Qt asks this when Tab is pressed, before the key reaches keyPressEvent. Returning true tells it
// that the key is used up.
bool Planner::focusNextPrevChild(bool next)
{
    // Tab walks the items; the focus stays in the grid.
    if (hasFocus() && !isEditing()) {
        selectNeighbourItem(next);
        return true;
    }
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---------------------------------------------------------------- editing in place

QPlainTextEdit* Planner::editor() const { return editor_; }

bool Planner::isEditing() const { return editor_ != nullptr; }

void Planner::editItem(int id)
{
    const Item* it = model_->item(id);
    // One edit at a time: a request during an edit is ignored and does not end it.
    if (!it || !it->editable || isEditing())
        return;
    selectItem(id);
    if (!model_->contains(id))
        return;
    // Scrolling comes before placeEditor, which puts the editor where the item is on screen.
    scrollToItem(id);
    editedId_ = id;
    editor_ = new QPlainTextEdit(viewport());
    editor_->setPlainText(it->text);
    if (maxTextLength_ > 0) {
        // The slot keeps its own pointer to the editor it belongs to, as the member is cleared
        // when the edit ends.
        QPlainTextEdit* editor = editor_;
        connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
            const QString text = editor->toPlainText();
            if (text.size() <= maxTextLength_)
                return;
            // Cutting the text changes it again; the blocker keeps this slot from being called
            // from within itself.
            QSignalBlocker blocker(editor);
            editor->setPlainText(text.left(maxTextLength_));
            editor->moveCursor(QTextCursor::End);
        });
    }
    // The filter sees Enter, Escape and the loss of focus before the editor does.
    editor_->installEventFilter(this);
    editor_->setTabChangesFocus(true);
    placeEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    editor_->selectAll();
    emit itemEditStarted(id);
}

void Planner::placeEditor()
{
    if (!editor_)
        return;
    const Item* it = model_->item(editedId_);
    if (!it)
        return;
    // An item in the header has no rectangle among the cells, so its editor opens at the top left
    // of the view.
    QRect r = it->inHeader ? QRect() : itemRect(editedId_);
    if (r.isEmpty())
        r = QRect(viewport()->rect().topLeft(), QSize(columnWidth(), rowHeight_ * 3));
    // A low or narrow item still gets a usable box: with rows of 20, an item 90 wide and 20 high
    // is edited in 140 by 60.
    r.setHeight(std::max(r.height(), rowHeight_ * 3));
    r.setWidth(std::max(r.width(), 140));
    editor_->setGeometry(r);
}

void Planner::endEdit(bool accept)
{
    // Hiding the editor, writing the model and moving the focus can all lead back here. The flag
    // and the cleared pointer turn such calls away.
    if (!editor_ || endingEdit_)
        return;
    endingEdit_ = true;
    // The id is cleared before the model is written, so modelChanged sees no edit to close.
    const int id = std::exchange(editedId_, 0);
    QPlainTextEdit* editor = editor_;
    editor_ = nullptr;
    const QString text = editor->toPlainText();
    editor->removeEventFilter(this);
    editor->hide();
    // This can run inside one of the editor's own events, so it is deleted once control is back in
    // the event loop.
    editor->deleteLater();
    if (accept) {
        // An unchanged text is not written, which spares the owner a change that is none. If the
        // item has gone, the text is dropped.
        if (const Item* it = model_->item(id); it && it->text != text) {
            Item changed = *it;
            changed.text = text;
            model_->setItem(id, changed);
        }
    }
    endingEdit_ = false;
    setFocus(Qt::OtherFocusReason);
    // Comes last, with all state reset, so a slot may start the next edit at once.
    emit itemEditEnded(id, accept);
}

bool Planner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                endEdit(false);
                return true;
            }
            // Enter saves. With Shift it goes on to the editor and starts a new line.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & Qt::ShiftModifier)) {
                endEdit(true);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Ending the edit is queued so that the change of focus can finish first. If the edit
            // has ended by then, endEdit returns at once.
            auto* focus = static_cast<QFocusEvent*>(event);
            // A menu or a box popping up is not the end of the edit.
            if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason)
                QMetaObject::invokeMethod(this, [this] { endEdit(true); }, Qt::QueuedConnection);
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// ---------------------------------------------------------------- dropping

void Planner::dragEnterEvent(QDragEnterEvent* event)
{
    // Without an acceptsDrop hook every drag is refused.
    if (acceptsDrop && acceptsDrop(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Planner::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const auto cell = cellAt(pos);
    if (cell.first < 0 || cell.second < 0 || !acceptsDrop || !acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        // Takes the marker away while the mouse is over a place that accepts nothing.
        dropCell_ = {-1, -1};
        viewport()->update();
        return;
    }
    event->acceptProposedAction();
    // Repaints when the mouse reaches another cell, not for each move within one.
    if (cell != dropCell_) {
        dropCell_ = cell;
        viewport()->update();
    }
}

void Planner::dragLeaveEvent(QDragLeaveEvent*)
{
    dropCell_ = {-1, -1};
    viewport()->update();
}

void Planner::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the marker has to be cleared here as well.
    dropCell_ = {-1, -1};
    viewport()->update();
    const QPoint pos = event->position().toPoint();
    const auto [column, row] = cellAt(pos);
    // The data is tested once more at the place of the drop, before the selection changes.
    if (column < 0 || row < 0 || !acceptsDrop || !acceptsDrop(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A drop on an item goes to that item, even if the cells under it are selected.
    if (const int id = itemAt(pos)) {
        selectItem(id);
        emit droppedOnItem(id, event->source(), event->mimeData());
        return;
    }
    selectItem(0);
    // The signal below carries no cell, so the selection tells the owner where the data fell. A
    // drop inside a selected range keeps all of it.
    if (!model_->selectedCells().contains(column, row)) {
        anchorRow_ = row;
        selectCells({column, row, row}, true);
    }
    emit droppedOnCells(event->source(), event->mimeData());
}

// ---------------------------------------------------------------- hints

QString Planner::toolTipText(const QString& hint)
{
    // A tool tip takes text that looks like markup as markup: the practice's
    // own words are shown as typed.
    return hint.isEmpty() ? QString() : Qt::convertFromPlainText(hint);
}

QString Planner::hintFor(int id) const
{
    // The owner's hook replaces the item's text altogether: an empty answer means no tip.
    if (hintText)
        return hintText(id);
    const Item* it = model_->item(id);
    return it ? it->text.trimmed() : QString();
}

bool Planner::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int id = itemAt(help->pos());
        const QString hint = id ? hintFor(id) : QString();
        // An empty hint also hides a tip left over from the item before. With a hint, the item's
        // rectangle is passed along, so Qt removes the tip when the mouse leaves it.
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), toolTipText(hint), viewport(), itemRect(id));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace planner
