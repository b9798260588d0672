/*
 * Does the file and database work of a backup for the window. The practice's file name, cut from
 * the connection string, names both the backup file and its dated copies. backUp() must succeed
 * before copyToDailyBackups() is called, since the copy is taken from the file it leaves;
 * serverBackupFile() and letterFiles() then say what goes into the archive. Settings and letters
 * are each read in a read-only transaction of their own.
 */
#include "admin/backupjob.h"

#include "admin/databaseswap.h"
#include "core/common.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "platform/settings/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace admin {

namespace {

// The part of a path after its last backslash, slash or colon.
QString namePart(const QString& path)
{
    // With no separator the cut stays at -1 and the whole text is returned. The colon counts as
    // well, so "server:clinic.gdb" gives "clinic.gdb", as does "server:C:\data\clinic.gdb".
    qsizetype cut = -1;
    for (QChar separator : {QLatin1Char('\\'), QLatin1Char('/'), QLatin1Char(':')})
        cut = std::max(cut, path.lastIndexOf(separator));
    return path.mid(cut + 1);
}

// A null or blank flag counts as set, so an option is off only when "0" was stored.
bool isSet(const db::Field& flag) { return flag.isNull() || flag.asString().trimmed() != QLatin1String("0"); }

}  // namespace

BackupJob::BackupJob(db::Connection& practice, const QString& connectionString, const QString& userName,
                     const QString& password)
    : practice_(practice), connectionString_(connectionString), userName_(userName), password_(password)
{
}

QString BackupJob::defaultArchive() { return QDir::home().filePath(QStringLiteral("kestrix.zip")); }

BackupSettings BackupJob::readSettings()
{
    db::Transaction transaction(practice_);
    transaction.setReadOnly(true);
    db::Query config(practice_, &transaction);
    config.setSQL(QStringLiteral("select backupfile, appenddate, lettersback from config"));
    config.open();
    BackupSettings settings;
    settings.zipFile = defaultArchive();
    // Without a settings row the default archive and the initial true of both options stand.
    if (!config.isEmpty()) {
        const QString stored = config.field(QStringLiteral("BACKUPFILE")).asString().trimmed();
        // A relative path is passed over, as it would depend on the program's current folder.
        if (!stored.isEmpty() && QDir::isAbsolutePath(stored))
            settings.zipFile = stored;
        settings.appendDate = isSet(config.field(QStringLiteral("APPENDDATE")));
        settings.lettersBack = isSet(config.field(QStringLiteral("LETTERSBACK")));
    }
    return settings;
}

QString BackupJob::fileName() const { return namePart(connectionString_); }

QString BackupJob::serverBackupFile() const
{
    return settings::programFile(QStringLiteral("data/") + QFileInfo(fileName()).completeBaseName() +
                                 QStringLiteral(".GBK"));
}

// The time follows the name directly: "clinic.gdb" on 5 March 2024 at 14:07:09 gives
// "clinic05-03-24 14-07-09.GBK". Hyphens stand in for colons, which Windows does not allow in file
// names.
QString BackupJob::dailyCopyFile(const QDateTime& at) const
{
    return settings::programFile(QStringLiteral("daily_backups/") + QFileInfo(fileName()).completeBaseName() +
                                 at.toString(QStringLiteral("dd-MM-yy hh-mm-ss")) + QStringLiteral(".GBK"));
}

QString BackupJob::datedArchiveName(const QString& zipFile, const QDate& date)
{
    // The dot is looked for in the last part only, so one in a folder name is not taken for an
    // extension. For "/media/kestrix.zip" the last part has 11 characters with its dot at 7, so 18
    // - (11 - 7) = 14 characters are kept: "/media/kestrix". A dot in first place, as in
    // ".backup", does not count as an extension.
    const QString last = namePart(zipFile);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? zipFile.left(zipFile.size() - (last.size() - dot)) : zipFile;
    return stem + QLatin1Char(' ') + date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(".ZIP");
}

void BackupJob::backUp(bool ignoreChecksums, bool ignoreLimbo, bool noGarbageCollection,
                       const db::ServiceOutput& output)
{
    const QString target = serverBackupFile();
    // The temporary file lies beside the target, so that the final step is a rename within one
    // folder rather than a copy.
    const QString partial = target + QStringLiteral(".part");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QDir().mkpath(QFileInfo(dailyCopyFile(QDateTime::currentDateTime())).absolutePath());
    // Clears what an interrupted earlier run may have left under the temporary name.
    QFile::remove(partial);
    const db::Services services = db::Services::forDatabase(practice_.databaseName(), userName_, password_);
    db::BackupOptions options;
    options.database = db::Services::serverPath(practice_.databaseName());
    options.backupFile = partial;
    options.ignoreChecksums = ignoreChecksums;
    options.ignoreLimbo = ignoreLimbo;
    options.noGarbageCollection = noGarbageCollection;
    try {
        services.backup(options, output);
    } catch (...) {
        // An incomplete file is of no use, so it is removed whatever was thrown, and the exception
        // goes on to the caller unchanged.
        QFile::remove(partial);
        throw;
    }
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        // The reason is fetched before the file is removed, because that call may change errno.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        throw EWriteError(QStringLiteral("Cannot write file \"%1\". %2").arg(target, why));
    }
}

QString BackupJob::copyToDailyBackups(const QDateTime& at)
{
    const QString copy = dailyCopyFile(at);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    CopyFileTo(serverBackupFile(), copy);
    return copy;
}

LetterFiles BackupJob::letterFiles(const QString& lettersFolder)
{
    db::Transaction transaction(practice_);
    transaction.setReadOnly(true);
    db::Query letters(practice_, &transaction);
    letters.setSQL(QStringLiteral("select distinct filename from letter where filename is not null"));
    LetterFiles files;
    for (letters.open(); !letters.eof(); letters.next()) {
        const QString stored = letters.fieldAt(0).asString().trimmed();
        if (stored.isEmpty())
            continue;
        if (QFileInfo(stored).isFile()) {
            files.found << stored;
            continue;
        }
        // The stored path may come from another computer, so just its last part is looked for in
        // the letters folder.
        const QString inFolder = QDir(lettersFolder).filePath(namePart(stored));
        // An empty folder name would make QDir mean the current folder, so a file found there is
        // not accepted.
        if (!lettersFolder.isEmpty() && QFileInfo(inFolder).isFile())
            files.found << inFolder;
        else
            files.missing << QStringLiteral("File ") + inFolder + QStringLiteral(" not found");
    }
    // The query's "distinct" compares stored texts, but two different paths can lead to the same
    // file in the letters folder, which should be packed once.
    files.found.removeDuplicates();
    return files;
}

}  // namespace admin
