// The database services of this process's own engine: backup, restore,
// validation and the databases it has open. (Its users live in this
// computer's security database, which the loopback server holds; they are
// tested through the server.)

#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "support/temp_practice.h"
#include "support/test_files.h"

#include <QTcpServer>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

#include <unistd.h>

using namespace db;
using testing::TempDatabase;

namespace {

Services local() { return Services(QString(), QStringLiteral("SYSDBA"), QString()); }

// A backup the engine's own restore crashes on: a blob whose one segment of
// 5000 bytes is declared to be at most 10 bytes long (a backup of a
// one-table database with that one field of the blob's header changed).
const QString CrashingBackup = QStringLiteral(KX_SOURCE_DIR "/tests/platform/backups/segment_longer_than_declared.gbk");

// What this process writes on its standard output (its console) while the
// object lives.
class ConsoleOutput {
public:
    ConsoleOutput()
    {
        QVERIFY(file_.open());
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
    }
    ~ConsoleOutput() { release(); }
    QByteArray text()
    {
        release();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void release()
    {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryFile file_;
    int saved_ = -1;
};

int rows(Connection& c)
{
    Transaction t(c);
    Query q(c, &t);
    q.setSQL(QStringLiteral("select count(*) as N from T"));
    q.open();
    return int(q.field(QStringLiteral("N")).asInteger());
}

}  // namespace

class TestServices : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;
    QString backupFile;

private slots:
    void init()
    {
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        scratch->exec(QStringLiteral("create table T (ID integer not null primary key, NAME varchar(31))"));
        scratch->exec(QStringLiteral("insert into T select rdb$relation_id, rdb$relation_name from rdb$relations"));
        backupFile = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("scratch.gbk"));
    }
    void cleanup() { scratch.reset(); }

    void namesOfTheServerAndItsPaths_data()
    {
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare path") << "/data/smith.gdb" << "" << "/data/smith.gdb";
        QTest::newRow("server") << "srv:/data/smith.gdb" << "srv" << "/data/smith.gdb";
        QTest::newRow("server and port") << "srv/3051:/data/smith.gdb" << "srv/3051" << "/data/smith.gdb";
        QTest::newRow("windows path") << "srv:C:\\Data\\smith.gdb" << "srv" << "C:\\Data\\smith.gdb";
    }
    void namesOfTheServerAndItsPaths()
    {
        QFETCH(QString, databaseName);
        QFETCH(QString, host);
        QFETCH(QString, path);
        QCOMPARE(Services::forDatabase(databaseName, {}, {}).host(), host);
        QCOMPARE(Services::serverPath(databaseName), path);
    }

    // The practice stays open in this process while it is backed up.
    void anOpenDatabaseIsBackedUpAndRestoredBesideIt()
    {
        const int before = rows(scratch->connection());
        QStringList lines;
        local().backup({scratch->path(), backupFile, false, false, true, true},
                       {[&](const QString& line) { lines << line; }, {}});
        QVERIFY2(lines.filter(QStringLiteral("T")).size() > 0, qPrintable(lines.join(u'\n')));

        RestoreOptions restore;
        restore.backupFile = backupFile;
        restore.database = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("restored.gdb"));
        local().restore(restore);
        Connection restored;
        restored.setDatabaseName(restore.database);
        restored.setUserName(QStringLiteral("SYSDBA"));
        restored.open();
        QCOMPARE(rows(restored), before);

        // The live database cannot be replaced under its attachment.
        restore.database = scratch->path();
        restore.replace = true;
        QVERIFY_THROWS_EXCEPTION(Error, local().restore(restore));
        QCOMPARE(rows(scratch->connection()), before);
    }

    // The engine crashes on the backup: the restore fails with a message,
    // this process goes on, and the lines read before are streamed (those
    // the engine had not yet handed over go with it).
    void aBackupThatCrashesTheEngineFailsTheRestore()
    {
        QStringList lines;
        RestoreOptions restore;
        restore.backupFile = CrashingBackup;
        restore.database = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("restored.gdb"));
        try {
            local().restore(restore, {[&](const QString& line) { lines << line; }, {}});
            QFAIL("the restore succeeded");
        } catch (const Error& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The restore failed")), qPrintable(e.message()));
        }
        QVERIFY(!lines.filter(QStringLiteral("gbak:opened file")).isEmpty());
        QVERIFY(rows(scratch->connection()) > 0);
    }

    // A backup file cut short makes the engine ask for its next volume:
    // the restore fails, and the question never reaches the console.
    void aShortBackupAsksNothingOnTheConsole()
    {
        local().backup({scratch->path(), backupFile});
        const QByteArray whole = testing::readTestFile(backupFile);
        testing::writeTestFile(backupFile, whole.left(whole.size() / 3));
        RestoreOptions restore;
        restore.backupFile = backupFile;
        restore.database = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("restored.gdb"));
        ConsoleOutput console;
        QVERIFY_THROWS_EXCEPTION(Error, local().restore(restore));
        QCOMPARE(console.text(), QByteArray());
    }

    void aCancelledRestoreStops()
    {
        local().backup({scratch->path(), backupFile});
        RestoreOptions restore;
        restore.backupFile = backupFile;
        restore.database = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("restored.gdb"));
        int lines = 0;
        const ServiceOutput output{[&](const QString&) { ++lines; }, [&] { return lines < 3; }};
        QVERIFY_THROWS_EXCEPTION(ServiceCancelled, local().restore(restore, output));
        QVERIFY(lines >= 3);
    }

    void aCancelledBackupStopsAndLeavesTheDatabaseWorking()
    {
        int lines = 0;
        const ServiceOutput output{[&](const QString&) { ++lines; }, [&] { return lines < 3; }};
        QVERIFY_THROWS_EXCEPTION(ServiceCancelled, local().backup({scratch->path(), backupFile}, output));
        QCOMPARE(lines, 3);
        scratch->exec(QStringLiteral("insert into T values (-1, 'after')"));
        local().backup({scratch->path(), backupFile});
    }

    void aFailedJobIsAnError()
    {
        const QString missing = scratch->path() + QStringLiteral(".none");
        QVERIFY_THROWS_EXCEPTION(Error, local().backup({missing, backupFile}));
        QVERIFY_THROWS_EXCEPTION(Error, local().validate(missing, ValidationOptions{}));
    }

    void aServerThatNeverAnswersIsGivenUp()
    {
        QTcpServer silent;  // the system accepts for it; it never answers
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Services services(QStringLiteral("127.0.0.1/%1").arg(silent.serverPort()), QStringLiteral("SYSDBA"),
                          QStringLiteral("pw"));
        services.setConnectTimeout(1);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(Error, services.users());
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    }

    void validationOfASoundDatabaseReportsNothing()
    {
        scratch->connection().close();  // validation wants the database to itself
        QStringList lines;
        ValidationOptions options;
        options.full = true;
        options.ignoreChecksum = true;
        local().validate(scratch->path(), options, {[&](const QString& line) { lines << line; }, {}});
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    }

    void forcedWritesAreSwitchedOffAndOnAgain()
    {
        scratch->connection().close();
        const auto forcedWrites = [&] {
            scratch->connection().open();
            const QVariant value = testing::valueOf(scratch->connection(),
                                                    QStringLiteral("select mon$forced_writes from mon$database"));
            scratch->connection().close();
            return value.toInt();
        };
        for (const bool on : {false, true}) {
            local().setForcedWrites(scratch->path(), on);
            QCOMPARE(forcedWrites(), int(on));
        }
    }

    void theOpenDatabaseIsInUse()
    {
        QVERIFY(local().inUse(scratch->path()));
        QVERIFY(local().databasesInUse().attachments >= 1);
        QCOMPARE(otherAttachments(scratch->connection()), 0);
        Connection second;
        second.setDatabaseName(scratch->path());
        second.setUserName(QStringLiteral("SYSDBA"));
        second.open();
        QCOMPARE(otherAttachments(scratch->connection()), 1);
        second.close();
        scratch->connection().close();
        QVERIFY(!local().inUse(scratch->path()));
    }
};

QTEST_MAIN(TestServices)
#include "tst_services.moc"
