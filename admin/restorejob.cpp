/*
 * Builds the restored practice in a second file beside the live one, and exchanges the two only
 * after that copy has been opened and its grants made. RestoreJob works out its paths from the
 * connection's database name, even after the practice has been closed for the swap. The server and
 * sharing checks come first, then the service, the trial connection, the close and the swap. The
 * archive functions stand apart from this: they judge a list of entries by name or method number
 * and unpack nothing.
 */
#include "admin/restorejob.h"

#include "database/privileges.h"
#include "platform/archive/archive.h"
#include "platform/db/connection.h"
#include "platform/db/services.h"

#include <QFile>
#include <QFileInfo>

namespace admin {

const QString RestoreJob::OffServerMessage =
    QStringLiteral("Please perform the restore on the computer with the\rInterbase Server on");

namespace {
// Added after the full file name, so "smith.gdb" is restored into "smith.gdb.restore" in the same
// folder.
const QString RestoredSuffix = QStringLiteral(".restore");
}

RestoreJob::RestoreJob(db::Connection& practice, const QString& userName, const QString& password)
    : practice_(practice), userName_(userName), password_(password)
{
}

QString RestoreJob::liveFile() const { return DatabaseSwap::fileOnThisComputer(practice_.databaseName()); }

QString RestoreJob::restoredFile() const { return liveFile() + RestoredSuffix; }

// Names the same file as restoredFile(), but in the form a connection takes; the file operations
// use the plain path instead.
QString RestoreJob::restoredDatabaseName() const
{
    return DatabaseSwap::siblingDatabaseName(practice_.databaseName(),
                                             QFileInfo(liveFile()).fileName() + RestoredSuffix);
}

void RestoreJob::restore(const QString& backupFile, const db::ServiceOutput& output)
{
    // This must come first: with an empty live path restoredFile() would be just ".restore", a
    // relative name in the working folder.
    if (liveFile().isEmpty())
        throw SwapError(OffServerMessage);
    DatabaseSwap::refuseWhileShared(practice_);
    const QString restored = restoredFile();
    // QFile::remove only returns false when the file was never created, so this can run after a
    // failure at any step.
    const auto removeRestored = [&] { QFile::remove(restored); };
    try {
        const db::Services services =
            db::Services::forDatabase(practice_.databaseName(), userName_, password_);
        db::RestoreOptions options;
        options.backupFile = backupFile;
        options.database = db::Services::serverPath(restoredDatabaseName());
        options.replace = true;  // a file left by a restore that was stopped
        services.restore(options, output);
        // A practice backed up before every user was granted its use.
        db::Connection check;
        // Attaching to the new file proves that it opens while the live practice is still in
        // place.
        check.setDatabaseName(restoredDatabaseName());
        check.setUserName(userName_);
        check.setPassword(password_);
        check.open();
        schema::grantToPublic(check);
        check.close();
    } catch (...) {
        removeRestored();
        throw;
    }
    try {
        practice_.close();
    } catch (const std::exception&) {
        // The attachment is gone whatever its last commit did.
    }
    DatabaseSwap files(liveFile());
    files.onStep = onSwapStep;
    try {
        files.matchAccess(restored);
        files.replaceWith(restored);
    } catch (...) {
        removeRestored();
        throw;
    }
}

namespace backuparchive {

// Case matters here but not in matchingBackup(): an archive holding only "SMITH.gbk" answers
// false.
bool hasBackup(const QList<archive::Entry>& entries)
{
    for (const archive::Entry& e : entries) {
        if (!e.isDirectory() && e.name.endsWith(QLatin1String(".GBK"), Qt::CaseSensitive))
            return true;
    }
    return false;
}

// Returns the entry's own index, not its position in the list; the first match wins.
int matchingBackup(const QList<archive::Entry>& entries, const QString& backupFile)
{
    const QString wanted = QFileInfo(backupFile).fileName().toUpper();
    for (const archive::Entry& e : entries) {
        if (!e.isDirectory() && archive::safeBaseName(e.name).toUpper() == wanted)
            return e.index;
    }
    return -1;
}

QStringList unsafeNames(const QList<archive::Entry>& entries)
{
    QStringList names;
    for (const archive::Entry& e : entries) {
        if (archive::isUnsafeName(e.name))
            names << e.name;
    }
    return names;
}

QList<int> letterEntries(const QList<archive::Entry>& entries)
{
    QList<int> letters;
    for (const archive::Entry& e : entries) {
        if (!e.isDirectory() && !e.name.endsWith(QLatin1String(".gbk"), Qt::CaseInsensitive))
            letters << e.index;
    }
    return letters;
}

// These are the ZIP format's method numbers: 8, deflate, gives "Inflating", 2 to 5 share one verb,
// and an unlisted number such as 12 gives "Extracting".
QString unpackVerb(int method)
{
    switch (method) {
    case 0:
        return QStringLiteral("UnStoring");
    case 1:
        return QStringLiteral("UnShrinking");
    case 2:
    case 3:
    case 4:
    case 5:
        return QStringLiteral("UnReducing");
    case 6:
        return QStringLiteral("Exploding");
    case 7:
        return QStringLiteral("DeTokenizing");
    case 8:
        return QStringLiteral("Inflating");
    case 9:
        return QStringLiteral("Enhanced Inflating");
    case 10:
        return QStringLiteral("DCL Exploding");
    default:
        return QStringLiteral("Extracting");
    }
}

}  // namespace backuparchive

}  // namespace admin
