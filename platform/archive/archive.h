#pragma once

// ZIP archives over libzip: the backup archive (writing, with progress, and
// spread over several volumes when the target runs out of room), listing,
// checking and unpacking it again. Unpacking writes an entry under its base
// name only, in the folder asked for, so no entry name can reach outside it.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace archive {

// An archive that cannot be read or written; message() says why, naming the
// file concerned.
class ArchiveError : public std::runtime_error {
public:
    // What failed: the archive itself, reading an entry, or making or
    // writing the file an entry is unpacked into.
    enum class Kind { Archive, Read, Create, Write };

    explicit ArchiveError(const QString& message, Kind kind = Kind::Archive)
        : std::runtime_error(message.toStdString()), message_(message), kind_(kind)
    {
    }
    const QString& message() const { return message_; }
    Kind kind() const { return kind_; }

private:
    QString message_;
    Kind kind_;
};

// The user declined to go on (a next-disk request answered with Cancel).
class ArchiveCancelled : public ArchiveError {
public:
    ArchiveCancelled() : ArchiveError(QStringLiteral("The backup was cancelled.")) {}
};

struct Entry {
    int index = 0;
    QString name;  // as stored
    qint64 size = 0;
    qint64 compressedSize = 0;
    int method = 0;  // ZIP compression method number (0 stored, 8 deflated)
    QDateTime modified;
    bool isDirectory() const { return name.endsWith(QLatin1Char('/')); }
};

// The name an archive stores for a file: its path without root or drive,
// with "/" separators ("/home/a/x.rtf" and "C:\a\x.rtf" give "home/a/x.rtf"
// and "a/x.rtf").
QString storedName(const QString& path);

// The part of an entry name after its last "/", "\" or drive colon; empty
// when that part is no usable file name ("", ".", "..", control characters).
QString safeBaseName(const QString& entryName);

// True for an entry name that tries to climb out of the folder it is
// unpacked into: one with a ".." part. A root or a drive at its start is no
// such try: archives made on other systems store their files' full paths,
// and unpacking keeps the base name alone.
bool isUnsafeName(const QString& entryName);

// Adds files to an archive in one pass. An archive of the same name that
// already exists is updated: an entry whose file is newer is replaced, a new
// file is added, the other entries stay. The archive is written under a
// temporary name beside the target and takes the target's name only when
// complete, so a failure (a full disk, an unreadable file) leaves the
// previous archive as it was.
class Writer {
public:
    explicit Writer(const QString& archivePath);

    // Deflate level, 6 unless set.
    void setLevel(int level) { level_ = level; }
    // Spreads the archive over split volumes of at most `bytes` each
    // ("name.z01", "name.z02", ... and last "name.zip") when it does not fit
    // in one; 0 (the default) writes one file whatever its size.
    void setVolumeSize(qint64 bytes) { volumeSize_ = bytes; }

    // Queues `file` under the entry name storedName(file).
    void addFile(const QString& file);
    void addFile(const QString& file, const QString& entryName);
    int fileCount() const { return int(files_.size()); }

    // Writes the archive; returns the number of files packed. Throws
    // ArchiveError (or ArchiveCancelled) and leaves no partial archive.
    int write();

    // Events while packing, all on the calling thread.
    std::function<void(const QString& file)> onFileStarted;
    std::function<void(int percent)> onFileProgress;     // of the current file
    std::function<void(int percent)> onArchiveProgress;  // of the whole archive
    // Volume `disk` (2, 3, ...) is about to be written: answer false to stop.
    std::function<bool(int disk)> onNextVolume;

private:
    struct File {
        QString path;
        QString entryName;
        qint64 size = 0;
    };
    void writeSingle(const QString& target);
    void writeSplit();

    QString path_;
    int level_ = 6;
    qint64 volumeSize_ = 0;
    QList<File> files_;
};

// The entries of an archive (the last volume of a split archive reads the
// others beside it). Throws ArchiveError for a file that is no ZIP archive.
QList<Entry> list(const QString& archivePath);

// Reads every entry through and checks it against its checksum; throws
// ArchiveError naming the first damaged entry.
void test(const QString& archivePath);

// Unpacks archives one entry at a time.
class Reader {
public:
    explicit Reader(const QString& archivePath);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const QList<Entry>& entries() const { return entries_; }

    // Writes entry `index` into `folder` under its safe base name, replacing
    // a file of that name only with a complete copy; returns the path
    // written. Throws ArchiveError for an entry without a safe name, a
    // damaged entry or a file that cannot be written.
    QString extract(int index, const QString& folder);

    // Reads entry `index` through and checks it against its checksum;
    // throws ArchiveError when it is damaged.
    void verify(int index);

    // Bytes of the entry being read, as a percentage.
    std::function<void(int percent)> onProgress;

private:
    const Entry& entry(int index) const;
    void readEntry(const Entry& entry, const std::function<void(const char*, qint64)>& sink);

    struct Handle;
    Handle* handle_ = nullptr;
    QString path_;
    QString joined_;  // a split archive joined into one temporary file
    QList<Entry> entries_;
};

// Volumes of a split archive: the ".z01"... files beside `archivePath` and
// the archive itself last; just the archive for a single-file one.
QStringList volumes(const QString& archivePath);

// True when `path` lies on a drive the system reports as removable.
bool isRemovableDrive(const QString& path);

}  // namespace archive
