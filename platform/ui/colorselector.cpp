/*
 * Lets the user pick a colour, kept as an int, from a button that drops down a small palette.
 * ColorPopupLayout holds the popup's geometry, and TColorForm both paints and hit-tests through
 * it, so what is drawn and what is clicked agree. A pick goes through the popup's OnSelectColor to
 * the selector's colourChosen(), which stores it and calls OnChangeColor when it differs from the
 * present colour.
 */
#include "platform/ui/colorselector.h"

#include "platform/ui/colours.h"
#include "platform/ui/modal.h"

#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>

namespace ui {

namespace {

constexpr int CellSize = 16;
constexpr int CellPitch = 18;
constexpr int HitMargin = 2;

}  // namespace

// The position in this array is the cell index used by cell(), hit() and colourOf(), so reordering
// moves colours in the popup, and Columns * Rows must not exceed the 20 entries.
const std::array<int, 20>& popupPalette()
{
    static const std::array<int, 20> colours = {
        0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080,  //
        0x0000FF, 0x000080, 0x00FFFF, 0x008080,  //
        0x00FF00, 0x008000, 0xFFFF00, 0x808000,  //
        0xFF0000, 0x800000, 0xFF00FF, 0x800080,  //
        0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0,
    };
    return colours;
}

ColorPopupLayout::ColorPopupLayout(int openingColour, QSize size) : openingColour_(openingColour), size_(size)
{
    const auto& palette = popupPalette();
    const auto found = std::find(palette.begin(), palette.end(), openingColour);
    // An opening colour outside the palette gives NoCell; 0x000000, the second entry, gives 1.
    paletteIndex_ = found == palette.end() ? NoCell : int(found - palette.begin());
}

// Cells are numbered row by row. Index 0 is column 1, row 1 and starts at (4, 4); the next column
// starts at 22, which leaves 2 pixels between squares.
QRect ColorPopupLayout::cell(int index)
{
    const int column = index % Columns + 1;
    const int row = index / Columns + 1;
    return {CellPitch * column - 14, CellPitch * row - 14, CellSize, CellSize};
}

QRect ColorPopupLayout::customSquare() const
{
    return {size_.width() - 20, size_.height() - 20, CellSize, CellSize};
}

QRect ColorPopupLayout::otherButton() const
{
    // The button is shorter when the custom square is shown, to leave room for it. QRect built
    // from two points includes both, so the widths are 54 and 63 pixels.
    const int right = customShown() ? 56 : 65;
    return QRect(QPoint(3, size_.height() - 21), QPoint(right, size_.height() - 3));
}

// Each square is widened by 2 pixels on every side, so the gaps between cells also count as hits.
// Neighbours overlap there and the lower index wins: cell 0 covers x from 2 to 21, the cell to its
// right 20 to 39, and x = 20 gives the left one.
int ColorPopupLayout::hit(QPoint point) const
{
    const auto within = [point](const QRect& square) {
        return square.adjusted(-HitMargin, -HitMargin, HitMargin, HitMargin).contains(point);
    };
    for (int index = 0; index < Columns * Rows; ++index) {
        if (within(cell(index)))
            return index;
    }
    if (customShown() && within(customSquare()))
        return CustomCell;
    return NoCell;
}

int ColorPopupLayout::colourOf(int cellIndex) const
{
    if (cellIndex >= 0 && cellIndex < Columns * Rows)
        return popupPalette()[size_t(cellIndex)];
    // Reached for CustomCell but also for NoCell, so a caller must rule out NoCell first, as
    // mousePressEvent() does.
    return openingColour_;
}

}  // namespace ui

using ui::ColorPopupLayout;

namespace {

// A colour square as a sunken well: grey and white outside, black and a
// light grey inside, the colour 2 pixels in.
void drawWell(QPainter& painter, const QRect& square, const QColor& colour)
{
    const QRect outer = square.adjusted(0, 0, -1, -1);
    const QRect inner = outer.adjusted(1, 1, -1, -1);
    // The bottom and right lines come second, so their colour takes the two corners shared with
    // the left and top lines.
    const auto bevel = [&painter](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    bevel(outer, Qt::gray, Qt::white);
    bevel(inner, Qt::black, QColor(0xDF, 0xDF, 0xDF));
    painter.fillRect(square.adjusted(2, 2, -2, -2), colour);
}

// Draws three nested frames, black, white and black. A one-pixel pen makes drawRect() reach one
// pixel beyond the rectangle's right and bottom, hence the uneven adjustments: for a square from 4
// to 19 the frames run from 2 to 21, 3 to 20 and 4 to 19.
void drawHighlight(QPainter& painter, const QRect& square)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::black);
    painter.drawRect(square.adjusted(-2, -2, 1, 1));
    painter.setPen(Qt::white);
    painter.drawRect(square.adjusted(-1, -1, 0, 0));
    painter.setPen(Qt::black);
    painter.drawRect(square.adjusted(0, 0, -1, -1));
}

}  // namespace

TColorForm::TColorForm(int openingColour, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), layout_(openingColour)
{
    setObjectName(QStringLiteral("ColorForm"));
    setFixedSize(ColorPopupLayout::PopupSize);
    // Without tracking, moves would arrive only while a button is held, and the highlight would
    // not follow the pointer.
    setMouseTracking(true);
    OtherButton = new QPushButton(QStringLiteral("&Other..."), this);
    OtherButton->setGeometry(layout_.otherButton());
    OtherButton->setFocusPolicy(Qt::NoFocus);
    connect(OtherButton, &QPushButton::clicked, this, &TColorForm::OtherButtonClick);
    highlighted_ = layout_.openingCell();
}

void TColorForm::setHighlighted(int cell)
{
    if (cell == highlighted_)
        return;
    highlighted_ = cell;
    update();
}

void TColorForm::paintEvent(QPaintEvent*)
{
    // Drawn off screen first, so that moving the highlight never flickers.
    QPixmap canvas(size() * devicePixelRatio());
    // Lets the painting below use widget coordinates while the pixmap holds device pixels; at a
    // ratio of 2 it is twice as wide and high.
    canvas.setDevicePixelRatio(devicePixelRatio());
    QPainter painter(&canvas);
    // The panel fills the whole canvas, which is needed because a new QPixmap starts with
    // undefined contents.
    qDrawShadePanel(&painter, rect(), palette(), false, 1, &palette().brush(QPalette::Button));
    for (int index = 0; index < ColorPopupLayout::Columns * ColorPopupLayout::Rows; ++index)
        drawWell(painter, ColorPopupLayout::cell(index), ui::colourFromValue(layout_.colourOf(index)));
    if (layout_.customShown())
        drawWell(painter, layout_.customSquare(), ui::colourFromValue(OpeningColour()));
    const int lineY = layout_.etchedLineY();
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(2, lineY, width() - 3, lineY);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(2, lineY + 1, width() - 3, lineY + 1);
    if (highlighted_ == ColorPopupLayout::CustomCell)
        drawHighlight(painter, layout_.customSquare());
    else if (highlighted_ != ColorPopupLayout::NoCell)
        drawHighlight(painter, ColorPopupLayout::cell(highlighted_));
    // Painting on the canvas must be finished before it is drawn onto the widget.
    painter.end();
    QPainter(this).drawPixmap(0, 0, canvas);
}

void TColorForm::mouseMoveEvent(QMouseEvent* event)
{
    setHighlighted(layout_.hit(event->position().toPoint()));
}

void TColorForm::mousePressEvent(QMouseEvent* event)
{
    if (!rect().contains(event->position().toPoint())) {
        QWidget::mousePressEvent(event);  // a press outside closes the popup
        return;
    }
    const int cell = layout_.hit(event->position().toPoint());
    setHighlighted(cell);
    // A press between the squares and the button leaves the popup open.
    if (cell != ColorPopupLayout::NoCell)
        choose(layout_.colourOf(cell));
}

void TColorForm::choose(int colour)
{
    // Closing just hides the popup, as delete-on-close is not set, so OnSelectColor can still be
    // called.
    close();
    if (OnSelectColor)
        OnSelectColor(this, colour);
}

void TColorForm::OtherButtonClick()
{
    // The popup goes first: it would close anyway when the dialog takes the focus.
    close();
    // Parented to the popup's parent, because the popup itself is hidden by now.
    QColorDialog dialog(ui::colourFromValue(OpeningColour()), parentWidget());
    if (ui::execModal(dialog) == QDialog::Accepted && OnSelectColor)
        OnSelectColor(this, ui::valueFromColour(dialog.selectedColor()));
}

TColorSelector::TColorSelector(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    resize(sizeHint());
}

// Does not call OnChangeColor; that is left to colourChosen(), so setting a colour from code does
// not notify.
void TColorSelector::setColor(int colour)
{
    color_ = colour;
    update();
}

void TColorSelector::Click()
{
    // A closed popup stays allocated until the next click replaces it here, or until this widget,
    // its parent, is destroyed.
    delete popup_;
    popup_ = new TColorForm(color_, this);
    popup_->OnSelectColor = [this](TColorForm*, int colour) { colourChosen(colour); };
    // The popup is a window of its own, so it is placed in screen coordinates, directly below this
    // widget.
    popup_->move(mapToGlobal(QPoint(0, height())));
    popup_->show();
}

void TColorSelector::colourChosen(int colour)
{
    if (colour == color_)
        return;
    setColor(colour);
    if (OnChangeColor)
        OnChangeColor(this);
}

void TColorSelector::setPressed(bool pressed)
{
    if (pressed == pressed_)
        return;
    pressed_ = pressed;
    update();
}

void TColorSelector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOptionButton button;
    button.initFrom(this);
    button.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);

    const int shift = pressed_ ? 1 : 0;
    // The swatch takes the left three quarters and the arrow is centred in the rest. At width 60,
    // unpressed, the separator is at 45 and the arrow at (45 + 60) / 2 = 52. When pressed, the
    // shift moves the contents by a pixel.
    const int separator = width() * 3 / 4 + shift;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(separator, 4 + shift, separator, height() - 5 + shift);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(separator + 1, 4 + shift, separator + 1, height() - 5 + shift);

    const QRect swatch(QPoint(4 + shift, 4 + shift), QPoint(separator - 4, height() - 6 + shift));
    painter.setPen(isEnabled() ? Qt::black : palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.setBrush(ui::colourFromValue(color_));
    painter.drawRect(swatch);

    const int arrowX = (separator + width()) / 2;
    const int arrowY = height() / 2 + shift;
    const QPoint arrow[] = {{arrowX - 2, arrowY - 1}, {arrowX + 2, arrowY - 1}, {arrowX, arrowY + 1}};
    // Reuses the pen chosen for the swatch outline, so the arrow greys out with it when the widget
    // is disabled.
    painter.setBrush(painter.pen().color());
    painter.drawPolygon(arrow, 3);

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TColorSelector::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setPressed(true);
}

void TColorSelector::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging off the button with the left button held releases it visually, and dragging back
    // presses it again.
    if (event->buttons() & Qt::LeftButton)
        setPressed(rect().contains(event->position().toPoint()));
}

void TColorSelector::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Saved first because setPressed(false) clears it. A release opens the popup only if the
    // button was still down and the pointer is inside.
    const bool wasPressed = pressed_;
    setPressed(false);
    if (wasPressed && rect().contains(event->position().toPoint()))
        Click();
}

void TColorSelector::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Space works like the mouse: it presses here and opens the popup on release, whereas
        // Return and Enter open it at once.
        if (!event->isAutoRepeat())
            setPressed(true);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TColorSelector::keyReleaseEvent(QKeyEvent* event)
{
    // A held key also sends auto-repeat releases, which must not open the popup. Testing pressed_
    // leaves out a release whose press went to another widget.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && pressed_) {
        setPressed(false);
        Click();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TColorSelector::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void TColorSelector::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // initFrom() puts the hover state into the button's style option, so the bevel is painted
    // again when the pointer enters or leaves.
    update();
}

void TColorSelector::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    update();
}
