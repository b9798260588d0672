// Rebuilding a practice into a fresh master copy: the metadata update of an
// older practice and the data repair, and what stops each before the swap.

#include "admin/rebuild.h"

#include "core/datamod.h"
#include "support/practice_digest.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include "platform/db/query.h"
#include "platform/money.h"

#include <QFile>
#include <QtTest>

using admin::Rebuild;
using admin::RebuildKind;

namespace {

QVariant value(db::Connection& connection, const QString& sql)
{
    db::Transaction t(connection);
    db::Query q(connection, &t);
    q.setSQL(sql);
    q.open();
    return q.isEmpty() ? QVariant() : q.fieldAt(0).value();
}

// A practice with rows in several tables, blobs among them, from version 2.3.
void seed(testing::TempPractice& practice)
{
    practice.exec("insert into config (pracname, ver, yearstart) values ('Riverside Clinic', '2.3.0.0', '2004-04-01')");
    for (int i = 1; i <= 60; ++i) {
        practice.exec(QString("insert into patper (accnumber, title, first, middle, surname, dob, add1) "
                              "values (%1, 'Ms', 'Ann%1', 'M', 'Smith%1', '1970-05-01', '%1 High St')")
                          .arg(100 + i));
        practice.exec(QString("insert into pattreat (treatnum, accnumber, dat_, line, charge, invnumber) "
                              "values (%1, %2, '2005-01-02', 'Assessment', 35.5, %3)")
                          .arg(i)
                          .arg(100 + i)
                          .arg(i % 3 ? QString::number(500 + i) : QString("null")));
    }
    practice.exec("insert into invoice (invnumber, accnumber, dat_, partpaid) values (501, 101, '2005-01-03', 10)");
    practice.exec("insert into outopts (options, caption, ocppp, outcome, discharge) values (7, 'Improved', '1', '1', '0')");
    practice.exec("insert into occodes (occodenum, treat_code, long_desc) values (3, 1.5, 'Back pain')");
    db::Transaction t(practice.connection());
    db::Query blob(practice.connection(), &t);
    blob.setSQL("insert into treatmentdocs (docnum, treatnum, soap, picture) values (1, 1, :SOAP, :PICTURE)");
    blob.setParam("SOAP", QByteArray("S: sore back\nO: stiff"));
    QByteArray picture(300000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7 % 251);
    blob.setParam("PICTURE", picture);
    blob.execSQL();
    t.commit();
}

// Runs every step; answers whether the practice was replaced.
bool rebuild(Rebuild& r)
{
    return r.prepare() && r.pump() == 0 && r.finish() && r.swap();
}

}  // namespace

class TestRebuild : public QObject {
    Q_OBJECT

private slots:
    // An older practice (a column the master has is missing, one and a table
    // it lacks are extra) comes out in the current structure with every row,
    // its version stored, its triggers on and its generators past its keys.
    void updateBringsOldPracticeToCurrentStructure()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        seed(practice);
        practice.exec("alter table patper drop middle");
        practice.exec("alter table patper add oldcolumn varchar(10)");
        practice.exec("create table oldtable (x integer)");
        practice.exec("update patper set oldcolumn = 'gone'");
        // Grants from before the rights and the whole practice were kept for the administrator.
        practice.exec("grant all on sec to public");
        practice.exec("grant execute on procedure clear_practice to public");
        const QString everyonesKeptGrants =
            "select count(*) from rdb$user_privileges where rdb$user = 'PUBLIC' "
            "and ((rdb$relation_name = 'SEC' and rdb$privilege <> 'S') or rdb$relation_name = 'CLEAR_PRACTICE')";
        db::Connection& live = practice.connection();
        QVERIFY(value(live, everyonesKeptGrants).toInt() > 0);
        QStringList shared = testing::storedColumns(live, "PATPER");
        shared.removeAll("OLDCOLUMN");
        const testing::TableDigest clients = testing::tableDigest(live, "PATPER", shared);
        const testing::TableDigest docs = testing::tableDigest(live, "TREATMENTDOCS");
        const testing::TableDigest treatments = testing::tableDigest(live, "PATTREAT");

        Rebuild update(live, RebuildKind::MetadataUpdate);
        QVERIFY(rebuild(update));

        QVERIFY(live.connected());
        QCOMPARE(testing::tableDigest(live, "PATPER", shared), clients);
        QCOMPARE(testing::tableDigest(live, "TREATMENTDOCS"), docs);
        QCOMPARE(testing::tableDigest(live, "PATTREAT"), treatments);
        QVERIFY(testing::storedColumns(live, "PATPER").contains("MIDDLE"));
        QVERIFY(!testing::storedColumns(live, "PATPER").contains("OLDCOLUMN"));
        QCOMPARE(value(live, "select ver from config").toString(), TDataModule2::ProgramVersion);
        QCOMPARE(value(live, "select pracname from config").toString(), QString("Riverside Clinic"));
        QCOMPARE(value(live, "select count(*) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                             "and rdb$trigger_inactive = 1").toInt(), 0);
        QVERIFY(value(live, "select gen_id(gen_accnumber, 0) from rdb$database").toInt() >= 160);
        QCOMPARE(value(live, everyonesKeptGrants).toInt(), 0);
        QVERIFY(!QFile::exists(update.temporaryFile()));

        // The old file is kept as it was.
        db::Connection old;
        old.setDatabaseName(admin::DatabaseSwap(practice.path()).backupFile());
        old.setUserName("SYSDBA");
        old.open();
        QVERIFY(testing::storedColumns(old, "PATPER").contains("OLDCOLUMN"));
        QCOMPARE(value(old, "select ver from config").toString(), QString("2.3.0.0"));
    }

    // A practice made before a procedure was mended gets the mended one from
    // the update: here unpaying an over-paid invoice, which once deleted the
    // money received beyond the invoice and now leaves it on the account.
    void updateBringsTheCurrentProcedures()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        practice.exec("alter procedure UNPAY_INVOICE (INVOICE integer) as begin "
                      "delete from PAYMENT where INVNUMBER = :INVOICE; "
                      "update INVOICE set DATEPAID = null, PARTPAID = 0 where INVNUMBER = :INVOICE; end");
        practice.exec("insert into invoice (invnumber, accnumber, dat_, datepaid) values (1, 7, current_date, current_date)");
        practice.exec("insert into payment (paynumber, accnumber, invnumber, paydate, payamount, payover) "
                      "values (1, 7, 1, current_date, 100, 20)");
        db::Connection& live = practice.connection();

        Rebuild update(live, RebuildKind::MetadataUpdate);
        QVERIFY(rebuild(update));

        practice.exec("execute procedure UNPAY_INVOICE 1");
        QCOMPARE(Money::fromVariant(value(live, "select payover from payment where invnumber is null")),
                 Money::fromDouble(20));
    }

    // A repair copies every row of every table into the fresh master.
    void repairCopiesEveryRow()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        seed(practice);
        db::Connection& live = practice.connection();
        const QMap<QString, testing::TableDigest> before = testing::practiceDigest(live);
        Rebuild repair(live, RebuildKind::DataRepair);
        int progressCalls = 0;
        repair.onProgress = [&](const admin::PumpStatus& status) {
            ++progressCalls;
            QVERIFY(status.tableNumber >= 1 && status.tableNumber <= status.tableCount);
        };
        QVERIFY(rebuild(repair));
        QCOMPARE(testing::practiceDigest(live), before);
        QCOMPARE(progressCalls, 125);
        // The version is the update's business, not the repair's.
        QCOMPARE(value(live, "select ver from config").toString(), QString("2.3.0.0"));
        // Filled without forced writes, it takes the practice's place with them.
        QCOMPARE(value(live, "select mon$forced_writes from mon$database").toInt(), 1);
    }

    // Rows the fresh master refuses (a damaged table: duplicate keys once
    // its key was lost) are counted and named; nothing is swapped.
    void damagedTableStopsTheRepair()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        seed(practice);
        practice.exec("alter table pattreat drop constraint pk_pattreat");
        practice.exec("insert into pattreat (treatnum, accnumber, line) values (5, 105, 'twice')");
        db::Connection& live = practice.connection();
        const QMap<QString, testing::TableDigest> before = testing::practiceDigest(live);
        Rebuild repair(live, RebuildKind::DataRepair);
        QStringList failedTables;
        repair.onRowError = [&](const QString& message, const QString& table) {
            QVERIFY(!message.isEmpty());
            failedTables << table;
        };
        QVERIFY(repair.prepare());
        QCOMPARE(repair.pump(), 1);
        QCOMPARE(failedTables, QStringList({"PATTREAT"}));
        QCOMPARE(testing::practiceDigest(live), before);
        QVERIFY(QFile::exists(repair.temporaryFile()));  // left for the next run to clear
    }

    // A row the new structure cannot hold is an error: no swap.
    void updateRowErrorKeepsLivePractice()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        seed(practice);
        practice.exec("alter table patper alter first type varchar(200)");
        practice.connection().close();  // the attachment keeps the old column format
        practice.connection().open();
        practice.exec(QString("update patper set first = '%1' where accnumber = 101").arg(QString(150, 'x')));
        db::Connection& live = practice.connection();
        const QMap<QString, testing::TableDigest> before = testing::practiceDigest(live);
        Rebuild update(live, RebuildKind::MetadataUpdate);
        QVERIFY(update.prepare());
        QCOMPARE(update.pump(), 1);
        QCOMPARE(testing::practiceDigest(live), before);
        QCOMPARE(value(live, "select ver from config").toString(), QString("2.3.0.0"));
    }

    // Another station attached: refused before the pump and again at the swap.
    void refusedWhileAnotherStationIsAttached()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        seed(practice);
        db::Connection& live = practice.connection();
        const QMap<QString, testing::TableDigest> before = testing::practiceDigest(live);
        auto other = std::make_unique<db::Connection>();
        other->setDatabaseName(practice.path());
        other->setUserName("SYSDBA");
        other->open();

        Rebuild early(live, RebuildKind::DataRepair);
        dialogs.expect(ui::BoxKind::Info, admin::DatabaseSwap::InUseMessage);
        QVERIFY(!early.prepare());

        other->close();
        Rebuild late(live, RebuildKind::DataRepair);
        QVERIFY(late.prepare());
        QCOMPARE(late.pump(), 0);
        QVERIFY(late.finish());
        other->open();
        dialogs.expect(ui::BoxKind::Info, admin::DatabaseSwap::InUseMessage);
        QVERIFY(!late.swap());
        QVERIFY(live.connected());
        other.reset();
        QCOMPARE(testing::practiceDigest(live), before);
    }

    void missingMasterIsSaidAndChangesNothing()
    {
        kxtest::ScriptedDialogs dialogs;
        testing::TempPractice practice;
        Rebuild update(practice.connection(), RebuildKind::MetadataUpdate);
        update.setMasterFile("/nowhere/kestrixmaster.gdb");
        dialogs.expect(ui::BoxKind::Warning, "The master database cannot be found:\r/nowhere/kestrixmaster.gdb");
        dialogs.expect(ui::BoxKind::Warning, "Unable to create temporary practice");
        QVERIFY(!update.prepare());
        QVERIFY(!QFile::exists(update.temporaryFile()));
        QVERIFY(practice.connection().connected());
    }
};

QTEST_MAIN(TestRebuild)
#include "tst_rebuild.moc"
