// Putting a new database file in the place of the live practice file.

#include "admin/databaseswap.h"

#include "support/temp_practice.h"
#include "support/test_files.h"

#include "platform/db/query.h"
#include "platform/db/services.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using admin::DatabaseSwap;

namespace {

void writeFile(const QString& path, const QByteArray& data) { testing::writeTestFile(path, data); }
QByteArray readFile(const QString& path) { return testing::readTestFile(path); }

}  // namespace

// The file tests use short texts in place of databases, since a swap only moves files. The last
// two tests use a real practice, because attachments and opening need the engine.
class TestDatabaseSwap : public QObject {
    Q_OBJECT

private slots:
    void names_data()
    {
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sibling");
        QTest::newRow("embedded") << "/srv/kx/DATA/smith.gdb" << "/srv/kx/DATA/smith.gdb" << "/srv/kx/DATA/temp.gdb";
        QTest::newRow("server here") << "localhost:/srv/kx/DATA/smith.gdb" << "/srv/kx/DATA/smith.gdb"
                                     << "localhost:/srv/kx/DATA/temp.gdb";
        // The port belongs to the server part, and a loopback address counts as this computer, so
        // the file can be reached directly.
        QTest::newRow("loopback port") << "127.0.0.1/3050:/d/smith.gdb" << "/d/smith.gdb" << "127.0.0.1/3050:/d/temp.gdb";
        // On another computer there is no local file, so the first result is empty, yet the
        // sibling can still be named. Only the first colon ends the server part; the one in "D:"
        // belongs to the path, and its backslashes are kept.
        QTest::newRow("other computer") << "srv:D:\\Data\\smith.gdb" << "" << "srv:D:\\Data\\temp.gdb";
    }
    void names()
    {
        QFETCH(QString, databaseName);
        QFETCH(QString, file);
        QFETCH(QString, sibling);
        QCOMPARE(DatabaseSwap::fileOnThisComputer(databaseName), file);
        QCOMPARE(DatabaseSwap::siblingDatabaseName(databaseName, "temp.gdb"), sibling);
    }

    // The new file takes the live name; the live file becomes the ".BAK"
    // (replacing an older one); at every step the live name holds a whole file.
    void replacesKeepingBackup()
    {
        QTemporaryDir dir;
        const QString live = dir.filePath("smith.gdb");
        const QString fresh = dir.filePath("temp.gdb");
        writeFile(live, "old practice");
        writeFile(fresh, "new practice");
        writeFile(dir.filePath("smith.BAK"), "older backup");
        DatabaseSwap swap(live);
        QStringList seen;
        // Called during the swap, so it sees what another program would find under the live name
        // at that moment.
        swap.onStep = [&](DatabaseSwap::Step step) {
            seen << QString::fromLatin1(readFile(live));
            // At this step the old contents can be read under two names, the live one and the
            // ".part" one. A failed comparison here leaves only the lambda; the swap itself goes
            // on.
            if (step == DatabaseSwap::Step::BackupLinked)
                QCOMPARE(readFile(swap.backupFile() + ".part"), QByteArray("old practice"));
        };
        swap.replaceWith(fresh);
        // One entry for each step: the old file is still live once the backup is linked, and the
        // new one is live in the two steps after that.
        QCOMPARE(seen, QStringList({"old practice", "new practice", "new practice"}));
        QCOMPARE(readFile(live), QByteArray("new practice"));
        QCOMPARE(readFile(dir.filePath("smith.BAK")), QByteArray("old practice"));
        QVERIFY(!QFile::exists(fresh));
        QVERIFY(swap.notice().isEmpty());
        // The full listing shows that neither the temporary file nor the ".part" file is left
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"smith.BAK", "smith.gdb"}));
    }

    // A swap that cannot happen leaves the live file and the old backup as
    // they were, and says why.
    void failureLeavesEverything_data()
    {
        QTest::addColumn<QString>("problem");
        // Here the new file is never made. In the next row its path exists but is a folder, so the
        // failure comes from the move and not from a missing file.
        QTest::newRow("no new file") << "missing";
        QTest::newRow("new file cannot be moved") << "directory";
    }
    void failureLeavesEverything()
    {
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString live = dir.filePath("smith.gdb");
        const QString fresh = dir.filePath("temp.gdb");
        writeFile(live, "old practice");
        writeFile(dir.filePath("smith.BAK"), "older backup");
        if (problem == "directory")
            QDir().mkpath(fresh + "/inside");  // a folder cannot replace a file
        DatabaseSwap swap(live);
        try {
            swap.replaceWith(fresh);
            // Reached only when the swap returns without an error, which would mean that the live
            // file had been replaced by something unusable.
            QFAIL("the swap must fail");
        } catch (const admin::SwapError& e) {
            QVERIFY(!e.message().isEmpty());
        }
        QCOMPARE(readFile(live), QByteArray("old practice"));
        QCOMPARE(readFile(dir.filePath("smith.BAK")), QByteArray("older backup"));
        // The intermediate backup name must be cleared as well, or a failed swap would leave a
        // stray file beside the practice.
        QVERIFY(!QFile::exists(swap.backupFile() + ".part"));
    }

    // Another attachment to the practice refuses the swap until it ends.
    void refusedWhileAnotherAttachmentExists()
    {
        testing::TempPractice practice;
        // The practice's own connection is open here and is not counted.
        QCOMPARE(db::otherAttachments(practice.connection()), 0);
        // Must return quietly when nobody else is attached; an error thrown here would fail the
        // test.
        DatabaseSwap::refuseWhileShared(practice.connection());
        {
            // Lives only in this block. Its attachment ends with the block, which brings the count
            // from 1 back to 0 below.
            db::Connection other;
            other.setDatabaseName(practice.path());
            other.setUserName("SYSDBA");
            other.open();
            QCOMPARE(db::otherAttachments(practice.connection()), 1);
            try {
                DatabaseSwap::refuseWhileShared(practice.connection());
                QFAIL("the swap must be refused");
            } catch (const admin::SwapError& e) {
                QCOMPARE(e.message(), DatabaseSwap::InUseMessage);
            }
        }
        QCOMPARE(db::otherAttachments(practice.connection()), 0);
    }

    // A real practice file swapped while closed opens as the new one.
    void swappedPracticeOpens()
    {
        testing::TempPractice practice;
        // Gives the old practice a config row that the new file lacks, so the count at the end
        // tells which file was opened.
        practice.exec("insert into config (pracname, ver) values ('Old', '2.3')");
        // The new file is placed in the practice's own folder, where taking the live name is a
        // plain rename.
        const QString fresh = DatabaseSwap::siblingFile(practice.path(), "temp.gdb");
        QVERIFY(QFile::copy(testing::masterDatabasePath(), fresh));
        // The practice must be closed first, as an open attachment would go on working with the
        // old file.
        practice.connection().close();
        DatabaseSwap swap(practice.path());
        // Has to come before the swap, because afterwards nothing is left under the temporary
        // name.
        swap.matchAccess(fresh);
        swap.replaceWith(fresh);
        // The backup is the former live file, so equal permissions mean that the new file took
        // over the old one's access.
        QCOMPARE(QFileInfo(practice.path()).permissions(), QFileInfo(swap.backupFile()).permissions());

        practice.connection().open();
        db::Query config(practice.connection());
        config.setSQL("select count(*) from config");
        config.open();
        // Zero rows means the new file answers; the old one would give at least 1.
        QCOMPARE(config.fieldAt(0).asInteger(), 0);
    }
};

// No windows are used, so these tests need no display.
QTEST_GUILESS_MAIN(TestDatabaseSwap)
#include "tst_databaseswap.moc"
