/*
 * Holds an INI file as a list of lines, each tagged with its kind, its section and, for an entry,
 * its key and value. The constructor fills the list through parse(); lookups walk it from the top
 * and take the first match, while edits insert, replace or erase lines in memory. A line built by
 * an edit has no raw bytes, and save() relies on that to choose between the bytes read and freshly
 * encoded text. Quoting on the way out and unquoting on the way in are a pair: needsQuotes() has
 * to cover what parse() would otherwise trim, split or unquote.
 */
#include "platform/settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace settings {

SettingsError::SettingsError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

namespace {

constexpr QChar kQuote = u'"';
const QByteArray kUtf8ByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Whether a text would not survive being written bare: the reader trims
// blanks, ends the line at a break and unquotes a quoted text. A key also
// must not hold "=" nor look like a header or a comment.
bool needsQuotes(const QString& text, bool isKey)
{
    if (text != text.trimmed() || hasLineBreak(text) || text.startsWith(kQuote))
        return true;
    // A value may hold "=" bare, because the reader splits at the first one: a=b=c gives key a and
    // value b=c. It may also start with ";" or "[", since its key stands before it on the line.
    return isKey
        && (text.contains(u'=') || text.startsWith(u'[') || text.startsWith(u';')
            || text.startsWith(u'#'));
}

QString quoted(const QString& text)
{
    QString out(kQuote);
    for (const QChar c : text) {
        // The backslash is escaped too, or a quoted text holding C:\new would come back with a
        // line break in place of \n.
        if (c == u'\\' || c == kQuote)
            out += u'\\', out += c;
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out + kQuote;
}

QString written(const QString& text, bool isKey)
{
    return needsQuotes(text, isKey) ? quoted(text) : text;
}

// Reads a quoted text starting at `start` (a double quote). Returns the index
// after the closing quote, or -1 when the quote is never closed.
qsizetype scanQuoted(const QString& text, qsizetype start, QString* out)
{
    out->clear();
    for (qsizetype i = start + 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == kQuote)
            return i + 1;
        // A backslash as the last character has nothing to escape and is kept as text; the quote
        // is then unclosed and the result is -1.
        if (c != u'\\' || i + 1 == text.size()) {
            *out += c;
            continue;
        }
        // An unknown escape keeps its backslash, so a hand-written "C:\temp" reads as C:\temp.
        const QChar next = text[++i];
        if (next == u'r')
            *out += u'\r';
        else if (next == u'n')
            *out += u'\n';
        else if (next == u'\\' || next == kQuote)
            *out += next;
        else
            *out += c, *out += next;
    }
    // The output still holds the text gathered so far, so callers must look at the result before
    // using it.
    return -1;
}

// A value stands as written unless it is one quoted text.
QString valueFromText(const QString& text)
{
    QString value;
    // The closing quote must be the last character: "a" gives a, while in "a" b the scan ends at
    // index 3 of 5 and the text stays as written, quotes included.
    if (text.startsWith(kQuote) && scanQuoted(text, 0, &value) == text.size())
        return value;
    return text;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path))
{
    QFile file(path_);
    // An empty path ends here as well and gives an object without lines.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw SettingsError(QStringLiteral("Cannot read %1: %2").arg(path_, file.errorString()));
    parse(file.readAll());
}

void IniFile::parse(const QByteArray& content)
{
    QByteArray bytes = content;
    byteOrderMark_ = bytes.startsWith(kUtf8ByteOrderMark);
    if (byteOrderMark_)
        bytes.remove(0, kUtf8ByteOrderMark.size());
    // One CRLF anywhere makes CRLF the line end for added and changed lines; lines left alone keep
    // their own.
    if (bytes.contains("\r\n"))
        lineEnd_ = QStringLiteral("\r\n");

    QString section;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        // The end lies past the line feed, so raw gets at least one byte for every line read, and
        // an empty raw can only mean a line made in memory.
        end = end < 0 ? bytes.size() : end + 1;
        Line line;
        line.raw = bytes.mid(start, end - start);
        start = end;
        QByteArray content = line.raw;
        while (content.endsWith('\n') || content.endsWith('\r'))
            content.chop(1);
        // Bytes that are not UTF-8 read as replacement characters; the line
        // itself is written back as read unless the program changes it.
        line.text = QString::fromUtf8(content);
        const QString trimmed = line.text.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            line.kind = Line::Header;
            // The name runs to the last "]": in [a]b] that is index 4, so 4 - 1 = 3 characters are
            // taken from index 1, giving a]b.
            section = trimmed.mid(1, trimmed.lastIndexOf(u']') - 1).trimmed();
        } else if (!trimmed.isEmpty() && !trimmed.startsWith(u';') && !trimmed.startsWith(u'#')) {
            qsizetype equals = -1;
            if (trimmed.startsWith(kQuote)) {
                // A quoted key may itself hold "=", so the separator is looked for only after the
                // closing quote: in "a=b"=1 the scan returns 5, and the "=" at index 5 splits the
                // line.
                const qsizetype end = scanQuoted(trimmed, 0, &line.key);
                if (end > 0 && trimmed.mid(end).trimmed().startsWith(u'='))
                    equals = trimmed.indexOf(u'=', end);
            } else {
                equals = trimmed.indexOf(u'=');
                // Without "=" this takes the whole line as key, which does no harm: the kind stays
                // Other, and lookups test the kind first.
                line.key = trimmed.left(equals).trimmed();
            }
            if (equals >= 0) {
                line.kind = Line::Entry;
                line.value = valueFromText(trimmed.mid(equals + 1).trimmed());
            }
        }
        line.section = section;
        lines_.push_back(std::move(line));
    }
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Line& line : lines_) {
        // Entries above the first header have no header to count for them, so they bring in the
        // section "" themselves.
        const bool counts = line.kind == Line::Header || (line.kind == Line::Entry && line.section.isEmpty());
        if (counts && !names.contains(line.section, Qt::CaseInsensitive))
            names << line.section;
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    for (const Line& line : lines_) {
        if (line.kind == Line::Entry && sameName(line.section, section)
            && !names.contains(line.key, Qt::CaseInsensitive))
            names << line.key;
    }
    return names;
}

bool IniFile::sectionExists(const QString& section) const
{
    return sections().contains(section, Qt::CaseInsensitive);
}

int IniFile::findEntry(const QString& section, const QString& key) const
{
    // When a key is repeated, the first one is both the one read and the one writeString()
    // changes.
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Line::Entry && sameName(line.section, section) && sameName(line.key, key))
            return int(i);
    }
    return -1;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return findEntry(section, key) >= 0;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& fallback) const
{
    const int i = findEntry(section, key);
    return i < 0 ? fallback : lines_[i].value;
}

int IniFile::readInt(const QString& section, const QString& key, int fallback) const
{
    bool ok = false;
    // A missing key reads as empty text, which toInt() refuses, as it does a number outside int
    // such as 3000000000; both give the fallback.
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : fallback;
}

// After the section's last entry, else right after its header; the keys of
// section "" go to the top of the file.
int IniFile::insertPosition(const QString& section) const
{
    // Starting at -1 makes a section with neither header nor entry yield 0, the top of the file.
    // With [A], x=1, a blank line and [B] at indexes 0 to 3, A yields 2, which keeps the blank
    // line between the sections.
    int position = -1;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (!sameName(line.section, section))
            continue;
        if (line.kind == Line::Entry || (line.kind == Line::Header && position < 0))
            position = int(i);
    }
    return position + 1;
}

IniFile::Line IniFile::entryLine(const QString& section, const QString& key, const QString& value)
{
    Line line;
    line.kind = Line::Entry;
    line.section = section;
    line.key = key;
    line.value = value;
    line.text = written(key, true) + u'=' + written(value, false);
    return line;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const int existing = findEntry(section, key);
    if (existing >= 0) {
        Line& line = lines_[existing];
        // Section and key are passed as the file spells them, so writing under another letter case
        // does not rename them. entryLine() builds a separate line before the assignment, so it
        // may read from the one being replaced.
        line = entryLine(line.section, line.key, value);
        return;
    }
    // The section "" gets no header, as its entries stand above the first one. For any other name
    // the header must exist before insertPosition() runs, or the entry would land at the top of
    // the file.
    if (!section.isEmpty())
        addSection(section);
    const int position = insertPosition(section);
    // The line at position - 1 is the entry or header the new line follows, and its spelling of
    // the section is taken over.
    const QString spelling = position > 0 ? lines_[position - 1].section : section;
    lines_.insert(lines_.begin() + position, entryLine(spelling, key, value));
}

void IniFile::writeInt(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::addSection(const QString& section)
{
    if (hasLineBreak(section))
        throw SettingsError(QStringLiteral("A section name cannot hold a line break: %1").arg(section));
    if (sectionExists(section))
        return;
    // A blank line sets the new header apart, unless the file is empty or already ends in one. It
    // counts as part of the section above.
    if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty()) {
        Line blank;
        blank.section = lines_.back().section;
        lines_.push_back(blank);
    }
    Line header;
    header.kind = Line::Header;
    header.section = section;
    header.text = u'[' + section + u']';
    lines_.push_back(header);
}

bool IniFile::deleteKey(const QString& section, const QString& key)
{
    // Repeats go as well: with x=1 and x=2, erasing only the first would make x read as 2.
    const auto removed = std::erase_if(lines_, [&](const Line& line) {
        return line.kind == Line::Entry && sameName(line.section, section) && sameName(line.key, key);
    });
    return removed > 0;
}

bool IniFile::eraseSection(const QString& section)
{
    // Walking backwards: comments and blank lines inside the section go with
    // it; those after its last entry stay, as they usually head the next one.
    bool removed = false;
    bool entryBelow = false;
    for (size_t i = lines_.size(); i-- > 0;) {
        const Line& line = lines_[i];
        if (!sameName(line.section, section)) {
            entryBelow = false;
            continue;
        }
        const bool isOther = line.kind == Line::Other;
        // In [A], ;note, x=1, ;about B, [B] the walk keeps ;about B, then erases x=1, ;note and
        // [A]. In the section "" comments and blank lines stay in any case.
        if (isOther && !(entryBelow && !section.isEmpty()))
            continue;
        entryBelow = entryBelow || !isOther;
        removed = removed || !isOther;
        lines_.erase(lines_.begin() + i);
    }
    return removed;
}

void IniFile::save() const
{
    QByteArray content = byteOrderMark_ ? kUtf8ByteOrderMark : QByteArray();
    const QByteArray lineEnd = lineEnd_.toUtf8();
    for (const Line& line : lines_) {
        // A last line read without its line end gets one when lines follow it.
        if (!content.isEmpty() && !content.endsWith('\n'))
            content += lineEnd;
        content += line.raw.isEmpty() ? line.text.toUtf8() + lineEnd : line.raw;
    }

    const QFileInfo target(path_);
    // The folder must exist first, because QSaveFile creates its temporary file there.
    if (!QDir().mkpath(target.absolutePath()))
        throw SettingsError(QStringLiteral("Cannot create the folder %1").arg(target.absolutePath()));
    QSaveFile file(path_);
    // The rename happens in commit(); when opening or writing fails it is not reached, and the old
    // file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0 || !file.commit())
        throw SettingsError(QStringLiteral("Cannot write %1: %2").arg(path_, file.errorString()));
}

}  // namespace settings
