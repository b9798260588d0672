// Reading RTF into a Document. The reader keeps a stack of group states as
// RTF does (character and paragraph properties, the destination the text
// goes to) and writes text straight into the target QTextDocument through a
// cursor. Destinations it does not know are skipped as whole groups.

#include "platform/rtf/codepages.h"
#include "platform/rtf/controlwords.h"
#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"
#include "platform/rtf/textprops.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace rtf {

namespace {

// Bounds the state stack, whose entries each hold whole character and paragraph formats. openGroup
// only counts the braces beyond it, so that closing braces still pair up.
constexpr int MaxDepth = 2000;       // deeper groups are read as if flat
constexpr int MaxColumns = 63;       // as many cells as a row of a word processor holds
constexpr int MaxWordLength = 32;

// Where the text and words of the current group go. Each State starts as a copy of its parent's,
// so a destination lasts until its group closes. textByte, deliverString and controlWord each
// switch on it, and a new destination has to be considered in all three: the default branches of
// the first two drop what they get, while controlWord's goes on to treat the word as formatting.
enum class Dest {
    Text,          // the text of the body, a header or footer, or a field's result
    NestedField,   // a field inside another field's instruction
    FontTable,
    ColourTable,
    Info,
    InfoText,
    Picture,
    FieldInstruction,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    OldListProps,  // \pn
};

// A control word as read: its text and the word it names.
struct ControlWord {
    // Kept beside the id because border words are matched by their prefix and a picture's kind is
    // stored as the word itself.
    QByteArray text;
    Word id = Word::Unknown;
};

enum class InfoField { Title, Subject, Comment, Author, Keywords };

enum class HeaderKind { Main, First, None };

// Paragraph properties as the words set them. They become a block format only in applyParagraph,
// when the paragraph ends, since RTF may give them at any point before \par, even after the text.
struct ParaProps {
    QTextBlockFormat block;
    bool inTable = false;
    int listOverride = 0;  // \ls
    int listLevel = 0;     // \ilvl
    QTextListFormat::Style oldListStyle = QTextListFormat::ListStyleUndefined;  // \pn
    QList<QTextOption::Tab> tabs;
    // Set by \tqr, \tqc or \tqdec for the one tab stop that follows.
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
    // In twips. 0 leaves the spacing alone, a positive value is a least height or, with
    // lineMultiple, a multiple counted in 240ths of a line, and a negative value is an exact
    // height.
    int lineSpacing = 0;  // \sl
    bool lineMultiple = false;
};

// All that a closing brace undoes. openGroup pushes a copy and closeGroup pops it, so formatting
// set in a group ends with the group. What has to outlast a group, such as fonts, colours, lists
// and fields, is kept in Reader instead.
struct State {
    Dest dest = Dest::Text;
    int target = 0;  // index of the text target
    QTextCharFormat chr;
    // -1 while no font was chosen; textCodePage then goes by the default font.
    int font = -1;
    ParaProps para;
    int unicodeSkip = 1;  // \uc
    bool hidden = false;
    bool ignorableNext = false;  // after \*
    int field = -1;              // the field whose group (or result) this is
    // True only in the state that opened the field; openGroup clears this and ownsPicture in its
    // copy, so groups nested inside do not finish the field or picture a second time.
    bool ownsField = false;
    bool ownsPicture = false;
    InfoField info = InfoField::Title;
};

struct Font {
    QString family;
    int codePage = 0;  // 0: the document's
};

// What the words before one \cellx say of a cell. Only its right edge is stored; a width is the
// distance from the edge before it, as tableFormat works out.
struct CellDef {
    int right = 0;  // twips
    bool mergeFirst = false, merged = false, vmergeFirst = false, vmerged = false;
    bool bordered = false;
    int shading = -1;
};

// Where writing stands in the table a target is in. table is null outside a table, and the
// document owns it, not this struct. row is the row being filled or, with rowOpen false, the last
// one finished. cell is the column the next text goes to; \cell advances it at once, and the
// cursor follows when something is next written.
struct TableState {
    QTextTable* table = nullptr;
    int row = -1;
    int cell = 0;
    bool rowOpen = false;
    std::vector<int> verticalStart;  // per column: the row a vertical merge started on
};

// One text being written, with all it needs to go on where it left off: a header group may stand
// in the middle of the body, and the body's cursor, table and lists must be unchanged after it.
struct Target {
    QTextDocument* document = nullptr;
    std::unique_ptr<QTextDocument> owned;  // headers and footers until one is chosen
    QTextCursor cursor;
    TableState table;
    // Keyed by \ls number and level, so that paragraphs of one list join the same QTextList, and
    // its numbering goes on, even with other text between them.
    std::map<std::pair<int, int>, QTextList*> lists;
    QTextList* oldList = nullptr;
    QTextListFormat::Style oldListStyle = QTextListFormat::ListStyleUndefined;
    int paragraphs = 0;  // \par seen
    // finishTarget needs these for a last paragraph without \par, because the group that set them
    // may be closed by then.
    ParaProps lastPara;  // the properties of the paragraph being written
    QTextCharFormat lastChar;
    bool used = false;
};

// Fields are only ever appended to fields_, so the indexes held in State and in parent stay valid
// to the end.
struct Field {
    QString instruction;
    bool resultWritten = false;
    // Put on every run of the field's result, so that two neighbouring fields with the same
    // instruction can be told apart.
    qint64 id = 0;
    int parent = -1;  // a field inside another's instruction
};

// Gathered from the words and data of one \pict group and used when it closes. The goal sizes are
// in twips and the scales in percent; the unit of the own sizes depends on the kind, as
// finishPicture shows.
struct PictureState {
    QString kind;
    QByteArray hex;
    QByteArray binary;
    int ownWidth = 0, ownHeight = 0;
    int goalWidth = 0, goalHeight = 0;
    int scaleX = 100, scaleY = 100;
};

// One \list with the number style of each level, the outermost first.
struct ListDef {
    int id = 0;
    std::vector<QTextListFormat::Style> levels;
};

// The character a word such as \emdash stands for; 0 for any other word.
char16_t specialCharacter(Word word)
{
    switch (word) {
    case Word::tab: return u'\t';
    case Word::line: return 0x2028;
    case Word::emdash: return 0x2014;
    case Word::endash: return 0x2013;
    case Word::emspace: return 0x2003;
    case Word::enspace: return 0x2002;
    case Word::qmspace: return 0x2005;
    case Word::bullet: return 0x2022;
    case Word::lquote: return 0x2018;
    case Word::rquote: return 0x2019;
    case Word::ldblquote: return 0x201C;
    case Word::rdblquote: return 0x201D;
    default: return 0;
    }
}

// Formats outside 0 to 4 fall back to a disc, so an unfamiliar numbering still shows as a list.
QTextListFormat::Style styleForNumberFormat(int nfc)
{
    switch (nfc) {
    case 0: return QTextListFormat::ListDecimal;
    case 1: return QTextListFormat::ListUpperRoman;
    case 2: return QTextListFormat::ListLowerRoman;
    case 3: return QTextListFormat::ListUpperAlpha;
    case 4: return QTextListFormat::ListLowerAlpha;
    default: return QTextListFormat::ListDisc;
    }
}

int clampInt(long long value, int low, int high)
{
    return int(std::clamp<long long>(value, low, high));
}

// Goes over the bytes once. run splits them into braces, control words and text. Text bytes wait
// in bytes_ until flushBytes decodes them; deliverString then sends the result to the document,
// the information group or a field's instruction. controlWord first tries the word as the start of
// a destination, then by the current destination, and last as formatting. Whatever writes into a
// document gets its cursor from prepareCursor or enterCell, which keep it in the right table cell,
// and finish does the work that needs the whole file.
class Reader {
public:
    Reader(const QByteArray& in, Document& document) : in_(in), document_(document) {}
    void run();

private:
    // Tokens.
    void readControl();
    void controlWord(const ControlWord& word, bool hasParam, int param);
    void controlSymbol(char symbol);
    void textByte(char c);
    void rawTab();
    void openGroup();
    void closeGroup();
    void skipGroup();

    // Text.
    State& state() { return states_.back(); }
    int textCodePage() const;
    void flushBytes();
    // Text for the current destination.
    void deliverString(const QString& text);
    // Text for the document.
    void deliverText(const QString& text);
    // The flush keeps the order: bytes read before this character must reach the text before it.
    void deliverChar(QChar c) { flushBytes(); deliverString(QString(c)); }
    bool isTextDest() const { return states_.back().dest == Dest::Text && states_.back().target >= 0; }
    // The reference holds only until startTextTarget adds a target, which can move the elements of
    // the vector.
    Target& target() { return targets_[size_t(states_.back().target)]; }
    QTextCursor& prepareCursor();
    void endParagraph(bool cellEnd);
    void applyParagraph(Target& t, const ParaProps& para);
    void pageBreak();
    QTextCharFormat outputFormat();

    // Tables.
    void enterCell(Target& t);
    void leaveTable(Target& t);
    void endCell();
    void endRow();
    void applyRowMerges(Target& t);
    QTextTableFormat tableFormat() const;

    // Destinations.
    bool startDestination(const ControlWord& word, bool hasParam, int param);
    void startTextTarget(HeaderKind kind, bool footer);
    void finishFont();
    void finishColour();
    void finishPicture();
    void finishField(int index);
    void applyCharacter(const ControlWord& word, bool hasParam, int param);
    bool applyParagraphWord(const ControlWord& word, bool hasParam, int param);
    bool applyDocumentWord(const ControlWord& word, bool hasParam, int param);
    void setFont(int index);
    QColor colour(int index) const;
    void resetCharacter(State& s);
    void finish();
    void finishTarget(Target& t);
    void copyTarget(Target& from, QTextDocument* to);

    // A reference, so the caller's bytes have to outlive the Reader.
    const QByteArray& in_;
    int pos_ = 0;
    Document& document_;
    std::vector<State> states_;
    int ignoredDepth_ = 0;  // groups opened beyond MaxDepth
    QByteArray bytes_;      // text bytes waiting for decoding in the state's code page
    int unicodeSkipLeft_ = 0;
    CodePages codePages_;

    // Tables of the document.
    std::map<int, Font> fonts_;
    // The \f number whose name is being read, -1 between entries.
    int pendingFont_ = -1;
    QByteArray fontName_;
    int defaultFont_ = 0;
    int documentCodePage_ = 1252;
    std::vector<QColor> colours_;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an entry without components, the automatic colour, from black.
    bool colourGiven_ = false;
    std::vector<ListDef> listDefs_;
    std::map<int, int> overrides_;  // \ls -> list id
    int overrideList_ = 0;

    // Text targets: 0 body, then headers and footers made as they come.
    std::vector<Target> targets_;
    // Indexes into targets_, -1 until such a group is met.
    int mainHeader_ = -1, mainFooter_ = -1, firstHeader_ = -1, firstFooter_ = -1;
    bool titlePage_ = false;
    bool neverHeaderFooter_ = false;

    // Row definition of the table being read.
    std::vector<CellDef> cells_;
    // Collects the cell words up to the \cellx they belong to, which stands after them.
    CellDef nextCell_;
    int rowLeft_ = 0;
    int rowGap_ = 108;
    Qt::Alignment rowAlignment_ = Qt::AlignLeft;

    std::vector<Field> fields_;
    PictureState picture_;
    DocumentInfo info_;
    qint64 nextId_ = 1;
};

// ---------------------------------------------------------------- tokens

void Reader::run()
{
    // The body is target 0, the one the initial State points at. It is marked as used from the
    // start, unlike headers and footers, which become used when something is written to them.
    Target body;
    body.document = document_.body();
    body.cursor = QTextCursor(body.document);
    body.used = true;
    targets_.push_back(std::move(body));

    // Turning undo off drops the old history and keeps the insertions from being recorded. The
    // page lengths and the default tab are not reset here, so those the file does not mention keep
    // the values the document came with.
    document_.body()->setUndoRedoEnabled(false);
    document_.body()->clear();
    document_.header()->clear();
    document_.footer()->clear();
    // The body is written as one edit: otherwise each piece of text ends an
    // edit of its own, and the document then looks over its frames and the
    // cursor lays its paragraph out again, which costs more than the text.
    QTextCursor oneEdit(document_.body());
    oneEdit.beginEditBlock();

    // No font is known yet, so this sets 12 points and no family; finish supplies the family
    // through the documents' default font.
    State initial;
    resetCharacter(initial);
    states_.push_back(initial);
    // The outer group of the file is the document's own state.
    // Nothing counts before the document's own group.
    pos_ = int(in_.indexOf('{'));
    // Without an opening brace there is nothing to read, and the document ends up empty. Otherwise
    // the brace is stepped over without openGroup, so the bottom state stands for that group.
    if (pos_ < 0)
        pos_ = int(in_.size());
    else
        ++pos_;
    while (pos_ < in_.size()) {
        const char c = in_[pos_];
        if (c == '{') {
            ++pos_;
            openGroup();
        } else if (c == '}') {
            ++pos_;
            // The outermost brace had no push, so its closing one finds a single state. Bytes
            // after it are not read.
            if (states_.size() <= 1 && ignoredDepth_ == 0)
                break;  // the end of the document
            closeGroup();
        } else if (c == '\\') {
            readControl();
        } else if (c == '\r' || c == '\n') {
            ++pos_;
        } else {
            ++pos_;
            if (c == '\t')
                rawTab();
            else
                textByte(c);
        }
    }
    flushBytes();
    // A file cut short leaves groups open. Closing them as if their braces were there finishes a
    // picture or field under way. closeGroup works off ignoredDepth_ before it pops, so the loop
    // comes to an end.
    while (states_.size() > 1)
        closeGroup();
    oneEdit.endEditBlock();
    // Runs with all groups closed, and before undo is switched on again, so its changes to the
    // body leave no undo steps.
    finish();
    document_.body()->setUndoRedoEnabled(true);
}

// Reads one token behind a backslash. A letter starts a word: its letters, an optional signed
// number, and one space that belongs to the word, so "\b0 text" gives b with 0 and then "text"
// without a leading space. Any other character is a symbol of its own.
void Reader::readControl()
{
    ++pos_;  // the backslash
    if (pos_ >= in_.size())
        return;
    const char c = in_[pos_];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        ++pos_;
        controlSymbol(c);
        return;
    }
    ControlWord word;
    while (pos_ < in_.size()) {
        const char w = in_[pos_];
        if (!((w >= 'a' && w <= 'z') || (w >= 'A' && w <= 'Z')))
            break;
        // Letters beyond the limit are consumed but not stored, so the tail of an overlong word
        // does not turn up as text.
        if (word.text.size() < MaxWordLength)
            word.text.append(w);
        ++pos_;
    }
    word.id = wordNamed(word.text);
    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    // A hyphen is a sign only with a digit behind it; in "\tab-x" it is text after the tab.
    if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' && in_[pos_ + 1] <= '9') {
        negative = true;
        ++pos_;
    }
    int digits = 0;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
        hasParam = true;
        // Twelve digits fit a long long with room to spare. Further ones are consumed without
        // being counted, so the sum cannot overflow.
        if (digits++ < 12)
            value = value * 10 + (in_[pos_] - '0');
        ++pos_;
    }
    if (pos_ < in_.size() && in_[pos_] == ' ')
        ++pos_;  // the delimiter belongs to the word
    // The limits are symmetrical, so a parameter can be negated within an int: -2147483648 comes
    // out as -2147483647.
    const int param = clampInt(negative ? -value : value, -2147483647, 2147483647);

    // Stands before the fallback check because the bytes have to be jumped over in any case: they
    // may contain braces and backslashes. The length is cut to what is left of the input, and an
    // absent or negative one counts as 0.
    if (word.id == Word::bin) {
        // Binary data of the given length follows; nothing in it is RTF.
        const int length = std::clamp(param, 0, int(in_.size() - pos_));
        if (state().dest == Dest::Picture)
            picture_.binary.append(in_.constData() + pos_, length);
        pos_ += length;
        return;
    }
    if (unicodeSkipLeft_ > 0) {
        --unicodeSkipLeft_;  // a control word stands for one skipped character
        return;
    }
    controlWord(word, hasParam, param);
}

// A tab typed into the file stands for \tab, and like any character of the
// text it can be the fallback of a \u before it.
void Reader::rawTab()
{
    if (unicodeSkipLeft_ > 0) {
        --unicodeSkipLeft_;
        return;
    }
    // Sent as a word, so that it is ignored in destinations where \tab is, such as the font table.
    controlWord({"tab", Word::tab}, false, 0);
}

// Takes plain bytes and those written as \'hh. Text is collected, not decoded at once, because a
// character can take two bytes in code pages such as 932 and is only whole within its run.
void Reader::textByte(char c)
{
    if (unicodeSkipLeft_ > 0) {
        --unicodeSkipLeft_;
        return;
    }
    State& s = state();
    switch (s.dest) {
    case Dest::Text:
    case Dest::InfoText:
    case Dest::FieldInstruction:
        bytes_.append(c);
        break;
    case Dest::FontTable:
        // A semicolon ends an entry here; the brackets of a group need not.
        if (c == ';')
            finishFont();
        else
            fontName_.append(c);
        break;
    case Dest::ColourTable:
        if (c == ';')
            finishColour();
        break;
    case Dest::Picture:
        // Anything but a hexadecimal digit between the data, such as a space, is dropped.
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))
            picture_.hex.append(c);
        break;
    default:
        break;
    }
}

void Reader::controlSymbol(char symbol)
{
    if (symbol == '\'') {
        // A byte in hexadecimal, part of the text in the state's code page.
        if (pos_ + 2 <= in_.size()) {
            bool ok = false;
            // \'e9 gives 233. Two characters that are no number are consumed all the same and give
            // nothing.
            const int value = QByteArray(in_.constData() + pos_, 2).toInt(&ok, 16);
            pos_ += 2;
            if (ok) {
                if (unicodeSkipLeft_ > 0) {
                    --unicodeSkipLeft_;
                    return;
                }
                // Appended directly, so that an escaped semicolon, \'3b, stays part of the name;
                // textByte would take it for the end of the entry.
                if (state().dest == Dest::FontTable)
                    fontName_.append(char(value));
                else
                    textByte(char(value));
            }
        } else {
            pos_ = int(in_.size());
        }
        return;
    }
    if (unicodeSkipLeft_ > 0) {
        --unicodeSkipLeft_;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        textByte(symbol);
        break;
    case '*':
        // Remembered for the next control word: if startDestination does not know that word, it
        // skips the whole group instead of reading its contents as text.
        state().ignorableNext = true;
        break;
    case '~':
        // This and the next two symbols stand for the no-break space, the soft hyphen and the
        // no-break hyphen.
        deliverChar(QChar(0x00A0));
        break;
    case '-':
        deliverChar(QChar(0x00AD));
        break;
    case '_':
        deliverChar(QChar(0x2011));
        break;
    case '\r':
    case '\n':
        // A backslash at the end of a line means \par. After a carriage return the line feed is
        // still unread, and run passes over it.
        controlWord({"par", Word::par}, false, 0);
        break;
    case '\t':
        controlWord({"tab", Word::tab}, false, 0);
        break;
    default:
        break;
    }
}

void Reader::openGroup()
{
    flushBytes();
    unicodeSkipLeft_ = 0;
    if (states_.size() >= size_t(MaxDepth)) {
        // Counted but not pushed: words inside such a group act on the innermost state that was
        // kept, and closeGroup subtracts before it pops anything.
        ++ignoredDepth_;
        return;
    }
    State copy = state();
    copy.ignorableNext = false;
    copy.ownsField = false;
    copy.ownsPicture = false;
    states_.push_back(copy);
}

// The order of steps matters. Waiting bytes are decoded while the ending state, with its font and
// destination, is still on top. Only after the pop is a picture or field finished, so that it is
// inserted with the target, destination and character format of the group around it.
void Reader::closeGroup()
{
    flushBytes();
    unicodeSkipLeft_ = 0;
    if (ignoredDepth_ > 0) {
        --ignoredDepth_;
        return;
    }
    // The bottom state is never popped, since state() needs one entry at least.
    if (states_.size() <= 1)
        return;
    // A copy, because the pop destroys the element while the ownership flags are still needed.
    State ending = state();
    if (ending.dest == Dest::FontTable && (pendingFont_ >= 0 || !fontName_.isEmpty()))
        finishFont();
    if (ending.dest == Dest::ListOverride && overrideList_ != 0)
        overrideList_ = 0;
    states_.pop_back();
    if (ending.ownsPicture)
        finishPicture();
    if (ending.ownsField)
        finishField(ending.field);
    // \pn stands in a group of its own but describes the paragraph around it, so the style is
    // handed to the enclosing state.
    if (ending.dest == Dest::OldListProps && states_.size() > 0)
        state().para.oldListStyle = ending.para.oldListStyle;
}

// Skips the rest of the current group, then closes it.
void Reader::skipGroup()
{
    // Works on the raw bytes, so no word in the group has any effect. The depth starts at 1 for
    // the group already open, and the scan stops just behind its closing brace.
    int depth = 1;
    while (pos_ < in_.size() && depth > 0) {
        const char c = in_[pos_];
        if (c == '\\') {
            ++pos_;
            if (pos_ >= in_.size())
                break;
            // Binary data may contain braces that do not pair up, so its length counts here too:
            // for \bin5 the scan goes on behind the space and five bytes. Without a number it is
            // passed over like other words.
            if (in_.mid(pos_, 3) == "bin") {
                int p = pos_ + 3;
                long long length = 0;
                int digits = 0;
                while (p < in_.size() && in_[p] >= '0' && in_[p] <= '9') {
                    if (digits++ < 12)
                        length = length * 10 + (in_[p] - '0');
                    ++p;
                }
                if (digits > 0) {
                    if (p < in_.size() && in_[p] == ' ')
                        ++p;
                    pos_ = int(std::min<long long>(p + length, in_.size()));
                    continue;
                }
            }
            ++pos_;  // an escaped brace or backslash is not a group boundary
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}')
            --depth;
        ++pos_;
    }
    // The group's closing brace is consumed: close its state.
    bytes_.clear();
    // This usually pops the state the caller was working on. A State reference taken before the
    // call must not be used after it, which is why startDestination returns without touching its
    // own again.
    closeGroup();
}

// ---------------------------------------------------------------- text

// The code page of the text: its font's (the default font's while none was
// chosen), else the document's, whenever either was declared.
int Reader::textCodePage() const
{
    // A font with \fcharset128 gives 932. One with \fcharset1 has code page 0, since forCharset
    // knows no page for it, and the text then follows the document's.
    const State& s = states_.back();
    const auto font = fonts_.find(s.font >= 0 ? s.font : defaultFont_);
    if (font != fonts_.end() && font->second.codePage)
        return font->second.codePage;
    return documentCodePage_;
}

void Reader::flushBytes()
{
    if (bytes_.isEmpty())
        return;
    // The font in force now is the one the bytes were written in, so this has to run before
    // anything changes the state: controlWord, openGroup and closeGroup all begin with it.
    const QByteArray bytes = bytes_;
    bytes_.clear();
    deliverString(codePages_.decode(bytes, textCodePage()));
}

void Reader::deliverString(const QString& text)
{
    State& s = state();
    switch (s.dest) {
    case Dest::Text:
        deliverText(text);
        break;
    case Dest::InfoText: {
        QString* field = nullptr;
        switch (s.info) {
        case InfoField::Title: field = &info_.title; break;
        case InfoField::Subject: field = &info_.subject; break;
        case InfoField::Comment: field = &info_.comment; break;
        case InfoField::Author: field = &info_.author; break;
        case InfoField::Keywords: field = &info_.keywords; break;
        }
        field->append(text);
        break;
    }
    // The instruction may come in several pieces, split by groups or words, and is put together
    // here.
    case Dest::FieldInstruction:
        if (s.field >= 0)
            fields_[size_t(s.field)].instruction.append(text);
        break;
    default:
        break;
    }
}

QTextCharFormat Reader::outputFormat()
{
    // Builds the format of a run from the group's own. Within a field each run also carries the
    // instruction and the field's id. That relies on \fldinst coming before \fldrslt, for the
    // instruction must be complete when the result's text arrives.
    QTextCharFormat format = state().chr;
    const int field = state().field;
    if (field >= 0 && state().dest == Dest::Text) {
        Field& f = fields_[size_t(field)];
        const QString instruction = f.instruction.simplified();
        format.setProperty(FieldInstruction, instruction);
        format.setProperty(FieldId, f.id);
        if (instruction.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
            // The target is the first quoted part: HYPERLINK "a.htm" \o "tip" gives a.htm. Without
            // quotes it is the first word behind HYPERLINK.
            QString href = instruction.mid(9).trimmed();
            href = href.section(u'"', 1, 1).isEmpty() ? href.section(u' ', 0, 0) : href.section(u'"', 1, 1);
            format.setAnchor(true);
            format.setAnchorHref(href);
        }
    }
    return format;
}

void Reader::deliverText(const QString& text)
{
    // Hidden text is left out of the document altogether, not inserted invisibly.
    if (text.isEmpty() || !isTextDest() || state().hidden)
        return;
    QTextCursor& cursor = prepareCursor();
    cursor.insertText(text, outputFormat());
    if (state().field >= 0)
        fields_[size_t(state().field)].resultWritten = true;
}

// The cursor of the current target, moved into or out of a table as the
// paragraph's properties say.
QTextCursor& Reader::prepareCursor()
{
    Target& t = target();
    t.used = true;
    const ParaProps& para = state().para;
    // Decided anew for each piece of text: the first one without \intbl after a table leaves the
    // table.
    if (para.inTable)
        enterCell(t);
    else if (t.table.table)
        leaveTable(t);
    t.lastPara = para;
    t.lastChar = state().chr;
    return t.cursor;
}

// Gives the cursor's block its final format and its place in a list. It is called when the
// paragraph is complete, so that all its properties are known and its first run can be looked at.
void Reader::applyParagraph(Target& t, const ParaProps& para)
{
    QTextBlockFormat format = para.block;
    if (!para.tabs.isEmpty()) {
        // Qt takes the tab stops in order of position.
        QList<QTextOption::Tab> tabs = para.tabs;
        std::stable_sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
        format.setTabPositions(tabs);
    }
    // \sl360 with \slmult1 gives 150 percent, \sl240 alone at least 16 pixels, and \sl-240 exactly
    // 16 pixels.
    if (para.lineSpacing != 0) {
        if (para.lineMultiple && para.lineSpacing > 0)
            format.setLineHeight(para.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (para.lineSpacing > 0)
            format.setLineHeight(twipsToPixels(para.lineSpacing), QTextBlockFormat::MinimumHeight);
        else
            format.setLineHeight(twipsToPixels(-para.lineSpacing), QTextBlockFormat::FixedHeight);
    }
    // setBlockFormat below replaces the whole format, so a break that pageBreak has put on this
    // block must be carried over.
    if (t.cursor.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);

    QTextListFormat::Style style = QTextListFormat::ListStyleUndefined;
    int level = 0;
    if (para.listOverride > 0) {
        const auto over = overrides_.find(para.listOverride);
        // An \ls number without an entry in the override table is taken for the list's id itself.
        const int id = over == overrides_.end() ? para.listOverride : over->second;
        level = std::clamp(para.listLevel, 0, 8);
        // Stays a disc when no definition with this id has the level.
        style = QTextListFormat::ListDisc;
        for (const ListDef& def : listDefs_) {
            if (def.id == id && size_t(level) < def.levels.size())
                style = def.levels[size_t(level)];
        }
    } else if (para.oldListStyle != QTextListFormat::ListStyleUndefined) {
        style = para.oldListStyle;
    }
    const bool listed = style != QTextListFormat::ListStyleUndefined;
    // A list item's own indent is the list's: the margin beyond it is the paragraph's.
    if (listed) {
        // With Qt's default indent of 40 pixels, \li720 at the first level is 48 pixels, of which
        // 8 remain as margin.
        const double listIndent = (level + 1) * t.document->indentWidth();
        format.setLeftMargin(std::max(0.0, format.leftMargin() - listIndent));
        // Takes back the hang for the number: \fi-360 is -24 pixels and comes to 0.
        format.setTextIndent(format.textIndent() + twipsToPixels(360));
    }
    t.cursor.setBlockFormat(format);
    // Text typed at the paragraph's start takes the format of its first run.
    const QTextBlock block = t.cursor.block();
    if (block.begin() != block.end()) {
        QTextCharFormat first = block.begin().fragment().charFormat();
        // Formats of pictures, fields and links are passed over, so that text typed in front does
        // not become part of them.
        if (!first.isImageFormat() && !first.hasProperty(FieldInstruction) && !first.isAnchor())
            t.cursor.setBlockCharFormat(first);
    }
    if (!listed) {
        // A paragraph outside any list ends the \pn list; the next such paragraph starts a new
        // one.
        t.oldList = nullptr;
        return;
    }
    QTextList* list = nullptr;
    if (para.listOverride > 0) {
        // The subscript makes a null entry at first use, and the reference lets the new list be
        // stored in it. createList puts the current block into the list by itself, hence the early
        // return.
        QTextList*& known = t.lists[{para.listOverride, level}];
        if (!known) {
            QTextListFormat listFormat;
            listFormat.setStyle(style);
            listFormat.setIndent(level + 1);
            known = t.cursor.createList(listFormat);
            return;
        }
        list = known;
    } else {
        // \pn lists have no number to know them by, so a list goes on for as long as the listed
        // paragraphs keep the same style.
        if (!t.oldList || t.oldListStyle != style) {
            QTextListFormat listFormat;
            listFormat.setStyle(style);
            listFormat.setIndent(1);
            t.oldList = t.cursor.createList(listFormat);
            t.oldListStyle = style;
            return;
        }
        list = t.oldList;
    }
    list->add(t.cursor.block());
}

// Formats the paragraph the cursor is in and opens the next one.
void Reader::endParagraph(bool cellEnd)
{
    flushBytes();
    // A hidden paragraph mark ends nothing: the text after it goes on in the same block.
    if (!isTextDest() || state().hidden)
        return;
    Target& t = target();
    prepareCursor();
    applyParagraph(t, state().para);
    // A block's length includes its separator, so an empty one has length 1.
    if (t.cursor.block().length() <= 1)
        t.cursor.setBlockCharFormat(state().chr);  // an empty line is as high as its font
    ++t.paragraphs;
    if (cellEnd)
        return;
    // The new block gets an empty format for now, as its own comes when it ends. Each \par thus
    // leaves a block behind it, and finishTarget removes the one too many at the end.
    t.cursor.insertBlock(QTextBlockFormat(), state().chr);
}

void Reader::pageBreak()
{
    flushBytes();
    if (!isTextDest())
        return;
    Target& t = target();
    prepareCursor();
    if (t.table.table)
        return;  // no page breaks inside a table's cells
    // The break belongs to the paragraph after it. Text already in the block is ended first,
    // whereas an empty block takes the break itself.
    if (!t.cursor.block().text().isEmpty()) {
        applyParagraph(t, state().para);
        t.cursor.insertBlock(QTextBlockFormat(), state().chr);
    }
    QTextBlockFormat format = t.cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    t.cursor.setBlockFormat(format);
}

// ---------------------------------------------------------------- tables

QTextTableFormat Reader::tableFormat() const
{
    // Built from the cell definitions in force when the table is created, so the first row sets
    // the widths.
    QTextTableFormat format;
    QList<QTextLength> widths;
    int left = rowLeft_;
    bool bordered = false;
    for (const CellDef& cell : cells_) {
        // Right edges at 1440 and 4320 with the row starting at 0 give widths of 96 and 192
        // pixels. An edge at or left of the one before still gives 15 twips, one pixel.
        widths.append(QTextLength(QTextLength::FixedLength, twipsToPixels(std::max(cell.right - left, 15))));
        left = cell.right;
        // A single bordered cell gives the whole table its borders.
        bordered = bordered || cell.bordered;
    }
    if (!widths.isEmpty())
        format.setColumnWidthConstraints(widths);
    format.setBorder(bordered ? 1 : 0);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    // The usual gap of 108 twips makes a padding of 7.2 pixels.
    format.setCellPadding(twipsToPixels(std::clamp(rowGap_, 0, 1440)));
    format.setAlignment(rowAlignment_);
    return format;
}

// Brings the cursor to the cell the next text belongs to and makes what is lacking on the way: the
// table, a row or a column. In the right cell already, the cursor stays where it is.
void Reader::enterCell(Target& t)
{
    TableState& table = t.table;
    // At least one column, even when no \cellx was read.
    const int defined = std::clamp(int(cells_.size()), 1, MaxColumns);
    if (!table.table) {
        // A table goes in after the paragraph before it: the empty paragraph
        // the cursor is in would otherwise stay in front of the table.
        const QTextBlock block = t.cursor.block();
        const QTextBlock previous = block.previous();
        // Joins the cursor to the paragraph before. Directly behind another table there is none to
        // join, so the empty block stays there.
        if (block.length() <= 1 && previous.isValid() && !QTextCursor(previous).currentTable())
            t.cursor.deletePreviousChar();
        else if (block.length() > 1)
            t.cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        // Starts with one row; RTF does not announce how many follow, so the others are added as
        // their text or \cell arrives.
        table.table = t.cursor.insertTable(1, defined, tableFormat());
        table.row = 0;
        table.cell = 0;
        table.rowOpen = true;
        // Sized for the largest number of columns, so columns added later need no resizing.
        table.verticalStart.assign(size_t(MaxColumns), -1);
        t.cursor = table.table->cellAt(0, 0).firstCursorPosition();
        return;
    }
    // \row has closed the last row and more of the table follows. A row with more cells than those
    // before widens the table; one with fewer leaves its columns alone.
    if (!table.rowOpen) {
        table.table->appendRows(1);
        ++table.row;
        table.cell = 0;
        table.rowOpen = true;
        if (table.table->columns() < defined)
            table.table->appendColumns(defined - table.table->columns());
        t.cursor = table.table->cellAt(table.row, 0).firstCursorPosition();
        return;
    }
    // Still in the same cell unless \cell moved on.
    if (t.cursor.currentTable() != table.table || table.table->cellAt(t.cursor).column() != table.cell) {
        // More \cell words than definitions: one column is added for each, up to MaxColumns.
        if (table.cell >= table.table->columns()) {
            if (table.table->columns() >= MaxColumns) {
                table.cell = MaxColumns - 1;  // the rest shares the last cell
            } else {
                table.table->appendColumns(1);
            }
        }
        t.cursor = table.table->cellAt(table.row, table.cell).lastCursorPosition();
    }
}

void Reader::leaveTable(Target& t)
{
    // A last row that \row did not close still gets its shading and merges.
    if (t.table.rowOpen)
        applyRowMerges(t);
    // Qt keeps a paragraph behind a table, and the block after the table's last position is that
    // one. Clearing t.table makes the next \intbl text begin a new table.
    t.cursor = t.table.table->lastCursorPosition();
    t.cursor.movePosition(QTextCursor::NextBlock);
    t.table = {};
}

void Reader::endCell()
{
    flushBytes();
    if (!isTextDest() || state().hidden)
        return;
    Target& t = target();
    t.used = true;
    // Called even when the cell got no text, so that the cursor moves in and the paragraph
    // properties land in the right cell.
    enterCell(t);
    applyParagraph(t, state().para);
    // Only the number advances here; the next enterCell sees the difference and moves the cursor.
    ++t.table.cell;
}

void Reader::endRow()
{
    flushBytes();
    if (!isTextDest())
        return;
    Target& t = target();
    // A \row outside a table, or a second one in succession, does nothing.
    if (!t.table.table || !t.table.rowOpen)
        return;
    applyRowMerges(t);
    t.table.rowOpen = false;
    t.table.cell = 0;
}

// Applies shading and merges when the row is complete. Earlier would not do, since enterCell finds
// cells by their column number and needs them separate while they are filled.
void Reader::applyRowMerges(Target& t)
{
    QTextTable* table = t.table.table;
    const int row = t.table.row;
    // Definitions and columns can differ in number, so only those that have both are handled.
    const int columns = std::min<int>(int(cells_.size()), table->columns());
    for (int c = 0; c < columns; ++c) {
        const CellDef& def = cells_[size_t(c)];
        QTextTableCell cell = table->cellAt(row, c);
        if (def.shading >= 0) {
            QTextTableCellFormat format = cell.format().toTableCellFormat();
            format.setBackground(colour(def.shading));
            cell.setFormat(format);
        }
        if (def.mergeFirst) {
            int span = 1;
            // \clmgf followed by two cells with \clmrg gives a span of 3. The merged cells are
            // passed by the outer loop too, where mergeFirst is false for them.
            while (c + span < columns && cells_[size_t(c + span)].merged)
                ++span;
            if (span > 1)
                table->mergeCells(row, c, 1, span);
        }
        if (def.vmergeFirst) {
            // Remembers the row where a vertical merge begins. With a start in row 1, row 2 merges
            // two rows and row 3 merges three, again from row 1, so the cell grows with each row.
            t.table.verticalStart[size_t(c)] = row;
        } else if (def.vmerged && t.table.verticalStart[size_t(c)] >= 0) {
            const int start = t.table.verticalStart[size_t(c)];
            table->mergeCells(start, c, row - start + 1, 1);
        } else {
            // A cell outside any vertical merge clears the start, so a later \clvmrg in this
            // column cannot reach back over it.
            t.table.verticalStart[size_t(c)] = -1;
        }
    }
}

// ---------------------------------------------------------------- destinations

void Reader::startTextTarget(HeaderKind kind, bool footer)
{
    // A reference to the member, so that setting slot below records the new target for finish.
    int& slot = kind == HeaderKind::First ? (footer ? firstFooter_ : firstHeader_)
                                          : (footer ? mainFooter_ : mainHeader_);
    if (slot >= 0) {
        // A second header of the same kind (left and right pages): one is kept.
        skipGroup();
        return;
    }
    Target t;
    t.owned = std::make_unique<QTextDocument>();
    t.document = t.owned.get();
    t.document->setUndoRedoEnabled(false);
    t.cursor = QTextCursor(t.document);
    targets_.push_back(std::move(t));
    slot = int(targets_.size()) - 1;
    State& s = state();
    s.dest = Dest::Text;
    s.target = slot;
    // The header's text belongs neither to a field nor to the paragraph, list or table its group
    // stands in.
    s.field = -1;
    s.para = {};
}

// Words that start a destination. Answers false when `word` is none.
bool Reader::startDestination(const ControlWord& word, bool hasParam, int param)
{
    State& s = state();
    // \* applies to the very next word, so the flag is read and cleared whatever that word is.
    const bool ignorable = s.ignorableNext;
    s.ignorableNext = false;
    if (word.id == Word::fonttbl) {
        s.dest = Dest::FontTable;
    } else if (word.id == Word::colortbl) {
        s.dest = Dest::ColourTable;
        colours_.clear();
        colourGiven_ = false;
    } else if (word.id == Word::info) {
        s.dest = Dest::Info;
    } else if (s.dest == Dest::Info && (word.id == Word::title || word.id == Word::subject || word.id == Word::doccomm || word.id == Word::author || word.id == Word::keywords)) {
        // These words name a piece of text only directly under \info; anywhere else this branch is
        // not taken.
        s.dest = Dest::InfoText;
        s.info = word.id == Word::title ? InfoField::Title
                 : word.id == Word::subject ? InfoField::Subject
                 : word.id == Word::doccomm ? InfoField::Comment
                 : word.id == Word::author ? InfoField::Author
                                    : InfoField::Keywords;
    } else if (word.id == Word::header || word.id == Word::headerr || word.id == Word::headerl) {
        startTextTarget(HeaderKind::Main, false);
    } else if (word.id == Word::footer || word.id == Word::footerr || word.id == Word::footerl) {
        startTextTarget(HeaderKind::Main, true);
    } else if (word.id == Word::headerf) {
        startTextTarget(HeaderKind::First, false);
    } else if (word.id == Word::footerf) {
        startTextTarget(HeaderKind::First, true);
    } else if (word.id == Word::pict) {
        // A picture outside the text has no place to go. The same test further down skips such a
        // field.
        if (s.dest != Dest::Text) {
            skipGroup();
            return true;
        }
        s.dest = Dest::Picture;
        s.ownsPicture = true;
        picture_ = {};
    } else if (word.id == Word::field) {
        Field f;
        f.id = nextId_++;
        if (s.dest == Dest::FieldInstruction) {
            f.parent = s.field;  // a field inside an instruction, as "= {PAGE} + 1"
        } else if (s.dest != Dest::Text) {
            skipGroup();
            return true;
        }
        // Nested fields get an entry as well, so that their instruction has somewhere to collect
        // until finishField passes it to the parent.
        fields_.push_back(f);
        s.field = int(fields_.size()) - 1;
        s.ownsField = true;
        if (f.parent >= 0)
            s.dest = Dest::NestedField;  // only its instruction counts
    } else if (word.id == Word::fldinst) {
        if (s.field < 0) {
            skipGroup();
            return true;
        }
        s.dest = Dest::FieldInstruction;
    } else if (word.id == Word::fldrslt) {
        // A result needs no change of state: its group has inherited the field's index and
        // Dest::Text. The result of a nested field is skipped, as only its instruction goes into
        // the parent's.
        if (s.field < 0 || fields_[size_t(s.field)].parent >= 0 || s.dest != Dest::Text)
            skipGroup();
        return true;
    } else if (word.id == Word::listtable) {
        s.dest = Dest::ListTable;
    } else if (word.id == Word::list && s.dest == Dest::ListTable) {
        s.dest = Dest::List;
        listDefs_.push_back({});
    } else if (word.id == Word::listlevel && s.dest == Dest::List) {
        s.dest = Dest::ListLevel;
        // Levels come in order, so the n-th \listlevel is level n-1. It is a disc until \levelnfc
        // or \levelnfcn says otherwise.
        listDefs_.back().levels.push_back(QTextListFormat::ListDisc);
    } else if (word.id == Word::listoverridetable) {
        s.dest = Dest::ListOverrideTable;
    } else if (word.id == Word::listoverride && s.dest == Dest::ListOverrideTable) {
        s.dest = Dest::ListOverride;
        overrideList_ = 0;
    } else if (word.id == Word::pn) {
        s.dest = Dest::OldListProps;
        // Numbers are assumed until a word in the group names another style.
        s.para.oldListStyle = QTextListFormat::ListDecimal;
    } else if (word.id == Word::shppict || word.id == Word::result || word.id == Word::shprslt || word.id == Word::object) {
        // Pictures and results of shapes and objects are read; their other parts are skipped.
    } else if (word.id == Word::nonshppict || word.id == Word::stylesheet || word.id == Word::footnote || word.id == Word::annotation ||
               word.id == Word::pntext || word.id == Word::listtext || word.id == Word::objdata || word.id == Word::revtbl || word.id == Word::filetbl ||
               word.id == Word::xe || word.id == Word::tc || word.id == Word::txe || word.id == Word::private_ || word.id == Word::template_ ||
               word.id == Word::userprops || word.id == Word::fchars || word.id == Word::lchars || word.id == Word::bkmkstart ||
               word.id == Word::bkmkend || word.id == Word::levelnumbers || word.id == Word::leveltext || word.id == Word::listname ||
               word.id == Word::pntxta || word.id == Word::pntxtb || word.id == Word::atnid || word.id == Word::atnauthor || word.id == Word::fldtype ||
               word.id == Word::datafield || word.id == Word::shpinst || word.id == Word::operator_ || word.id == Word::creatim ||
               word.id == Word::revtim || word.id == Word::printim || word.id == Word::buptim || word.id == Word::company || word.id == Word::manager ||
               word.id == Word::category || word.id == Word::hlinkbase || word.id == Word::nesttableprops || word.id == Word::falt ||
               word.id == Word::panose || word.id == Word::do_ || word.id == Word::background || word.id == Word::docvar || word.id == Word::generator) {
        // Named here so that they are skipped even without \* in front; otherwise their contents
        // would come out as text.
        skipGroup();
    } else if (ignorable) {
        // Looked for only behind \*, and noted before its group is skipped.
        if (word.id == Word::kxnoheaderfooter)
            neverHeaderFooter_ = true;
        skipGroup();
    } else {
        return false;
    }
    Q_UNUSED(hasParam);
    Q_UNUSED(param);
    return true;
}

void Reader::finishFont()
{
    QByteArray name = fontName_.trimmed();
    fontName_.clear();
    if (pendingFont_ < 0)
        return;
    Font& font = fonts_[pendingFont_];
    // Decoded only now, when a \fcharset or \cpg standing before the name has set the font's code
    // page.
    font.family = codePages_.decode(name, font.codePage ? font.codePage : documentCodePage_).trimmed();
    pendingFont_ = -1;
}

// Colours are known by their place in the table, so an entry without components needs a place too.
// A table of ";\red255\green0\blue0;" has automatic at 0 and red at 1.
void Reader::finishColour()
{
    if (colourGiven_)
        colours_.push_back(QColor(red_, green_, blue_));
    else
        colours_.push_back(QColor());  // "auto"
    red_ = green_ = blue_ = 0;
    colourGiven_ = false;
}

QColor Reader::colour(int index) const
{
    // An index outside the table gives an invalid colour, which applyCharacter takes as a wish for
    // the default.
    if (index < 0 || size_t(index) >= colours_.size())
        return {};
    return colours_[size_t(index)];
}

void Reader::finishPicture()
{
    // The data is hexadecimal text or \bin bytes. Both buffers are emptied even if the picture is
    // not shown.
    QByteArray data = QByteArray::fromHex(picture_.hex);
    data.append(picture_.binary);
    picture_.hex.clear();
    picture_.binary.clear();
    if (!isTextDest() || state().hidden || picture_.kind.isEmpty())
        return;
    Picture picture;
    picture.kind = picture_.kind;
    picture.data = data;
    picture.ownWidth = picture_.ownWidth;
    picture.ownHeight = picture_.ownHeight;
    double width = 0, height = 0;
    // The goal size wins, but only with both sides given; 1440 twips make 96 pixels.
    if (picture_.goalWidth > 0 && picture_.goalHeight > 0) {
        width = twipsToPixels(picture_.goalWidth);
        height = twipsToPixels(picture_.goalHeight);
    } else if (isDrawnKind(picture.kind)) {
        width = picture_.ownWidth;
        height = picture_.ownHeight;
    } else {
        // Metafiles give their size in hundredths of a millimetre.
        width = picture_.ownWidth * 96.0 / 2540.0;
        // 2540 hundredths of a millimetre are one inch, so a height of 2540 gives 96 pixels.
        height = picture_.ownHeight * 96.0 / 2540.0;
    }
    // 96 pixels at \picscalex50 become 48. Scales are held between 1 and 1000 percent and the
    // result to 4000 pixels, so a wild number cannot blow up the layout.
    width = std::clamp(width * std::clamp(picture_.scaleX, 1, 1000) / 100.0, 0.0, 4000.0);
    height = std::clamp(height * std::clamp(picture_.scaleY, 1, 1000) / 100.0, 0.0, 4000.0);
    picture.shownSize = QSizeF(width, height);
    QTextCursor& cursor = prepareCursor();
    insertPicture(cursor, picture);
}

void Reader::finishField(int index)
{
    if (index < 0 || size_t(index) >= fields_.size())
        return;
    Field& f = fields_[size_t(index)];
    if (f.parent >= 0) {
        // The nested field appears in its parent's instruction as its own instruction in braces,
        // such as {PAGE}. The text before it has been flushed by openGroup, so it lands in the
        // right place.
        fields_[size_t(f.parent)].instruction += QStringLiteral("{%1}").arg(f.instruction.simplified());
        return;
    }
    if (f.resultWritten || !isTextDest() || state().hidden)
        return;
    // A field without a result shows what it stands for.
    const QString instruction = f.instruction.simplified();
    QString shown;
    if (const auto page = pageFieldValue(instruction, 1, 1))
        shown = *page;
    else if (const QString name = mergeFieldName(instruction); !name.isEmpty())
        shown = QStringLiteral("{%1}").arg(name);
    if (shown.isEmpty())
        return;
    QTextCursor& cursor = prepareCursor();
    QTextCharFormat format = state().chr;
    // Marked like an ordinary result, so the inserted text still belongs to the field.
    format.setProperty(FieldInstruction, instruction);
    format.setProperty(FieldId, f.id);
    cursor.insertText(shown, format);
}

// ---------------------------------------------------------------- control words

void Reader::resetCharacter(State& s)
{
    // Serves the start of the file and \plain alike.
    s.chr = QTextCharFormat();
    s.font = -1;
    s.hidden = false;
    s.chr.setFontPointSize(12);
    const auto font = fonts_.find(defaultFont_);
    if (font != fonts_.end()) {
        // Recorded so that the text's code page, too, follows the default font.
        s.font = defaultFont_;
        if (!font->second.family.isEmpty())
            s.chr.setFontFamilies({font->second.family});
    }
}

void Reader::setFont(int index)
{
    State& s = state();
    // Kept even if the font table has no such number; the family then stays as it was and
    // textCodePage falls back to the document's page.
    s.font = index;
    const auto font = fonts_.find(index);
    if (font == fonts_.end())
        return;
    if (!font->second.family.isEmpty())
        s.chr.setFontFamilies({font->second.family});
}

void Reader::applyCharacter(const ControlWord& word, bool hasParam, int param)
{
    State& s = state();
    QTextCharFormat& f = s.chr;
    // A switch without a number turns on, and so does any number but 0: \b and \b1 are bold, \b0
    // is not.
    const bool on = !hasParam || param != 0;
    if (word.id == Word::b) f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    else if (word.id == Word::i) f.setFontItalic(on);
    else if (word.id == Word::ul || word.id == Word::ulw || word.id == Word::uldb || word.id == Word::ulth) {
        f.setFontUnderline(on);
        f.setUnderlineStyle(on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline);
    } else if (word.id == Word::ulnone) {
        f.setFontUnderline(false);
        f.setUnderlineStyle(QTextCharFormat::NoUnderline);
    } else if (word.id == Word::uld || word.id == Word::uldash || word.id == Word::ulwave) {
        f.setUnderlineStyle(!on ? QTextCharFormat::NoUnderline
                            : word.id == Word::uld ? QTextCharFormat::DotLine
                            : word.id == Word::uldash ? QTextCharFormat::DashUnderline
                                               : QTextCharFormat::WaveUnderline);
    } else if (word.id == Word::strike || word.id == Word::striked) f.setFontStrikeOut(on);
    else if (word.id == Word::super) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (word.id == Word::sub) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    else if (word.id == Word::up) f.setVerticalAlignment(on ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
    else if (word.id == Word::dn) f.setVerticalAlignment(on ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
    else if (word.id == Word::nosupersub) f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    else if (word.id == Word::caps) f.setFontCapitalization(on ? QFont::AllUppercase : QFont::MixedCase);
    else if (word.id == Word::scaps) f.setFontCapitalization(on ? QFont::SmallCaps : QFont::MixedCase);
    else if (word.id == Word::v) s.hidden = on;
    else if (word.id == Word::f && hasParam) setFont(param);
    else if (word.id == Word::fs && hasParam) f.setFontPointSize(std::clamp(param, 2, 3276) / 2.0);
    else if (word.id == Word::cf) {
        const QColor c = colour(param);
        if (c.isValid())
            f.setForeground(c);
        else
            f.clearForeground();
    } else if (word.id == Word::cb || word.id == Word::highlight || word.id == Word::chcbpat) {
        const QColor c = colour(param);
        // Index 0 clears the background even where the table gives 0 a colour.
        if (c.isValid() && param > 0)
            f.setBackground(c);
        else
            f.clearBackground();
    } else if (word.id == Word::plain) {
        resetCharacter(s);
    }
}

bool Reader::applyParagraphWord(const ControlWord& word, bool hasParam, int param)
{
    ParaProps& p = state().para;
    QTextBlockFormat& b = p.block;
    // 31680 twips are 22 inches, the limit in either direction.
    const int twips = std::clamp(param, -31680, 31680);
    if (word.id == Word::pard) {
        // Table and list membership and the tab stops go too, so a paragraph in a table has to
        // give \intbl again after \pard.
        p = {};
    } else if (word.id == Word::ql) b.setAlignment(Qt::AlignLeft);
    else if (word.id == Word::qc) b.setAlignment(Qt::AlignHCenter);
    else if (word.id == Word::qr) b.setAlignment(Qt::AlignRight);
    else if (word.id == Word::qj) b.setAlignment(Qt::AlignJustify);
    else if (word.id == Word::li) b.setLeftMargin(twipsToPixels(twips));
    else if (word.id == Word::ri) b.setRightMargin(twipsToPixels(twips));
    else if (word.id == Word::fi) b.setTextIndent(twipsToPixels(twips));
    else if (word.id == Word::sb) b.setTopMargin(twipsToPixels(std::max(twips, 0)));
    else if (word.id == Word::sa) b.setBottomMargin(twipsToPixels(std::max(twips, 0)));
    else if (word.id == Word::sl) p.lineSpacing = hasParam ? twips : 0;
    else if (word.id == Word::slmult) p.lineMultiple = param != 0;
    else if (word.id == Word::pagebb) b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    else if (word.id == Word::intbl) p.inTable = true;
    else if (word.id == Word::ls) p.listOverride = std::max(param, 0);
    else if (word.id == Word::ilvl) p.listLevel = std::clamp(param, 0, 8);
    else if (word.id == Word::tqr) p.nextTabType = QTextOption::RightTab;
    else if (word.id == Word::tqc) p.nextTabType = QTextOption::CenterTab;
    else if (word.id == Word::tqdec) p.nextTabType = QTextOption::DelimiterTab;
    else if (word.id == Word::tx || word.id == Word::tb) {
        // Stops beyond 64 are dropped. The alignment falls back to left in either case, since \tqr
        // and its like count for one stop.
        if (p.tabs.size() < 64) {
            QTextOption::Tab tab(twipsToPixels(std::clamp(param, 0, 31680)), p.nextTabType);
            if (tab.type == QTextOption::DelimiterTab)
                tab.delimiter = u'.';
            p.tabs.append(tab);
        }
        p.nextTabType = QTextOption::LeftTab;
    } else {
        return false;
    }
    return true;
}

bool Reader::applyDocumentWord(const ControlWord& word, bool hasParam, int param)
{
    // The document has a single page setup, so section words write to the same values as document
    // words, and the last one read stands.
    PageSetup& page = document_.page;
    const int length = std::clamp(param, 0, 31680 * 2);
    if (word.id == Word::ansicpg && hasParam) documentCodePage_ = param;
    else if (word.id == Word::mac) documentCodePage_ = 10000;
    else if (word.id == Word::pc) documentCodePage_ = 437;
    else if (word.id == Word::pca) documentCodePage_ = 850;
    else if (word.id == Word::deff) defaultFont_ = param;
    else if (word.id == Word::deftab) document_.defaultTab = std::clamp(param, 15, 31680);
    else if (word.id == Word::paperw || word.id == Word::pgwsxn) page.paperWidth = std::max(length, 1440);
    else if (word.id == Word::paperh || word.id == Word::pghsxn) page.paperHeight = std::max(length, 1440);
    else if (word.id == Word::margl || word.id == Word::marglsxn) page.marginLeft = length;
    else if (word.id == Word::margr || word.id == Word::margrsxn) page.marginRight = length;
    else if (word.id == Word::margt || word.id == Word::margtsxn) page.marginTop = length;
    else if (word.id == Word::margb || word.id == Word::margbsxn) page.marginBottom = length;
    else if (word.id == Word::headery) page.headerDistance = length;
    else if (word.id == Word::footery) page.footerDistance = length;
    else if (word.id == Word::landscape || word.id == Word::lndscpsxn) page.landscape = true;
    else if (word.id == Word::titlepg) titlePage_ = true;
    else if (word.id == Word::trowd) {
        // Starts a row definition afresh. A row that has no \trowd of its own goes by the cells
        // defined before it.
        cells_.clear();
        nextCell_ = {};
        rowLeft_ = 0;
        rowGap_ = 108;
        rowAlignment_ = Qt::AlignLeft;
    } else if (word.id == Word::trleft) rowLeft_ = std::clamp(param, -31680, 31680);
    else if (word.id == Word::trgaph) rowGap_ = std::clamp(param, 0, 1440);
    else if (word.id == Word::trqc) rowAlignment_ = Qt::AlignHCenter;
    else if (word.id == Word::trqr) rowAlignment_ = Qt::AlignRight;
    else if (word.id == Word::clmgf) nextCell_.mergeFirst = true;
    else if (word.id == Word::clmrg) nextCell_.merged = true;
    else if (word.id == Word::clvmgf) nextCell_.vmergeFirst = true;
    else if (word.id == Word::clvmrg) nextCell_.vmerged = true;
    else if (word.id == Word::clcbpat) nextCell_.shading = param;
    else if (word.text.startsWith("clbrdr") || word.text.startsWith("trbrdr")) nextCell_.bordered = true;
    else if (word.id == Word::cellx) {
        // Definitions beyond MaxColumns are dropped, but nextCell_ is cleared below all the same,
        // so their properties do not pass to another cell.
        if (cells_.size() < size_t(MaxColumns)) {
            nextCell_.right = std::clamp(param, -31680, 31680 * 2);
            cells_.push_back(nextCell_);
        }
        nextCell_ = {};
    } else {
        return false;
    }
    return true;
}

void Reader::controlWord(const ControlWord& word, bool hasParam, int param)
{
    flushBytes();
    // Goes first, because a word that opens a destination must not be taken for formatting or for
    // a word of the current destination.
    if (startDestination(word, hasParam, param))
        return;
    State& s = state();

    switch (s.dest) {
    case Dest::FontTable:
        if (word.id == Word::f && hasParam) {
            // A new \f ends an entry whose semicolon has not come.
            if (pendingFont_ >= 0)
                finishFont();
            pendingFont_ = param;
            // The entry is made at once, so that the code page has a place before the name is
            // known. A number defined twice starts over.
            fonts_[param] = {};
        } else if (word.id == Word::fcharset && pendingFont_ >= 0) {
            fonts_[pendingFont_].codePage = CodePages::forCharset(param);
        } else if (word.id == Word::cpg && pendingFont_ >= 0) {
            fonts_[pendingFont_].codePage = param;
        }
        return;
    case Dest::ColourTable:
        if (word.id == Word::red || word.id == Word::green || word.id == Word::blue) {
            (word.id == Word::red ? red_ : word.id == Word::green ? green_ : blue_) = std::clamp(param, 0, 255);
            colourGiven_ = true;
        }
        return;
    case Dest::Picture:
        if (word.id == Word::pngblip || word.id == Word::jpegblip || word.id == Word::emfblip || word.id == Word::macpict || word.id == Word::pmmetafile ||
            word.id == Word::wmetafile || word.id == Word::dibitmap || word.id == Word::wbitmap)
            picture_.kind = QString::fromLatin1(word.text) + (hasParam ? QString::number(param) : QString());
        else if (word.id == Word::picw) picture_.ownWidth = std::clamp(param, 0, 1000000);
        else if (word.id == Word::pich) picture_.ownHeight = std::clamp(param, 0, 1000000);
        else if (word.id == Word::picwgoal) picture_.goalWidth = std::clamp(param, 0, 31680 * 2);
        else if (word.id == Word::pichgoal) picture_.goalHeight = std::clamp(param, 0, 31680 * 2);
        else if (word.id == Word::picscalex) picture_.scaleX = param;
        else if (word.id == Word::picscaley) picture_.scaleY = param;
        return;
    case Dest::List:
        if (word.id == Word::listid && !listDefs_.empty())
            listDefs_.back().id = param;
        return;
    case Dest::ListLevel:
        // There is a last level to set: this destination is entered only by \listlevel, which has
        // just added one.
        if ((word.id == Word::levelnfc || word.id == Word::levelnfcn) && !listDefs_.empty())
            listDefs_.back().levels.back() = styleForNumberFormat(param);
        return;
    case Dest::ListOverride:
        if (word.id == Word::listid)
            overrideList_ = param;
        else if (word.id == Word::ls && overrideList_ != 0)
            overrides_[param] = overrideList_;
        return;
    case Dest::OldListProps:
        if (word.id == Word::pnlvlblt) s.para.oldListStyle = QTextListFormat::ListDisc;
        else if (word.id == Word::pndec || word.id == Word::pnlvlbody) s.para.oldListStyle = QTextListFormat::ListDecimal;
        else if (word.id == Word::pnucltr) s.para.oldListStyle = QTextListFormat::ListUpperAlpha;
        else if (word.id == Word::pnlcltr) s.para.oldListStyle = QTextListFormat::ListLowerAlpha;
        else if (word.id == Word::pnucrm) s.para.oldListStyle = QTextListFormat::ListUpperRoman;
        else if (word.id == Word::pnlcrm) s.para.oldListStyle = QTextListFormat::ListLowerRoman;
        return;
    case Dest::Info:
    case Dest::ListTable:
    case Dest::ListOverrideTable:
    case Dest::NestedField:
        // No words count directly in these groups, apart from those startDestination has already
        // taken.
        return;
    default:
        break;
    }

    if (word.id == Word::u && hasParam) {
        // The number is a signed 16-bit value: -4051 stands for 61485, which is F02D. What lies
        // outside 16 bits after that becomes the replacement character.
        int code = param < 0 ? param + 65536 : param;
        if (code < 0 || code > 0xFFFF)
            code = 0xFFFD;
        deliverString(QString(QChar(char16_t(code))));
        unicodeSkipLeft_ = s.unicodeSkip;
        return;
    }
    if (word.id == Word::uc) {
        s.unicodeSkip = std::clamp(param, 0, 10);
        return;
    }
    if (word.id == Word::par || word.id == Word::sect) {
        // A section's end counts as the end of a paragraph.
        if (s.dest == Dest::Text)
            endParagraph(false);
        return;
    }
    if (word.id == Word::page) {
        pageBreak();
        return;
    }
    if (word.id == Word::cell) {
        endCell();
        return;
    }
    if (word.id == Word::row) {
        endRow();
        return;
    }
    if (word.id == Word::nestcell) {
        // Tables within a cell are flattened into the cell's text: a tab ends each inner cell and,
        // below, a line separator each inner row.
        deliverString(QStringLiteral("\t"));
        return;
    }
    if (word.id == Word::nestrow) {
        deliverString(QString(QChar(0x2028)));
        return;
    }
    if (const char16_t special = specialCharacter(word.id)) {
        deliverString(QString(QChar(special)));
        return;
    }
    if (word.id == Word::chpgn) {
        if (s.dest == Dest::Text && isTextDest()) {
            QTextCursor& cursor = prepareCursor();
            // Set first, so that the cursor carries the group's formatting when the field is
            // inserted.
            cursor.setCharFormat(state().chr);
            insertField(cursor, fields::Page, QStringLiteral("1"));
        }
        return;
    }
    if (word.id == Word::sectd) {
        return;
    }
    // These answer whether the word was theirs. applyCharacter comes last and leaves words it does
    // not know without effect.
    if (applyParagraphWord(word, hasParam, param))
        return;
    if (applyDocumentWord(word, hasParam, param))
        return;
    applyCharacter(word, hasParam, param);
}

// ---------------------------------------------------------------- the end

void Reader::finishTarget(Target& t)
{
    // A header or footer in which nothing was written stays as it is.
    if (!t.used)
        return;
    if (t.table.table)
        leaveTable(t);
    // The last paragraph takes the properties it was written with.
    if (!t.cursor.block().text().isEmpty()) {
        // The text ended without \par, so this paragraph has not had its format yet.
        QTextCursor end(t.document);
        end.movePosition(QTextCursor::End);
        t.cursor = end;
        applyParagraph(t, t.lastPara);
        return;
    }
    // The last paragraph mark of a file ends its last paragraph; no empty
    // paragraph follows it.
    QTextCursor end(t.document);
    end.movePosition(QTextCursor::End);
    const QTextBlock last = end.block();
    const QTextBlock before = last.previous();
    // "A\par B\par" leaves three blocks, the last one empty, and that one goes. It stays when it
    // follows a table, which needs a paragraph behind it, or when it carries a page break.
    if (t.paragraphs > 0 && last.text().isEmpty() && before.isValid() && !QTextCursor(before).currentTable() &&
        !(last.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
        end.deletePreviousChar();
    }
}

void Reader::copyTarget(Target& from, QTextDocument* to)
{
    to->clear();
    QTextCursor cursor(to);
    // The content has to be copied, because the target's own document is destroyed along with the
    // Reader.
    cursor.insertFragment(QTextDocumentFragment(from.document));
    // Pictures are resources of their document: bring them along.
    for (QTextBlock block = from.document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QUrl name(format.toImageFormat().name());
                to->addResource(QTextDocument::ImageResource, name, from.document->resource(QTextDocument::ImageResource, name));
            }
        }
    }
}

void Reader::finish()
{
    for (Target& t : targets_)
        finishTarget(t);

    // Counts a header or footer only if it has content; an empty group in the file is like none.
    auto has = [&](int slot) { return slot >= 0 && !targets_[size_t(slot)].document->isEmpty(); };
    int header = mainHeader_, footer = mainFooter_;
    document_.headerFooterPages = HeaderFooterPages::AllPages;
    // The document holds one header and one footer. If only the first page has any, those are
    // taken and printed there alone; if only the other pages have, the first page is left out.
    // With both kinds, the main ones go on all pages.
    if (titlePage_) {
        const bool main = has(mainHeader_) || has(mainFooter_);
        const bool first = has(firstHeader_) || has(firstFooter_);
        if (first && !main) {
            header = firstHeader_;
            footer = firstFooter_;
            document_.headerFooterPages = HeaderFooterPages::OnlyFirstPage;
        } else if (main && !first) {
            document_.headerFooterPages = HeaderFooterPages::NotFirstPage;
        }
    }
    // Overrides the choice of pages, yet the texts are still copied, so they remain in the
    // document.
    if (neverHeaderFooter_)
        document_.headerFooterPages = HeaderFooterPages::Never;
    if (header >= 0)
        copyTarget(targets_[size_t(header)], document_.header());
    if (footer >= 0)
        copyTarget(targets_[size_t(footer)], document_.footer());

    document_.info = info_;
    for (QString* text : {&document_.info.title, &document_.info.subject, &document_.info.comment,
                          &document_.info.author, &document_.info.keywords})
        *text = text->trimmed();
    document_.applyDefaultTab();
    // Text written before the font table was known has no family of its own and takes it from
    // here. The body's default font serves as the base for all three texts, so they share its
    // other properties.
    const auto font = fonts_.find(defaultFont_);
    if (font != fonts_.end() && !font->second.family.isEmpty()) {
        QFont base = document_.body()->defaultFont();
        base.setFamilies({font->second.family});
        for (QTextDocument* text : {document_.body(), document_.header(), document_.footer()})
            text->setDefaultFont(base);
    }
}

}  // namespace

// The Reader refers to both arguments and lives only for this call. It reports no errors: input
// that is not RTF leaves the document empty or partly filled.
void readRtf(const QByteArray& data, Document& document)
{
    Reader reader(data, document);
    reader.run();
}

}  // namespace rtf
