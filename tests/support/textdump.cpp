/*
 * Turns a rich text into plain lines that a test can compare. dumpText starts at the root frame;
 * dumpFrame walks blocks and child frames in document order, dumpBlock writes a paragraph's line
 * and runText one line for each run in it. All of them append to one list, and the indent passed
 * down shows the nesting. Paragraph settings mostly appear only when they differ from the plain
 * case, so a new attribute written unconditionally would change every stored expectation.
 */
#include "textdump.h"

#include "platform/rtf/document.h"
#include "platform/rtf/textprops.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace kxtest {

namespace {

// One fixed decimal keeps tiny rounding differences out of the dump: 12 and 11.96 both give
// "12.0".
QString number(double value)
{
    return QString::number(value, 'f', 1);
}

QString runText(const QTextFragment& fragment, const QTextDocument& text)
{
    const QTextCharFormat f = fragment.charFormat();
    QStringList parts;
    // A picture is a run whose format is an image, and font attributes mean nothing for it, so it
    // returns early. Its data is shown by size alone, not by content.
    if (f.isImageFormat()) {
        const QTextImageFormat image = f.toImageFormat();
        parts << QStringLiteral("picture %1 %2x%3 data %4")
                     .arg(image.property(rtf::PictureKind).toString(), number(image.width()), number(image.height()))
                     .arg(image.property(rtf::PictureData).toByteArray().size());
        return parts.join(u' ');
    }
    const QStringList families = f.fontFamilies().toStringList();
    // A run without its own family or size shows the document's default, so text that inherits a
    // font and text that names the same one dump alike. Of several families only the first counts.
    parts << (families.isEmpty() ? text.defaultFont().family() : families.first());
    parts << number(f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : text.defaultFont().pointSizeF());
    // Weights from 600 up all read "bold"; lighter ones, such as medium, leave no mark.
    if (f.fontWeight() >= QFont::DemiBold) parts << QStringLiteral("bold");
    if (f.fontItalic()) parts << QStringLiteral("italic");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline) parts << QStringLiteral("underline%1").arg(int(f.underlineStyle()));
    if (f.fontStrikeOut()) parts << QStringLiteral("struck");
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal) parts << QStringLiteral("valign%1").arg(int(f.verticalAlignment()));
    if (f.fontCapitalization() != QFont::MixedCase) parts << QStringLiteral("caps%1").arg(int(f.fontCapitalization()));
    // A colour that was never set has no brush and prints nothing, whereas black set explicitly
    // gives "fg#000000".
    if (f.foreground().style() != Qt::NoBrush) parts << QStringLiteral("fg") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush) parts << QStringLiteral("bg") + f.background().color().name();
    if (f.hasProperty(rtf::FieldInstruction)) parts << QStringLiteral("field<%1>").arg(f.property(rtf::FieldInstruction).toString());
    if (f.isAnchor()) parts << QStringLiteral("link<%1>").arg(f.anchorHref());
    QString shown = fragment.text();
    // Qt keeps a line break within a paragraph as U+2028. Spelling it and the tab out makes both
    // visible and keeps the run on one line.
    shown.replace(QChar(0x2028), QStringLiteral("<line>")).replace(u'\t', QStringLiteral("<tab>"));
    return QStringLiteral("[%1] \"%2\"").arg(parts.join(u' '), shown);
}

void dumpBlock(const QTextBlock& block, const QTextDocument& text, const QString& indent, QStringList& out)
{
    const QTextBlockFormat f = block.blockFormat();
    QStringList parts{QStringLiteral("P")};
    // The mask drops the vertical flags. No horizontal flag at all counts as left and prints
    // nothing; right gives "align2" and centred "align4".
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align && align != Qt::AlignLeft) parts << QStringLiteral("align%1").arg(int(align));
    if (f.leftMargin()) parts << QStringLiteral("left") + number(f.leftMargin());
    if (f.rightMargin()) parts << QStringLiteral("right") + number(f.rightMargin());
    if (f.textIndent()) parts << QStringLiteral("indent") + number(f.textIndent());
    if (f.topMargin()) parts << QStringLiteral("above") + number(f.topMargin());
    if (f.bottomMargin()) parts << QStringLiteral("below") + number(f.bottomMargin());
    // The type tells how to read the value: proportional spacing of one and a half lines gives
    // "line1:150.0".
    if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
        parts << QStringLiteral("line%1:%2").arg(f.lineHeightType()).arg(number(f.lineHeight()));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) parts << QStringLiteral("newpage");
    for (const QTextOption::Tab& tab : f.tabPositions())
        parts << QStringLiteral("tab%1@%2").arg(int(tab.type)).arg(number(tab.position));
    if (const QTextList* list = block.textList())
        parts << QStringLiteral("list%1/%2 \"%3\"").arg(int(list->format().style())).arg(list->format().indent()).arg(list->itemText(block));
    out << indent + parts.join(u' ');
    // Qt starts a new fragment where the character format changes, so each gets its own line; an
    // empty paragraph leaves only its "P" line.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        out << indent + QStringLiteral("  ") + runText(it.fragment(), text);
}

void dumpFrame(const QTextFrame* frame, const QTextDocument& text, const QString& indent, QStringList& out)
{
    // At each step the iterator stands on either a child frame or a block, and currentFrame() is
    // null for a block.
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child)) {
                const QTextTableFormat f = table->format();
                QStringList widths;
                // The raw value is a number without its kind, so a width of 50 percent and one of
                // 50 pixels both show as "50.0".
                for (const QTextLength& w : f.columnWidthConstraints())
                    widths << number(w.rawValue());
                out << indent + QStringLiteral("table %1x%2 border %3 widths %4")
                                    .arg(table->rows()).arg(table->columns()).arg(number(f.border()), widths.join(u','));
                for (int r = 0; r < table->rows(); ++r) {
                    for (int c = 0; c < table->columns(); ++c) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        // cellAt gives the same merged cell for every position it covers. Only its
                        // top left one passes: a cell spanning 1x2 at 0,0 is written for column 0
                        // and skipped for column 1.
                        if (cell.row() != r || cell.column() != c)
                            continue;
                        QString head = QStringLiteral("cell %1,%2 span %3x%4").arg(r).arg(c).arg(cell.rowSpan()).arg(cell.columnSpan());
                        if (cell.format().background().style() != Qt::NoBrush)
                            head += QStringLiteral(" bg") + cell.format().background().color().name();
                        out << indent + QStringLiteral("  ") + head;
                        for (auto inner = cell.begin(); !inner.atEnd(); ++inner) {
                            if (inner.currentFrame())
                                dumpFrame(inner.currentFrame(), text, indent + QStringLiteral("    "), out);
                            else
                                dumpBlock(inner.currentBlock(), text, indent + QStringLiteral("    "), out);
                        }
                    }
                }
            } else {
                // A frame that is no table adds no line and no indent; its content reads as part
                // of the surrounding text.
                dumpFrame(child, text, indent, out);
            }
        } else {
            dumpBlock(it.currentBlock(), text, indent, out);
        }
    }
}

}  // namespace

QString dumpText(const QTextDocument& text)
{
    QStringList out;
    // Even an empty document holds one block, so the dump has at least a "P" line.
    dumpFrame(text.rootFrame(), text, QString(), out);
    return out.join(u'\n');
}

QString dumpDocument(const rtf::Document& document)
{
    const rtf::PageSetup& p = document.page;
    QStringList out;
    // The landscape word brings its own leading space, so a portrait page leaves no gap. QString
    // reads %10 as one two-digit marker, not as %1 and a zero.
    out << QStringLiteral("page %1x%2 margins %3,%4,%5,%6 header %7 footer %8%9 tab %10")
               .arg(p.paperWidth).arg(p.paperHeight).arg(p.marginLeft).arg(p.marginRight).arg(p.marginTop)
               .arg(p.marginBottom).arg(p.headerDistance).arg(p.footerDistance)
               .arg(p.landscape ? QStringLiteral(" landscape") : QString()).arg(document.defaultTab);
    const rtf::DocumentInfo& i = document.info;
    // Passing all five texts to one arg call fills them in a single pass; chained calls would
    // replace a "%2" that stands in the title itself.
    out << QStringLiteral("info title<%1> subject<%2> comment<%3> author<%4> keywords<%5>")
               .arg(i.title, i.subject, i.comment, i.author, i.keywords);
    out << QStringLiteral("header and footer on %1").arg(int(document.headerFooterPages));
    // The marker lines keep the three texts apart, so a paragraph moved from body to header
    // changes the dump.
    out << QStringLiteral("-- body") << dumpText(*document.body());
    out << QStringLiteral("-- header") << dumpText(*document.header());
    out << QStringLiteral("-- footer") << dumpText(*document.footer());
    return out.join(u'\n');
}

}  // namespace kxtest
