/*
 * Exchanges database files through links, renames and syncs, and works out the names a swap needs.
 * replaceWith gives the old file a second name, renames the new file over the live name and then
 * turns the second name into the backup, syncing the folder after each change. It checks neither
 * for other stations nor access rights: the caller runs refuseWhileShared while still connected,
 * and matchAccess before the swap. A failure up to the second rename throws SwapError; a later one
 * only fills notice_.
 */
#include "admin/databaseswap.h"

#include "platform/db/connection.h"
#include "platform/db/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace admin {

const QString DatabaseSwap::InUseMessage = QStringLiteral(
    "This practice is in use on another computer.\r"
    "Please ask everyone else to close Kestrix or log out, then try again.");

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void failWith(int error, const QString& file)
{
    throw SwapError(systemText(error) + QStringLiteral("\r") + file);
}

// Makes the renames in `folder` durable before the next step relies on them.
void syncFolder(const QString& folder)
{
    // Best effort: a folder that cannot be opened is passed over and the swap goes on.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Puts what the system still holds of `file` on disk; errno on failure.
int syncFile(const QString& file)
{
    const int fd = ::open(native(file).constData(), O_RDONLY);
    if (fd < 0)
        return errno;
    // errno is saved before close, which could overwrite it.
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// A complete copy of `from` at `to`, on disk before it returns; errno on failure.
int copyWhole(const QString& from, const QString& to)
{
    const int in = ::open(native(from).constData(), O_RDONLY);
    if (in < 0)
        return errno;
    // O_EXCL makes an existing target an error instead of overwriting it, which is why replaceWith
    // removes an old ".part" first.
    const int out = ::open(native(to).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    static constexpr size_t Chunk = 1 << 20;
    QByteArray buffer(int(Chunk), Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), Chunk);
        if (got < 0) {
            error = errno;
            break;
        }
        if (got == 0)
            break;
        // write may take less than it was given. If 600,000 of 1,048,576 bytes go out, the next
        // call starts at offset 600,000 with the remaining 448,576.
        for (ssize_t done = 0; done < got && !error;) {
            const ssize_t put = ::write(out, buffer.constData() + done, size_t(got - done));
            if (put < 0)
                error = errno;
            else
                done += put;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    ::close(in);
    // A write error can surface as late as close, so its result counts too, unless an earlier
    // error is already held.
    if (::close(out) != 0 && !error)
        error = errno;
    // A partial copy must not stay behind under a name that suggests a whole database.
    if (error)
        ::unlink(native(to).constData());
    return error;
}

bool isLocalHost(QString host)
{
    // "localhost/3050" becomes "localhost". Any other spelling, this computer's own network name
    // included, counts as another computer.
    host = host.section(QLatin1Char('/'), 0, 0);  // "host/port"
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("127.0.0.1");
}

}  // namespace

DatabaseSwap::DatabaseSwap(const QString& liveFile) : live_(liveFile) {}

QString DatabaseSwap::backupFile() const
{
    // Only the last extension goes: "practice.old.gdb" gives "practice.old.BAK".
    const QFileInfo info(live_);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".BAK"));
}

QString DatabaseSwap::siblingFile(const QString& liveFile, const QString& name)
{
    return QFileInfo(liveFile).dir().filePath(name);
}

QString DatabaseSwap::fileOnThisComputer(const QString& databaseName)
{
    if (!db::Connection::isRemote(databaseName))
        return databaseName;
    // "localhost:/data/p.gdb" is cut at its first colon into the host "localhost" and the file
    // "/data/p.gdb".
    const qsizetype colon = databaseName.indexOf(QLatin1Char(':'));
    return isLocalHost(databaseName.left(colon)) ? databaseName.mid(colon + 1) : QString();
}

QString DatabaseSwap::siblingDatabaseName(const QString& databaseName, const QString& fileName)
{
    // Everything up to the last separator is kept: "srv:/data/live.gdb" with "new.gdb" gives
    // "srv:/data/new.gdb", and "srv:live.gdb" gives "srv:new.gdb". Without a separator all three
    // searches return -1, so the result is just the file name.
    const qsizetype cut = std::max({databaseName.lastIndexOf(QLatin1Char('/')),
                                    databaseName.lastIndexOf(QLatin1Char('\\')),
                                    databaseName.indexOf(QLatin1Char(':'))});
    return databaseName.left(cut + 1) + fileName;
}

void DatabaseSwap::refuseWhileShared(db::Connection& connection)
{
    if (db::otherAttachments(connection) > 0)
        throw SwapError(InUseMessage);
}

// Has to run before replaceWith; afterwards the live name already belongs to the new file. The
// mode is set after the owner because chown may clear the set-user and set-group bits.
void DatabaseSwap::matchAccess(const QString& file) const
{
    struct stat live;
    if (::stat(native(live_).constData(), &live) != 0)
        return;
    // Best effort: a user may not give a file away, and need not.
    if (::chown(native(file).constData(), live.st_uid, live.st_gid) != 0)
        (void)::chown(native(file).constData(), uid_t(-1), live.st_gid);
    ::chmod(native(file).constData(), live.st_mode & 07777);
}

void DatabaseSwap::replaceWith(const QString& replacement)
{
    notice_.clear();
    struct stat st;
    if (::stat(native(replacement).constData(), &st) != 0)
        failWith(errno, replacement);
    if (::stat(native(live_).constData(), &st) != 0)
        failWith(errno, live_);
    // The replacement whole on disk before it takes the practice's name.
    if (const int error = syncFile(replacement))
        failWith(error, replacement);

    // The live file also takes the ".BAK" name (a second link to it) before
    // the new file takes the live name in one rename: the practice's name
    // never stands empty.
    const QString pending = backupFile() + QStringLiteral(".part");
    ::unlink(native(pending).constData());
    if (::link(native(live_).constData(), native(pending).constData()) != 0) {
        const int error = errno;
        // These errors mean that a link cannot be made here, so a full copy takes its place.
        // Anything else, such as a full disk or a missing right, ends the swap with the live file
        // untouched.
        const bool noLinks = error == EPERM || error == EXDEV || error == ENOTSUP || error == EMLINK;
        if (!noLinks)
            failWith(error, pending);
        if (const int copyError = copyWhole(live_, pending))
            failWith(copyError, pending);
    }
    const QString folder = QFileInfo(live_).absolutePath();
    syncFolder(folder);
    step(Step::BackupLinked);

    // rename replaces the live name in one step, but only within one file system. The old data
    // lives on under the ".part" name.
    if (::rename(native(replacement).constData(), native(live_).constData()) != 0) {
        const int error = errno;
        ::unlink(native(pending).constData());
        failWith(error, live_);
    }
    syncFolder(folder);
    step(Step::Replaced);

    // The practice has already been replaced, so throwing would wrongly report a swap that did not
    // happen.
    if (::rename(native(pending).constData(), native(backupFile()).constData()) != 0) {
        notice_ = QStringLiteral("The previous practice file was kept as %1 (%2)").arg(pending, systemText(errno));
    }
    syncFolder(folder);
    step(Step::Done);
}

}  // namespace admin
