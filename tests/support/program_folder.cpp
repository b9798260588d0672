/*
 * Sets up a throwaway program folder, points KESTRIX_HOME at it, and makes practice databases
 * there by copying the master file and running SQL on the copy. The variable is process-wide, so
 * an instance must exist before the code under test reads it.
 */
#include "support/program_folder.h"

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDir>
#include <QFile>

namespace testing {

ProgramFolder::ProgramFolder()
{
    qputenv("KESTRIX_HOME", dir_.path().toUtf8());
    QDir(dir_.path()).mkpath(QStringLiteral("default"));
    QDir(dir_.path()).mkpath(QStringLiteral("DATA"));
    QFile::setPermissions(dir_.filePath(QStringLiteral("DATA")), QFile::Permissions(0x7777));
    QFile::copy(masterDatabasePath(), dir_.filePath(QStringLiteral("default/kestrixmaster.gdb")));
}

// Goes back to the compiled-in folder, not to whatever value the variable had before.
ProgramFolder::~ProgramFolder() { qputenv("KESTRIX_HOME", QByteArray(KX_PROGRAM_DIR)); }

QString ProgramFolder::makePractice(const QString& fileName, const QStringList& seed)
{
    const QString path = dir_.filePath(QStringLiteral("DATA/") + fileName);
    QFile::copy(masterDatabasePath(), path);
    SharedTempDir::shareFile(path);
    // The settings row goes in ahead of the seed, in the same transaction, so seed statements can
    // update it.
    exec(path, QStringList{QStringLiteral("insert into config (yearstart, ver) values (current_date, '2.4.0.4')")} + seed);
    return path;
}

void ProgramFolder::exec(const QString& path, const QStringList& statements)
{
    db::Connection c;
    c.setDatabaseName(path);
    c.setUserName(QStringLiteral("SYSDBA"));
    c.open();
    db::Transaction t(c);
    db::Query q(c, &t);
    for (const QString& sql : statements) {
        q.setSQL(sql);
        q.execSQL();
    }
    t.commit();
}

}  // namespace testing
