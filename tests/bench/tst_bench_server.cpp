// The benchmark through the Firebird server on loopback, as the stations of
// a practice with several computers reach it.

#include "bench/generator/practicegenerator.h"
#include "bench/scenarios/harness.h"
#include "bench/scenarios/scenarios.h"
#include "support/temp_practice.h"

#include <QtTest>

class TestBenchServer : public QObject {
    Q_OBJECT

private slots:
    // Every connection of the run, the program's and the bare side's, goes
    // through the server: one that opened the file in this process would
    // find it held by the server. Both sides' statements are counted.
    void aScenarioRunsThroughTheServer()
    {
        testing::SharedTempDir folder;
        const QString practice = folder.filePath(QStringLiteral("practice.gdb"));
        bench::PracticeSizes sizes;
        sizes.clients = 200;
        sizes.treatments = 2000;
        sizes.years = 2;
        bench::PracticeGenerator(sizes).generate(testing::masterDatabasePath(), practice);
        testing::SharedTempDir::shareFile(practice);

        bench::reachThroughServer(testing::serverPassword());
        // Another station keeps the practice open on the server meanwhile.
        const auto station = testing::openThroughServer(practice);
        const std::vector<bench::Figure> figures = bench::runScenarios(practice, 1, QStringLiteral("3"));
        QCOMPARE(figures.size(), size_t(1));
        const bench::Figure& pages = figures.front();
        QVERIFY(pages.scenario.startsWith(QLatin1String("3 client current")));
        QVERIFY(pages.programCounts.executed > 0);
        QVERIFY(pages.bareCounts.executed >= 6);  // its six reads
        QVERIFY(pages.bareCounts.fetched > 0);
    }
};

QTEST_MAIN(TestBenchServer)
#include "tst_bench_server.moc"
