/*
 * Builds five dialogs in code and converts between a text document's units and those a user reads.
 * Constructors fill the boxes from the values handed in, or from defaults, and the caller takes
 * the result after an accept, so nothing outside a dialog changes before that. Paragraph and tab
 * values are in pixels at 96 to the inch, page values in twips at 1440 to the inch. The tab stop
 * dialog edits its own copy of the list, the page dialog fits its size boxes to paper and
 * orientation, and the symbol dialog closes on the first symbol clicked.
 */
#include "platform/wordproc/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wordproc {

namespace {

// An inch is 2.54 cm, so a centimetre is about 37.8 pixels: an indent of 2 cm becomes 75.6 pixels
// in the block format.
constexpr double PixelsPerCm = 96.0 / 2.54;
// About 567 twips to the centimetre: 11906 twips show as 21.00 cm, and 21.00 cm rounds back to
// 11906.
constexpr double TwipsPerCm = 1440.0 / 2.54;

// The range and the decimals are set before the value, because the box clamps and rounds what it
// is given at that moment: 2.6458 is held as 2.65, and a value outside the range becomes the
// nearest end. The box has no parent until a layout takes it.
QDoubleSpinBox* lengthBox(double value, double low, double high, const QString& suffix = QStringLiteral(" cm"))
{
    auto* box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(2);
    box->setSingleStep(0.1);
    box->setSuffix(suffix);
    box->setValue(value);
    return box;
}

QDialogButtonBox* okCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

struct PaperSize {
    const char* name;
    int width, height;  // twips, portrait
};

// The shorter side comes first, which the matching in the page dialog relies on. The paper box
// lists its entries in this order, so an index into one is an index into the other, and the index
// just past the end means Custom.
const PaperSize Papers[] = {
    {"A4", 11906, 16838}, {"A5", 8391, 11906}, {"Letter", 12240, 15840}, {"Legal", 12240, 20160},
};

}  // namespace

// ---------------------------------------------------------------- paragraph

ParagraphDialog::ParagraphDialog(const QTextBlockFormat& format, QWidget* parent) : QDialog(parent), format_(format)
{
    setWindowTitle(QStringLiteral("Paragraph"));
    auto* form = new QFormLayout(this);
    Alignment = new QComboBox;
    Alignment->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right"), QStringLiteral("Justify")});
    const Qt::Alignment align = format.alignment();
    // The flags are tested one by one, since the value can carry vertical bits too. The numbers
    // are positions in the list above, and whatever matches none of the three counts as left.
    Alignment->setCurrentIndex(align & Qt::AlignHCenter ? 1 : align & Qt::AlignRight ? 2 : align & Qt::AlignJustify ? 3 : 0);
    LeftIndent = lengthBox(format.leftMargin() / PixelsPerCm, 0, 30);
    RightIndent = lengthBox(format.rightMargin() / PixelsPerCm, 0, 30);
    // Goes below zero for a hanging indent, where the first line starts to the left of the others.
    FirstLine = lengthBox(format.textIndent() / PixelsPerCm, -30, 30);
    // Pixels to points: 72 / 96 = 0.75, so 16 pixels show as 12 pt.
    SpaceBefore = lengthBox(format.topMargin() * 0.75, 0, 500, QStringLiteral(" pt"));
    SpaceAfter = lengthBox(format.bottomMargin() * 0.75, 0, 500, QStringLiteral(" pt"));
    LineSpacing = new QComboBox;
    LineSpacing->addItems({QStringLiteral("Single"), QStringLiteral("1.5 lines"), QStringLiteral("Double")});
    // Proportional heights are percentages, matched to the nearest entry below: 170 shows as 1.5
    // lines, 120 as Single.
    if (format.lineHeightType() == QTextBlockFormat::ProportionalHeight)
        LineSpacing->setCurrentIndex(format.lineHeight() >= 200 ? 2 : format.lineHeight() >= 150 ? 1 : 0);
    form->addRow(QStringLiteral("Alignment:"), Alignment);
    form->addRow(QStringLiteral("Left indent:"), LeftIndent);
    form->addRow(QStringLiteral("Right indent:"), RightIndent);
    form->addRow(QStringLiteral("First line:"), FirstLine);
    form->addRow(QStringLiteral("Space before:"), SpaceBefore);
    form->addRow(QStringLiteral("Space after:"), SpaceAfter);
    form->addRow(QStringLiteral("Line spacing:"), LineSpacing);
    form->addRow(okCancel(this));
}

// Starts from the format handed in, so properties without a box here, such as tab stops, come back
// as they were.
QTextBlockFormat ParagraphDialog::format() const
{
    QTextBlockFormat format = format_;
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    // An empty choice has index -1, which the clamp turns into the first entry. The array must
    // keep the order of the box's entries.
    format.setAlignment(alignments[std::clamp(Alignment->currentIndex(), 0, 3)]);
    format.setLeftMargin(LeftIndent->value() * PixelsPerCm);
    format.setRightMargin(RightIndent->value() * PixelsPerCm);
    format.setTextIndent(FirstLine->value() * PixelsPerCm);
    format.setTopMargin(SpaceBefore->value() / 0.75);
    format.setBottomMargin(SpaceAfter->value() / 0.75);
    const double heights[] = {100, 150, 200};
    const int spacing = std::clamp(LineSpacing->currentIndex(), 0, 2);
    // Single is written as a height type of its own, not as 100 percent, so the first number of
    // the array is not used.
    if (spacing == 0)
        format.setLineHeight(0, QTextBlockFormat::SingleHeight);
    else
        format.setLineHeight(heights[spacing], QTextBlockFormat::ProportionalHeight);
    return format;
}

// ---------------------------------------------------------------- tab stops

TabStopsDialog::TabStopsDialog(const QList<QTextOption::Tab>& tabs, QWidget* parent) : QDialog(parent), tabs_(tabs)
{
    setWindowTitle(QStringLiteral("Tab Stops"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    Position = lengthBox(2.5, 0, 50);
    Kind = new QComboBox;
    Kind->addItems({QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Centre"), QStringLiteral("Decimal")});
    auto* add = new QPushButton(QStringLiteral("&Set"));
    auto* remove = new QPushButton(QStringLiteral("&Clear"));
    row->addWidget(Position);
    row->addWidget(Kind);
    row->addWidget(add);
    row->addWidget(remove);
    layout->addLayout(row);
    Stops = new QListWidget;
    layout->addWidget(Stops);
    layout->addWidget(okCancel(this));
    connect(add, &QPushButton::clicked, this, [this] { addStop(); });
    connect(remove, &QPushButton::clicked, this, [this] { removeStop(); });
    refill();
}

void TabStopsDialog::addStop()
{
    // In the order of the kind box and also of Qt's enumeration, with Right before Centre;
    // refill() names the kinds by their number and needs that match.
    const QTextOption::TabType types[] = {QTextOption::LeftTab, QTextOption::RightTab, QTextOption::CenterTab,
                                          QTextOption::DelimiterTab};
    QTextOption::Tab tab(Position->value() * PixelsPerCm, types[std::clamp(Kind->currentIndex(), 0, 3)]);
    if (tab.type == QTextOption::DelimiterTab)
        tab.delimiter = u'.';
    // A stop within half a pixel of an old one replaces it, so setting the same position again
    // changes its kind. A hundredth of a centimetre is about 0.38 pixels: 2.51 replaces 2.50,
    // while 2.52 would stand beside it.
    tabs_.erase(std::remove_if(tabs_.begin(), tabs_.end(),
                               [&tab](const QTextOption::Tab& t) { return std::abs(t.position - tab.position) < 0.5; }),
                tabs_.end());
    tabs_.append(tab);
    std::sort(tabs_.begin(), tabs_.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    refill();
}

void TabStopsDialog::removeStop()
{
    // The row serves as an index into tabs_, which holds because refill() lists the stops one for
    // one in the same order. With nothing selected it is -1 and nothing is removed.
    const int row = Stops->currentRow();
    if (row >= 0 && row < tabs_.size())
        tabs_.removeAt(row);
    refill();
}

void TabStopsDialog::refill()
{
    Stops->clear();
    const QStringList kinds = {QStringLiteral("left"), QStringLiteral("right"), QStringLiteral("centre"), QStringLiteral("decimal")};
    for (const QTextOption::Tab& tab : tabs_)
        Stops->addItem(QStringLiteral("%1 cm, %2").arg(tab.position / PixelsPerCm, 0, 'f', 2).arg(kinds.value(int(tab.type))));
}

// ---------------------------------------------------------------- page layout

PageLayoutDialog::PageLayoutDialog(const rtf::PageSetup& page, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Page Layout"));
    auto* form = new QFormLayout(this);
    Paper = new QComboBox;
    for (const PaperSize& paper : Papers)
        Paper->addItem(QString::fromLatin1(paper.name));
    Paper->addItem(QStringLiteral("Custom"));
    Orientation = new QComboBox;
    Orientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
    // Judged by the sides and not by the page's own flag; page() derives the flag the same way.
    const bool landscape = page.paperWidth > page.paperHeight;
    Orientation->setCurrentIndex(landscape ? 1 : 0);
    PaperWidth = lengthBox(page.paperWidth / TwipsPerCm, 5, 100);
    PaperHeight = lengthBox(page.paperHeight / TwipsPerCm, 5, 100);
    MarginLeft = lengthBox(page.marginLeft / TwipsPerCm, 0, 20);
    MarginRight = lengthBox(page.marginRight / TwipsPerCm, 0, 20);
    MarginTop = lengthBox(page.marginTop / TwipsPerCm, 0, 20);
    MarginBottom = lengthBox(page.marginBottom / TwipsPerCm, 0, 20);
    HeaderDistance = lengthBox(page.headerDistance / TwipsPerCm, 0, 20);
    FooterDistance = lengthBox(page.footerDistance / TwipsPerCm, 0, 20);
    // With the sides sorted, a landscape page matches the portrait table: 16838 by 11906 is still
    // A4.
    const int shortSide = std::min(page.paperWidth, page.paperHeight);
    const int longSide = std::max(page.paperWidth, page.paperHeight);
    int chosen = int(std::size(Papers));
    for (int i = 0; i < int(std::size(Papers)); ++i) {
        // 60 twips are about a millimetre, which lets through sizes that were rounded in another
        // unit.
        if (std::abs(Papers[i].width - shortSide) < 60 && std::abs(Papers[i].height - longSide) < 60)
            chosen = i;
    }
    Paper->setCurrentIndex(chosen);
    form->addRow(QStringLiteral("Paper:"), Paper);
    form->addRow(QStringLiteral("Orientation:"), Orientation);
    form->addRow(QStringLiteral("Width:"), PaperWidth);
    form->addRow(QStringLiteral("Height:"), PaperHeight);
    form->addRow(QStringLiteral("Left margin:"), MarginLeft);
    form->addRow(QStringLiteral("Right margin:"), MarginRight);
    form->addRow(QStringLiteral("Top margin:"), MarginTop);
    form->addRow(QStringLiteral("Bottom margin:"), MarginBottom);
    form->addRow(QStringLiteral("Header from edge:"), HeaderDistance);
    form->addRow(QStringLiteral("Footer from edge:"), FooterDistance);
    form->addRow(okCancel(this));
    // Connected after the first values are in place, so that filling the boxes does not run
    // paperChosen() and put the table's size over the page's own.
    connect(Paper, &QComboBox::currentIndexChanged, this, [this] { paperChosen(); });
    connect(Orientation, &QComboBox::currentIndexChanged, this, [this] { paperChosen(); });
}

// A listed paper sets both size boxes and locks them. Custom unlocks them and keeps what they
// show, turned round if the orientation asks for it.
void PageLayoutDialog::paperChosen()
{
    const int index = Paper->currentIndex();
    const bool custom = index >= int(std::size(Papers));
    PaperWidth->setEnabled(custom);
    PaperHeight->setEnabled(custom);
    double width = PaperWidth->value(), height = PaperHeight->value();
    if (!custom) {
        width = Papers[index].width / TwipsPerCm;
        height = Papers[index].height / TwipsPerCm;
    }
    const bool landscape = Orientation->currentIndex() == 1;
    // For A4 with Landscape, 21.0 is not wider than 29.7, so the sides change places. Sides that
    // already fit stay, so a second run changes nothing.
    if (landscape != (width > height))
        std::swap(width, height);
    PaperWidth->setValue(width);
    PaperHeight->setValue(height);
}

rtf::PageSetup PageLayoutDialog::page() const
{
    rtf::PageSetup page;
    // Rounded to the nearest twip: a plain conversion to int would turn 21.00 cm, about 11905.5
    // twips, into 11905.
    auto twips = [](const QDoubleSpinBox* box) { return int(std::lround(box->value() * TwipsPerCm)); };
    page.paperWidth = twips(PaperWidth);
    page.paperHeight = twips(PaperHeight);
    // Follows from the sides, so the flag agrees with them even if custom sides were typed against
    // the chosen orientation.
    page.landscape = page.paperWidth > page.paperHeight;
    page.marginLeft = twips(MarginLeft);
    page.marginRight = twips(MarginRight);
    page.marginTop = twips(MarginTop);
    page.marginBottom = twips(MarginBottom);
    page.headerDistance = twips(HeaderDistance);
    page.footerDistance = twips(FooterDistance);
    return page;
}

// ---------------------------------------------------------------- table

TableDialog::TableDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Insert Table"));
    auto* form = new QFormLayout(this);
    Rows = new QSpinBox;
    // Rows and columns have the bounds that Editor::insertTable() clamps to, so a chosen size
    // passes through unchanged.
    Rows->setRange(1, 500);
    Rows->setValue(2);
    Columns = new QSpinBox;
    Columns->setRange(1, 20);
    Columns->setValue(3);
    form->addRow(QStringLiteral("Rows:"), Rows);
    form->addRow(QStringLiteral("Columns:"), Columns);
    form->addRow(okCancel(this));
}

// ---------------------------------------------------------------- symbol

SymbolDialog::SymbolDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Symbol"));
    auto* grid = new QGridLayout(this);
    QString symbols = QStringLiteral("\u20ac\u00a3\u00a9\u00ae\u2122\u00b0\u00b1\u00d7\u00f7\u00bd\u00bc\u00be\u00b2\u00b3"
                                     "\u00b5\u00a7\u00b6\u2022\u2026\u2013\u2014\u2018\u2019\u201c\u201d\u00ab\u00bb\u2190"
                                     "\u2192\u2191\u2193\u2264\u2265\u2260\u221e\u2713\u03b1\u03b2\u03b3\u03b4\u00bf\u00a1");
    for (char16_t c = 0xC0; c <= 0xFF; ++c)
        symbols += QChar(c);
    // One UTF-16 unit to a button, which works because these symbols all lie in the basic plane;
    // one outside it would be split in two.
    for (int i = 0; i < symbols.size(); ++i) {
        auto* button = new QToolButton;
        const QString symbol = symbols.mid(i, 1);
        button->setText(symbol);
        button->setMinimumSize(28, 28);
        // The symbol is captured by value, since the local string is gone when the button is
        // clicked.
        connect(button, &QToolButton::clicked, this, [this, symbol] { choose(symbol); });
        grid->addWidget(button, i / 16, i % 16);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // rowCount() is read once the buttons are placed, so Cancel gets a new row below them, under
    // the last four columns.
    grid->addWidget(cancel, grid->rowCount(), 12, 1, 4);
}

void SymbolDialog::choose(const QString& symbol)
{
    // Stored before accept() ends the dialog, for the caller to read; after Cancel it is still
    // empty.
    symbol_ = symbol;
    accept();
}

}  // namespace wordproc
