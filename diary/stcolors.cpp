/*
 * Offers a choice of named colours as a drop-down list and as a list box. A colour is one int:
 * either red in the low byte, then green and blue, or a flagged index that is looked up in the
 * application's palette. Both widgets fill themselves from the same tables through fillEntries,
 * keep each colour's number in Qt::UserRole, and share a delegate class that paints the swatch
 * from it. Each tracks its choice in selected_, which has to be kept in step with the current row
 * because refilling starts from it.
 */
#include "diary/stcolors.h"

#include <QApplication>
#include <QPainter>

namespace colours {

namespace {

// A top byte of FF marks a system colour and the low byte is its index: clWindow, index 5, is
// 0xFF000005. As an int such a value is negative.
constexpr int SystemColourFlag = int(0xFF000000u);

// The palette's stand-ins for the system colours, by index.
QColor systemColour(int index)
{
    // Fetched on each call rather than stored, so a swatch takes on a changed palette the next
    // time it is painted.
    const QPalette palette = QApplication::palette();
    switch (index) {
    case 0:  // clScrollBar
    case 15:  // clBtnFace
        return palette.color(QPalette::Button);
    case 1:  // clBackground
    case 12:  // clAppWorkSpace
        return palette.color(QPalette::Window);
    case 2:  // clActiveCaption
    case 13:  // clHighlight
        return palette.color(QPalette::Highlight);
    case 3:  // clInactiveCaption
        return palette.color(QPalette::Inactive, QPalette::Highlight);
    case 4:  // clMenu
    case 5:  // clWindow
        return palette.color(QPalette::Base);
    case 6:  // clWindowFrame
    case 10:  // clActiveBorder
    case 11:  // clInactiveBorder
    case 21:  // cl3DDkShadow
        return palette.color(QPalette::Shadow);
    case 7:  // clMenuText
    case 8:  // clWindowText
        return palette.color(QPalette::WindowText);
    case 9:  // clCaptionText
    case 14:  // clHighlightText
        return palette.color(QPalette::HighlightedText);
    case 16:  // clBtnShadow
        return palette.color(QPalette::Dark);
    case 17:  // clGrayText
    case 19:  // clInactiveCaptionText
        return palette.color(QPalette::Disabled, QPalette::Text);
    case 18:  // clBtnText
        return palette.color(QPalette::ButtonText);
    case 20:  // clBtnHighlight
        return palette.color(QPalette::Light);
    case 22:  // cl3DLight
        return palette.color(QPalette::Midlight);
    case 23:  // clInfoText
        return palette.color(QPalette::ToolTipText);
    case 24:  // clInfoBk
        return palette.color(QPalette::ToolTipBase);
    }
    // Indexes without an entry come out black. The value -1 is one of these: its top byte is FF
    // and its index is 255.
    return Qt::black;
}

}  // namespace

const std::vector<NamedColour>& standardColours()
{
    // The numbers have blue in the highest of the three bytes: clMaroon, 128, is red 128, while
    // clNavy, 8388608 or 0x800000, is blue 128.
    static const std::vector<NamedColour> table = {
        {"clBlack", 0},          {"clMaroon", 128},       {"clGreen", 32768},     {"clOlive", 32896},
        {"clNavy", 8388608},     {"clPurple", 8388736},   {"clTeal", 8421376},    {"clGray", 8421504},
        {"clSilver", 12632256},  {"clRed", 255},          {"clLime", 65280},      {"clYellow", 65535},
        {"clBlue", 16711680},    {"clFuchsia", 16711935}, {"clAqua", 16776960},   {"clWhite", 16777215},
    };
    return table;
}

const std::vector<NamedColour>& systemColours()
{
    static const std::vector<NamedColour> table = [] {
        // A name's position is its index in systemColour's switch, so inserting or moving a name
        // here would give the ones after it the wrong palette colour.
        const char* names[] = {"clScrollBar",   "clBackground",     "clActiveCaption", "clInactiveCaption",
                               "clMenu",        "clWindow",         "clWindowFrame",   "clMenuText",
                               "clWindowText",  "clCaptionText",    "clActiveBorder",  "clInactiveBorder",
                               "clAppWorkSpace", "clHighlight",     "clHighlightText", "clBtnFace",
                               "clBtnShadow",   "clGrayText",       "clBtnText",       "clInactiveCaptionText",
                               "clBtnHighlight", "cl3DDkShadow",    "cl3DLight",       "clInfoText",
                               "clInfoBk"};
        std::vector<NamedColour> colours;
        for (int i = 0; i < int(std::size(names)); ++i)
            colours.push_back({names[i], SystemColourFlag | i});
        return colours;
    }();
    return table;
}

QColor toQColor(int value)
{
    // The whole top byte is tested, not just the sign, so values with another top byte are read as
    // plain colours and that byte is ignored.
    if ((unsigned(value) & 0xFF000000u) == 0xFF000000u)
        return systemColour(value & 0xFF);
    // clBlue, 16711680 or 0xFF0000, gives red 0, green 0 and blue 255.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Alpha is dropped and the flag is never set, so a system colour sent through toQColor and back
// returns as the plain colour it had at that moment.
int fromQColor(const QColor& colour) { return colour.red() | (colour.green() << 8) | (colour.blue() << 16); }

QString standardIdentifier(int value)
{
    // Just the standard table is searched; a system colour or a mixed one gives an empty string.
    for (const NamedColour& c : standardColours()) {
        if (c.value == value)
            return QString::fromLatin1(c.identifier);
    }
    return {};
}

std::optional<int> standardByIdentifier(const QString& identifier)
{
    for (const NamedColour& c : standardColours()) {
        // The match is exact, prefix and case included: "clRed" is found, "Red" and "clred" are
        // not. A missing name has to be nullopt, because 0 is already clBlack.
        if (identifier == QLatin1String(c.identifier))
            return c.value;
    }
    return std::nullopt;
}

}  // namespace colours

// ---------------------------------------------------------------- drawing

void TSTColorsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect item = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    // The view uses one painter for all its items, so the pen and brush set here must not carry
    // over to the next one.
    painter->save();
    painter->fillRect(item, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    QRect swatch(item.left() + 2, item.top() + 2, swatchWidth, item.height() - 4);
    // Without names the swatch stretches across the row, leaving the same two-pixel margin as on
    // the left.
    if (!displayNames)
        swatch.setRight(item.right() - 2);
    painter->setPen(Qt::black);
    painter->setBrush(colours::toQColor(index.data(Qt::UserRole).toInt()));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so it is
    // shrunk by one to stay inside the swatch.
    painter->drawRect(swatch.adjusted(0, 0, -1, -1));
    if (displayNames) {
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // With the item from 0 to 99 and a swatch width of 20, the swatch covers 2 to 21 and the
        // text 24 to 98.
        const QRect text(swatch.right() + 3, item.top(), item.right() - swatch.right() - 3, item.height());
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
    }
    painter->restore();
}

QSize TSTColorsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(option.font);
    // Large fonts raise the row above itemHeight so the name is not cut off. ColorHeight repeats
    // this sum and must change with it.
    const int height = std::max(itemHeight, metrics.height() + 1);
    // The 8 covers the margin left of the swatch, the gap before the name and a little room after
    // it, matching the positions used in paint.
    return QSize(swatchWidth + 8 + metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()), height);
}

// ---------------------------------------------------------------- the entries

TSTColorsEntries::TSTColorsEntries(QAbstractItemView* view, TSTColorsDelegate* delegate)
    : delegate_(delegate), view_(view)
{
    // A view does not take ownership of its delegate, so something else must keep it alive; both
    // widgets pass themselves to the one they create.
    view->setItemDelegate(delegate);
}

void TSTColorsEntries::setColorWidth(int width)
{
    delegate_->swatchWidth = width;
    // The items are drawn on the viewport, so it is the viewport that has to be repainted.
    view_->viewport()->update();
}

void TSTColorsEntries::setDisplayNames(bool shown)
{
    delegate_->displayNames = shown;
    view_->viewport()->update();
}

int TSTColorsEntries::ColorHeight() const
{
    return std::max(delegate_->itemHeight, QFontMetrics(view_->font()).height() + 1);
}

std::vector<colours::NamedColour> TSTColorsEntries::entries() const
{
    // Copied, so that adding the system colours leaves the shared table alone. The standard
    // colours come first and keep positions 0 to 15 whether or not the system ones follow, which
    // keeps ColorNames aligned.
    std::vector<colours::NamedColour> all = colours::standardColours();
    if (systemColors_) {
        const auto& system = colours::systemColours();
        all.insert(all.end(), system.begin(), system.end());
    }
    return all;
}

QString TSTColorsEntries::captionAt(int index) const
{
    // Given names replace the identifiers by position; a list shorter than the entries leaves the
    // rest with their own names.
    if (index >= 0 && index < ColorNames.size())
        return ColorNames.at(index);
    // at() throws for an index outside the entries, and a negative one becomes a huge size_t and
    // throws too.
    QString identifier = QString::fromLatin1(entries().at(size_t(index)).identifier);
    // "clNavy" is shown as "Navy" and "cl3DLight" as "3DLight".
    if (identifier.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        identifier.remove(0, 2);
    return identifier;
}

namespace {

// Fills a list of entries, keeping the current colour when it is still
// there; answers the colour current afterwards.
template <typename AddItem, typename FindItem, typename Select>
int fillEntries(const std::vector<colours::NamedColour>& entries, int current, AddItem add, FindItem find, Select select)
{
    for (size_t i = 0; i < entries.size(); ++i)
        add(int(i), entries[i].value);
    const int at = find(current);
    // A colour that is no longer listed, such as a system colour after those are switched off,
    // gives way to the first entry, clBlack. The list must not be empty, which the standard
    // colours ensure.
    select(at >= 0 ? at : 0);
    return at >= 0 ? current : entries.front().value;
}

}  // namespace

// ---------------------------------------------------------------- the drop-down list

TSTColorsCombo::TSTColorsCombo(QWidget* parent) : QComboBox(parent), TSTColorsEntries(view(), new TSTColorsDelegate(this))
{
    setItemDelegate(delegate_);
    FillColorItems();
    // activated comes when the user picks an entry, not from setCurrentIndex, so refilling and
    // setColorSelected do not pass through here.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        selected_ = itemData(index).toInt();
        emit colorChanged(selected_);
    });
}

void TSTColorsCombo::FillColorItems()
{
    // While this is set, setColorSelected still selects but emits nothing.
    loading_ = true;
    clear();
    // addItem stores the value under Qt::UserRole, the role findData searches by default and the
    // delegate paints from.
    selected_ = fillEntries(
        entries(), selected_, [this](int i, int value) { addItem(captionAt(i), value); },
        [this](int value) { return findData(value); }, [this](int index) { setCurrentIndex(index); });
    loading_ = false;
}

void TSTColorsCombo::setColorSelected(int colour)
{
    // A colour that is not in the list is ignored: the selection stays and no signal is sent.
    const int index = findData(colour);
    if (index < 0)
        return;
    setCurrentIndex(index);
    selected_ = colour;
    // Sent last, when selected_ already holds the new colour, and also when the same colour is set
    // again, so a receiver may need its own guard.
    if (!loading_)
        emit colorChanged(colour);
}

void TSTColorsCombo::setSystemColors(bool on)
{
    if (systemColors_ == on)
        return;
    systemColors_ = on;
    // The old colour is kept if it is still listed; if not, selected_ moves to the first entry
    // without a colorChanged.
    FillColorItems();
}

void TSTColorsCombo::setColorNames(const QStringList& names)
{
    ColorNames = names;
    // Just the texts are replaced, so the values and the current selection stay as they are.
    for (int i = 0; i < count(); ++i)
        setItemText(i, captionAt(i));
}

// ---------------------------------------------------------------- the list box

TSTColorsList::TSTColorsList(QWidget* parent) : QListWidget(parent), TSTColorsEntries(this, new TSTColorsDelegate(this))
{
    FillColorItems();
    // itemClicked comes from the mouse and not from setCurrentRow, so a selection made in code
    // does not run this.
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        selected_ = item->data(Qt::UserRole).toInt();
        emit colorClicked(selected_);
    });
}

void TSTColorsList::FillColorItems()
{
    loading_ = true;
    clear();
    // A list widget has no findData, so the values are searched one by one; -1 tells fillEntries
    // that the colour is not there.
    const auto findValue = [this](int value) {
        for (int i = 0; i < count(); ++i) {
            if (item(i)->data(Qt::UserRole).toInt() == value)
                return i;
        }
        return -1;
    };
    selected_ = fillEntries(
        entries(), selected_,
        [this](int i, int value) {
            // Giving the list as parent appends the entry at once, so rows follow the order of
            // entries() and captionAt's index equals the row.
            auto* entry = new QListWidgetItem(captionAt(i), this);
            entry->setData(Qt::UserRole, value);
        },
        findValue, [this](int index) { setCurrentRow(index); });
    loading_ = false;
}

void TSTColorsList::setColorSelected(int colour)
{
    // If no entry has this colour, the loop ends with the row and selected_ unchanged and no
    // signal sent.
    for (int i = 0; i < count(); ++i) {
        if (item(i)->data(Qt::UserRole).toInt() == colour) {
            setCurrentRow(i);
            selected_ = colour;
            // A selection made in code is reported like a click, so a caller that listens to
            // colorClicked has to ignore it while filling its own controls.
            if (!loading_)
                emit colorClicked(colour);
            return;
        }
    }
}

void TSTColorsList::setSystemColors(bool on)
{
    if (systemColors_ == on)
        return;
    systemColors_ = on;
    // Refilling applies the new set of entries while keeping the current colour where possible; it
    // emits no colorClicked.
    FillColorItems();
}

void TSTColorsList::setColorNames(const QStringList& names)
{
    ColorNames = names;
    // The rows are renamed in place, so their stored values and the current row are kept.
    for (int i = 0; i < count(); ++i)
        item(i)->setText(captionAt(i));
}
