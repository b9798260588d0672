/*
 * Splits a ZIP archive into volumes and joins volumes into one file, working on the raw records
 * instead of unpacking entries. Both directions start with readEndRecords, which locates the
 * central directory; parseDirectory then notes where each record keeps its volume number and
 * offset. placeRecord overwrites those fields in the directory bytes held in memory, and
 * endRecords builds matching closing records. Splitting sends its output through VolumeWriter,
 * whose position gives the new offsets, so an entry must be placed before its bytes are copied.
 * The directory goes out after the entry data, once its offsets are final. Errors are thrown as
 * ArchiveError, and unfinished output is then discarded.
 */
#include "platform/archive/volumes.h"

#include "platform/archive/archive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace archive::detail {

namespace {

constexpr quint32 LocalHeaderSignature = 0x04034b50;
constexpr quint32 CentralHeaderSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 Zip64EndSignature = 0x06064b50;
constexpr quint32 Zip64LocatorSignature = 0x07064b50;
// Stands in the first four bytes of the first volume of a split archive, ahead of the first local
// header. Offsets on that volume count these bytes, so joining has to subtract them.
constexpr quint32 SplitSignature = 0x08074b50;
constexpr quint32 SingleVolumeMarker = 0x30304b50;  // "PK00": a spanned archive that fitted one volume
// The sizes here cover the fixed parts of the records; names, extra fields and comments follow
// them and are measured by length fields inside the fixed part.
constexpr int EndSize = 22;
constexpr int Zip64LocatorSize = 20;
constexpr int Zip64EndFixedSize = 56;
constexpr int CentralFixedSize = 46;
constexpr int LocalFixedSize = 30;
// In a 32-bit field this value means that the real number is in a zip64 record or extra field;
// Max16 does the same for 16-bit fields. A real value must therefore stay below it to be stored
// directly.
constexpr quint32 Max32 = 0xFFFFFFFFu;
constexpr quint16 Max16 = 0xFFFFu;
// Copying goes in pieces of at most 1 MiB, so memory use does not grow with the size of an entry.
constexpr qint64 CopyChunk = 1 << 20;

[[noreturn]] void fail(const QString& message) { throw ArchiveError(message); }

// Starts at the last byte, the most significant one: 50 4b 03 04 gives 0x04034b50. The cast to
// quint8 matters because a negative char would otherwise be sign-extended and set the upper bits
// of the result.
quint64 readLe(const char* p, int bytes)
{
    quint64 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | quint8(p[i]);
    return value;
}

// Bytes of the value beyond the given width are dropped silently, so callers have to limit or
// check a value before it goes into a narrow field.
void writeLe(char* p, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = char((value >> (8 * i)) & 0xFF);
}

// Returns exactly `size` bytes or throws, so callers may index the result up to that size without
// checking again. A short read counts as damage, which is how an offset pointing past the end of
// the file shows up.
QByteArray readAt(QFile& file, qint64 offset, qint64 size)
{
    if (!file.seek(offset))
        fail(QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
    QByteArray data = file.read(size);
    if (data.size() != size)
        fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(file.fileName()));
    return data;
}

// The end records of an archive (of its last volume, for a split one).
struct EndRecords {
    // Counted from 0, so the last volume's number is also the number of ".zNN" volumes before it:
    // 2 means "name.z01", "name.z02" and "name.zip".
    quint32 thisDisk = 0;
    quint32 cdDisk = 0;
    // The total over all volumes, not the count for the last volume alone.
    quint64 entries = 0;
    quint64 cdSize = 0;
    quint64 cdOffset = 0;
    QByteArray comment;
    // When set, endRecords writes the zip64 records again, so the 64-bit form survives splitting
    // and joining.
    bool zip64 = false;
    QByteArray zip64Extensible;  // data after the fixed part of the zip64 end record
    qint64 recordsStart = 0;     // where the end records begin in the file
};

// Searches backwards from the end of the file, because the end record is followed by a comment of
// up to 65535 bytes. Values from a zip64 end record, when there is one, replace those of the short
// record as a set.
EndRecords readEndRecords(QFile& file)
{
    const qint64 size = file.size();
    // At most 22 + 65535 = 65557 bytes can hold the record and its comment. For a file shorter
    // than 22 bytes the loop below does not run and the file is rejected.
    const qint64 tail = std::min<qint64>(size, EndSize + 0xFFFF);
    const QByteArray data = readAt(file, size - tail, tail);
    for (qint64 at = tail - EndSize; at >= 0; --at) {
        const char* p = data.constData() + at;
        // The signature may also occur inside the comment, so the record must end exactly at the
        // end of the file. With 1000 bytes and a 10-byte comment the match is at 968, since 968 +
        // 22 + 10 = 1000. A file with extra bytes after its comment is not accepted.
        if (readLe(p, 4) != EndSignature || at + EndSize + qint64(readLe(p + 20, 2)) != tail)
            continue;
        EndRecords end;
        end.thisDisk = quint32(readLe(p + 4, 2));
        end.cdDisk = quint32(readLe(p + 6, 2));
        end.entries = readLe(p + 10, 2);
        end.cdSize = readLe(p + 12, 4);
        end.cdOffset = readLe(p + 16, 4);
        end.comment = data.mid(at + EndSize);
        // `at` counts from the start of the tail that was read; this turns it into an offset in
        // the file.
        end.recordsStart = size - tail + at;
        const qint64 locatorAt = end.recordsStart - Zip64LocatorSize;
        if (locatorAt >= 0) {
            const QByteArray locator = readAt(file, locatorAt, Zip64LocatorSize);
            if (readLe(locator.constData(), 4) == Zip64LocatorSignature) {
                // The zip64 end record lies just before its locator.
                const QByteArray head = readAt(file, locatorAt - Zip64EndFixedSize, Zip64EndFixedSize);
                qint64 recordAt = locatorAt - Zip64EndFixedSize;
                QByteArray record = head;
                if (readLe(head.constData(), 4) != Zip64EndSignature) {
                    // An extensible part: find the record by the offset the locator gives.
                    recordAt = qint64(readLe(locator.constData() + 8, 8));
                    // The record runs up to the locator, so the extensible data is read along with
                    // the fixed part and can be carried over unchanged.
                    record = readAt(file, recordAt, locatorAt - recordAt);
                    if (readLe(record.constData(), 4) != Zip64EndSignature)
                        fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(file.fileName()));
                }
                const char* z = record.constData();
                end.zip64 = true;
                end.thisDisk = quint32(readLe(z + 16, 4));
                end.cdDisk = quint32(readLe(z + 20, 4));
                end.entries = readLe(z + 32, 8);
                end.cdSize = readLe(z + 40, 8);
                end.cdOffset = readLe(z + 48, 8);
                end.zip64Extensible = record.mid(Zip64EndFixedSize);
                end.recordsStart = recordAt;
            }
        }
        return end;
    }
    fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(file.fileName()));
}

// One central directory record, with where its volume and offset are kept.
struct CentralRecord {
    // The field positions below are kept as offsets and not as pointers, because a QByteArray may
    // move its data when it is written to.
    qint64 at = 0;  // start within the directory bytes
    quint64 offset = 0;
    quint32 disk = 0;
    qint64 offsetField = 0;
    int offsetBytes = 4;
    qint64 diskField = 0;
    int diskBytes = 2;
};

// Walks exactly `entries` records and throws when one lacks its signature or runs past the
// directory. The result keeps the directory's order, which need not be the order of the entries in
// the archive.
std::vector<CentralRecord> parseDirectory(const QByteArray& cd, quint64 entries, const QString& file)
{
    const auto damaged = [&] { fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(file)); };
    std::vector<CentralRecord> records;
    qint64 at = 0;
    for (quint64 i = 0; i < entries; ++i) {
        if (at + CentralFixedSize > cd.size() || readLe(cd.constData() + at, 4) != CentralHeaderSignature)
            damaged();
        const char* p = cd.constData() + at;
        const qint64 nameLength = qint64(readLe(p + 28, 2));
        const qint64 extraLength = qint64(readLe(p + 30, 2));
        const qint64 commentLength = qint64(readLe(p + 32, 2));
        const qint64 recordSize = CentralFixedSize + nameLength + extraLength + commentLength;
        if (at + recordSize > cd.size())
            damaged();
        CentralRecord record;
        record.at = at;
        record.disk = quint32(readLe(p + 34, 2));
        record.diskField = at + 34;
        record.offset = readLe(p + 42, 4);
        record.offsetField = at + 42;
        // The zip64 extra field holds, in this order, whichever of the
        // sizes, offset and disk did not fit their own fields.
        const bool bigSize = readLe(p + 24, 4) == Max32;
        // Whether a size is in the extra field decides where the offset after it is found, so the
        // sizes are tested although their values are not used.
        const bool bigCompressed = readLe(p + 20, 4) == Max32;
        const bool bigOffset = record.offset == Max32;
        const bool bigDisk = record.disk == Max16;
        qint64 extra = at + CentralFixedSize + nameLength;
        const qint64 extraEnd = extra + extraLength;
        while (extra + 4 <= extraEnd) {
            const quint64 id = readLe(cd.constData() + extra, 2);
            const qint64 size = qint64(readLe(cd.constData() + extra + 2, 2));
            if (id == 0x0001) {
                qint64 field = extra + 4;
                // Steps over the sizes that are present. If both sizes and the offset overflowed,
                // the offset is 4 + 16 = 20 bytes into the extra field; if just the offset did, it
                // is at 4.
                field += (bigSize ? 8 : 0) + (bigCompressed ? 8 : 0);
                if (bigOffset) {
                    record.offsetField = field;
                    record.offsetBytes = 8;
                    record.offset = readLe(cd.constData() + field, 8);
                    field += 8;
                }
                if (bigDisk) {
                    record.diskField = field;
                    record.diskBytes = 4;
                    record.disk = quint32(readLe(cd.constData() + field, 4));
                }
            }
            // Other kinds of extra field are passed over by their stated length.
            extra += 4 + size;
        }
        records.push_back(record);
        at += recordSize;
    }
    return records;
}

// Overwrites the volume number and offset in place, at the width they already have. The directory
// thus keeps its length, and the recorded directory size stays valid.
void placeRecord(QByteArray& cd, CentralRecord& record, quint32 disk, quint64 offset, const QString& file)
{
    // A 4-byte field cannot be widened here, since that would need a new zip64 extra field and
    // shift the records after it. 0xFFFFFFFF itself is refused too, as it would read as a
    // reference to such a field.
    if (record.offsetBytes == 4 && offset >= Max32)
        fail(QStringLiteral("\"%1\" is too large to be joined into one file").arg(file));
    writeLe(cd.data() + record.diskField, disk, record.diskBytes);
    writeLe(cd.data() + record.offsetField, offset, record.offsetBytes);
    record.disk = disk;
    record.offset = offset;
}

// The end records for a directory of `cdSize` bytes at `cdOffset` of volume
// `disk`, the last of `disks`, that also holds the zip64 record at `here`.
QByteArray endRecords(const EndRecords& original, quint32 disk, quint32 disks, quint64 cdOffset, qint64 here)
{
    QByteArray out;
    if (original.zip64) {
        QByteArray z(Zip64EndFixedSize, '\0');
        writeLe(z.data(), Zip64EndSignature, 4);
        // The stored size leaves out the signature and the size field itself, 12 bytes together:
        // 56 - 12 = 44 without extensible data.
        writeLe(z.data() + 4, quint64(Zip64EndFixedSize - 12 + original.zip64Extensible.size()), 8);
        writeLe(z.data() + 12, 45, 2);
        writeLe(z.data() + 14, 45, 2);
        writeLe(z.data() + 16, disk, 4);
        // The directory is written whole on the volume that holds the end records, so both volume
        // numbers are the same and the count for this volume equals the total.
        writeLe(z.data() + 20, disk, 4);
        writeLe(z.data() + 24, original.entries, 8);
        writeLe(z.data() + 32, original.entries, 8);
        writeLe(z.data() + 40, original.cdSize, 8);
        writeLe(z.data() + 48, cdOffset, 8);
        out += z + original.zip64Extensible;
        QByteArray locator(Zip64LocatorSize, '\0');
        writeLe(locator.data(), Zip64LocatorSignature, 4);
        writeLe(locator.data() + 4, disk, 4);
        writeLe(locator.data() + 8, quint64(here), 8);
        writeLe(locator.data() + 16, disks, 4);
        out += locator;
    }
    QByteArray end(EndSize, '\0');
    writeLe(end.data(), EndSignature, 4);
    // Next to a zip64 record a number too big for 16 bits is written as 0xFFFF, which sends
    // readers to the zip64 record for the real one.
    writeLe(end.data() + 4, original.zip64 ? std::min<quint32>(disk, Max16) : disk, 2);
    writeLe(end.data() + 6, original.zip64 ? std::min<quint32>(disk, Max16) : disk, 2);
    // 65535 entries or more are written as 65535, the value that refers to the zip64 record.
    const quint64 entries16 = original.entries >= Max16 ? Max16 : original.entries;
    writeLe(end.data() + 8, entries16, 2);
    writeLe(end.data() + 10, entries16, 2);
    writeLe(end.data() + 12, std::min<quint64>(original.cdSize, Max32), 4);
    // With zip64 the offset here is the marker even when it would fit, so readers take it from the
    // zip64 record.
    writeLe(end.data() + 16, original.zip64 ? Max32 : cdOffset, 4);
    writeLe(end.data() + 20, quint64(original.comment.size()), 2);
    return out + end + original.comment;
}

// Follows the letter case of the archive's suffix: "A.ZIP" gives "A.Z01" and "a.b.zip" gives
// "a.b.z01". Numbers are padded to two digits and grow to three from 100 on.
QString volumeName(const QString& last, int disk)
{
    const QFileInfo info(last);
    const bool upper = info.suffix() == info.suffix().toUpper() && !info.suffix().isEmpty();
    const QString suffix = QStringLiteral("z%1").arg(disk, 2, 10, QLatin1Char('0'));
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('.') + (upper ? suffix.toUpper() : suffix));
}

// An existing file matching `path` without regard to letter case.
QString existingFile(const QString& path)
{
    // The exact name wins. Otherwise the directory listing is used, as QDir's name filters ignore
    // case by default. With no match the path comes back unchanged, so that opening it fails with
    // the expected name in the message.
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QStringList found = info.dir().entryList({info.fileName()}, QDir::Files);
    return found.isEmpty() ? path : info.dir().filePath(found.first());
}

// Moves a complete file to its name, replacing a file of that name at once.
void moveInPlace(const QString& from, const QString& to)
{
    // The POSIX call replaces an existing file in one step, whereas QFile::rename refuses when the
    // target exists. It works within one file system, which holds here because the temporary file
    // is in the target's folder.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("Cannot write \"%1\": %2").arg(to, QString::fromLocal8Bit(std::strerror(errno))));
}

// Writes the volumes one after another, each under a temporary name until
// it is complete; on failure removes what it wrote.
class VolumeWriter {
public:
    // Calls go begin, write, finish(false) for a middle volume, then begin again, and finish(true)
    // for the last. write does not check the capacity; callers must keep within room().
    VolumeWriter(const QString& target, const std::function<qint64(int)>& room,
                 const std::function<bool(int)>& nextVolume)
        : target_(target), room_(room), nextVolume_(nextVolume)
    {
    }
    ~VolumeWriter()
    {
        // Set by finish(true) alone. Without it an exception is passing through, and both the open
        // temporary file and the volumes already renamed are removed.
        if (done_)
            return;
        if (file_.isOpen())
            file_.close();
        QFile::remove(file_.fileName());
        for (const QString& volume : written_)
            QFile::remove(volume);
    }
    VolumeWriter(const VolumeWriter&) = delete;
    VolumeWriter& operator=(const VolumeWriter&) = delete;

    // Asks for the next volume and opens it.
    void begin()
    {
        ++disk_;
        // Asked before the room is measured and the file is created, so the user can change the
        // disk first and the figures are those of the new one.
        if (nextVolume_ && !nextVolume_(disk_))
            throw ArchiveCancelled();
        capacity_ = room_(disk_);
        // The minimum is 30 + 64 = 94 bytes. It also ensures that a new volume has room left,
        // without which copySpread would make no progress.
        if (capacity_ < LocalFixedSize + 64)
            fail(QStringLiteral("There is no room for the backup on %1").arg(QFileInfo(target_).absolutePath()));
        file_.setFileName(target_ + QStringLiteral(".part"));
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(QStringLiteral("Cannot create \"%1\": %2").arg(file_.fileName(), file_.errorString()));
        used_ = 0;
    }
    qint64 capacity() const { return capacity_; }
    qint64 room() const { return capacity_ - used_; }
    qint64 position() const { return used_; }
    // Records number volumes from 0, while disk_ and the file names count from 1: during
    // "name.z02" disk_ is 2 and this gives 1.
    quint32 disk() const { return quint32(disk_ - 1); }
    int disks() const { return disk_; }

    void write(const char* data, qint64 size)
    {
        if (file_.write(data, size) != size)
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString()));
        used_ += size;
    }
    void write(const QByteArray& data) { write(data.constData(), data.size()); }

    // Completes the current volume: a middle one as "name.zNN", the last
    // under the archive's own name.
    void finish(bool last)
    {
        const QString name = last ? target_ : volumeName(target_, disk_);
        // The data is forced to the device before the rename, so a volume does not get its final
        // name while its contents are still in a cache. This also comes before the next volume is
        // asked for, when the disk may be taken out.
        if (!file_.flush() || file_.handle() < 0 || ::fsync(file_.handle()) != 0)
            fail(QStringLiteral("Cannot write \"%1\": %2").arg(file_.fileName(), file_.errorString()));
        file_.close();
        moveInPlace(file_.fileName(), name);
        written_ << name;
        done_ = last;
    }

private:
    QString target_;
    std::function<qint64(int)> room_;
    std::function<bool(int)> nextVolume_;
    QFile file_;
    qint64 capacity_ = 0;
    qint64 used_ = 0;
    int disk_ = 0;
    QStringList written_;
    bool done_ = false;
};

// Copies `size` bytes of `in` from `offset`, starting a new volume whenever
// the current one is full.
void copySpread(QFile& in, qint64 offset, qint64 size, VolumeWriter& out)
{
    if (!in.seek(offset))
        fail(QStringLiteral("Cannot read \"%1\": %2").arg(in.fileName(), in.errorString()));
    QByteArray buffer;
    while (size > 0) {
        // A full volume is closed only when more bytes are waiting, so data that ends exactly at
        // the limit does not start another volume.
        if (out.room() == 0) {
            out.finish(false);
            out.begin();
        }
        const qint64 step = std::min({size, out.room(), CopyChunk});
        buffer = in.read(step);
        if (buffer.size() != step)
            fail(QStringLiteral("Cannot read \"%1\": %2").arg(in.fileName(), in.errorString()));
        out.write(buffer);
        size -= step;
    }
}

}  // namespace

QStringList volumeFiles(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open \"%1\": %2").arg(path, file.errorString()));
    const EndRecords end = readEndRecords(file);
    QStringList files;
    // An archive in one file has volume number 0, so the loop adds nothing and the result is the
    // archive alone.
    for (quint32 disk = 1; disk <= end.thisDisk; ++disk)
        files << existingFile(volumeName(path, int(disk)));
    files << path;
    return files;
}

// A file that cannot be opened or is no ZIP archive gives false instead of an exception, so
// callers learn of such errors when they go on to read it.
bool isSplitArchive(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    try {
        return readEndRecords(file).thisDisk > 0;
    } catch (const ArchiveError&) {
        return false;
    }
}

void splitArchive(const QString& whole, const QString& target, const std::function<qint64(int disk)>& room,
                  const std::function<bool(int disk)>& nextVolume)
{
    QFile in(whole);
    if (!in.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open \"%1\": %2").arg(whole, in.errorString()));
    // Read before the writer is set up, so an archive without valid end records fails before any
    // volume is asked for or created.
    const EndRecords end = readEndRecords(in);
    VolumeWriter out(target, room, nextVolume);
    out.begin();
    // The volume already opened takes an unchanged copy, without the split signature, and
    // finish(true) gives it the target name directly.
    if (in.size() <= out.capacity()) {
        copySpread(in, 0, in.size(), out);
        out.finish(true);
        return;
    }

    QByteArray cd = readAt(in, qint64(end.cdOffset), qint64(end.cdSize));
    std::vector<CentralRecord> records = parseDirectory(cd, end.entries, whole);
    // The pointers lead into `records`, which must not grow or be reordered while they are in use.
    std::vector<CentralRecord*> byOffset;
    for (CentralRecord& record : records)
        byOffset.push_back(&record);
    // An entry's length is taken from the start of the next one, which requires the order in the
    // file and not that of the directory.
    std::sort(byOffset.begin(), byOffset.end(), [](auto* a, auto* b) { return a->offset < b->offset; });

    QByteArray signature(4, '\0');
    writeLe(signature.data(), SplitSignature, 4);
    out.write(signature);
    for (size_t i = 0; i < byOffset.size(); ++i) {
        CentralRecord& record = *byOffset[i];
        const qint64 start = qint64(record.offset);
        // Reaching to the next entry also carries along whatever follows the compressed data, such
        // as a data descriptor. The next record still has its old offset at this point, because
        // placeRecord changes one record per pass.
        const qint64 stop = i + 1 < byOffset.size() ? qint64(byOffset[i + 1]->offset) : qint64(end.cdOffset);
        // A local header is never cut between two volumes.
        const QByteArray header = readAt(in, start, LocalFixedSize);
        if (readLe(header.constData(), 4) != LocalHeaderSignature)
            fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(whole));
        const qint64 headerSize =
            LocalFixedSize + qint64(readLe(header.constData() + 26, 2)) + qint64(readLe(header.constData() + 28, 2));
        if (out.room() < headerSize) {
            out.finish(false);
            out.begin();
        }
        // Has to come after a possible change of volume and before the copy, which moves the
        // position and may itself begin further volumes.
        placeRecord(cd, record, out.disk(), quint64(out.position()), whole);
        copySpread(in, start, stop - start, out);
    }

    // The directory and the end records stay together on the last volume.
    const qint64 tailSize = cd.size() + endRecords(end, 0, 1, 0, 0).size();
    if (out.room() < tailSize) {
        out.finish(false);
        out.begin();
        if (out.room() < tailSize)
            fail(QStringLiteral("The disk is too small to hold the archive's directory (%1 bytes)").arg(tailSize));
    }
    const quint64 cdOffset = quint64(out.position());
    out.write(cd);
    // The position has moved past the directory by now, so it is where the zip64 end record
    // begins, as its locator must state.
    out.write(endRecords(end, out.disk(), quint32(out.disks()), cdOffset, out.position()));
    out.finish(true);
}

void joinArchive(const QString& path, const QString& output)
{
    const QStringList files = volumeFiles(path);
    // Opening the volumes together shows a missing one before any output is created, and their
    // sizes are needed below to work out the offsets.
    std::vector<std::unique_ptr<QFile>> volumes;
    for (const QString& name : files) {
        auto file = std::make_unique<QFile>(name);
        if (!file->open(QIODevice::ReadOnly))
            fail(QStringLiteral("The volume \"%1\" of the archive cannot be opened: %2").arg(name, file->errorString()));
        volumes.push_back(std::move(file));
    }
    const EndRecords end = readEndRecords(*volumes.back());
    // cdDisk is used as an index into `base` and `volumes`, so it has to be in range.
    if (end.cdDisk >= volumes.size())
        fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(path));

    // Where each volume's first byte lands in the joined file.
    const QByteArray first = readAt(*volumes.front(), 0, 4);
    const quint32 lead = quint32(readLe(first.constData(), 4));
    const qint64 skip = (lead == SplitSignature || lead == SingleVolumeMarker) ? 4 : 0;
    std::vector<qint64> base(volumes.size());
    // Starting below zero removes the signature from the count. With a signature and a first
    // volume of 1000 bytes, base is -4 and 996: offset 4 on the first volume becomes 0, and offset
    // 200 on the second becomes 1196.
    qint64 at = -skip;
    for (size_t i = 0; i < volumes.size(); ++i) {
        base[i] = at;
        at += volumes[i]->size();
    }
    const qint64 cdStart = base[end.cdDisk] + qint64(end.cdOffset);

    // The directory may itself run on over the following volumes.
    QByteArray cd;
    for (size_t disk = end.cdDisk; disk < volumes.size() && quint64(cd.size()) < end.cdSize; ++disk) {
        // The offset applies to the volume where the directory begins; on later volumes it
        // continues from the first byte.
        const qint64 from = disk == end.cdDisk ? qint64(end.cdOffset) : 0;
        const qint64 want = std::min<qint64>(volumes[disk]->size() - from, qint64(end.cdSize) - cd.size());
        cd += readAt(*volumes[disk], from, want);
    }
    std::vector<CentralRecord> records = parseDirectory(cd, end.entries, path);
    for (CentralRecord& record : records) {
        if (record.disk >= volumes.size())
            fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(path));
        // The record still holds its old volume and offset when the arguments are worked out; the
        // entry then belongs to volume 0, the single file.
        placeRecord(cd, record, 0, quint64(base[record.disk] + qint64(record.offset)), path);
    }

    // QSaveFile writes to a temporary file and replaces the output on commit, so an exception
    // before that leaves an existing file as it was.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create \"%1\": %2").arg(output, out.errorString()));
    qint64 written = 0;
    // Copying stops where the directory begins, which may be in the middle of a volume. The old
    // directory and end records are left out, and the rewritten ones follow below.
    for (size_t disk = 0; disk < volumes.size() && written < cdStart; ++disk) {
        QFile& volume = *volumes[disk];
        qint64 from = disk == 0 ? skip : 0;
        volume.seek(from);
        while (from < volume.size() && written < cdStart) {
            const QByteArray chunk = volume.read(std::min({CopyChunk, volume.size() - from, cdStart - written}));
            if (chunk.isEmpty() || out.write(chunk) != chunk.size())
                fail(QStringLiteral("Cannot write \"%1\": %2").arg(output, out.errorString()));
            from += chunk.size();
            written += chunk.size();
        }
    }
    // Without zip64 records the directory's offset has a 32-bit field, and writeLe would cut a
    // larger value short. The offsets of the entries are checked separately in placeRecord.
    if (!end.zip64 && quint64(cdStart) >= Max32)
        fail(QStringLiteral("\"%1\" is too large to be joined into one file").arg(path));
    const QByteArray tail = cd + endRecords(end, 0, 1, quint64(cdStart), cdStart + cd.size());
    if (out.write(tail) != tail.size() || !out.commit())
        fail(QStringLiteral("Cannot write \"%1\": %2").arg(output, out.errorString()));
}

}  // namespace archive::detail
