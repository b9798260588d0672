#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace settings {

// A settings file could not be read or written; message() says which and why.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// An INI file edited in place. Sections, keys, comments and blank lines keep
// their order and spelling; section and key names match without regard to
// letter case, as Windows' INI files did. Changes stay in memory until save(),
// which replaces the file in one step.
//
// Values are written as they stand, except one with surrounding blanks, a line
// break or a leading double quote: that one is written in double quotes with
// backslash escapes, so that every text reads back exactly.
//
// A line the program did not change is written back byte for byte as it was
// read, line end included, even when it holds bytes that are not UTF-8.
class IniFile {
public:
    // A missing file reads as empty; an unreadable one throws SettingsError.
    explicit IniFile(QString path);

    const QString& path() const { return path_; }

    // Names as spelled in the file, in file order. Keys before the first
    // section header belong to the section "".
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key,
                       const QString& fallback = {}) const;
    // The fallback also stands in for a value that is not a whole number.
    int readInt(const QString& section, const QString& key, int fallback) const;

    // Replaces the value in place, or adds the key at the end of its section,
    // or adds the section at the end of the file.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);
    // Adds an empty section when there is none of that name.
    void addSection(const QString& section);
    // Both return whether anything was there to remove.
    bool deleteKey(const QString& section, const QString& key);
    bool eraseSection(const QString& section);

    // Writes a temporary file beside the target and renames it over the
    // target; creates the folder when missing. Throws SettingsError.
    void save() const;

private:
    struct Line {
        enum Kind { Other, Header, Entry };
        Kind kind = Other;
        QString section;  // the section the line lies in (its own name for a header)
        QString key;
        QString value;
        QString text;  // the line as written
        QByteArray raw;  // the bytes read, line end included; empty once changed
    };

    void parse(const QByteArray& content);
    int findEntry(const QString& section, const QString& key) const;
    int insertPosition(const QString& section) const;
    static Line entryLine(const QString& section, const QString& key, const QString& value);

    QString path_;
    std::vector<Line> lines_;
    QString lineEnd_ = QStringLiteral("\n");
    bool byteOrderMark_ = false;
};

}  // namespace settings
