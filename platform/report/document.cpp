/*
 * Turns a laid-out report into text and paints its pages. For text, the items of a page become
 * entries sorted into reading order, from which toText() takes the full lines and texts() the bare
 * wording. Painting instead follows the stored order of the items, so later items cover earlier
 * ones. Both ways treat rich text as a slice of a longer document, starting at sliceTop and as
 * high as the item's rect.
 */
#include "platform/report/document.h"

#include "platform/report/measure.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>

namespace report {

namespace {

QString mm(double value)
{
    return QString::number(value, 'f', 1);
}

QString position(const QRectF& rect)
{
    return QStringLiteral("[%1,%2 %3x%4]").arg(mm(rect.left()), mm(rect.top()), mm(rect.width()), mm(rect.height()));
}

QChar alignmentLetter(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return QLatin1Char('R');
    if (alignment & Qt::AlignHCenter)
        return QLatin1Char('C');
    if (alignment & Qt::AlignJustify)
        return QLatin1Char('J');
    return QLatin1Char('L');
}

QString quoted(const QString& text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// One printed line of a page as the text rendering shows it.
struct Entry {
    double top;
    double left;
    QString line;
    // Stays unset for lines, shapes and pictures, which is how texts() knows to leave them out.
    std::optional<QString> text;
};

std::vector<Entry> entries(const Page& page)
{
    std::vector<Entry> result;
    for (const Item& item : page.items) {
        if (item.kind == Item::Kind::RichText) {
            for (const RichLine& line : item.linesInSlice()) {
                // Moves a line from document to page coordinates: with the rect's top at 20, a
                // slice from 100 and a line at 105, the line lies at 25 on the page.
                const QRectF rect(item.rect.left(), item.rect.top() + line.top - item.sliceTop, item.rect.width(),
                                  line.bottom - line.top);
                result.push_back({rect.top(), rect.left(), position(rect) + QLatin1String(" rich ") + quoted(line.text),
                                  line.text});
            }
            continue;
        }
        const QString line = describe(item);
        std::optional<QString> text;
        if (item.kind == Item::Kind::Text)
            text = item.text;
        // A line may be drawn upwards, which makes its rect's height negative, so the higher of
        // its two ends decides where it sorts.
        result.push_back({std::min(item.rect.top(), item.rect.bottom()), item.rect.left(), line, text});
    }
    // Top to bottom, then left to right; within a tenth of a millimetre is the same line.
    std::stable_sort(result.begin(), result.end(), [](const Entry& a, const Entry& b) {
        // Positions are rounded to whole tenths rather than compared by their difference, which
        // keeps the ordering consistent, as the sort requires. Tops of 40.02 and 40.04 both become
        // 400, so the left edges decide. Entries equal in both keep their order on the page,
        // because the sort is stable.
        const long long ay = std::llround(a.top * 10), by = std::llround(b.top * 10);
        if (ay != by)
            return ay < by;
        return std::llround(a.left * 10) < std::llround(b.left * 10);
    });
    return result;
}

QRectF toPixels(const QRectF& rect, double xScale, double yScale)
{
    return QRectF(rect.left() * xScale, rect.top() * yScale, rect.width() * xScale, rect.height() * yScale);
}

}  // namespace

// Picks the lines that lie wholly within the slice; one cut by an edge is left out. In a slice
// from 100 to 150, a line from 145 to 152 does not count. The 0.001 allows for rounding where a
// line ends exactly on the edge.
std::vector<RichLine> Item::linesInSlice() const
{
    std::vector<RichLine> result;
    if (!richLines)
        return result;
    const double bottom = sliceTop + rect.height();
    for (const RichLine& line : *richLines) {
        if (line.top >= sliceTop - 0.001 && line.bottom <= bottom + 0.001)
            result.push_back(line);
    }
    return result;
}

QString describe(const Item& item)
{
    switch (item.kind) {
    case Item::Kind::Text:
        return position(item.rect) + QLatin1Char(' ') + alignmentLetter(item.alignment) + QLatin1Char(' ') +
               quoted(item.text);
    case Item::Kind::Line:
        // Gives both ends instead of a corner and a size, so a line running up or to the left
        // shows its direction.
        return QStringLiteral("[%1,%2 -> %3,%4] line %5")
            .arg(mm(item.rect.left()), mm(item.rect.top()), mm(item.rect.right()), mm(item.rect.bottom()),
                 mm(item.penWidth));
    case Item::Kind::Rectangle:
    case Item::Kind::RoundedRectangle:
    case Item::Kind::Ellipse: {
        static const char* names[] = {"box", "rounded box", "ellipse"};
        // The kind's distance from Rectangle picks the name, so these three kinds must stay
        // together and in this order in the enum: RoundedRectangle is 1 past Rectangle and reads
        // "rounded box".
        QString line = position(item.rect) + QLatin1Char(' ') +
                       QLatin1String(names[int(item.kind) - int(Item::Kind::Rectangle)]);
        if (item.fill.isValid())
            line += QLatin1String(" filled ") + item.fill.name();
        return line;
    }
    case Item::Kind::Picture:
        return position(item.rect) + QStringLiteral(" picture %1x%2").arg(item.image.width()).arg(item.image.height());
    case Item::Kind::RichText: {
        // toText() does not come through here for rich text, since entries() lists its lines one
        // by one. A direct caller gets the slice's lines joined in one quoted text.
        QStringList lines;
        for (const RichLine& line : item.linesInSlice())
            lines << line.text;
        return position(item.rect) + QLatin1String(" rich ") + quoted(lines.join(QLatin1Char('\n')));
    }
    }
    return {};
}

QString Document::toText() const
{
    QString result;
    for (int i = 0; i < pageCount(); ++i) {
        result += QStringLiteral("=== page %1 of %2 ===\n").arg(i + 1).arg(pageCount());
        for (const Entry& entry : entries(pages[size_t(i)]))
            result += entry.line + QLatin1Char('\n');
    }
    return result;
}

QStringList Document::texts(int page) const
{
    QStringList result;
    // at() throws std::out_of_range for a page that does not exist.
    for (const Entry& entry : entries(pages.at(size_t(page)))) {
        if (entry.text)
            result << *entry.text;
    }
    return result;
}

QStringList Document::allTexts() const
{
    QStringList result;
    for (int i = 0; i < pageCount(); ++i)
        result << texts(i);
    return result;
}

// Searches the pages in order and the items in their stored order, not the reading order of
// texts(). Rich text is not searched. The item found is returned as a copy, so it does not depend
// on the document living on.
std::optional<Found> Document::findText(const QString& text, bool startsWith) const
{
    for (int i = 0; i < pageCount(); ++i) {
        for (const Item& item : pages[size_t(i)].items) {
            if (item.kind == Item::Kind::Text && (startsWith ? item.text.startsWith(text) : item.text == text))
                return Found{i, item};
        }
    }
    return std::nullopt;
}

void Document::paintPage(QPainter& painter, int index) const
{
    const Page& page = pages.at(size_t(index));
    QPaintDevice* device = painter.device();
    // Horizontal and vertical scales are kept apart because a device may have a different
    // resolution in each direction.
    const double xScale = device->logicalDpiX() / kMmPerInch;
    const double yScale = device->logicalDpiY() / kMmPerInch;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Item& item : page.items) {
        const QRectF rect = toPixels(item.rect, xScale, yScale);
        QPen pen(item.colour);
        // A thin outline is raised to one pixel so that it still shows: at 3 pixels per
        // millimetre, a 0.1 mm pen would be 0.3 pixels wide. A width of 0 means no outline and
        // gets no pen at all.
        pen.setWidthF(std::max(item.penWidth * xScale, 1.0));
        painter.setPen(item.penWidth > 0 ? pen : QPen(Qt::NoPen));
        painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        switch (item.kind) {
        case Item::Kind::Text:
            // Text items usually have no pen width, so the pen set above would draw nothing; the
            // text needs one in its own colour.
            painter.setPen(item.colour);
            painter.setFont(item.font);
            // The rect is the height of one line, and the text is centred in it. TextDontClip lets
            // text that runs past the rect print in full.
            painter.drawText(rect, int(item.alignment | Qt::AlignVCenter) | Qt::TextSingleLine | Qt::TextDontClip,
                             item.text);
            break;
        case Item::Kind::Line:
            painter.drawLine(rect.topLeft(), rect.bottomRight());
            break;
        case Item::Kind::Rectangle:
            painter.drawRect(rect);
            break;
        case Item::Kind::RoundedRectangle:
            painter.drawRoundedRect(rect, 2 * xScale, 2 * yScale);
            break;
        case Item::Kind::Ellipse:
            painter.drawEllipse(rect);
            break;
        case Item::Kind::Picture:
            painter.drawImage(rect, item.image);
            break;
        case Item::Kind::RichText: {
            // The document was laid out on the reference device: scale it to this one.
            painter.save();
            painter.translate(rect.topLeft());
            painter.scale(device->logicalDpiX() / Measure::kDpi, device->logicalDpiY() / Measure::kDpi);
            // From here on, lengths are pixels of the reference device. Moving up by the slice's
            // top brings that point of the document to the rect's corner, and the rectangle given
            // to drawContents() clips away what lies before and after the slice.
            const double top = Measure::toPixels(item.sliceTop);
            painter.translate(0, -top);
            item.document->drawContents(&painter, QRectF(0, top, Measure::toPixels(item.rect.width()),
                                                         Measure::toPixels(item.rect.height())));
            painter.restore();
            break;
        }
        }
    }
    painter.restore();
}

}  // namespace report
