/*
 * Reads dBase and FoxPro tables with their memo files, and writes dBase III tables. Opening a
 * Table checks its header, lists its fields and opens a memo file if a field needs one; next()
 * then moves to each undeleted record in turn, and value() decodes one field of that record.
 * Trouble with the file as a whole throws Error, trouble with a single value throws FieldError. A
 * Writer puts out a provisional header, append() adds records and memo blocks, and finish() must
 * come last: it corrects the header and commits the files, which otherwise never reach their final
 * names.
 */
#include "platform/dbf/dbf.h"

#include "platform/settings/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace dbf {

namespace {

constexpr int TableHeaderSize = 32;
constexpr int DescriptorSize = 32;
constexpr char FieldListEnd = 0x0D;
constexpr char EndOfFile = 0x1A;
constexpr char Deleted = '*';
// This and the next constant are positions of single bytes in the table header, not values.
constexpr int ProductionIndexFlag = 28;
constexpr int LanguageDriver = 29;
constexpr int MemoHeaderSize = 512;
constexpr int DBase3MemoBlock = 512;
// Records are read this many bytes at a time.
constexpr qint64 ReadBlockBytes = 256 * 1024;

// Table headers and .dbt files keep their numbers lowest byte first: the bytes 41 01 (hex) give
// 0x0141, or 321. The cast to quint8 keeps a byte of 0x80 or more from being widened as a negative
// number. Four bytes are the most the result can hold.
quint32 littleEndian(const char* p, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

// The .fpt memo files keep their numbers highest byte first: the bytes 00 40 (hex) give 64.
quint32 bigEndian(const char* p, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

bool isVisualFoxPro(unsigned char version) { return version == 0x30 || version == 0x31 || version == 0x32; }

bool isFoxPro(unsigned char version) { return isVisualFoxPro(version) || version == 0xF5 || version == 0xFB; }

bool isDBase4(unsigned char version)
{
    return version == 0x04 || version == 0x05 || version == 0x43 || version == 0x63 || version == 0x8B ||
           version == 0x8E || version == 0xCB;
}

// The code page a table's language-driver byte names; empty for a byte no
// table writer is known to use.
QString codePageOf(unsigned char driver)
{
    struct Driver {
        unsigned char id;
        const char* codePage;
    };
    static const Driver drivers[] = {
        {0x00, "windows-1252"}, {0x01, "IBM437"},       {0x02, "IBM850"},       {0x03, "windows-1252"},
        {0x04, "macintosh"},    {0x08, "IBM865"},       {0x09, "IBM437"},       {0x0A, "IBM850"},
        {0x0B, "IBM437"},       {0x0D, "IBM437"},       {0x0E, "IBM850"},       {0x0F, "IBM437"},
        {0x10, "IBM850"},       {0x11, "IBM437"},       {0x12, "IBM850"},       {0x13, "Shift_JIS"},
        {0x14, "IBM850"},       {0x15, "IBM437"},       {0x16, "IBM850"},       {0x17, "IBM865"},
        {0x18, "IBM437"},       {0x19, "IBM437"},       {0x1A, "IBM850"},       {0x1B, "IBM437"},
        {0x1C, "IBM863"},       {0x1D, "IBM850"},       {0x1F, "IBM852"},       {0x22, "IBM852"},
        {0x23, "IBM852"},       {0x24, "IBM860"},       {0x25, "IBM850"},       {0x26, "IBM866"},
        {0x37, "IBM850"},       {0x40, "IBM852"},       {0x4D, "GBK"},          {0x4E, "windows-949"},
        {0x4F, "Big5"},         {0x50, "TIS-620"},      {0x57, "windows-1252"}, {0x58, "windows-1252"},
        {0x59, "windows-1252"}, {0x64, "IBM852"},       {0x65, "IBM866"},       {0x66, "IBM865"},
        {0x67, "IBM861"},       {0x6A, "IBM737"},       {0x6B, "IBM857"},       {0x78, "Big5"},
        {0x79, "windows-949"},  {0x7A, "GBK"},          {0x7B, "Shift_JIS"},    {0x7C, "windows-874"},
        {0x7D, "windows-1255"}, {0x7E, "windows-1256"}, {0x86, "IBM737"},       {0x87, "IBM852"},
        {0x88, "IBM857"},       {0x96, "x-mac-cyrillic"}, {0x97, "x-mac-centraleurroman"},
        {0x98, "x-mac-greek"},  {0xC8, "windows-1250"}, {0xC9, "windows-1251"}, {0xCA, "windows-1254"},
        {0xCB, "windows-1253"}, {0xCC, "windows-1257"},
    };
    for (const Driver& d : drivers) {
        if (d.id == driver)
            return QString::fromLatin1(d.codePage);
    }
    // On this empty result readHeader() refuses the table, so that its text is not read in a
    // guessed code page.
    return {};
}

QString hexByte(unsigned char value)
{
    return QStringLiteral("0x") + QString::number(value, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

// The bytes of a fixed-width value without the blanks and NULs around it.
QByteArray trimmed(const char* data, int length)
{
    // A value of nothing but blanks and NULs comes out empty, which number(), memo() and the date
    // branch of value() take as "no value".
    int begin = 0;
    int end = length;
    while (begin < end && (data[begin] == ' ' || data[begin] == '\0'))
        ++begin;
    while (end > begin && (data[end - 1] == ' ' || data[end - 1] == '\0'))
        --end;
    return QByteArray(data + begin, end - begin);
}

// Type B is a binary double in Visual FoxPro and a memo reference elsewhere. value() makes the
// same choice for B; the two must agree, because memo_ is opened only when this function says that
// a field needs it.
bool isMemoType(char type, unsigned char version)
{
    return type == 'M' || type == 'G' || type == 'P' || (type == 'B' && !isVisualFoxPro(version));
}

}  // namespace

bool isKnownVersion(unsigned char versionByte)
{
    switch (versionByte) {
    case 0x02:  // FoxBase
    case 0x03:  // dBase III, FoxPro without memo
    case 0x04:  // dBase IV
    case 0x05:  // dBase V
    case 0x30:  // Visual FoxPro
    case 0x31:
    case 0x32:
    case 0x43:  // dBase IV SQL tables
    case 0x63:
    case 0x83:  // dBase III with memo
    case 0x8B:  // dBase IV with memo
    case 0x8E:
    case 0xCB:
    case 0xF5:  // FoxPro 2 with memo
    case 0xFB:
        return true;
    default:
        return false;
    }
}

// Changes one byte of the table in place and leaves the rest as it is. A file that is too short,
// cannot be opened for writing or has an unknown version byte is left untouched and gives false.
bool clearProductionIndex(const QString& path)
{
    QFile file(path);
    if (file.size() < TableHeaderSize || !file.open(QIODevice::ReadWrite))
        return false;
    char version = 0;
    if (!file.getChar(&version) || !isKnownVersion(quint8(version)))
        return false;
    // Reading the version byte moved the position, so the seek is needed. The flush makes a failed
    // write show in the result instead of staying in the buffer.
    return file.seek(ProductionIndexFlag) && file.putChar('\0') && file.flush();
}

// ----------------------------------------------------------------- memos

// A memo file: its blocks, each one memo, read by number.
class Table::Memo {
public:
    Memo(const QString& path, bool foxPro, bool dBase4) : file_(path), foxPro_(foxPro)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw Error(name() + QStringLiteral(": ") + file_.errorString());
        size_ = file_.size();
        if (size_ < MemoHeaderSize)
            throw Error(name() + QStringLiteral(": the memo file is shorter than its header"));
        const QByteArray header = file_.read(MemoHeaderSize);
        if (header.size() < MemoHeaderSize)
            throw Error(name() + QStringLiteral(": the memo file's header cannot be read"));
        // An .fpt header gives the block size at byte 6, highest byte first; a dBase IV .dbt gives
        // it at byte 20, lowest byte first. Other .dbt files have fixed blocks of 512 bytes, which
        // also stand in for a dBase IV size of zero. For an .fpt a zero is an error, since no
        // offset could be worked out from it.
        if (foxPro_)
            blockSize_ = int(bigEndian(header.constData() + 6, 2));
        else if (dBase4)
            blockSize_ = int(littleEndian(header.constData() + 20, 2));
        if (!foxPro_ && blockSize_ == 0)
            blockSize_ = DBase3MemoBlock;
        if (blockSize_ <= 0)
            throw Error(name() + QStringLiteral(": the memo file gives no block size"));
    }

    QString name() const { return QFileInfo(file_.fileName()).fileName(); }

    // The bytes of the memo in block `block`; an empty text names what is
    // wrong in `problem`.
    QByteArray read(qint64 block, QString& problem)
    {
        // Blocks are counted from the start of the file, header included. With blocks of 64 bytes,
        // number 8 begins at byte 512, the first place an .fpt memo can be; numbers 1 to 7 would
        // fall inside the header and are refused.
        const qint64 offset = block * blockSize_;
        if (block <= 0 || (foxPro_ && offset < MemoHeaderSize) || offset >= size_) {
            problem = QStringLiteral("its memo block %1 lies outside %2").arg(block).arg(name());
            return {};
        }
        if (!file_.seek(offset)) {
            problem = file_.errorString();
            return {};
        }
        const QByteArray head = file_.read(8);
        // The second four of the block's eight leading bytes hold the memo's length. A short read
        // passes -1, which sized() reports as a memo running past the end of the file.
        if (foxPro_)
            return sized(offset, head.size() == 8 ? qint64(bigEndian(head.constData() + 4, 4)) : -1, problem);
        // This mark opens a dBase IV memo, whose stored length counts the eight leading bytes too:
        // a stored 108 means 100 bytes of text. A stored length below 8 turns negative and is
        // refused by sized(). The mark's own length is given because it ends in a NUL.
        if (head.startsWith(QByteArray("\xFF\xFF\x08\x00", 4)))
            return sized(offset, qint64(littleEndian(head.constData() + 4, 4)) - 8, problem);
        return untilEndMark(offset, problem);
    }

private:
    // A memo whose length its block gives (after the block's 8 bytes).
    QByteArray sized(qint64 offset, qint64 length, QString& problem)
    {
        // The length comes from the file, so it is held against the file's size before anything is
        // read by it.
        if (length < 0 || offset + 8 + length > size_) {
            problem = QStringLiteral("its memo at byte %1 runs past the end of %2").arg(offset).arg(name());
            return {};
        }
        file_.seek(offset + 8);
        const QByteArray data = file_.read(length);
        // The bytes that were read are still returned, so a caller must look at `problem` before
        // using them; Table::memo() does.
        if (data.size() != length)
            problem = QStringLiteral("its memo at byte %1 cannot be read from %2").arg(offset).arg(name());
        return data;
    }

    // A dBase III memo: its text up to the end mark or the end of the file.
    QByteArray untilEndMark(qint64 offset, QString& problem)
    {
        // read() has already taken eight bytes to look for a mark, and here they belong to the
        // text, so reading starts again at the block's beginning.
        if (!file_.seek(offset)) {
            problem = file_.errorString();
            return {};
        }
        QByteArray data;
        while (!file_.atEnd()) {
            const QByteArray chunk = file_.read(DBase3MemoBlock);
            // The first end mark closes the memo; whatever follows it in the chunk is padding or
            // another memo.
            const qsizetype end = chunk.indexOf(EndOfFile);
            if (end >= 0)
                return data + chunk.left(end);
            // After a failed read atEnd() can stay false, and without this the loop would not end.
            if (chunk.isEmpty())
                break;
            data += chunk;
        }
        return data;
    }

    QFile file_;
    bool foxPro_;
    qint64 size_ = 0;
    int blockSize_ = 0;
};

// ----------------------------------------------------------------- table

Table::Table(const QString& path) : path_(path), file_(std::make_unique<QFile>(path))
{
    if (!file_->open(QIODevice::ReadOnly))
        throw Error(fileName() + QStringLiteral(": ") + file_->errorString());
    readHeader(*file_);
    // The memo file is looked for only when a field refers to it. A table without such fields
    // opens with no memo file beside it, while one with them fails here if the file is missing.
    bool needsMemo = false;
    for (const Field& field : std::as_const(fields_))
        needsMemo = needsMemo || isMemoType(field.type, version_);
    if (needsMemo)
        openMemo();
}

// Defined here and not in the class because Memo is a complete type only in this file, and
// destroying memo_ needs that.
Table::~Table() = default;

QString Table::fileName() const { return QFileInfo(path_).fileName(); }

void Table::readHeader(QFile& file)
{
    const qint64 size = file.size();
    const QByteArray head = file.read(TableHeaderSize);
    if (head.size() < TableHeaderSize)
        throw Error(fileName() + QStringLiteral(": it is shorter than a table's header"));
    version_ = quint8(head[0]);
    if (!isKnownVersion(version_))
        throw Error(fileName() + QStringLiteral(": it is not a dBase table (its first byte is %1)").arg(hexByte(version_)));
    recordCount_ = qint64(littleEndian(head.constData() + 4, 4));
    headerLength_ = int(littleEndian(head.constData() + 8, 2));
    recordLength_ = int(littleEndian(head.constData() + 10, 2));
    // The smallest header is 33 bytes: the fixed 32 and the mark that ends the field list.
    if (headerLength_ < TableHeaderSize + 1 || headerLength_ > size)
        throw Error(fileName() + QStringLiteral(": its header length %1 does not fit a file of %2 bytes")
                                     .arg(headerLength_)
                                     .arg(size));
    if (recordLength_ < 1)
        throw Error(fileName() + QStringLiteral(": its records have no length"));
    // Whole records that fit are counted, so a trailing end-of-file byte does no harm. A file of
    // 1000 bytes with a header of 97 and records of 30 leaves 903 bytes, room for 30 records; a
    // declared 31 is refused. next() relies on this when it works out where to read.
    if (recordCount_ > (size - headerLength_) / recordLength_)
        throw Error(fileName() + QStringLiteral(": its header declares %1 records of %2 bytes, more than the file holds")
                                     .arg(recordCount_)
                                     .arg(recordLength_));
    // The header is read again from byte 0, so that positions in readFields() are positions in the
    // file.
    file.seek(0);
    readFields(file.read(headerLength_));

    const unsigned char driver = quint8(head[LanguageDriver]);
    codePage_ = codePageOf(driver);
    if (codePage_.isEmpty())
        throw Error(fileName() + QStringLiteral(": its code page (language driver %1) is unknown").arg(hexByte(driver)));
    // Qt may know a code page's name and still lack a converter for it, hence the check that
    // follows.
    decoder_ = QStringDecoder(codePage_.toLatin1().constData());
    if (!decoder_.isValid())
        throw Error(fileName() + QStringLiteral(": its code page %1 cannot be read here").arg(codePage_));
}

void Table::readFields(const QByteArray& header)
{
    if (header.size() < headerLength_)
        throw Error(fileName() + QStringLiteral(": its header cannot be read"));
    int at = TableHeaderSize;
    int offset = 1;  // after the deletion flag
    while (at < headerLength_ && header[at] != FieldListEnd) {
        // A descriptor must lie wholly inside the header before its bytes are looked at.
        if (at + DescriptorSize > headerLength_)
            throw Error(fileName() + QStringLiteral(": its field list runs past its header"));
        const char* d = header.constData() + at;
        Field field;
        // A name takes up to 11 bytes and ends early at a NUL.
        field.name = QString::fromLatin1(d, int(qstrnlen(d, 11))).trimmed();
        field.type = char(QChar::toUpper(uint(quint8(d[11]))));
        field.length = quint8(d[16]);
        field.decimals = quint8(d[17]);
        field.offset = offset;
        if (field.length == 0)
            throw Error(fileName() + QStringLiteral(": its field %1 has no length").arg(field.name));
        // The offset moves on for hidden fields too, although they are not listed; otherwise the
        // fields after them would be read from the wrong place.
        offset += field.length;
        if (field.type != '0')  // FoxPro's hidden flags of null values
            fields_ << field;
        at += DescriptorSize;
    }
    // The loop also ends when the header runs out, and only the position tells that from finding
    // the end mark.
    if (at >= headerLength_)
        throw Error(fileName() + QStringLiteral(": its field list has no end"));
    if (fields_.isEmpty())
        throw Error(fileName() + QStringLiteral(": it has no fields"));
    // The offset now counts the deletion flag and all fields: lengths 10 and 8 give 19. Records
    // may be longer than that, but not shorter, or value() would read beyond a record.
    if (offset > recordLength_)
        throw Error(fileName() + QStringLiteral(": its fields need %1 bytes, its records hold %2")
                                     .arg(offset)
                                     .arg(recordLength_));
}

void Table::openMemo()
{
    const QFileInfo info(path_);
    // Only the last suffix is dropped, so "a.b.dbf" looks for "a.b.dbt" or "a.b.fpt".
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    QStringList extensions = {QStringLiteral("dbt"), QStringLiteral("fpt")};
    if (isFoxPro(version_))
        std::reverse(extensions.begin(), extensions.end());
    // Both extensions are tried, the one usual for the table's version first. The extension found,
    // not the version, decides whether the file is read in the FoxPro layout.
    for (const QString& extension : std::as_const(extensions)) {
        const QString found = settings::pathIn(info.path(), base + QLatin1Char('.') + extension);
        if (QFileInfo(found).isFile()) {
            memo_ = std::make_unique<Memo>(found, extension == QLatin1String("fpt"), isDBase4(version_));
            return;
        }
    }
    throw Error(fileName() + QStringLiteral(": its memo file %1 is missing").arg(base + QLatin1Char('.') + extensions.first()));
}

// Case is ignored and the first of several equal names wins. The -1 for an unknown name may go
// straight to value(), which answers it with a FieldError.
int Table::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool Table::next()
{
    // Records of 100 bytes are read 2621 at a time (262144 / 100, rounded down), so that most
    // steps need no file access.
    const qint64 perRead = std::max<qint64>(1, ReadBlockBytes / recordLength_);
    while (record_ < recordCount_) {
        ++record_;
        // Record numbers start at 1, and the buffer covers bufferCount_ records from bufferFirst_
        // on. With 3000 records read 2621 at a time, the second read starts at 2622 and takes the
        // remaining 3000 - 2622 + 1 = 379.
        if (record_ >= bufferFirst_ + bufferCount_ || record_ < bufferFirst_) {
            bufferFirst_ = record_;
            bufferCount_ = std::min(perRead, recordCount_ - record_ + 1);
            const qint64 bytes = bufferCount_ * recordLength_;
            if (!file_->seek(headerLength_ + (record_ - 1) * recordLength_) ||
                (buffer_ = file_->read(bytes)).size() != bytes)
                throw Error(fileName() + QStringLiteral(": record %1 cannot be read").arg(record_));
        }
        // The pointer leads into buffer_, so it is good only until a later next() fills the buffer
        // again.
        current_ = buffer_.constData() + (record_ - bufferFirst_) * recordLength_;
        // Deleted records are passed over but still counted, so record_ stays the record's
        // physical number in the file, the one that messages give.
        if (*current_ != Deleted)
            return true;
    }
    // From here on value() throws instead of reading the last record again.
    current_ = nullptr;
    return false;
}

QString Table::fieldProblem(const Field& field, const QString& why) const
{
    return QStringLiteral("%1, record %2, field %3: %4").arg(fileName()).arg(record_).arg(field.name, why);
}

QString Table::text(const char* data, int length) const
{
    // Text ends at the first NUL, then loses its trailing blanks. Leading blanks are kept, unlike
    // in trimmed().
    int end = int(qstrnlen(data, size_t(length)));
    while (end > 0 && data[end - 1] == ' ')
        --end;
    // Text with no byte of 0x80 or above is taken as plain ASCII whatever the code page, which
    // spares the decoder for most values.
    bool ascii = true;
    for (int i = 0; i < end && ascii; ++i)
        ascii = quint8(data[i]) < 0x80;
    if (ascii)
        return QString::fromLatin1(data, end);
    // Half a multi-byte character at the end of one value must not run into the next. The decoder
    // is shared by all calls, so one Table cannot decode on two threads at once, even though this
    // method is const.
    decoder_.resetState();
    return decoder_.decode(QByteArrayView(data, end));
}

QVariant Table::number(const Field& field, const QByteArray& raw) const
{
    if (raw.isEmpty())
        return {};
    bool ok = false;
    // The digits decide the type, not the field's declared decimals: "12" gives a qint64, "12.50"
    // a double. Whole numbers beyond 64 bits fail the first conversion and go on to the double,
    // losing their last digits.
    if (!raw.contains('.') && !raw.contains('e') && !raw.contains('E')) {
        const qint64 whole = raw.toLongLong(&ok);
        if (ok)
            return whole;
    }
    const double value = raw.toDouble(&ok);
    if (!ok)
        throw FieldError(fieldProblem(field, QStringLiteral("\"%1\" is no number").arg(QString::fromLatin1(raw))));
    return value;
}

QVariant Table::memo(const Field& field, const char* raw) const
{
    qint64 block = 0;
    if (field.length == 4) {  // Visual FoxPro keeps the block number in binary
        block = qint64(littleEndian(raw, 4));
    } else {
        const QByteArray digits = trimmed(raw, field.length);
        if (digits.isEmpty())
            return {};
        bool ok = false;
        block = digits.toLongLong(&ok);
        if (!ok)
            throw FieldError(fieldProblem(field, QStringLiteral("its memo reference \"%1\" is no number")
                                                     .arg(QString::fromLatin1(digits))));
    }
    // Block 0 is the memo file's header, so as a reference it means that the record has no memo.
    if (block == 0)
        return {};
    QString problem;
    const QByteArray bytes = memo_->read(block, problem);
    if (!problem.isEmpty())
        throw FieldError(fieldProblem(field, problem));
    // Types other than M hold binary data and are returned as raw bytes; putting them through
    // text() would cut them at the first NUL.
    if (field.type != 'M')
        return bytes;
    const QString value = text(bytes.constData(), int(bytes.size()));
    return value.isEmpty() ? QVariant() : QVariant(value);
}

QVariant Table::value(int index) const
{
    // Before the first next() and after the last one there is no record to read from.
    if (!current_ || index < 0 || index >= fields_.size())
        throw FieldError(QStringLiteral("%1: there is no field %2 on a current record").arg(fileName()).arg(index));
    const Field& field = fields_[index];
    const char* raw = current_ + field.offset;
    // The binary types below read a fixed number of bytes, so a field of another length is refused
    // before they do.
    const auto needsLength = [&](int length) {
        if (field.length != length)
            throw FieldError(fieldProblem(field, QStringLiteral("its length %1 does not suit its type").arg(field.length)));
    };
    switch (field.type) {
    case 'C': {
        const QString value = text(raw, field.length);
        return value.isEmpty() ? QVariant() : QVariant(value);
    }
    case 'N':
    case 'F':
        return number(field, trimmed(raw, field.length));
    case 'D': {
        const QByteArray digits = trimmed(raw, field.length);
        // Blanks and zeros both stand for an empty date, which is no error.
        if (digits.isEmpty() || digits == "00000000")
            return {};
        const QDate date = QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            throw FieldError(fieldProblem(field, QStringLiteral("\"%1\" is no date").arg(QString::fromLatin1(digits))));
        return date;
    }
    case 'L':
        switch (raw[0]) {
        case 'T': case 't': case 'Y': case 'y':
            return true;
        case 'F': case 'f': case 'N': case 'n':
            return false;
        case ' ': case '?': case '\0':
            return {};
        default:
            throw FieldError(fieldProblem(field, QStringLiteral("\"%1\" is no logical value").arg(QLatin1Char(raw[0]))));
        }
    case 'I':
        needsLength(4);
        // The cast to qint32 brings back the sign: four bytes of FF give -1, not 4294967295.
        return qint64(qint32(littleEndian(raw, 4)));
    case 'Y': {
        needsLength(8);
        qint64 units = 0;
        std::memcpy(&units, raw, 8);
        // The amount is stored as a whole number of ten-thousandths: 12345 means 1.2345.
        return double(units) / 10000.0;
    }
    case 'T': {
        needsLength(8);
        // The first half is a Julian day number, the second the milliseconds since midnight:
        // 2451545 and 43200000 give noon on the first day of the year 2000. Day 0 is an empty
        // value.
        const qint64 day = qint32(littleEndian(raw, 4));
        const qint64 msecs = qint32(littleEndian(raw + 4, 4));
        if (day == 0)
            return {};
        const QDate date = QDate::fromJulianDay(day);
        if (!date.isValid() || msecs < 0 || msecs >= 24 * 3600 * 1000)
            throw FieldError(fieldProblem(field, QStringLiteral("it holds no date and time")));
        // The table names no time zone. UTC keeps the clock time as stored, where local time could
        // meet an hour skipped by daylight saving.
        return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::UTC);
    }
    case 'B':
        if (isVisualFoxPro(version_)) {
            needsLength(8);
            double value = 0;
            std::memcpy(&value, raw, 8);
            return value;
        }
        return memo(field, raw);
    case 'M':
    case 'G':
    case 'P':
        return memo(field, raw);
    default:
        // An unknown type fails only when its field is asked for, so the table's other fields stay
        // readable.
        throw FieldError(fieldProblem(field, QStringLiteral("its type %1 cannot be read").arg(QLatin1Char(field.type))));
    }
}

// ----------------------------------------------------------------- writer

class Writer::Files {
public:
    Files(const QString& table, bool withMemo) : table_(table)
    {
        open(table_);
        if (withMemo) {
            const QFileInfo info(table);
            // The memo file's extension follows the case of the table's: "STOCK.DBF" gets
            // "STOCK.DBT".
            const bool upper = info.suffix() == info.suffix().toUpper();
            const QString extension = upper ? QStringLiteral(".DBT") : QStringLiteral(".dbt");
            memo_ = std::make_unique<QSaveFile>(info.dir().filePath(info.completeBaseName() + extension));
            open(*memo_);
        }
    }
    QSaveFile& table() { return table_; }
    QSaveFile* memo() { return memo_.get(); }

    void write(QSaveFile& file, const QByteArray& bytes)
    {
        if (file.write(bytes) != bytes.size())
            throw Error(QFileInfo(file.fileName()).fileName() + QStringLiteral(": ") + file.errorString());
    }
    void commit(QSaveFile& file)
    {
        // QSaveFile writes to a temporary file, and only this puts it in place under the real
        // name.
        if (!file.commit())
            throw Error(QFileInfo(file.fileName()).fileName() + QStringLiteral(": ") + file.errorString());
    }

private:
    void open(QSaveFile& file)
    {
        if (!file.open(QIODevice::WriteOnly))
            throw Error(QFileInfo(file.fileName()).fileName() + QStringLiteral(": ") + file.errorString());
    }

    QSaveFile table_;
    std::unique_ptr<QSaveFile> memo_;
};

namespace {

// Gives the fixed 32 bytes only; the field descriptors and the end mark are added by the
// constructor. The header length stored in them counts all three: three fields give 32 + 3 * 32 +
// 1 = 129. Numbers go in lowest byte first, as littleEndian() reads them.
QByteArray headerOf(unsigned char version, qint64 records, int fieldCount, int recordLength)
{
    QByteArray header(TableHeaderSize, '\0');
    const QDate today = QDate::currentDate();
    header[0] = char(version);
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    const quint32 count = quint32(records);
    const int headerLength = TableHeaderSize + DescriptorSize * fieldCount + 1;
    for (int i = 0; i < 4; ++i)
        header[4 + i] = char((count >> (8 * i)) & 0xFF);
    header[8] = char(headerLength & 0xFF);
    header[9] = char(headerLength >> 8);
    header[10] = char(recordLength & 0xFF);
    header[11] = char(recordLength >> 8);
    // Must match the encoder set up in the Writer's constructor: codePageOf() turns this byte back
    // into windows-1252.
    header[LanguageDriver] = 0x03;  // Windows ANSI
    return header;
}

void checkField(const Field& field)
{
    // Ten characters leave room for a closing NUL in the descriptor's 11 bytes for the name.
    const bool nameOk = !field.name.isEmpty() && field.name.size() <= 10 &&
                        std::all_of(field.name.begin(), field.name.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Only these five types pass, and encode() and memoBlock() count on it: the default branch
    // there can only mean M, and a memo reference is ten bytes wide.
    const bool lengthOk = (field.type == 'C' && field.length >= 1 && field.length <= 254) ||
                          (field.type == 'N' && field.length >= 1 && field.length <= 20 && field.decimals < field.length) ||
                          (field.type == 'D' && field.length == 8) || (field.type == 'L' && field.length == 1) ||
                          (field.type == 'M' && field.length == 10);
    if (!nameOk || !lengthOk)
        throw Error(QStringLiteral("field %1 (%2, %3): no dBase III field")
                        .arg(field.name, QString(QLatin1Char(field.type)))
                        .arg(field.length));
}

}  // namespace

Writer::Writer(const QString& path, const QList<Field>& fields)
    : path_(path), fields_(fields), encoder_("windows-1252")
{
    bool withMemo = false;
    for (Field& field : fields_) {
        checkField(field);
        field.offset = recordLength_;
        recordLength_ += field.length;
        withMemo = withMemo || field.type == 'M';
    }
    // Checked before the files are opened, so a refused field list leaves nothing on disk. The
    // limit is what the header's two bytes for the record length can hold.
    if (fields_.isEmpty() || recordLength_ > 0xFFFF)
        throw Error(QFileInfo(path).fileName() + QStringLiteral(": a table needs one field and records of at most 65535 bytes"));
    files_ = std::make_unique<Files>(path, withMemo);
    // The count of 0 holds the place until finish() knows the real one.
    QByteArray header = headerOf(withMemo ? 0x83 : 0x03, 0, int(fields_.size()), recordLength_);
    for (const Field& field : std::as_const(fields_)) {
        QByteArray descriptor(DescriptorSize, '\0');
        const QByteArray name = field.name.toUpper().toLatin1();
        std::memcpy(descriptor.data(), name.constData(), size_t(name.size()));
        descriptor[11] = field.type;
        descriptor[16] = char(field.length);
        descriptor[17] = char(field.decimals);
        header += descriptor;
    }
    header += FieldListEnd;
    files_->write(files_->table(), header);
    // The memo file's header fills block 0, so memos start after it; finish() writes the next free
    // block number into it.
    if (QSaveFile* memo = files_->memo())
        files_->write(*memo, QByteArray(MemoHeaderSize, '\0'));
    record_.reserve(recordLength_);
}

Writer::~Writer() = default;

QByteArray Writer::memoBlock(const QVariant& value)
{
    const QString text = value.toString();
    if (value.isNull() || text.isEmpty())
        return QByteArray(10, ' ');
    QByteArray bytes = encoder_.encode(text);
    // Two end marks close the text, then NULs fill its last block. 600 bytes of text become 602,
    // and 422 NULs make that 1024, two blocks. The outer remainder keeps a text that fits exactly
    // from gaining an empty block.
    bytes += QByteArray(2, EndOfFile);
    bytes.append((DBase3MemoBlock - bytes.size() % DBase3MemoBlock) % DBase3MemoBlock, '\0');
    files_->write(*files_->memo(), bytes);
    // The record keeps the number of the memo's first block. The count moves on by the blocks just
    // written, so it agrees with the file's length only while all memos are written here, one
    // after another.
    const qint64 block = nextMemoBlock_;
    nextMemoBlock_ += bytes.size() / DBase3MemoBlock;
    return QByteArray::number(block).rightJustified(10, ' ');
}

// Each branch must return exactly field.length bytes: nothing separates the fields of a record, so
// one byte more or less would shift all those after it. A value that is too long throws and is not
// cut; its length is counted in encoded bytes.
QByteArray Writer::encode(const Field& field, const QVariant& value)
{
    const auto tooLong = [&](const QByteArray& bytes) {
        if (bytes.size() > field.length)
            throw Error(QStringLiteral("%1, field %2: \"%3\" does not fit in %4 characters")
                            .arg(QFileInfo(path_).fileName(), field.name, QString::fromLatin1(bytes))
                            .arg(field.length));
        return bytes;
    };
    switch (field.type) {
    case 'C':
        return tooLong(value.isNull() ? QByteArray() : QByteArray(encoder_.encode(value.toString())))
            .leftJustified(field.length, ' ');
    case 'N': {
        if (value.isNull())
            return QByteArray(field.length, ' ');
        // With two decimals and length 8, 3.14159 becomes "3.14" behind four blanks. Without
        // decimals the value is converted as a whole number, so large ones do not pass through a
        // double.
        const QByteArray digits = field.decimals > 0 ? QByteArray::number(value.toDouble(), 'f', field.decimals)
                                                     : QByteArray::number(value.toLongLong());
        return tooLong(digits).rightJustified(field.length, ' ');
    }
    case 'D': {
        // A date with a time loses the time, and a null or invalid date is written as eight
        // blanks.
        const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
    }
    case 'L':
        return value.isNull() ? QByteArray(" ") : QByteArray(value.toBool() ? "T" : "F");
    default:
        return memoBlock(value);
    }
}

void Writer::append(const QVariantList& values)
{
    if (values.size() != fields_.size())
        throw Error(QStringLiteral("%1: a record needs %2 values, not %3")
                        .arg(QFileInfo(path_).fileName())
                        .arg(fields_.size())
                        .arg(values.size()));
    // The leading blank is the deletion flag of a live record. The record is written only once all
    // its fields are encoded, so a value that throws leaves no partial record in the table, though
    // memo blocks already written for it remain.
    record_ = " ";
    for (int i = 0; i < fields_.size(); ++i)
        record_ += encode(fields_[i], values[i]);
    files_->write(files_->table(), record_);
    ++records_;
}

void Writer::finish()
{
    QSaveFile& table = files_->table();
    // The end mark belongs after the last record, so it must be written before the position goes
    // back to the header.
    files_->write(table, QByteArray(1, EndOfFile));
    const QByteArray header = headerOf(files_->memo() ? 0x83 : 0x03, records_, int(fields_.size()), recordLength_);
    if (!table.seek(0))
        throw Error(QFileInfo(path_).fileName() + QStringLiteral(": ") + table.errorString());
    // Only the first 12 bytes are written again: version, date, record count and the two lengths.
    // The field descriptors from byte 32 on stay as the constructor wrote them.
    files_->write(table, header.left(12));
    if (QSaveFile* memo = files_->memo()) {
        QByteArray next(4, '\0');
        for (int i = 0; i < 4; ++i)
            next[i] = char((quint32(nextMemoBlock_) >> (8 * i)) & 0xFF);
        memo->seek(0);
        files_->write(*memo, next);
        // The memo file is committed first: if that fails, the table is not put in place with
        // references to memos that are not there.
        files_->commit(*memo);
    }
    files_->commit(table);
}

}  // namespace dbf
