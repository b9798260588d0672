// The embedded engine's lock files: a folder of this process's own, so a
// process killed while holding one never stalls the others on the computer.

#include "support/temp_practice.h"

#include <QDir>
#include <QtTest>

class TestEngineLocks : public QObject {
    Q_OBJECT

private slots:
    void theEngineKeepsItsLocksInAFolderOfItsOwn()
    {
        QVERIFY2(qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"), "the test must start without a lock folder set");
        testing::TempPractice practice;
        QCOMPARE(testing::valueOf(practice.connection(), QStringLiteral("select count(*) from patper")).toInt(), 0);

        const QString folder = qEnvironmentVariable("FIREBIRD_LOCK");
        QVERIFY(!folder.isEmpty());
        QVERIFY(QDir(folder).canonicalPath() != QDir(QStringLiteral("/tmp/firebird")).canonicalPath());
        QVERIFY2(!QDir(folder).entryList(QDir::Files).isEmpty(), qPrintable(folder + " holds no lock files"));
    }
};

QTEST_GUILESS_MAIN(TestEngineLocks)
#include "tst_enginelocks.moc"
