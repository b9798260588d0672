#pragma once

// The two stages of a backup, without the window: the server's backup of
// the practice into the backup file (".GBK") in the program's data folder
// with a time-stamped copy in "daily_backups", then the ZIP archive of that
// file and the practice's letters at the place the practice has set.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace archive {
class Writer;
}
namespace db {
class Connection;
struct ServiceOutput;
}

namespace admin {

// The practice's backup settings (CONFIG).
struct BackupSettings {
    QString zipFile;          // BACKUPFILE, or the default archive
    bool appendDate = true;   // APPENDDATE: anything but "0"
    bool lettersBack = true;  // LETTERSBACK: anything but "0"
};

// The letter files found for the archive, and a memo line for each missing one.
struct LetterFiles {
    QStringList found;
    QStringList missing;
};

class BackupJob {
public:
    // `connectionString` is the login's (its file name names the backup).
    BackupJob(db::Connection& practice, const QString& connectionString, const QString& userName,
              const QString& password);

    // The archive used when the practice names none, or names one this
    // computer cannot write to (a drive letter).
    static QString defaultArchive();
    // Reads BACKUPFILE, APPENDDATE and LETTERSBACK; throws on a database error.
    BackupSettings readSettings();

    // Program folder + "data/" + the practice's file name with ".GBK".
    QString serverBackupFile() const;
    // Program folder + "daily_backups/" + file name without extension + the
    // time as "dd-mm-yy hh-mm-ss" + ".GBK".
    QString dailyCopyFile(const QDateTime& at) const;
    // The archive name with " dd-mm-yyyy.ZIP" in place of its extension
    // (the whole name is kept when its last part has none).
    static QString datedArchiveName(const QString& zipFile, const QDate& date);

    // Stage one: the server's backup, written under a temporary name and
    // given the backup file's name only when the service ended without
    // error, so a failed run keeps the last good backup. Throws db::Error
    // with the service's own message.
    void backUp(bool ignoreChecksums, bool ignoreLimbo, bool noGarbageCollection, const db::ServiceOutput& output);
    // The time-stamped copy; throws the file error (EFileError) on failure.
    QString copyToDailyBackups(const QDateTime& at);

    // The distinct letter files of the practice: as stored when the file is
    // there, else by its name in `lettersFolder`.
    LetterFiles letterFiles(const QString& lettersFolder);

private:
    QString fileName() const;

    db::Connection& practice_;
    QString connectionString_;
    QString userName_;
    QString password_;
};

}  // namespace admin
