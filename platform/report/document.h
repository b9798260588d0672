#pragma once

#include "platform/report/pagesetup.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextDocument;

namespace report {

// A line of laid-out rich text: where it lies in its document (millimetres
// from the document's top) and its text.
struct RichLine {
    double top = 0;
    double bottom = 0;
    QString text;
};

// One thing printed on a page, placed in millimetres from the paper's
// top-left corner.
struct Item {
    enum class Kind { Text, Line, Rectangle, RoundedRectangle, Ellipse, Picture, RichText };

    Kind kind = Kind::Text;
    QRectF rect;  // a line runs from rect's top-left to its bottom-right

    // Text: one line, aligned in rect (no wrapping happens when painting).
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QColor colour = Qt::black;

    // Lines and shapes: the outline (width 0: none) and the fill.
    double penWidth = 0;  // millimetres
    QColor fill;          // invalid: not filled

    QImage image;

    // Rich text: the part of the laid-out document from sliceTop, rect's
    // height long (in millimetres of the document laid out at rect's width,
    // on the layout's reference device).
    std::shared_ptr<QTextDocument> document;
    std::shared_ptr<const std::vector<RichLine>> richLines;
    double sliceTop = 0;
    // The rich text lines that lie in the slice.
    std::vector<RichLine> linesInSlice() const;
};

struct Page {
    std::vector<Item> items;
};

// What an item found on the pages is, and where.
struct Found {
    int page = 0;  // from 0
    Item item;
};

// A laid-out report: its pages, ready to preview, print, write as PDF or
// read back as text.
class Document {
public:
    PageSetup setup;
    QString title;  // the print job's name (empty: "Kestrix Print Preview")
    std::vector<Page> pages;
    // Problems met while laying out that did not stop it (a picture that
    // could not be read); shown once when the document is previewed or printed.
    QStringList warnings;

    int pageCount() const { return int(pages.size()); }

    // Paints page `index` on a painter whose device is the paper (its
    // top-left corner is the paper's), at the device's resolution.
    void paintPage(QPainter& painter, int index) const;

    // The pages as text: one line per item, top to bottom then left to
    // right, with its position in millimetres (one decimal), e.g.
    //     === page 1 of 2 ===
    //     [12.7,40.0 60.0x5.0] L "Account: 1234"
    //     [12.7,48.0 184.6x0.0] line 0.3
    // Texts keep their line of text as printed; alignment is L, C or R.
    QString toText() const;
    // The texts of one page in the same order, without positions.
    QStringList texts(int page) const;
    // Every text of every page, in order.
    QStringList allTexts() const;
    // The first text item whose text equals `text` (or, with `startsWith`,
    // begins with it).
    std::optional<Found> findText(const QString& text, bool startsWith = false) const;
};

// The same layout as one line of toText().
QString describe(const Item& item);

}  // namespace report
