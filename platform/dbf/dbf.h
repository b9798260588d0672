#pragma once

// dBase tables, as the previous version and the other practice program left
// them: dBase III and IV tables with their memo files (".dbt") and FoxPro
// ones (".fpt"), read row by row in file order (there is no index). Every
// length and offset taken from a file is checked against the file before it
// is used: a damaged table is refused with its name and the reason, never
// read past its end. A writer makes plain dBase III tables (with a ".dbt"
// for memos) for the tools that produce such files.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QVariant>

#include <memory>
#include <stdexcept>

class QFile;

namespace dbf {

// A table or memo file that cannot be read or written; message() names the
// file and says why.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// One value of the current row that cannot be read (a date that is no date,
// a memo block past the end of the memo file). The row's other values can.
class FieldError : public Error {
public:
    using Error::Error;
};

struct Field {
    QString name;  // as stored
    char type = 'C';  // 'C' text, 'N'/'F' number, 'D' date, 'L' logical, 'M' memo, ...
    int length = 0;
    int decimals = 0;
    int offset = 0;  // in the record, after its deletion flag
};

// True for a first byte that names a dBase or FoxPro table version.
bool isKnownVersion(unsigned char versionByte);

// Marks the table `path` as having no production index (the flag byte at
// offset 28 becomes 0) so that it is opened without index files. Only a file
// of at least 32 bytes that starts with a known version byte is touched;
// answers whether it was.
bool clearProductionIndex(const QString& path);

class Table {
public:
    // Opens the table and its memo file (found beside it under the table's
    // name with ".dbt" or ".fpt" in any letter case) and checks its header;
    // throws Error when either is damaged or the memo file is missing.
    explicit Table(const QString& path);
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    const QString& path() const { return path_; }
    // The file's name without its folder ("PATPER.DBF"), as messages name it.
    QString fileName() const;
    const QList<Field>& fields() const { return fields_; }
    // The field of that name in any letter case, or -1.
    int fieldIndex(const QString& name) const;
    // Records the header declares, deleted ones included.
    qint64 recordCount() const { return recordCount_; }
    // The code page the text is in ("windows-1252" when the table says nothing).
    const QString& codePage() const { return codePage_; }

    // Moves to the next record that is not deleted; false after the last.
    bool next();
    // The number of the current record in the file, from 1.
    qint64 recordNumber() const { return record_; }

    // A value of the current record: QString for text and memos (null when
    // blank), qint64 or double for numbers, QDate, bool, QDateTime for a
    // FoxPro date and time, QByteArray for binary memos. Text ends at its
    // first NUL and loses trailing blanks. Throws FieldError for a value
    // that cannot be read.
    QVariant value(int field) const;

private:
    class Memo;
    void readHeader(QFile& file);
    void readFields(const QByteArray& header);
    void openMemo();
    QString text(const char* data, int length) const;
    QVariant number(const Field& field, const QByteArray& raw) const;
    QVariant memo(const Field& field, const char* raw) const;
    QString fieldProblem(const Field& field, const QString& why) const;

    QString path_;
    std::unique_ptr<QFile> file_;
    std::unique_ptr<Memo> memo_;
    unsigned char version_ = 0;
    qint64 recordCount_ = 0;
    int headerLength_ = 0;
    int recordLength_ = 0;
    QList<Field> fields_;
    QString codePage_;
    mutable QStringDecoder decoder_;
    // Records are read in blocks: `buffer_` holds records first_ to first_ + count - 1.
    QByteArray buffer_;
    qint64 bufferFirst_ = 0;
    qint64 bufferCount_ = 0;
    qint64 record_ = 0;
    const char* current_ = nullptr;
};

// Writes a dBase III table: to a temporary name beside `path`, which takes
// the table's name (and its memo file the same name with ".dbt") only at
// finish(). Fields: 'C' (up to 254 characters), 'N' (with `decimals`), 'D',
// 'L' and 'M'. Text is written in Windows-1252.
class Writer {
public:
    Writer(const QString& path, const QList<Field>& fields);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // One record, a value per field (null: blank). Throws Error for a value
    // that does not fit its field.
    void append(const QVariantList& values);
    // Writes the record count and puts the files in place.
    void finish();

private:
    class Files;
    QByteArray encode(const Field& field, const QVariant& value);
    QByteArray memoBlock(const QVariant& value);

    QString path_;
    QList<Field> fields_;
    std::unique_ptr<Files> files_;
    QStringEncoder encoder_;
    int recordLength_ = 1;
    qint64 records_ = 0;
    qint64 nextMemoBlock_ = 1;
    QByteArray record_;
};

}  // namespace dbf
