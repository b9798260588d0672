#pragma once

// The drop-down colour button and its popup of twenty colours. Colours are
// the stored colour values of platform/ui/colours.h (0x00BBGGRR, or a
// desktop colour with the top byte set), so that a desktop colour such as
// the tooltip background survives a round trip through the button.

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <functional>

class QPushButton;

namespace ui {

// The popup's colours, row by row, four to a row.
const std::array<int, 20>& popupPalette();

// Where everything lies on the popup for the colour it opened with.
class ColorPopupLayout {
public:
    static constexpr int Columns = 4;
    static constexpr int Rows = 5;
    static constexpr int CustomCell = 20;
    static constexpr int NoCell = -1;
    static constexpr QSize PopupSize{78, 120};

    explicit ColorPopupLayout(int openingColour, QSize size = PopupSize);

    // The opening colour is not one of the twenty: it gets a square of its own.
    bool customShown() const { return paletteIndex_ < 0; }
    // The square of palette cell 0 to 19 (row by row).
    static QRect cell(int index);
    QRect customSquare() const;
    QRect otherButton() const;
    int etchedLineY() const { return size_.height() - 24; }
    // The cell under a point (2 pixels around a square still count), the
    // custom square, or none.
    int hit(QPoint point) const;
    // The cell highlighted on opening: the opening colour's.
    int openingCell() const { return customShown() ? CustomCell : paletteIndex_; }
    // The colour a click on a cell chooses.
    int colourOf(int cell) const;

private:
    int openingColour_;
    QSize size_;
    int paletteIndex_;
};

}  // namespace ui

// The popup: a borderless window below the colour button that closes when
// it loses the focus. A click on a colour chooses it; "Other..." offers the
// desktop's colour dialog.
class TColorForm : public QWidget {
    Q_OBJECT

public:
    explicit TColorForm(int openingColour, QWidget* parent = nullptr);

    // Told the colour chosen.
    std::function<void(TColorForm* sender, int colour)> OnSelectColor;

    int OpeningColour() const { return layout_.colourOf(ui::ColorPopupLayout::CustomCell); }
    int Highlighted() const { return highlighted_; }
    const ui::ColorPopupLayout& cellLayout() const { return layout_; }
    QPushButton* OtherButton = nullptr;

    void OtherButtonClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setHighlighted(int cell);
    void choose(int colour);

    ui::ColorPopupLayout layout_;
    int highlighted_;
};

// The colour button: a swatch of its colour and a drop-down arrow. A click
// (the mouse, Space released or Enter) opens the popup just below it.
class TColorSelector : public QWidget {
    Q_OBJECT

public:
    explicit TColorSelector(QWidget* parent = nullptr);

    int Color() const { return color_; }
    // Repaints; tells nobody.
    void setColor(int colour);
    // Told when the user has chosen another colour.
    std::function<void(TColorSelector* sender)> OnChangeColor;

    // Opens the popup.
    void Click();
    // The popup while it is open (for tests).
    TColorForm* Popup() const { return popup_; }

    QSize sizeHint() const override { return {42, 21}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setPressed(bool pressed);
    void colourChosen(int colour);

    int color_ = 0;  // black
    bool pressed_ = false;
    QPointer<TColorForm> popup_;
};
