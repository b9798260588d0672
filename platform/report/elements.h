#pragma once

#include "platform/report/datasource.h"
#include "platform/report/document.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace report {

class Measure;

// Placeholders a text may hold for the page it ends up on; they are filled
// once the whole report is laid out ("Page " + kPageNumber + " of " + kPageCount).
extern const QString kPageNumber;
extern const QString kPageCount;

// Something a band prints. Its rect is in millimetres from the band's
// top-left corner (the left margin, the band's top).
class Element {
public:
    virtual ~Element() = default;

    QRectF rect;
    bool visible = true;
    // When set, asked each time the band prints: false leaves the element out.
    std::function<bool(const Row&)> printIf;

    // Moves the element down (a negative distance moves it up).
    void moveDown(double mm) { rect.translate(0, mm); }

    // Internal to the layout: appends the element's items for one printing
    // of its band (placed relative to the band's top-left corner); answers
    // how far down the band they reach.
    virtual double layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList& warnings) = 0;

protected:
    explicit Element(const QRectF& r) : rect(r) {}
};

// Which sides of a text's box are drawn.
enum FrameSide { FrameNone = 0, FrameTop = 1, FrameBottom = 2, FrameLeft = 4, FrameRight = 8, FrameAll = 15 };

// Text: fixed, or computed from the row as the band prints (a field, an
// expression). "\n" breaks lines. A stretching text wraps at its width and
// grows its band to show every line; any other text keeps its box.
class TextElement : public Element {
public:
    TextElement(const QRectF& r, const QString& fixedText) : Element(r), text(fixedText) {}

    QString text;
    std::function<QString(const Row&)> value;  // when set, replaces text as the band prints
    QFont font;
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false;
    bool stretch = false;  // implies wrapping at the box's width
    int frame = FrameNone;
    double frameWidth = fromDesignPixels(1);
    QColor frameColour = Qt::black;
    QColor background;  // invalid: none
    // When set, the text's colour for the row as the band prints (a row's
    // colour in a grid's printout); an invalid colour keeps the element's own.
    std::function<QColor(const Row&)> colourFor;

    void setLines(const QStringList& lines) { text = lines.join(QLatin1Char('\n')); }
    // The text it prints for `row`.
    QString textFor(const Row& row) const { return value ? value(row) : text; }

    double layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList& warnings) override;
};

// A straight line from one point to another (relative to the band).
class LineElement : public Element {
public:
    LineElement(const QPointF& from, const QPointF& to) : Element(QRectF(from, to)) {}
    double width = fromDesignPixels(1);
    QColor colour = Qt::black;

    double layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList& warnings) override;
};

// A rectangle, rounded rectangle or ellipse, outlined and optionally filled;
// one that stretches takes the full height of its band as printed.
class ShapeElement : public Element {
public:
    enum class Shape { Rectangle, RoundedRectangle, Ellipse };
    ShapeElement(const QRectF& r, Shape s) : Element(r), shape(s) {}

    Shape shape;
    double penWidth = fromDesignPixels(1);  // 0: no outline
    QColor colour = Qt::black;
    QColor fill;  // invalid: not filled
    // When set, the fill for the row as the band prints; an invalid colour
    // keeps the element's own.
    std::function<QColor(const Row&)> fillFor;
    bool stretchToBand = false;

    double layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList& warnings) override;
};

// A picture in its box, scaled to fit and kept in proportion (or stretched
// to the box). A picture that cannot be read prints nothing and leaves a
// warning on the document.
class PictureElement : public Element {
public:
    explicit PictureElement(const QRectF& r) : Element(r) {}

    QImage image;
    // When set, the picture's file contents for the row (PNG, JPEG, BMP...).
    std::function<QByteArray(const Row&)> data;
    bool keepAspect = true;
    bool centre = true;

    // Reads a picture's file contents; false (and no picture) when it cannot.
    bool setData(const QByteArray& bytes);

    double layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList& warnings) override;
};

// Formatted text (RTF, HTML or plain text) laid out at the box's width. It
// grows its band when `stretch` is on, and may then run over pages.
class RichTextElement : public Element {
public:
    explicit RichTextElement(const QRectF& r) : Element(r) {}

    QString html;
    std::function<QString(const Row&)> value;  // when set, the RTF, HTML or text for the row
    QFont font;  // the default font of the document
    bool stretch = true;

    double layout(const Row& row, Measure& measure, std::vector<Item>& items, QStringList& warnings) override;
};

// Formats for field values, as texts print them.
namespace format {
using Format = std::function<QString(const QVariant&)>;
// The value as text; null as empty.
Format text();
// The workstation's currency format ("%m"); null as empty; with
// blankZero, a zero amount prints empty too.
Format money(bool blankZero = false);
// The workstation's short date format; null as empty.
Format shortDate();
// A number with `decimals` decimals ("%8.2f" is number(2)); null as empty.
Format number(int decimals);
}  // namespace format

}  // namespace report
