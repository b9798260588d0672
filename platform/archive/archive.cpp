/*
 * Packs files into ZIP archives and reads them back through libzip, reporting failures as
 * ArchiveError. A Writer collects paths with addFile, and write then either updates one archive in
 * place or packs a temporary archive and hands it to splitArchive to be laid out over volumes.
 * File contents are read late: writeSingle only registers FileSource callbacks, and libzip pulls
 * the bytes through them during zip_close, which is also when progress is reported. A Reader goes
 * the other way, first joining a split archive into a temporary file, then keeping a libzip handle
 * and an entry list that extract and verify use until it is destroyed.
 */
#include "platform/archive/archive.h"

#include "platform/archive/volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace archive {

namespace {

constexpr qint64 ChunkSize = 256 * 1024;

QString zipErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

// The message text belongs to the libzip error object, so it is copied into a QString before
// zip_error_fini releases it.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = zipErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// An empty `why` leaves out the colon and the reason. Because the function never returns, callers
// such as openForReading can end with it and need no return value.
[[noreturn]] void fail(const QString& what, const QString& why, ArchiveError::Kind kind = ArchiveError::Kind::Archive)
{
    throw ArchiveError(why.isEmpty() ? what : what + QStringLiteral(": ") + why, kind);
}

// Opens an archive for reading, with a message naming the file when it is
// missing or no archive.
zip_t* openForReading(const QString& path)
{
    // With ZIP_CHECKCONS libzip makes extra consistency checks while opening, so a damaged
    // directory is reported here and not at the first read. The caller owns the returned handle
    // and has to release it with zip_discard.
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (za)
        return za;
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
        fail(QStringLiteral("\"%1\" is not a ZIP archive or is damaged").arg(path), {});
    fail(QStringLiteral("Cannot open \"%1\"").arg(path), zipErrorText(code));
}

// An entry libzip cannot describe is left out, so a position in the list can differ from the index
// in the archive. With entry 1 of three skipped, the list holds the indexes 0 and 2; that is why
// the index is stored and Reader::entry searches for it.
QList<Entry> readEntries(zip_t* za)
{
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            continue;
        Entry entry;
        entry.index = int(i);
        entry.name = QString::fromUtf8(st.name);
        entry.size = qint64(st.size);
        entry.compressedSize = qint64(st.comp_size);
        entry.method = st.comp_method;
        entry.modified = QDateTime::fromSecsSinceEpoch(st.mtime);
        entries.append(entry);
    }
    return entries;
}

}  // namespace

// ---------------------------------------------------------------- names

QString storedName(const QString& path)
{
    // Turns a path into a relative name with forward slashes: "C:\Docs\a.txt" becomes
    // "C:/Docs/a.txt", then "/Docs/a.txt", then "Docs/a.txt". Components of ".." are kept.
    QString name = QDir::fromNativeSeparators(path);
    // On Unix fromNativeSeparators leaves backslashes alone, so they are replaced explicitly.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter())
        name = name.mid(2);
    while (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    return name;
}

// Keeps what follows the last slash, backslash or colon, whichever comes latest: "a/b\c.txt" gives
// "c.txt" and "C:x.txt" gives "x.txt". The result is empty when no usable file name remains, as
// for "docs/", "..", or a name with a control character, and extract refuses such an entry.
QString safeBaseName(const QString& entryName)
{
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char(':')})
        cut = std::max(cut, entryName.lastIndexOf(separator));
    const QString base = entryName.mid(cut + 1);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return {};
    for (const QChar c : base) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return base;
}

// Compares whole components, so "a/../b" counts while "a..b" does not. A drive letter or leading
// slash is dropped by storedName beforehand and does not count by itself.
bool isUnsafeName(const QString& entryName)
{
    return storedName(entryName).split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// ---------------------------------------------------------------- writing

namespace {

// What the file sources tell the writer while libzip packs them.
struct PackProgress {
    Writer* writer = nullptr;
    std::function<void(const QString&)>* started = nullptr;
    std::function<void(int)>* fileProgress = nullptr;
    std::function<void(int)>* archiveProgress = nullptr;
    // Grows only for files that are really packed, so the overall percentage ignores those skipped
    // as already up to date.
    qint64 totalBytes = 0;
    qint64 doneBytes = 0;
    QString failure;  // the first read failure, naming the file

    // Percentages are whole numbers rounded down, and an empty size counts as finished. With files
    // of 300 and 100 bytes, the end of the first reports 100 for the file and 75 for the archive.
    void report(qint64 fileDone, qint64 fileSize)
    {
        if (*fileProgress)
            (*fileProgress)(fileSize > 0 ? int(fileDone * 100 / fileSize) : 100);
        if (*archiveProgress)
            (*archiveProgress)(totalBytes > 0 ? int(doneBytes * 100 / totalBytes) : 100);
    }
};

// A libzip source reading one file, reporting its progress; a file that
// cannot be read fails the archive with a message naming it.
struct FileSource {
    // Points at a local of writeSingle, which therefore must close or discard the archive before
    // it returns.
    PackProgress* progress;
    QString path;
    qint64 size = 0;
    time_t modified = 0;
    QFile file;
    qint64 done = 0;
    zip_error_t error;

    // libzip passes on only an error code, so the readable message is kept in the shared
    // PackProgress, where writeSingle finds it after zip_close fails. The first failure wins.
    zip_int64_t failWith(const QString& why)
    {
        if (progress->failure.isEmpty())
            progress->failure = QStringLiteral("Cannot read \"%1\": %2").arg(path, why);
        zip_error_set(&error, ZIP_ER_READ, EIO);
        return -1;
    }

    // Answers the commands libzip sends to a source. A result of -1 means failure, after which
    // libzip asks for the details with ZIP_SOURCE_ERROR.
    zip_int64_t call(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            file.setFileName(path);
            if (!file.open(QIODevice::ReadOnly))
                return failWith(file.errorString());
            // Opening starts the file from its beginning, so its own count starts again too.
            done = 0;
            if (*progress->started)
                (*progress->started)(path);
            return 0;
        case ZIP_SOURCE_READ: {
            const qint64 got = file.read(static_cast<char*>(data), qint64(length));
            if (got < 0)
                return failWith(file.errorString());
            done += got;
            progress->doneBytes += got;
            progress->report(done, size);
            return got;
        }
        case ZIP_SOURCE_CLOSE:
            file.close();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // The size is the one recorded by addFile, not measured again here.
            st->size = zip_uint64_t(size);
            st->mtime = modified;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_FREE:
            // libzip sends this when it drops its last reference to the source. The object must
            // therefore come from `new`, and nothing may touch it afterwards.
            zip_error_fini(&error);
            delete this;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Offers sequential reading only; seeking is not supported.
            return ZIP_SOURCE_SUPPORTS_READABLE;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t dispatch(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<FileSource*>(self)->call(data, length, command);
    }
};

}  // namespace

Writer::Writer(const QString& archivePath) : path_(archivePath) {}

void Writer::addFile(const QString& file) { addFile(file, storedName(file)); }

void Writer::addFile(const QString& file, const QString& entryName)
{
    // Missing files and folders are refused here, before any archive is opened. The size taken now
    // later serves the progress figures and the source's stat reply.
    const QFileInfo info(file);
    if (!info.isFile())
        throw ArchiveError(QStringLiteral("File %1 not found").arg(file));
    files_.append({file, entryName, info.size()});
}

// A volume size of 0 writes one archive, and other values write volumes. The returned count is of
// the files added, including those left alone because the archive already held them.
int Writer::write()
{
    if (files_.isEmpty())
        throw ArchiveError(QStringLiteral("There is nothing to put into %1").arg(path_));
    if (volumeSize_ == 0) {
        writeSingle(path_);
    } else {
        writeSplit();
    }
    return int(files_.size());
}

void Writer::writeSingle(const QString& target)
{
    int code = 0;
    // ZIP_CREATE makes a missing archive but opens an existing one, whose other entries stay.
    // Nothing is written to the target until zip_close.
    zip_t* za = zip_open(QFile::encodeName(target).constData(), ZIP_CREATE, &code);
    if (!za) {
        if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS)
            fail(QStringLiteral("\"%1\" already exists and is not a ZIP archive").arg(target), {});
        fail(QStringLiteral("Cannot create \"%1\"").arg(target), zipErrorText(code));
    }
    PackProgress progress;
    progress.writer = this;
    progress.started = &onFileStarted;
    progress.fileProgress = &onFileProgress;
    progress.archiveProgress = &onArchiveProgress;

    // Drops the handle with its pending changes and throws, so code after a call to it does not
    // run.
    const auto discard = [&](const QString& why) {
        zip_discard(za);
        fail(QStringLiteral("Cannot write \"%1\"").arg(target), why);
    };
    for (const File& f : files_) {
        const QFileInfo info(f.path);
        const time_t modified = info.lastModified().toSecsSinceEpoch();
        const QByteArray name = f.entryName.toUtf8();
        zip_int64_t index = zip_name_locate(za, name.constData(), 0);
        // An entry of the same name is replaced only when the file is newer: an entry stamped 1000
        // stays for a file stamped 1000 or 900, and is replaced for one stamped 1001.
        if (index >= 0) {
            zip_stat_t st;
            if (zip_stat_index(za, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) &&
                st.mtime >= modified)
                continue;  // the archive holds this file as it is
        }
        progress.totalBytes += f.size;
        auto* state = new FileSource{&progress, f.path, f.size, modified, {}, 0, {}};
        zip_error_init(&state->error);
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_function_create(&FileSource::dispatch, state, &error);
        if (!source) {
            // No source exists to send ZIP_SOURCE_FREE, so the state is released by hand.
            zip_error_fini(&state->error);
            delete state;
            discard(zipErrorText(&error));
        }
        // Replacing yields a status while adding yields the new entry's index. The second branch
        // stores that index, so the compression and time calls below address the right entry
        // either way.
        const int added = index >= 0 ? zip_file_replace(za, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8)
                                     : int(index = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8));
        if (added < 0) {
            // The archive takes over a source only when the call succeeds. Freeing it here also
            // deletes the FileSource, through ZIP_SOURCE_FREE.
            zip_source_free(source);
            discard(QString::fromLocal8Bit(zip_strerror(za)));
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level_));
        // Stores the file's own time, which the next write compares against to decide whether the
        // file can be skipped.
        zip_file_set_mtime(za, zip_uint64_t(index), modified, 0);
    }
    // The packing happens here. A failed zip_close leaves the handle with the caller, so it still
    // has to be discarded; a read failure that names its file is preferred to libzip's general
    // text.
    if (zip_close(za) != 0) {
        const QString why = progress.failure.isEmpty() ? QString::fromLocal8Bit(zip_strerror(za)) : progress.failure;
        discard(why);
    }
}

void Writer::writeSplit()
{
    // Packed whole first, then laid out over the volumes: the volumes are
    // written one at a time, each asked for before it is written.
    QTemporaryFile whole(QDir::temp().filePath(QStringLiteral("kestrix-archive-XXXXXX.zip")));
    if (!whole.open())
        fail(QStringLiteral("Cannot create a temporary file in %1").arg(QDir::tempPath()), whole.errorString());
    whole.close();
    QFile::remove(whole.fileName());  // libzip makes it anew
    writeSingle(whole.fileName());
    // A positive volume size is a fixed limit. A negative one means whatever is free on the target
    // drive, looked up again at each call so that a changed disk gives its own figure.
    const std::function<qint64(int)> room = [this](int) {
        if (volumeSize_ > 0)
            return volumeSize_;
        const QStorageInfo drive(QFileInfo(path_).absolutePath());
        return drive.bytesAvailable();
    };
    detail::splitArchive(whole.fileName(), path_, room, onNextVolume);
}

// ---------------------------------------------------------------- reading

struct Reader::Handle {
    zip_t* za = nullptr;
};

Reader::Reader(const QString& archivePath) : path_(archivePath)
{
    QString readable = archivePath;
    if (detail::isSplitArchive(archivePath)) {
        QTemporaryFile joined(QDir::temp().filePath(QStringLiteral("kestrix-joined-XXXXXX.zip")));
        // The joined file has to outlive this local object, because libzip reads from it as long
        // as the Reader exists. The destructor removes it.
        joined.setAutoRemove(false);
        if (!joined.open())
            fail(QStringLiteral("Cannot create a temporary file in %1").arg(QDir::tempPath()), joined.errorString());
        joined_ = joined.fileName();
        joined.close();
        // A constructor that throws gets no destructor call, so both catch blocks clean up
        // themselves before passing the error on.
        try {
            detail::joinArchive(archivePath, joined_);
        } catch (...) {
            QFile::remove(joined_);
            throw;
        }
        readable = joined_;
    }
    handle_ = new Handle;
    try {
        handle_->za = openForReading(readable);
    } catch (...) {
        delete handle_;
        handle_ = nullptr;
        if (!joined_.isEmpty())
            QFile::remove(joined_);
        throw;
    }
    entries_ = readEntries(handle_->za);
}

Reader::~Reader()
{
    if (handle_) {
        // Nothing was changed, so the handle is discarded and not closed. This comes before the
        // joined file it reads from is removed.
        zip_discard(handle_->za);
        delete handle_;
    }
    if (!joined_.isEmpty())
        QFile::remove(joined_);
}

// Looks up by archive index, not list position. The reference points into the Reader's own list
// and must not be used after the Reader is gone.
const Entry& Reader::entry(int index) const
{
    for (const Entry& e : entries_) {
        if (e.index == index)
            return e;
    }
    throw ArchiveError(QStringLiteral("The archive %1 has no entry %2").arg(path_).arg(index));
}

// Hands the unpacked data to `sink` in pieces of at most ChunkSize. The sink may throw to stop,
// and the entry is then still closed by `closeIn`. An empty entry calls neither the sink nor
// onProgress.
void Reader::readEntry(const Entry& entry, const std::function<void(const char*, qint64)>& sink)
{
    zip_file_t* in = zip_fopen_index(handle_->za, zip_uint64_t(entry.index), 0);
    if (!in)
        fail(QStringLiteral("%1 in %2 cannot be read").arg(entry.name, path_), QString::fromLocal8Bit(zip_strerror(handle_->za)),
             ArchiveError::Kind::Read);
    const auto closeIn = std::unique_ptr<zip_file_t, int (*)(zip_file_t*)>(in, zip_fclose);
    QByteArray buffer(int(ChunkSize), Qt::Uninitialized);
    qint64 done = 0;
    // Reads until libzip returns 0, not merely until entry.size bytes have come, since a checksum
    // mismatch shows up as a negative result at the end of the data.
    for (;;) {
        const zip_int64_t got = zip_fread(in, buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0)
            fail(QStringLiteral("%1 in %2 is damaged").arg(entry.name, path_), QString::fromLocal8Bit(zip_file_strerror(in)),
                 ArchiveError::Kind::Read);
        if (got == 0)
            break;
        sink(buffer.constData(), got);
        done += got;
        if (onProgress)
            onProgress(entry.size > 0 ? int(done * 100 / entry.size) : 100);
    }
}

// Folders in the entry name are dropped: "docs/a.txt" unpacked into "/tmp/x" becomes
// "/tmp/x/a.txt". Entries that share a base name therefore land on the same file, the later one
// replacing the earlier.
QString Reader::extract(int index, const QString& folder)
{
    const Entry& e = entry(index);
    const QString base = safeBaseName(e.name);
    if (base.isEmpty())
        throw ArchiveError(QStringLiteral("\"%1\" is not a file name and cannot be unpacked").arg(e.name),
                           ArchiveError::Kind::Create);
    const QString target = QDir(folder).filePath(base);
    // QSaveFile collects the data aside and puts it in place at commit. If reading or writing
    // throws before that, a file already at the target keeps its contents.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        fail(QStringLiteral("Cannot create \"%1\"").arg(target), out.errorString(), ArchiveError::Kind::Create);
    readEntry(e, [&](const char* data, qint64 size) {
        if (out.write(data, size) != size)
            fail(QStringLiteral("Cannot write \"%1\"").arg(target), out.errorString(), ArchiveError::Kind::Write);
    });
    if (!out.commit())
        fail(QStringLiteral("Cannot write \"%1\"").arg(target), out.errorString(), ArchiveError::Kind::Write);
    return target;
}

void Reader::verify(int index)
{
    // Reading an entry through lets libzip check it against its checksum.
    readEntry(entry(index), [](const char*, qint64) {});
}

QList<Entry> list(const QString& archivePath)
{
    // For a split archive even a listing joins the volumes into a temporary file, which is removed
    // again when this Reader goes.
    return Reader(archivePath).entries();
}

// Stops at the first entry that cannot be read by throwing; returning normally means the listed
// entries were read through.
void test(const QString& archivePath)
{
    Reader reader(archivePath);
    for (const Entry& entry : reader.entries())
        reader.verify(entry.index);
}

QStringList volumes(const QString& archivePath) { return detail::volumeFiles(archivePath); }

bool isRemovableDrive(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    // The path may name folders not made yet, so the nearest existing parent is taken to find the
    // drive, at the latest the root.
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    const QStorageInfo drive(folder);
    // "/dev/sdb1" -> "sdb": the block device whose "removable" flag the kernel keeps.
    QString device = QFileInfo(QString::fromLocal8Bit(drive.device())).fileName();
    if (!device.startsWith(QLatin1String("sd")) && !device.startsWith(QLatin1String("mmcblk")) &&
        !device.startsWith(QLatin1String("sr")))
        return false;
    QString disk = device;
    if (disk.startsWith(QLatin1String("mmcblk"))) {
        // Partitions of these devices are marked with a "p": "mmcblk0p1" becomes "mmcblk0", whose
        // own digit must stay.
        disk = disk.section(QLatin1Char('p'), 0, 0);
    } else {
        // Only "sd" names lose their trailing digits. In "sr0" the digit belongs to the device
        // itself.
        while (!disk.isEmpty() && disk.back().isDigit() && disk.startsWith(QLatin1String("sd")))
            disk.chop(1);
    }
    QFile flag(QStringLiteral("/sys/block/%1/removable").arg(disk));
    // The flag file's text ends in a newline, hence the trimming. A flag that cannot be opened
    // counts as not removable.
    return flag.open(QIODevice::ReadOnly) && flag.readAll().trimmed() == "1";
}

}  // namespace archive
