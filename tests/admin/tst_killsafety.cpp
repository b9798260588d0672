// The program killed (SIGKILL) in the middle of a backup, a restore, a data
// repair or a metadata update: the practice still opens with every row it
// had committed, and the next run of the same job goes through.
//
// The job runs in a child process (this executable started again with
// "child" as its first argument) that stops at the moment asked for and
// waits there to be killed. Each child keeps the database engine's lock
// tables in a folder of its own, so a killed child never leaves a lock that
// this process or any other would then wait on. Every wait is bounded.

#include "admin/backupjob.h"
#include "admin/databaseswap.h"
#include "admin/rebuild.h"
#include "admin/restorejob.h"
#include "platform/archive/archive.h"
#include "platform/db/connection.h"
#include "platform/db/services.h"
#include "platform/settings/paths.h"
#include "support/practice_digest.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <signal.h>

namespace {

const QString User = QStringLiteral("SYSDBA");
const QString PracticeName = QStringLiteral("smith.gdb");

// How long a child may take to reach its point, and how long it then waits
// to be killed before it gives up by itself.
constexpr int ReachMs = 60000;
constexpr int ChildWaitSeconds = 90;

const QStringList Seed = [] {
    QStringList rows;
    for (int i = 1; i <= 40; ++i) {
        rows << QStringLiteral("insert into patper (accnumber, first, surname) values (%1, 'Ann%1', 'Smith%1')").arg(100 + i)
             << QStringLiteral("insert into pattreat (treatnum, accnumber, line, charge) values (%1, %2, 'Assessment', 40)")
                    .arg(i)
                    .arg(100 + i);
    }
    return rows;
}();

QString lettersFolder() { return settings::programFile(QStringLiteral("letters")); }
QString archivePath() { return settings::programFile(QStringLiteral("backups/practice.zip")); }
QString practicePath() { return settings::programFile(QStringLiteral("DATA/") + PracticeName); }

std::unique_ptr<db::Connection> openPractice(const QString& path)
{
    auto c = std::make_unique<db::Connection>();
    c->setDatabaseName(path);
    c->setUserName(User);
    c->open();
    return c;
}

// ---------------------------------------------------------------- the child

// Says the point was reached and waits to be killed there.
[[noreturn]] void reached(const QString& point)
{
    std::printf("at %s\n", qPrintable(point));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(ChildWaitSeconds));
    std::fprintf(stderr, "child: not killed at %s\n", qPrintable(point));
    std::_Exit(3);
}

// A box in the child means the job failed before its point.
class ChildDialogs : public ui::Dialogs {
public:
    ChildDialogs() { ui::setDialogs(this); }
    ui::Reply show(const ui::Box& box) override
    {
        std::fprintf(stderr, "child: box \"%s\"\n", qPrintable(box.text));
        std::_Exit(4);
    }
};

const char* swapPoint(admin::DatabaseSwap::Step step)
{
    switch (step) {
    case admin::DatabaseSwap::Step::BackupLinked:
        return "linked";
    case admin::DatabaseSwap::Step::Replaced:
        return "replaced";
    default:
        return "done";
    }
}

void backUp(db::Connection& live, const std::function<void(const QString&)>& at)
{
    admin::BackupJob job(live, QStringLiteral("localhost:") + live.databaseName(), User, QString());
    db::ServiceOutput output;
    output.line = [&](const QString&) { at(QStringLiteral("service")); };
    job.backUp(false, false, false, output);
    job.copyToDailyBackups(QDateTime::currentDateTime());
    QDir().mkpath(QFileInfo(archivePath()).absolutePath());
    archive::Writer writer(archivePath());
    writer.onFileStarted = [&](const QString& file) {
        at(file.endsWith(QLatin1String(".GBK")) ? QStringLiteral("archive") : QStringLiteral("letters"));
    };
    writer.addFile(job.serverBackupFile());
    for (const QString& letter : job.letterFiles(lettersFolder()).found)
        writer.addFile(letter);
    writer.write();
}

int runChild(const QString& job, const QString& point)
{
    ChildDialogs dialogs;
    const auto at = [&](const QString& here) {
        if (here == point)
            reached(point);
    };
    try {
        auto live = openPractice(practicePath());
        if (job == QLatin1String("backup")) {
            backUp(*live, at);
        } else if (job == QLatin1String("restore")) {
            admin::RestoreJob restore(*live, User, QString());
            restore.onSwapStep = [&](admin::DatabaseSwap::Step step) { at(QString::fromLatin1(swapPoint(step))); };
            db::ServiceOutput output;
            output.line = [&](const QString&) { at(QStringLiteral("service")); };
            restore.restore(settings::programFile(QStringLiteral("practice.GBK")), output);
        } else {
            admin::Rebuild rebuild(*live, job == QLatin1String("update") ? admin::RebuildKind::MetadataUpdate
                                                                         : admin::RebuildKind::DataRepair);
            rebuild.onProgress = [&](const admin::PumpStatus& status) {
                if (status.table == QLatin1String("PATTREAT") && status.tableRowsDone > 10)
                    at(QStringLiteral("rows"));
            };
            rebuild.onSwapStep = [&](admin::DatabaseSwap::Step step) { at(QString::fromLatin1(swapPoint(step))); };
            if (!(rebuild.prepare() && rebuild.pump() == 0 && rebuild.finish() && rebuild.swap()))
                return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "child: %s\n", qPrintable(db::errorText(e)));
        return 2;
    }
    std::fprintf(stderr, "child: finished without reaching %s\n", qPrintable(point));
    return 2;
}

// ---------------------------------------------------------------- the test

// The processes whose parent is `parent` (the restore's helper, for one).
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so read after its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == parent)
            children << pid;
    }
    return children;
}

// False once the process has gone or only waits to be reaped (its files closed).
bool stillRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const char state = line.mid(line.lastIndexOf(')') + 2, 1).at(0);
    return state != 'Z' && state != 'X';
}

// The processes that hold `path` open, by their /proc entries.
QStringList holdersOf(const QString& path)
{
    QStringList holders;
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(entry));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
            if (fd.symLinkTarget() == wanted)
                holders << entry + QLatin1Char(' ') + QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget();
    }
    return holders;
}

// Waits (a few seconds at most) until this process may open the practice:
// the engine of a process the system is still ending keeps it meanwhile.
void waitUntilOpenable(const QString& path)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        try {
            openPractice(path);
            return;
        } catch (const std::exception&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    QFAIL(qPrintable(QStringLiteral("the practice stays held by: ") + holdersOf(path).join(QStringLiteral(", "))));
}

// Runs `job` in a child and kills it once it says it reached `point`.
void killChildAt(const QString& job, const QString& point)
{
    QTemporaryDir locks;
    QVERIFY(locks.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIREBIRD_LOCK"), locks.path());
    child.setProcessEnvironment(environment);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("child"), job, point});
    child.start();
    QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
    const QByteArray wanted = "at " + point.toLatin1();
    QByteArray said;
    const QDeadlineTimer deadline(ReachMs);
    while (!said.contains(wanted) && child.state() == QProcess::Running && !deadline.hasExpired()) {
        child.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
        said += child.readAllStandardOutput();
    }
    // A helper of the child's (the restore's) is killed by the system once the
    // child is gone, a moment later: wait for it before the practice is opened.
    const QList<qint64> helpers = childrenOf(child.processId());
    if (child.state() == QProcess::Running)
        ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished(10000));
    const QDeadlineTimer helpersEnd(10000);
    for (qint64 helper : helpers) {
        while (stillRunning(helper) && !helpersEnd.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QVERIFY2(!stillRunning(helper), "a helper of the killed program ran on");
    }
    QVERIFY2(said.contains(wanted), qPrintable(QStringLiteral("the child never reached %1: %2")
                                                   .arg(point, QString::fromLocal8Bit(child.readAllStandardError()))));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

// The rows the tests compare, by table.
QMap<QString, testing::TableDigest> clientRows(db::Connection& c)
{
    return {{QStringLiteral("PATPER"), testing::tableDigest(c, QStringLiteral("PATPER"))},
            {QStringLiteral("PATTREAT"), testing::tableDigest(c, QStringLiteral("PATTREAT"))}};
}

QMap<QString, testing::TableDigest> clientRowsOf(const QString& path)
{
    auto c = openPractice(path);
    return clientRows(*c);
}

// Restores `backupFile` into a scratch database and gives its client rows.
QMap<QString, testing::TableDigest> clientRowsInBackup(const QString& backupFile)
{
    QTemporaryDir scratch;
    const QString restored = scratch.filePath(QStringLiteral("check.gdb"));
    db::RestoreOptions options;
    options.backupFile = backupFile;
    options.database = restored;
    db::Services::forDatabase(restored, User, QString()).restore(options, {});
    return clientRowsOf(restored);
}

}  // namespace

class TestKillSafety : public QObject {
    Q_OBJECT

private slots:
    // Killed while the service writes, or while the archive is packed: the
    // practice is as it was, the last backup file and the last archive are
    // whole, and the next backup is made.
    void backup_data()
    {
        QTest::addColumn<QString>("point");
        for (const char* point : {"service", "archive", "letters"})
            QTest::newRow(point) << point;
    }
    void backup()
    {
        QFETCH(QString, point);
        testing::ProgramFolder folder;
        const QString practice = folder.makePractice(PracticeName, Seed);
        testing::writeTestFile(lettersFolder() + QStringLiteral("/Smith.rtf"), testing::noise(200000, 1));
        testing::ProgramFolder::exec(practice, {QStringLiteral("insert into letter (letnum, accnumber, filename) values "
                                                               "(1, 101, 'Smith.rtf')")});
        const auto before = clientRowsOf(practice);
        {
            auto live = openPractice(practice);
            backUp(*live, [](const QString&) {});
        }
        // The letter changed since, so the next backup packs it again.
        const QString letter = lettersFolder() + QStringLiteral("/Smith.rtf");
        testing::writeTestFile(letter, testing::noise(200000, 2));
        QFile touched(letter);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(120), QFileDevice::FileModificationTime));
        touched.close();
        const QString gbk = folder.filePath(QStringLiteral("DATA/smith.GBK"));
        const QList<archive::Entry> archived = archive::list(archivePath());

        killChildAt(QStringLiteral("backup"), point);

        QCOMPARE(clientRowsOf(practice), before);
        QCOMPARE(clientRowsInBackup(gbk), before);
        archive::test(archivePath());
        QCOMPARE(archive::list(archivePath()).size(), archived.size());
        {
            auto live = openPractice(practice);
            backUp(*live, [](const QString&) {});
        }
        QCOMPARE(clientRowsInBackup(gbk), before);
        QVERIFY(!QFile::exists(gbk + QStringLiteral(".part")));
    }

    // Killed while the service restores, or at either step of the swap:
    // the practice opens holding either its own rows or the backup's, never
    // a mixture or nothing, and the restore can be run again.
    void restore_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("restored");
        QTest::newRow("service") << "service" << false;
        QTest::newRow("linked") << "linked" << false;
        QTest::newRow("replaced") << "replaced" << true;
    }
    void restore()
    {
        QFETCH(QString, point);
        QFETCH(bool, restored);
        kxtest::ScriptedDialogs dialogs;
        testing::ProgramFolder folder;
        const QString practice = folder.makePractice(PracticeName, Seed);
        const QString gbk = folder.filePath(QStringLiteral("practice.GBK"));
        db::Services::forDatabase(practice, User, QString()).backup({practice, gbk}, {});
        const auto backedUp = clientRowsOf(practice);
        testing::ProgramFolder::exec(practice, {QStringLiteral("delete from pattreat where treatnum > 20"),
                                                QStringLiteral("update patper set surname = 'Changed'")});
        const auto changed = clientRowsOf(practice);

        killChildAt(QStringLiteral("restore"), point);
        waitUntilOpenable(practice);

        QCOMPARE(clientRowsOf(practice), restored ? backedUp : changed);
        {
            auto live = openPractice(practice);
            admin::RestoreJob job(*live, User, QString());
            job.restore(gbk, {});
        }
        QCOMPARE(clientRowsOf(practice), backedUp);
    }

    // Killed while the rows are copied into the fresh master copy, or at
    // either step of the swap: the practice opens with every row (in its old
    // structure or the new), and the job can be run again.
    void rebuild_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("point");
        QTest::addColumn<bool>("swapped");
        for (const char* job : {"repair", "update"}) {
            QTest::addRow("%s rows", job) << job << "rows" << false;
            QTest::addRow("%s linked", job) << job << "linked" << false;
            QTest::addRow("%s replaced", job) << job << "replaced" << true;
        }
    }
    void rebuild()
    {
        QFETCH(QString, job);
        QFETCH(QString, point);
        QFETCH(bool, swapped);
        kxtest::ScriptedDialogs dialogs;
        testing::ProgramFolder folder;
        const bool update = job == QLatin1String("update");
        const QString practice =
            folder.makePractice(PracticeName, Seed + QStringList{QStringLiteral("update config set ver = '2.3.0.0'")});
        const auto before = clientRowsOf(practice);

        killChildAt(job, point);

        const QString expectedVersion = update && swapped ? QStringLiteral("2.4.0.4") : QStringLiteral("2.3.0.0");
        {
            auto live = openPractice(practice);
            QCOMPARE(clientRows(*live), before);
            QCOMPARE(testing::valueOf(*live, QStringLiteral("select trim(ver) from config")).toString(), expectedVersion);
            admin::Rebuild again(*live, update ? admin::RebuildKind::MetadataUpdate : admin::RebuildKind::DataRepair);
            QVERIFY(again.prepare());
            QCOMPARE(again.pump(), 0);
            QVERIFY(again.finish());
            QVERIFY(again.swap());
            QCOMPARE(clientRows(*live), before);
        }
    }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestKillSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsafety.moc"
