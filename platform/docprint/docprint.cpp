/*
 * Turns a word-processor document into report pages made of rich-text items, and picks pages out
 * of the result. The header and footer are measured first, since their heights decide how much
 * room the body gets; the body is then paginated as one text at that height. Each page's body item
 * points to that same shared text and differs only in where its slice begins, while headers and
 * footers are cloned afresh for each page because their page numbers differ. Positions in the
 * items are millimetres; Qt's layout works in pixels of the reference device, and Measure converts
 * between the two.
 */
#include "platform/docprint/docprint.h"

#include "platform/report/measure.h"
#include "platform/rtf/document.h"
#include "platform/rtf/textprops.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace docprint {

namespace {

using report::Measure;

// A twip is 1/1440 inch, so 1440 twips give 25.4 mm.
double twipsToMm(int twips)
{
    return twips * 25.4 / 1440.0;
}

// Works on a clone because the source is const and the fields, width and device are changed here.
// The margin is set to 0 so that Qt's default document margin does not shift the text inside its
// rectangle, and the device is set so that lines break by its metrics rather than the screen's.
std::shared_ptr<QTextDocument> cloneFor(const QTextDocument* text, QPaintDevice* device, double widthPixels)
{
    std::shared_ptr<QTextDocument> copy(text->clone());
    copy->setUndoRedoEnabled(false);
    copy->setDocumentMargin(0);
    copy->documentLayout()->setPaintDevice(device);
    copy->setTextWidth(widthPixels);
    return copy;
}

// Puts what each page field shows on `page` of `pageCount` in place of its
// text, in the blocks from `first` to `last` (all when invalid).
void fillPageFields(QTextDocument& text, int page, int pageCount, QTextBlock first = {}, QTextBlock last = {})
{
    // Edits are collected first and made after the walk, because inserting text while iterating
    // would disturb the block and fragment iterators.
    QList<std::pair<QTextCursor, QString>> changes;
    // The block after `last` ends the walk; when `last` is the final block this is invalid and the
    // walk runs to the end of the text.
    const QTextBlock end = last.isValid() ? last.next() : QTextBlock();
    for (QTextBlock block = first.isValid() ? first : text.begin(); block.isValid() && block != end; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(rtf::FieldInstruction))
                continue;
            // No value means the instruction is not a page field, so its stored text stays. Text
            // that is already right is left alone too, which spares a new layout.
            const auto value = rtf::pageFieldValue(format.property(rtf::FieldInstruction).toString(), page, pageCount);
            if (!value || *value == fragment.text())
                continue;
            // The cursor selects the whole fragment, so insertText replaces it; passing the
            // cursor's own format keeps the field's look and its instruction property.
            QTextCursor cursor(&text);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            changes.append({cursor, *value});
        }
    }
    // Later changes first, so the earlier positions stay right.
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        change->first.insertText(change->second, change->first.charFormat());
}

// Lets layOut skip the per-block pass, and the second page count, for a body without fields.
bool hasFields(const QTextDocument& text)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().hasProperty(rtf::FieldInstruction))
                return true;
        }
    }
    return false;
}

// The laid-out lines of a text, in millimetres from its top.
std::shared_ptr<std::vector<report::RichLine>> linesOf(const QTextDocument& text)
{
    auto lines = std::make_shared<std::vector<report::RichLine>>();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        // Line positions are relative to their block, so the block's top is added to get positions
        // within the whole text.
        const double top = text.documentLayout()->blockBoundingRect(block).top();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines->push_back({Measure::toMm(top + line.y()), Measure::toMm(top + line.y() + line.height()),
                              block.text().mid(line.textStart(), line.textLength()).trimmed()});
        }
    }
    // Blocks follow document order, which is not top-to-bottom order when table cells stand side
    // by side. The stable sort keeps document order among lines with the same top.
    std::stable_sort(lines->begin(), lines->end(), [](const auto& a, const auto& b) { return a.top < b.top; });
    return lines;
}

// `sliceTop` is how far down the text, in millimetres, the item's rectangle begins: 0 for headers
// and footers, a multiple of the body height for body pages.
report::Item richItem(const QRectF& rect, std::shared_ptr<QTextDocument> text,
                      std::shared_ptr<std::vector<report::RichLine>> lines, double sliceTop)
{
    report::Item item;
    item.kind = report::Item::Kind::RichText;
    item.rect = rect;
    item.document = std::move(text);
    item.richLines = std::move(lines);
    item.sliceTop = sliceTop;
    return item;
}

// Sizes are compared upright, so a landscape sheet is transposed first and its direction kept in
// `orientation`. The margins are passed on as the document gives them, without turning.
report::PageSetup pageSetupFor(const rtf::PageSetup& page)
{
    report::PageSetup setup;
    const QSizeF paper(twipsToMm(page.paperWidth), twipsToMm(page.paperHeight));
    const bool turned = paper.width() > paper.height();
    setup.orientation = turned ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QSizeF upright = turned ? paper.transposed() : paper;
    // Whole twips rarely hit a paper size exactly, so less than 1 mm off in both directions counts
    // as a match: 11906 x 16838 twips is about 210.01 x 297.00 mm and is taken as A4.
    auto near = [&upright](const QSizeF& size) {
        return std::abs(size.width() - upright.width()) < 1 && std::abs(size.height() - upright.height()) < 1;
    };
    if (near(QSizeF(210, 297)))
        setup.paper = report::Paper::A4;
    else if (near(QSizeF(215.9, 279.4)))
        setup.paper = report::Paper::Letter;
    else {
        setup.paper = report::Paper::Custom;
        setup.customSize = upright;
    }
    setup.margins = QMarginsF(twipsToMm(page.marginLeft), twipsToMm(page.marginTop), twipsToMm(page.marginRight),
                              twipsToMm(page.marginBottom));
    return setup;
}

// `page` counts from 0 here, unlike the 1-based numbers given to fillPageFields.
bool showsHeaderFooter(rtf::HeaderFooterPages pages, int page)
{
    switch (pages) {
    case rtf::HeaderFooterPages::Never: return false;
    case rtf::HeaderFooterPages::NotFirstPage: return page > 0;
    case rtf::HeaderFooterPages::OnlyFirstPage: return page == 0;
    default: return true;
    }
}

}  // namespace

// The steps depend on each other: header and footer heights, then body height, then pagination,
// then body fields, then line positions. Moving one earlier would use sizes that are not yet
// final.
report::Document layOut(const rtf::Document& document, const QString& title)
{
    // The laid-out texts keep their device for painting later.
    QPaintDevice* device = Measure::referenceDevice();
    const rtf::PageSetup& page = document.page;
    report::Document out;
    out.title = title;
    out.setup = pageSetupFor(page);

    const double paperHeight = twipsToMm(page.paperHeight);
    const double left = twipsToMm(page.marginLeft);
    // At least 20 mm wide, so that margins wider than the paper cannot give a zero or negative
    // text width.
    const double width = std::max(twipsToMm(page.paperWidth - page.marginLeft - page.marginRight), 20.0);
    const double widthPixels = Measure::toPixels(width);
    const double headerTop = twipsToMm(page.headerDistance);
    const double footerBottom = paperHeight - twipsToMm(page.footerDistance);

    // A header or footer taller than its margin pushes the body in.
    double top = twipsToMm(page.marginTop);
    // With the header 12.7 mm from the edge and 20 mm tall, a 25.4 mm top margin grows to 32.7 mm.
    // This is settled once for the document, so the body has the same height on each page, even
    // where the header or footer is not shown.
    double bottom = paperHeight - twipsToMm(page.marginBottom);
    const bool headerFooter = document.headerFooterPages != rtf::HeaderFooterPages::Never;
    if (headerFooter && !document.header()->isEmpty())
        top = std::max(top, headerTop + Measure::toMm(cloneFor(document.header(), device, widthPixels)->size().height()));
    // The footer grows upwards from its distance to the paper's edge. On 297 mm paper with 12.7 mm
    // distance and 20 mm height it starts at 264.3 mm, which wins over a 25.4 mm margin ending the
    // body at 271.6 mm.
    if (headerFooter && !document.footer()->isEmpty())
        bottom = std::min(bottom, footerBottom - Measure::toMm(cloneFor(document.footer(), device, widthPixels)->size().height()));
    const double height = std::max(bottom - top, 20.0);

    const std::shared_ptr<QTextDocument> body = cloneFor(document.body(), device, widthPixels);
    // Giving the text a page height makes Qt break it into pages, so pageCount() below counts
    // slices of exactly `height`.
    body->setPageSize(QSizeF(widthPixels, Measure::toPixels(height)));
    int pageCount = std::max(1, body->pageCount());
    const double pageHeightPixels = Measure::toPixels(height);
    if (hasFields(*body)) {
        // Page fields in the body show the page they fall on.
        for (QTextBlock block = body->begin(); block.isValid(); block = block.next()) {
            // The block's top decides the page for all fields in that block. With pages 1000
            // pixels high, a top of 1999.5 becomes 2000.5 / 1000, cut to 2, plus 1: page 3.
            // Without the extra pixel it would be page 2.
            const double y = body->documentLayout()->blockBoundingRect(block).top();
            // The layout places a page's first line a hair above the page's top.
            fillPageFields(*body, int((y + 1) / pageHeightPixels) + 1, pageCount, block, block);
        }
        // Filled-in numbers can be wider or narrower than the old text and move line breaks, so
        // the pages are counted again.
        pageCount = std::max(1, body->pageCount());
    }
    // Taken after the fields are filled, so that the line texts and positions match what is
    // painted.
    const auto bodyLines = linesOf(*body);

    for (int index = 0; index < pageCount; ++index) {
        report::Page sheet;
        const bool shown = showsHeaderFooter(document.headerFooterPages, index);
        if (shown && !document.header()->isEmpty()) {
            // The item keeps this text until it is painted, so each page needs its own clone; a
            // shared one would show the last page's number everywhere.
            auto header = cloneFor(document.header(), device, widthPixels);
            fillPageFields(*header, index + 1, pageCount);
            const double h = Measure::toMm(header->size().height());
            sheet.items.push_back(richItem(QRectF(left, headerTop, width, h), header, linesOf(*header), 0));
        }
        // Page `index` shows the shared body from index * height: with a height of 246.2 mm the
        // third page starts 492.4 mm down.
        sheet.items.push_back(richItem(QRectF(left, top, width, height), body, bodyLines, index * height));
        if (shown && !document.footer()->isEmpty()) {
            auto footer = cloneFor(document.footer(), device, widthPixels);
            fillPageFields(*footer, index + 1, pageCount);
            const double h = Measure::toMm(footer->size().height());
            // Placed by its bottom edge, using the height measured after its fields were filled.
            sheet.items.push_back(richItem(QRectF(left, footerBottom - h, width, h), footer, linesOf(*footer), 0));
        }
        out.pages.push_back(std::move(sheet));
    }
    return out;
}

// For 4 pages "1,3-5" gives 1, 3 and 4. Parts that are not a number or a range, such as "2-", "-3"
// or "1-2-3", are skipped without spoiling the rest.
QList<int> parsePageList(const QString& text, int pageCount)
{
    // The set sorts the numbers and drops repeats, so "3,1-3" gives 1, 2, 3.
    std::set<int> pages;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.split(u'-');
        if (ends.size() > 2)
            continue;
        bool fromOk = false, toOk = true;
        const int from = ends[0].trimmed().toInt(&fromOk);
        const int to = ends.size() == 2 ? ends[1].trimmed().toInt(&toOk) : from;
        if (!fromOk || !toOk)
            continue;
        // Clamping before the loop keeps a huge range such as "1-2000000000" cheap; a backwards
        // range such as "5-3" adds nothing.
        for (int p = std::max(from, 1); p <= std::min(to, pageCount); ++p)
            pages.insert(p);
    }
    return QList<int>(pages.begin(), pages.end());
}

// Pages come in the order of `pages`, repeats included, and numbers outside the document are
// skipped. The body items keep their `sliceTop`, so a chosen page shows the same part of the text
// as before.
report::Document onlyPages(const report::Document& document, const QList<int>& pages)
{
    report::Document chosen;
    chosen.setup = document.setup;
    chosen.title = document.title;
    chosen.warnings = document.warnings;
    for (int page : pages) {
        if (page >= 1 && page <= document.pageCount())
            chosen.pages.push_back(document.pages[size_t(page - 1)]);
    }
    return chosen;
}

}  // namespace docprint
