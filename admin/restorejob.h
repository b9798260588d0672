#pragma once

// Putting a server backup file back in place of the connected practice, and
// reading the backup archives the backup writes.

#include "admin/databaseswap.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace archive {
struct Entry;
}
namespace db {
class Connection;
struct ServiceOutput;
}

namespace admin {

class RestoreJob {
public:
    RestoreJob(db::Connection& practice, const QString& userName, const QString& password);

    // The practice's file on this computer (empty when it lies on another),
    // and the file the backup is restored into beside it.
    QString liveFile() const;
    QString restoredFile() const;

    // Restores `backupFile` into a file beside the practice and, only when
    // the service ended without error, puts that file in the practice's
    // place (the old one kept as ".BAK"). Refused off the server computer
    // and while another station is attached. The practice's connection is
    // closed for the swap and left closed: the caller opens it again. On
    // any failure the practice's file is untouched and nothing is left
    // beside it; throws with the message to show.
    void restore(const QString& backupFile, const db::ServiceOutput& output);

    std::function<void(DatabaseSwap::Step)> onSwapStep;

    static const QString OffServerMessage;

private:
    QString restoredDatabaseName() const;

    db::Connection& practice_;
    QString userName_;
    QString password_;
};

// The backup archive as the restore wizard reads it.
namespace backuparchive {

// Some entry's extension is exactly ".GBK" (upper case).
bool hasBackup(const QList<archive::Entry>& entries);
// The entry whose base name matches `backupFile`'s without regard to case,
// or -1.
int matchingBackup(const QList<archive::Entry>& entries, const QString& backupFile);
// Entries whose names try to leave the folder they are unpacked into.
QStringList unsafeNames(const QList<archive::Entry>& entries);
// The letter files: every file entry that is not a ".gbk" of any case.
QList<int> letterEntries(const QList<archive::Entry>& entries);
// The verb the item label shows while an entry of `method` is unpacked.
QString unpackVerb(int method);

}  // namespace backuparchive

}  // namespace admin
