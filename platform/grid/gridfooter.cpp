/*
 * Paints a strip of cells lined up with the columns of a table. It keeps no copy of the columns:
 * each paint reads their order, size and position from the header and asks the callbacks for text
 * and colour, so the signals need only ask for a repaint. A change in what the callbacks return
 * sends no signal here, so whoever causes it must call update(). The view is held by reference and
 * must outlive the footer's painting.
 */
#include "platform/grid/gridfooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

namespace grid {

namespace {

constexpr int textMargin = 3;

}  // namespace

GridFooter::GridFooter(QTableView& view, TextOf textOf, QWidget* parent)
    : QWidget(parent), view_(view), textOf_(std::move(textOf))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QHeaderView* header = view.horizontalHeader();
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

// A width of 0 leaves the width to the layout. A font 14 pixels high gives 14 + 6 + 2 = 22.
QSize GridFooter::sizeHint() const { return {0, fontMetrics().height() + 2 * textMargin + 2}; }

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QHeaderView& header = *view_.horizontalHeader();
    // Cells line up with the columns of the table's viewport.
    const int origin = mapFromGlobal(view_.viewport()->mapToGlobal(QPoint(0, 0))).x();
    // Keeps columns scrolled partly out of view from painting beside the viewport, such as under
    // the row headers.
    painter.setClipRect(QRect(origin, 0, view_.viewport()->width(), height()));
    for (int visual = 0; visual < header.count(); ++visual) {
        const int column = header.logicalIndex(visual);
        if (header.isSectionHidden(column))
            continue;
        // sectionViewportPosition() already allows for scrolling, so only the viewport's own
        // offset is added.
        const QRect cell(origin + header.sectionViewportPosition(column), 1, header.sectionSize(column),
                         height() - 2);
        if (const QColor colour = colourOf_ ? colourOf_(column) : QColor(); colour.isValid())
            painter.fillRect(cell, colour);
        painter.setPen(palette().color(QPalette::Mid));
        // drawRect() draws its outline one pixel beyond the width and height given, hence the
        // smaller rectangle.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        const QRect textArea = cell.adjusted(textMargin, 0, -textMargin, 0);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(textOf_(column), Qt::ElideRight, textArea.width()));
    }
}

}  // namespace grid
