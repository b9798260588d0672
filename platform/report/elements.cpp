/*
 * Turns report elements into positioned items for a page. A layout() call first asks
 * shouldPrint(), then works out the content for the row, appends items in the order they are to be
 * painted, and returns the bottom edge the element reaches, or 0 when it does not print. Text and
 * rich text may stretch past their rect, so callers must go by the returned edge. The functions in
 * `format` build the converters that turn a value into printed text.
 */
#include "platform/report/elements.h"

#include "platform/money.h"
#include "platform/report/measure.h"
#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"
#include "platform/ui/dates.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImageReader>
#include <QLocale>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace report {

// The closing control character keeps the two marks apart: without it, the page number's mark
// would also be found at the start of the page count's.
const QString kPageNumber = QStringLiteral("\x01PAGE\x01");
const QString kPageCount = QStringLiteral("\x01PAGES\x01");

namespace {

Item shapeItem(Item::Kind kind, const QRectF& rect, double penWidth, const QColor& colour, const QColor& fill)
{
    Item item;
    item.kind = kind;
    item.rect = rect;
    item.penWidth = penWidth;
    item.colour = colour;
    item.fill = fill;
    return item;
}

Item lineItem(const QPointF& from, const QPointF& to, double width, const QColor& colour)
{
    // The rect serves as two points. From (50,20) to (10,30) it has a width of -40, and its
    // bottomRight() still gives back the second point, so it must not be normalised.
    return shapeItem(Item::Kind::Line, QRectF(from, to), width, colour, QColor());
}

bool shouldPrint(const Element& element, const Row& row)
{
    // printIf is not called for an element that is not visible, and an element without one prints
    // for every row.
    return element.visible && (!element.printIf || element.printIf(row));
}

// Where the first of `count` lines of `lineHeight` starts in a box of
// `height`, by the vertical alignment.
double firstLineTop(Qt::Alignment alignment, double height, double textHeight)
{
    // With a height of 20 and text 8 high, the bottom gives 12 and the centre 6. Text taller than
    // the box gives a negative start, so it begins above the box.
    if (alignment & Qt::AlignBottom)
        return height - textHeight;
    if (alignment & Qt::AlignVCenter)
        return (height - textHeight) / 2;
    return 0;
}

}  // namespace

double TextElement::layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList&)
{
    if (!shouldPrint(*this, row))
        return 0;
    // Stretching implies wrapping, since the box grows by the lines that wrapping makes.
    const bool wrap = wordWrap || stretch;
    QStringList lines = measure.lines(font, textFor(row), wrap ? rect.width() : 0);
    const double lineHeight = measure.lineHeight(font);
    const double textHeight = lineHeight * double(lines.size());
    const double height = stretch ? std::max(rect.height(), textHeight) : rect.height();
    if (!stretch) {
        // A box keeps its size: lines below it do not print (the first always does).
        const auto fitting = std::max<qsizetype>(1, qsizetype((height + 0.01) / lineHeight));
        // A height of 12 with lines of 5 leaves room for 2 lines. The added 0.01 keeps a line that
        // fits exactly from being lost to rounding.
        if (lines.size() > fitting)
            lines = lines.mid(0, fitting);
    }
    const QRectF box(rect.topLeft(), QSizeF(rect.width(), height));

    const QColor rowColour = colourFor ? colourFor(row) : QColor();
    // An invalid colour from colourFor means the row has no colour of its own, and the element's
    // colour is used.
    const QColor& ink = rowColour.isValid() ? rowColour : colour;
    // The background goes in before the text and the frame after it, because items paint in the
    // order they were added.
    if (background.isValid())
        items.push_back(shapeItem(Item::Kind::Rectangle, box, 0, QColor(), background));
    // The text height is taken again from the lines that are left after the cut, so alignment goes
    // by what prints: two lines of 5 in a box of 12 start at 2 when aligned to the bottom.
    // Stretched text starts at the top whatever its alignment.
    double top = box.top() + (stretch ? 0 : firstLineTop(alignment, height, lineHeight * double(lines.size())));
    for (const QString& line : lines) {
        // An empty line makes no item but still moves the next line down.
        if (!line.isEmpty()) {
            Item item;
            item.kind = Item::Kind::Text;
            item.rect = QRectF(box.left(), top, box.width(), lineHeight);
            item.text = line;
            item.font = font;
            item.colour = ink;
            // The vertical alignment has been used up in placing the lines, so the item keeps just
            // the horizontal part.
            item.alignment = alignment & Qt::AlignHorizontal_Mask;
            items.push_back(std::move(item));
        }
        top += lineHeight;
    }
    if (frame & FrameTop)
        items.push_back(lineItem(box.topLeft(), box.topRight(), frameWidth, frameColour));
    if (frame & FrameBottom)
        items.push_back(lineItem(box.bottomLeft(), box.bottomRight(), frameWidth, frameColour));
    if (frame & FrameLeft)
        items.push_back(lineItem(box.topLeft(), box.bottomLeft(), frameWidth, frameColour));
    if (frame & FrameRight)
        items.push_back(lineItem(box.topRight(), box.bottomRight(), frameWidth, frameColour));
    return box.bottom();
}

double LineElement::layout(const Row& row, Measure&, std::vector<Item>& items, QStringList&)
{
    if (!shouldPrint(*this, row))
        return 0;
    items.push_back(lineItem(rect.topLeft(), rect.bottomRight(), width, colour));
    // A line may run upwards, so the lower of its two ends is the edge to report.
    return std::max(rect.top(), rect.bottom());
}

double ShapeElement::layout(const Row& row, Measure&, std::vector<Item>& items, QStringList&)
{
    if (!shouldPrint(*this, row))
        return 0;
    // Indexed by the value of `shape`, so this order has to match the order of that enum.
    const Item::Kind kinds[] = {Item::Kind::Rectangle, Item::Kind::RoundedRectangle, Item::Kind::Ellipse};
    const QColor rowFill = fillFor ? fillFor(row) : QColor();
    items.push_back(shapeItem(kinds[int(shape)], rect, penWidth, colour, rowFill.isValid() ? rowFill : fill));
    return rect.bottom();
}

bool PictureElement::setData(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // A failed read leaves a null image, which also drops the picture held before.
    image = reader.read();
    return !image.isNull();
}

double PictureElement::layout(const Row& row, Measure&, std::vector<Item>& items, QStringList& warnings)
{
    if (!shouldPrint(*this, row))
        return 0;
    if (data) {
        const QByteArray bytes = data(row);
        if (!bytes.isEmpty() && !setData(bytes)) {
            warnings << QStringLiteral("A picture could not be read and is left out of the document.");
            return rect.bottom();
        }
        // The image is kept in the element from row to row, so a row without data has to clear it
        // or the previous row's picture would print again.
        if (bytes.isEmpty())
            image = QImage();
    }
    if (image.isNull())
        return rect.bottom();
    QRectF placed = rect;
    if (keepAspect) {
        // The picture is scaled up or down to the largest size that fits: 400 x 200 pixels in a 50
        // x 50 rect become 50 x 25. Centring then moves it down by 12.5; otherwise it stays in the
        // top-left corner.
        QSizeF size = image.size();
        size.scale(rect.size(), Qt::KeepAspectRatio);
        placed.setSize(size);
        if (centre)
            placed.moveCenter(rect.center());
    }
    Item item;
    item.kind = Item::Kind::Picture;
    item.rect = placed;
    item.image = image;
    items.push_back(std::move(item));
    return rect.bottom();
}

double RichTextElement::layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList&)
{
    if (!shouldPrint(*this, row))
        return 0;
    const QString content = value ? value(row) : html;
    if (content.isEmpty())
        return rect.bottom();

    std::shared_ptr<QTextDocument> document;
    if (content.startsWith(QLatin1String("{\\rtf"))) {
        rtf::Document read;
        rtf::readRtf(content.toUtf8(), read);
        // `read` ends with this block, so the item gets a clone of its body that can live on.
        document.reset(read.body()->clone());
    } else {
        document = std::make_shared<QTextDocument>();
        document->setDefaultFont(font);
        if (Qt::mightBeRichText(content))
            document->setHtml(content);
        else
            document->setPlainText(content);
    }
    // Painted long after this layout and its measure are gone.
    document->documentLayout()->setPaintDevice(Measure::referenceDevice());
    // A QTextDocument has a margin of its own by default, which would move the text in from the
    // rect's edge and make it wrap earlier. Margin, device and width must be set before the lines
    // are read below, as they decide where lines break.
    document->setDocumentMargin(0);
    document->setTextWidth(Measure::toPixels(rect.width()));

    auto lines = std::make_shared<std::vector<RichLine>>();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QRectF blockRect = layout->blockBoundingRect(block);
        const QTextLayout* blockLayout = block.layout();
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            // A line's y counts from the top of its block, so the block's own place is added to
            // get the distance from the document's top.
            const double top = blockRect.top() + line.y();
            lines->push_back({Measure::toMm(top), Measure::toMm(top + line.height()),
                              block.text().mid(line.textStart(), line.textLength()).trimmed()});
        }
    }
    // Blocks come in document order, which is not top to bottom for table cells side by side: two
    // cells with lines at 10 and 15 give 10, 15, 10, 15.
    std::sort(lines->begin(), lines->end(), [](const RichLine& a, const RichLine& b) { return a.top < b.top; });

    const double documentHeight = Measure::toMm(document->size().height());
    // Without stretch, a document 35 mm high in a rect of 20 mm shows its first 20 mm: sliceTop
    // stays 0, and the rect's height ends the slice.
    const double height = stretch ? std::max(rect.height(), documentHeight) : rect.height();
    Item item;
    item.kind = Item::Kind::RichText;
    item.rect = QRectF(rect.topLeft(), QSizeF(rect.width(), height));
    item.document = std::move(document);
    item.richLines = std::move(lines);
    const double bottom = item.rect.bottom();
    items.push_back(std::move(item));
    return bottom;
}

namespace format {

Format text()
{
    return [](const QVariant& value) { return value.isNull() ? QString() : value.toString(); };
}

Format money(bool blankZero)
{
    // The flag is captured by value because the returned function outlives this call. With
    // blankZero, the amount is tested after rounding, so a fraction of a penny that rounds to
    // nothing is blank too.
    return [blankZero](const QVariant& value) {
        if (value.isNull())
            return QString();
        const Money amount = Money::fromVariant(value);
        if (blankZero && amount.roundedToPenny().isZero())
            return QString();
        return amount.toString();
    };
}

Format shortDate()
{
    return [](const QVariant& value) {
        if (value.isNull())
            return QString();
        // toDate() drops the time of day from a value that has one.
        return ui::formatDate(value.toDate());
    };
}

Format number(int decimals)
{
    return [decimals](const QVariant& value) {
        if (value.isNull())
            return QString();
        // The text does not follow the locale: a point for decimals and no thousands separators,
        // so 1234.5 with 2 decimals gives 1234.50. Null stays blank instead of turning into 0.00.
        return QString::number(value.toDouble(), 'f', decimals);
    };
}

}  // namespace format

}  // namespace report
