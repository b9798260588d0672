// The benchmarks at a tiny size: the generator makes a sound practice, the
// same seed makes the same one, and every scenario runs on it.

#include "bench/generator/practicegenerator.h"
#include "bench/scenarios/scenarios.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "support/temp_practice.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bench::PracticeSizes tinySizes(std::uint64_t seed = 7)
{
    bench::PracticeSizes sizes;
    sizes.clients = 200;
    sizes.treatments = 2000;
    sizes.years = 2;
    sizes.seed = seed;
    return sizes;
}

// An open connection to a generated practice.
class Practice {
public:
    explicit Practice(const QString& path)
    {
        connection_.setDatabaseName(path);
        connection_.setUserName(QStringLiteral("SYSDBA"));
        connection_.open();
    }
    qint64 count(const QString& sql)
    {
        db::Query q(connection_, &transaction_);
        q.setSQL(sql);
        q.open();
        return q.fieldAt(0).asInteger();
    }
    // Every row of the tables a seed decides, in key order.
    QByteArray digest()
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        const std::pair<const char*, const char*> tables[] = {
            {"PATPER", "ACCNUMBER"},  {"PATTREAT", "TREATNUM"}, {"INVOICE", "INVNUMBER"}, {"PAYMENT", "PAYNUMBER"},
            {"DIARYTWO", "ACTIVITYID"}, {"LOAN", "LOANUM"},     {"WAITLIST", "WAITNUM"},   {"GP", "DOCNUMBER"},
            {"CASES", "CASEID"},      {"TREATMENTDOCS", "DOCNUM"}};
        for (const auto& [table, key] : tables) {
            db::Query q(connection_, &transaction_);
            q.setSQL(QStringLiteral("select * from %1 order by %2").arg(QLatin1String(table), QLatin1String(key)));
            for (q.open(); !q.eof(); q.next()) {
                for (int i = 0; i < q.fieldCount(); ++i)
                    hash.addData(q.fieldAt(i).asString().toUtf8() + '\x1f');
            }
        }
        return hash.result();
    }

private:
    db::Connection connection_;
    db::Transaction transaction_{connection_};
};

}  // namespace

class TestBench : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString practice_;

    QString generate(const QString& name, const bench::PracticeSizes& sizes)
    {
        const QString path = dir_.filePath(name);
        bench::PracticeGenerator(sizes).generate(testing::masterDatabasePath(), path);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        practice_ = generate(QStringLiteral("practice.gdb"), tinySizes());
    }

    void sameSeedMakesTheSamePractice()
    {
        const QByteArray first = Practice(practice_).digest();
        QCOMPARE(Practice(generate(QStringLiteral("again.gdb"), tinySizes())).digest(), first);
        QVERIFY(Practice(generate(QStringLiteral("other.gdb"), tinySizes(8))).digest() != first);
    }

    // Each statement counts rows that must not exist in a sound practice.
    void practiceIsSound_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("clients") << "select abs(count(*) - 200) from patper";
        QTest::newRow("treatments") << "select abs(count(*) - 2000) from pattreat";
        QTest::newRow("treatment of no client")
            << "select count(*) from pattreat t where not exists (select 1 from patper p where p.accnumber = t.accnumber)";
        QTest::newRow("treatment on no invoice")
            << "select count(*) from pattreat t where t.invnumber is not null "
               "and not exists (select 1 from invoice i where i.invnumber = t.invnumber)";
        QTest::newRow("payment of no invoice")
            << "select count(*) from payment p where not exists (select 1 from invoice i where i.invnumber = p.invnumber)";
        QTest::newRow("paid invoice not paid in full")
            << "select count(*) from invoice where datepaid is not null and iscontractinv = '0' "
               "and round(partpaid, 2) <> invoicetotal";
        QTest::newRow("payments differ from part paid")
            << "select count(*) from invoice where round(partpaid, 2) <> paymentsmade";
        QTest::newRow("appointment of no client")
            << "select count(*) from diarytwo d where not exists (select 1 from patper p where p.accnumber = d.account)";
        QTest::newRow("client account generator behind")
            << "select count(*) from rdb$database where gen_id(gen_accnumber, 0) < (select max(accnumber) from patper)";
        QTest::newRow("treatment generator behind")
            << "select count(*) from rdb$database where gen_id(new_treatnum, 0) < (select max(treatnum) from pattreat)";
        QTest::newRow("invoice generator behind")
            << "select count(*) from rdb$database where gen_id(invoice_num, 0) < (select max(invnumber) from invoice)";
        QTest::newRow("diary generator behind")
            << "select count(*) from rdb$database where gen_id(activityidgen, 0) < (select max(activityid) from diarytwo)";
        QTest::newRow("busiest client without a case history")
            << "select count(*) from (select first 1 accnumber from pattreat group by accnumber order by count(*) desc) b "
               "where not exists (select 1 from cases c where c.accnumber = b.accnumber and c.episode = 1)";
        QTest::newRow("case of no client")
            << "select count(*) from cases c where not exists (select 1 from patper p where p.accnumber = c.accnumber)";
        QTest::newRow("note of no treatment")
            << "select count(*) from treatmentdocs d where not exists (select 1 from pattreat t where t.treatnum = d.treatnum)";
        QTest::newRow("few notes or pictures")
            << "select count(*) from rdb$database where (select count(*) from treatmentdocs where picture is not null) < 5 "
               "or (select count(*) from treatmentdocs where soap is not null) < 20";
        QTest::newRow("case or note generator behind")
            << "select count(*) from rdb$database where gen_id(gen_cases, 0) < (select max(caseid) from cases) "
               "or gen_id(gen_treatmentdocs, 0) < (select max(docnum) from treatmentdocs)";
        QTest::newRow("payment on no slip")
            << "select count(*) from payment p where p.bankslip is not null "
               "and not exists (select 1 from bankslip s where s.bankslip = p.bankslip and s.otherincome = '0')";
        QTest::newRow("income line on no slip")
            << "select count(*) from incsub i where i.slipnum is not null "
               "and not exists (select 1 from bankslip s where s.bankslip = i.slipnum and s.otherincome = '1')";
        QTest::newRow("nothing waiting to be paid in")
            << "select count(*) from rdb$database where not exists (select 1 from payment where bankslip is null) "
               "or not exists (select 1 from payment where bankslip is not null)";
        QTest::newRow("line of no account")
            << "select count(*) from accsub l where not exists (select 1 from account a where a.pracaccnum = l.pracaccnum)"
               " or exists (select 1 from incsub l where not exists (select 1 from incacc a where a.incaccnum = l.incaccnum))";
        QTest::newRow("line total not its quantity of amount and VAT")
            << "select count(*) from incsub where round(total, 2) <> round(quantity * (amount + vat), 2)";
        QTest::newRow("few lines in the books")
            << "select count(*) from rdb$database where (select count(*) from accsub) < 500 or (select count(*) from incsub) < 1000";
        QTest::newRow("slip generator behind")
            << "select count(*) from rdb$database where gen_id(newbankslip, 0) < (select max(bankslip) from bankslip)";
        QTest::newRow("forced writes off") << "select count(*) from mon$database where mon$forced_writes = 0";
        QTest::newRow("version check would ask") << "select count(*) from config where ver is distinct from '2.4.0.4'";
    }
    void practiceIsSound()
    {
        QFETCH(QString, sql);
        QCOMPARE(Practice(practice_).count(sql), 0);
    }

    void failedGenerationLeavesNoFile()
    {
        QTemporaryDir folder;
        const QString notADatabase = folder.filePath(QStringLiteral("master.gdb"));
        QFile file(notADatabase);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a database");
        file.close();
        const QString path = folder.filePath(QStringLiteral("practice.gdb"));
        QVERIFY_THROWS_EXCEPTION(db::Error, bench::PracticeGenerator(tinySizes()).generate(notADatabase, path));
        bench::PracticeSizes tooFew = tinySizes();
        tooFew.clients = 3;
        QVERIFY_THROWS_EXCEPTION(db::Error, bench::PracticeGenerator(tooFew).generate(testing::masterDatabasePath(), path));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("master.gdb")});
    }

    void everyScenarioRuns()
    {
        const std::vector<bench::Figure> figures = bench::runScenarios(practice_, 1);
        QStringList names;
        for (const bench::Figure& figure : figures) {
            names << figure.scenario.left(1);
            QVERIFY2(figure.programMs > 0.0, qPrintable(figure.scenario));
            QVERIFY2(!figure.readsDatabase || figure.bareMs > 0.0, qPrintable(figure.scenario));
        }
        QCOMPARE(names, QStringList({"1", "2", "2", "2", "2", "2", "3", "4", "5", "6", "7", "7", "7", "7", "8", "8", "9", "9", "9", "A", "A", "A", "A", "A", "B", "B", "C", "D", "D", "D", "G", "G", "L", "L", "L", "L", "L", "N", "N", "S", "S", "S"}));
    }
};

QTEST_MAIN(TestBench)
#include "tst_bench.moc"
