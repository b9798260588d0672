// Writing a Document as RTF: the font, colour and list tables first, the
// information group and the page, the header and footer, then the body.
// Every character outside ASCII is written as \uN with a Windows-1252 or "?"
// stand-in for readers without Unicode.

#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/textprops.h"

#include <QBuffer>
#include <QColor>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <map>

namespace rtf {

namespace {

// The values are those of \levelnfc. Disc, circle and square all end as 23, and the callers
// compare with 23 to choose between a bullet and a number.
int numberFormatOf(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal: return 0;
    case QTextListFormat::ListUpperRoman: return 1;
    case QTextListFormat::ListLowerRoman: return 2;
    case QTextListFormat::ListUpperAlpha: return 3;
    case QTextListFormat::ListLowerAlpha: return 4;
    default: return 23;  // bullet
    }
}

// Works in two passes. collect() gathers the fonts, colours and lists of body, header and footer;
// the write functions then append to `out_`, referring to the gathered entries by number. Nothing
// may be added to the tables once they are written, or the numbers in the text would have no
// entry. The document is held by reference and must outlive the writer.
class Writer {
public:
    explicit Writer(const Document& document) : document_(document) {}
    QByteArray run();

private:
    void collect(const QTextDocument* text);
    void collectFormat(const QTextCharFormat& format, const QTextDocument* text);
    int fontIndex(const QTextCharFormat& format, const QTextDocument* text) const;
    int colourIndex(const QColor& colour) const;
    QString familyOf(const QTextCharFormat& format, const QTextDocument* text) const;

    void writeTables();
    void writeInfo();
    void writePage();
    void writeHeaderFooter();
    void writeFrame(const QTextFrame* frame, const QTextDocument* text, bool inCell);
    void writeTable(const QTextTable* table, const QTextDocument* text);
    void writeBlock(const QTextBlock& block, const QTextDocument* text, bool inCell, bool lastInCell);
    void writeParagraphProperties(const QTextBlock& block, const QTextDocument* text, bool inCell);
    void writeCharacterProperties(const QTextCharFormat& format, const QTextDocument* text);
    void writeRuns(const QTextBlock& block, const QTextDocument* text);
    void writePicture(const QTextImageFormat& format, const QTextDocument* text);
    void writeInstruction(const QString& instruction);
    void writeText(const QString& text);
    void writeTwips(const char* word, double pixels);
    // Adds no delimiter, so a letter or digit appended next would become part of the word. Call
    // delimit() before plain text.
    void word(const char* name) { out_ += '\\'; out_ += name; }
    void word(const char* name, long long value)
    {
        out_ += '\\';
        out_ += name;
        out_ += QByteArray::number(value);
    }
    // The space ends the control word and is swallowed by the reader, so it does not show as text.
    void delimit() { out_ += ' '; }

    const Document& document_;
    QByteArray out_;
    QStringList fonts_;
    // Position i here is entry i + 1 of the written table, as entry 0 is taken.
    QList<QRgb> colours_;
    // The map is ordered by address, so lists may be written in another order than they are
    // numbered; only the stored number links a paragraph to its list.
    std::map<const QTextList*, int> lists_;  // list -> \ls number
    QStringEncoder windows1252_{"windows-1252"};
};

// ---------------------------------------------------------------- tables of the document

QString Writer::familyOf(const QTextCharFormat& format, const QTextDocument* text) const
{
    // Both collectFormat() and fontIndex() take the name from here, so what is looked up is what
    // was gathered. Further families in the format are fallbacks and are left out.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return text->defaultFont().family();
}

void Writer::collectFormat(const QTextCharFormat& format, const QTextDocument* text)
{
    const QString family = familyOf(format, text);
    if (!fonts_.contains(family))
        fonts_.append(family);
    // rgb() ignores transparency, so colours that differ only in alpha share an entry.
    for (const QBrush& brush : {format.foreground(), format.background()}) {
        if (brush.style() != Qt::NoBrush && !colours_.contains(brush.color().rgb()))
            colours_.append(brush.color().rgb());
    }
}

void Writer::collect(const QTextDocument* text)
{
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        // A paragraph without text is written with its block's own character format, so that
        // format's font and colours need entries too.
        collectFormat(block.charFormat(), text);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            collectFormat(it.fragment().charFormat(), text);
        if (QTextList* list = block.textList(); list && !lists_.count(list)) {
            const int number = int(lists_.size()) + 1;
            lists_[list] = number;
        }
        // Cell backgrounds belong to the table and not to the text, so they are picked up through
        // the blocks inside the cells.
        if (QTextTable* table = QTextCursor(block).currentTable()) {
            const QBrush background = table->cellAt(block.position()).format().background();
            if (background.style() != Qt::NoBrush && !colours_.contains(background.color().rgb()))
                colours_.append(background.color().rgb());
        }
    }
}

int Writer::fontIndex(const QTextCharFormat& format, const QTextDocument* text) const
{
    // A family that was not gathered gives -1, which becomes font 0.
    return std::max(0, int(fonts_.indexOf(familyOf(format, text))));
}

int Writer::colourIndex(const QColor& colour) const
{
    // With red and blue gathered, blue gives 2. A colour that is not in the list gives -1 + 1 = 0,
    // the automatic colour.
    return int(colours_.indexOf(colour.rgb())) + 1;  // entry 0 is "auto"
}

void Writer::writeTables()
{
    out_ += "{\\fonttbl";
    for (int i = 0; i < fonts_.size(); ++i) {
        out_ += "{";
        word("f", i);
        word("fnil");
        word("fcharset", 0);
        delimit();
        writeText(fonts_[i]);
        out_ += ";}";
    }
    // The semicolon right after \colortbl is the empty entry 0, which shifts the gathered colours
    // up by one.
    out_ += "}\r\n{\\colortbl;";
    for (QRgb rgb : colours_) {
        word("red", qRed(rgb));
        word("green", qGreen(rgb));
        word("blue", qBlue(rgb));
        out_ += ';';
    }
    out_ += "}\r\n";
    if (lists_.empty())
        return;
    // One list definition per list, its nine levels alike; \ls N uses list N.
    out_ += "{\\*\\listtable";
    for (const auto& [list, number] : lists_) {
        out_ += "{\\list\\listtemplateid";
        out_ += QByteArray::number(number);
        for (int level = 0; level < 9; ++level) {
            const int nfc = numberFormatOf(list->format().style());
            out_ += "{\\listlevel";
            word("levelnfc", nfc);
            word("levelnfcn", nfc);
            word("leveljc", 0);
            word("levelfollow", 0);
            word("levelstartat", 1);
            // The first byte of \leveltext is the length of the text after it: 1 for the lone
            // bullet, 2 for a number and its full stop.
            out_ += nfc == 23 ? "{\\leveltext\\'01\\u8226 ?;}" : "{\\leveltext\\'02\\'00.;}";
            out_ += nfc == 23 ? "{\\levelnumbers;}" : "{\\levelnumbers\\'01;}";
            word("fi", -360);
            // Indents grow by half an inch a level, from 720 twips at the first to 6480 at the
            // ninth, with the marker hanging 360 twips to the left.
            word("li", 720 * (level + 1));
            out_ += "}";
        }
        word("listid", number);
        out_ += "}\r\n";
    }
    out_ += "}{\\*\\listoverridetable";
    // \ls names an entry of this table and not a list directly, so a list needs an entry even when
    // it overrides nothing.
    for (const auto& [list, number] : lists_) {
        out_ += "{\\listoverride";
        word("listid", number);
        word("listoverridecount", 0);
        word("ls", number);
        out_ += "}";
    }
    out_ += "}\r\n";
}

void Writer::writeInfo()
{
    const DocumentInfo& info = document_.info;
    out_ += "{\\info";
    const std::pair<const char*, QString> fields[] = {
        {"title", info.title}, {"subject", info.subject}, {"author", info.author},
        {"keywords", info.keywords}, {"doccomm", info.comment},
    };
    for (const auto& [name, value] : fields) {
        // Empty fields are left out, though the \info group itself is written in any case.
        if (value.isEmpty())
            continue;
        out_ += '{';
        word(name);
        delimit();
        writeText(value);
        out_ += '}';
    }
    out_ += "}\r\n";
}

void Writer::writePage()
{
    const PageSetup& page = document_.page;
    // The page's measures go out unconverted, unlike the pixel sizes of the text, which pass
    // through pixelsToTwips().
    word("paperw", page.paperWidth);
    word("paperh", page.paperHeight);
    word("margl", page.marginLeft);
    word("margr", page.marginRight);
    word("margt", page.marginTop);
    word("margb", page.marginBottom);
    word("headery", page.headerDistance);
    word("footery", page.footerDistance);
    word("deftab", document_.defaultTab);
    if (page.landscape)
        word("landscape");
    out_ += "\r\n";
}

void Writer::writeHeaderFooter()
{
    const QTextDocument* header = document_.header();
    const QTextDocument* footer = document_.footer();
    const HeaderFooterPages pages = document_.headerFooterPages;
    // With neither text present nothing is written, the choice of pages included.
    if (header->isEmpty() && footer->isEmpty())
        return;
    // For the first page only, the text goes into the first-page groups and no ordinary header or
    // footer is written, which leaves later pages bare. \titlepg is what makes readers use the
    // first-page groups.
    const bool firstOnly = pages == HeaderFooterPages::OnlyFirstPage;
    if (firstOnly || pages == HeaderFooterPages::NotFirstPage)
        word("titlepg");
    // The header and footer still follow, so their text survives being switched off. Readers that
    // do not know the word skip the group because of \*.
    if (pages == HeaderFooterPages::Never)
        out_ += "{\\*\\kxnoheaderfooter}";
    const std::pair<const char*, const QTextDocument*> parts[] = {
        {firstOnly ? "headerf" : "header", header}, {firstOnly ? "footerf" : "footer", footer}};
    for (const auto& [name, text] : parts) {
        if (text->isEmpty())
            continue;
        out_ += '{';
        word(name);
        delimit();
        writeFrame(text->rootFrame(), text, false);
        out_ += "}\r\n";
    }
    // Nothing on the first page: its own header and footer are empty.
    if (pages == HeaderFooterPages::NotFirstPage)
        out_ += "{\\headerf\\pard\\plain\\par}{\\footerf\\pard\\plain\\par}\r\n";
}

// ---------------------------------------------------------------- text

void Writer::writeFrame(const QTextFrame* frame, const QTextDocument* text, bool inCell)
{
    // Walks the frame in document order and recurses into child frames. Of a frame that is not a
    // table only the contents are written, not its border or position.
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child); table && !inCell)
                writeTable(table, text);
            else
                writeFrame(child, text, inCell);  // a table in a cell: its text as paragraphs
        } else {
            writeBlock(it.currentBlock(), text, inCell, false);
        }
    }
}

void Writer::writeTable(const QTextTable* table, const QTextDocument* text)
{
    const QTextTableFormat format = table->format();
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const double width = document_.textWidth();
    const int columns = table->columns();
    QList<double> widths;
    double fixed = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        double w = 0;
        if (length.type() == QTextLength::FixedLength)
            w = length.rawValue();
        else if (length.type() == QTextLength::PercentageLength)
            w = width * length.rawValue() / 100.0;
        widths.append(w);
        fixed += w;
        variable += w <= 0 ? 1 : 0;
    }
    for (double& w : widths) {
        if (w <= 0)
            w = std::max((width - fixed) / std::max(variable, 1), 30.0);
    }
    const bool bordered = format.border() > 0;
    // RTF has no table as such, only rows, so each row repeats the complete definition of its
    // cells before their contents.
    for (int r = 0; r < table->rows(); ++r) {
        word("trowd");
        word("trgaph", pixelsToTwips(format.cellPadding()));
        word("trleft", 0);
        if (format.alignment() & Qt::AlignHCenter)
            word("trqc");
        else if (format.alignment() & Qt::AlignRight)
            word("trqr");
        double right = 0;
        for (int c = 0; c < columns; ++c) {
            // For a position covered by a merged cell Qt returns the merged cell, whose row() and
            // column() are its top left corner. A cell spanning rows 0 and 1 therefore reports row
            // 0 when r is 1, and is marked as a continuation.
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r)
                word("clvmrg");
            else if (cell.rowSpan() > 1)
                word("clvmgf");
            if (cell.column() != c)
                word("clmrg");
            else if (cell.columnSpan() > 1)
                word("clmgf");
            if (bordered)
                out_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
            const QBrush background = cell.format().background();
            if (background.style() != Qt::NoBrush)
                word("clcbpat", colourIndex(background.color()));
            right += widths[c];
            // \cellx is the cell's right edge and not its width: widths of 100 and 150 give edges
            // at 100 and 250 pixels. It also ends the cell's definition, so the merge, border and
            // colour words must come before it. Adding up in pixels keeps rounding errors from
            // piling up.
            word("cellx", pixelsToTwips(right));
        }
        out_ += "\r\n";
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c) {
                // A covered position still needs its \cell, as the row must have as many as it has
                // \cellx; otherwise the contents after it would move one column to the left.
                out_ += "\\pard\\plain\\intbl\\cell ";
                continue;
            }
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (const QTextFrame* child = it.currentFrame()) {
                    writeFrame(child, text, true);
                    continue;
                }
                // Looks one item ahead, since the last paragraph of a cell has to end differently
                // from the others.
                auto next = it;
                ++next;
                writeBlock(it.currentBlock(), text, true, next.atEnd());
            }
        }
        out_ += "\\row\r\n";
    }
}

void Writer::writeTwips(const char* name, double pixels)
{
    const int twips = pixelsToTwips(pixels);
    // Zero can be left out because \pard has already reset these values.
    if (twips != 0)
        word(name, twips);
}

void Writer::writeParagraphProperties(const QTextBlock& block, const QTextDocument* text, bool inCell)
{
    const QTextBlockFormat format = block.blockFormat();
    const QTextList* list = block.textList();
    if (list) {
        // The number or bullet as text, for readers without lists.
        out_ += "{\\listtext\\pard\\plain ";
        if (numberFormatOf(list->format().style()) == 23)
            out_ += "\\u8226 ?";
        else
            writeText(list->itemText(block));
        out_ += "\\tab}";
    }
    // Resets must come first: \pard would clear \intbl and the paragraph words below, and without
    // it the previous paragraph's settings would carry over.
    word("pard");
    word("plain");
    if (inCell)
        word("intbl");
    const Qt::Alignment alignment = format.alignment();
    if (alignment & Qt::AlignHCenter)
        word("qc");
    else if (alignment & Qt::AlignRight)
        word("qr");
    else if (alignment & Qt::AlignJustify)
        word("qj");
    double left = format.leftMargin();
    double indent = format.textIndent();
    if (list) {
        // The list's indent is part of the paragraph's in RTF.
        left += list->format().indent() * text->indentWidth();
        // The first line starts 360 twips further left, which makes room for the number or bullet.
        indent -= twipsToPixels(360);
    }
    writeTwips("li", left);
    writeTwips("ri", format.rightMargin());
    writeTwips("fi", indent);
    writeTwips("sb", format.topMargin());
    writeTwips("sa", format.bottomMargin());
    switch (format.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // A single line is 240 twips in multiple mode, so 150 percent gives 360.
        word("sl", qRound(format.lineHeight() * 240.0 / 100.0));
        word("slmult", 1);
        break;
    case QTextBlockFormat::MinimumHeight:
        word("sl", pixelsToTwips(format.lineHeight()));
        word("slmult", 0);
        break;
    case QTextBlockFormat::FixedHeight:
        // The sign carries the meaning: a positive \sl is a minimum height, a negative one an
        // exact height.
        word("sl", -pixelsToTwips(format.lineHeight()));
        word("slmult", 0);
        break;
    default:
        break;
    }
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        word("pagebb");
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        // The kind of a tab has to precede its \tx. A left tab has no word of its own.
        if (tab.type == QTextOption::RightTab)
            word("tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("tqdec");
        word("tx", pixelsToTwips(tab.position));
    }
    if (list) {
        word("ls", lists_.at(list));
        // Qt counts list indents from 1 and RTF levels from 0. The clamp keeps deeper indents
        // within the nine levels that writeTables() defines.
        word("ilvl", std::clamp(list->format().indent() - 1, 0, 8));
    }
    delimit();
}

// Writes only what is switched on, never a word that switches something off. The caller must
// therefore start from a reset state, by a group or by \plain.
void Writer::writeCharacterProperties(const QTextCharFormat& format, const QTextDocument* text)
{
    word("f", fontIndex(format, text));
    const double points = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                                           : text->defaultFont().pointSizeF();
    // \fs counts half points, so 10.5 points gives 21. A default font set in pixels reports -1
    // points, and 12 is used.
    word("fs", qRound((points > 0 ? points : 12.0) * 2));
    if (format.fontWeight() >= QFont::DemiBold)
        word("b");
    if (format.fontItalic())
        word("i");
    switch (format.underlineStyle()) {
    case QTextCharFormat::NoUnderline: break;
    case QTextCharFormat::DotLine: word("uld"); break;
    case QTextCharFormat::DashUnderline: word("uldash"); break;
    case QTextCharFormat::WaveUnderline: word("ulwave"); break;
    default: word("ul"); break;
    }
    if (format.fontStrikeOut())
        word("strike");
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        word("super");
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        word("sub");
    if (format.fontCapitalization() == QFont::AllUppercase)
        word("caps");
    else if (format.fontCapitalization() == QFont::SmallCaps)
        word("scaps");
    if (format.foreground().style() != Qt::NoBrush)
        word("cf", colourIndex(format.foreground().color()));
    if (format.background().style() != Qt::NoBrush)
        word("chcbpat", colourIndex(format.background().color()));
    delimit();
}

void Writer::writePicture(const QTextImageFormat& format, const QTextDocument* text)
{
    QString kind = format.property(PictureKind).toString();
    QByteArray data = format.property(PictureData).toByteArray();
    int ownWidth = format.property(PictureOwnWidth).toInt();
    int ownHeight = format.property(PictureOwnHeight).toInt();
    // Needed even when the stored bytes are complete, because its size is used below if the format
    // has none.
    const QImage image = text->resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    if (kind.isEmpty() || data.isEmpty()) {
        // An image the text was given some other way (pasted, HTML): stored as PNG.
        if (image.isNull())
            return;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        kind = QStringLiteral("pngblip");
        ownWidth = image.width();
        ownHeight = image.height();
    }
    static const QRegularExpression kindWord(QStringLiteral("^[a-z]+-?\\d*$"));
    // The kind is written as a control word, so anything but letters and a number, such as a
    // brace, would upset the structure of the file. Such a picture is left out.
    if (!kindWord.match(kind).hasMatch())
        return;
    out_ += "{\\pict\\";
    out_ += kind.toLatin1();
    word("picw", ownWidth);
    word("pich", ownHeight);
    // Without a size of its own the picture shows at its image's.
    word("picwgoal", pixelsToTwips(format.width() > 0 ? format.width() : image.width()));
    word("pichgoal", pixelsToTwips(format.height() > 0 ? format.height() : image.height()));
    // The line break also ends the number of \pichgoal; without it the first hex digits could be
    // read as part of it.
    out_ += "\r\n";
    const QByteArray hex = data.toHex();
    // Two digits a byte makes 64 bytes a line. Readers ignore the line breaks inside picture data.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        out_ += hex.mid(i, 128);
        out_ += "\r\n";
    }
    out_ += '}';
}

void Writer::writeInstruction(const QString& instruction)
{
    // "{PAGE}" inside an instruction is a field of its own.
    static const QRegularExpression inner(QStringLiteral("\\{([^{}]*)\\}"));
    qsizetype at = 0;
    // "= {PAGE} + 1" becomes the text "= ", a nested field for PAGE and the text " + 1". Passed to
    // writeText() whole, the braces would be escaped and read as plain characters.
    for (const QRegularExpressionMatch& match : inner.globalMatch(instruction)) {
        writeText(instruction.mid(at, match.capturedStart() - at));
        out_ += "{\\field{\\*\\fldinst ";
        writeText(match.captured(1));
        out_ += "}{\\fldrslt 1}}";
        at = match.capturedEnd();
    }
    writeText(instruction.mid(at));
}

void Writer::writeRuns(const QTextBlock& block, const QTextDocument* text)
{
    qint64 openField = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        // The id and not the instruction decides where a field ends: a result with one bold word
        // spans several fragments but stays one field, while two PAGE fields in a row remain two.
        const qint64 field = format.hasProperty(FieldInstruction) ? format.property(FieldId).toLongLong() : 0;
        if (field != openField) {
            // Two braces, for the result group and the field around it. The old field is closed
            // before the next opens, so neighbours do not nest.
            if (openField)
                out_ += "}}";
            if (field) {
                out_ += "{\\field{\\*\\fldinst ";
                writeInstruction(format.property(FieldInstruction).toString());
                out_ += "}{\\fldrslt ";
            }
            openField = field;
        }
        if (format.isImageFormat()) {
            // One picture a character: a fragment may hold several alike.
            for (int i = 0; i < fragment.length(); ++i)
                writePicture(format.toImageFormat(), text);
            continue;
        }
        // The group confines the run's character words, so bold in one run does not leak into the
        // next.
        out_ += '{';
        writeCharacterProperties(format, text);
        writeText(fragment.text());
        out_ += '}';
    }
    // A field is closed at the latest with its paragraph, which keeps the braces balanced before
    // the paragraph mark.
    if (openField)
        out_ += "}}";
}

void Writer::writeBlock(const QTextBlock& block, const QTextDocument* text, bool inCell, bool lastInCell)
{
    writeParagraphProperties(block, text, inCell);
    writeRuns(block, text);
    // An empty paragraph keeps the size of its character format.
    if (block.length() <= 1)
        writeCharacterProperties(block.charFormat(), text);
    // \cell ends the paragraph itself; a \par before it would add an empty paragraph to the cell.
    out_ += lastInCell ? "\\cell\r\n" : "\\par\r\n";
}

void Writer::writeText(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\': out_ += "\\\\"; continue;
        case u'{': out_ += "\\{"; continue;
        case u'}': out_ += "\\}"; continue;
        case u'\t': out_ += "\\tab "; continue;
        case 0x2028: out_ += "\\line "; continue;
        case 0x00A0: out_ += "\\~"; continue;
        case 0x00AD: out_ += "\\-"; continue;
        case 0x2011: out_ += "\\_"; continue;
        case 0xFFFC: continue;  // an object without a picture
        default: break;
        }
        // Control characters without a case above are dropped.
        if (c < 0x20)
            continue;
        if (c < 0x80) {
            out_ += char(c);
            continue;
        }
        out_ += "\\u";
        out_ += QByteArray::number(int(qint16(c)));
        const QByteArray fallback = windows1252_.isValid() ? QByteArray(windows1252_.encode(text.mid(i, 1))) : QByteArray();
        if (fallback.size() == 1 && uchar(fallback[0]) >= 0x80)
            out_ += "\\'" + QByteArray::number(uchar(fallback[0]), 16);
        else
            out_ += '?';
    }
}

QByteArray Writer::run()
{
    // All three texts share one set of tables, so they are gathered before anything is written.
    for (const QTextDocument* text : {document_.body(), document_.header(), document_.footer()})
        collect(text);
    if (fonts_.isEmpty())
        fonts_.append(document_.body()->defaultFont().family());

    out_ += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n";
    writeTables();
    writeInfo();
    writePage();
    // \sectd resets the section and so must come before \titlepg, which writeHeaderFooter() may
    // set.
    word("sectd");
    out_ += "\r\n";
    writeHeaderFooter();
    writeFrame(document_.body()->rootFrame(), document_.body(), false);
    out_ += "}\r\n";
    return out_;
}

}  // namespace

QByteArray writeRtf(const Document& document)
{
    // A Writer serves one call: its tables and output only grow, so a second run would append to
    // the first.
    Writer writer(document);
    return writer.run();
}

}  // namespace rtf
