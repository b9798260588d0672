#pragma once

// The diary's colours: the sixteen standard colours and the system colours
// as the practice stores them (a colour number: blue, green, red bytes from
// the low end, or a system colour's index with the top byte set), their
// identifiers ("clRed"), and two owner-drawn pickers that show a swatch and
// a caption for each: a drop-down list and a list box.

#include <QComboBox>
#include <QListWidget>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

namespace colours {

struct NamedColour {
    const char* identifier;  // "clBlack"
    int value;               // as stored
};

// clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
// clSilver, clRed, clLime, clYellow, clBlue, clFuchsia, clAqua, clWhite.
const std::vector<NamedColour>& standardColours();
// clScrollBar .. clInfoBk.
const std::vector<NamedColour>& systemColours();

constexpr int clRed = 255;
constexpr int clBlue = 16711680;
constexpr int clSilver = 12632256;
constexpr int clWhite = 16777215;

// A stored colour number as a colour to paint with (system colours from the
// palette).
QColor toQColor(int value);
// The stored number of a colour (no system colours: they are only read).
int fromQColor(const QColor& colour);
// The identifier of one of the sixteen standard colours, or empty.
QString standardIdentifier(int value);
// The standard colour named by `identifier` (exact spelling, as written by
// the diary), or nothing.
std::optional<int> standardByIdentifier(const QString& identifier);

}  // namespace colours

// Draws a colour entry: a swatch 2 pixels inside the item's top, left and
// bottom edges, `swatchWidth` wide, framed and filled, with the caption on
// one line beside it.
class TSTColorsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int swatchWidth = 22;
    bool displayNames = true;
    int itemHeight = 0;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// What the two pickers share: their entries (the colour identifiers with
// the colour number attached), the captions shown for them and the chosen
// colour.
class TSTColorsEntries {
public:
    explicit TSTColorsEntries(QAbstractItemView* view, TSTColorsDelegate* delegate);

    // Display names by entry index; an entry without one shows its
    // identifier without the leading "cl".
    QStringList ColorNames;
    bool SystemColors() const { return systemColors_; }
    int ColorWidth() const { return delegate_->swatchWidth; }
    void setColorWidth(int width);
    bool DisplayNames() const { return delegate_->displayNames; }
    void setDisplayNames(bool shown);
    int ColorHeight() const;

protected:
    // The entries' identifiers and numbers, in order.
    std::vector<colours::NamedColour> entries() const;
    QString captionAt(int index) const;
    bool systemColors_ = true;
    TSTColorsDelegate* delegate_;
    QAbstractItemView* view_;
};

// The colour drop-down list.
class TSTColorsCombo : public QComboBox, public TSTColorsEntries {
    Q_OBJECT

public:
    explicit TSTColorsCombo(QWidget* parent = nullptr);

    int ColorSelected() const { return selected_; }
    // Selects the entry of that colour and tells of the change; a colour
    // without an entry is ignored.
    void setColorSelected(int colour);
    void setSystemColors(bool on);
    // New captions (ColorNames) shown at once.
    void setColorNames(const QStringList& names);
    // Fills the entries again, keeping the current one when it is still there.
    void FillColorItems();

signals:
    void colorChanged(int colour);

private:
    int selected_ = 0;
    bool loading_ = false;
};

// The colour list box.
class TSTColorsList : public QListWidget, public TSTColorsEntries {
    Q_OBJECT

public:
    explicit TSTColorsList(QWidget* parent = nullptr);

    int ColorSelected() const { return selected_; }
    void setColorSelected(int colour);
    void setSystemColors(bool on);
    void setColorNames(const QStringList& names);
    void FillColorItems();

signals:
    void colorClicked(int colour);

private:
    int selected_ = 0;
    bool loading_ = false;
};
