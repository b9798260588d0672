// Two stations through the Firebird server on loopback.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/updatesql.h"
#include "support/temp_practice.h"

#include <QtTest>

using namespace db;
using testing::TempDatabase;

class TestDbServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;

    std::unique_ptr<Connection> station(const QString& password = testing::serverPassword())
    {
        auto c = std::make_unique<Connection>();
        c->setDatabaseName(scratch->serverName());
        c->setUserName(QStringLiteral("SYSDBA"));
        c->setPassword(password);
        c->open();
        return c;
    }

private slots:
    void init()
    {
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        scratch->exec(QStringLiteral(
            "create table T (ID integer not null primary key, NAME varchar(20), PHONE varchar(20))"));
        scratch->exec(QStringLiteral("insert into T (ID, NAME) values (1, 'one')"));
        // The engine in this process and the server cannot share the file.
        scratch->connection().close();
    }
    void cleanup() { scratch.reset(); }

    void stationsSeeEachOthersCommittedRows()
    {
        auto a = station();
        auto b = station();
        QVERIFY(Connection::isRemote(a->databaseName()));
        Transaction ta(*a), tb(*b);
        Query ins(*a, &ta);
        ins.setSQL(QStringLiteral("insert into T (ID, NAME) values (:ID, :NAME)"));
        ins.setParam(QStringLiteral("ID"), 2);
        ins.setParam(QStringLiteral("NAME"), QStringLiteral("two"));
        ins.execSQL();

        Query read(*b, &tb);
        read.setSQL(QStringLiteral("select count(*) as N from T"));
        read.open();
        QCOMPARE(read.field(QStringLiteral("N")).asInteger(), 1);  // not committed yet
        ta.commit();
        read.close();
        read.open();  // read committed: the other station's row is there now
        QCOMPARE(read.field(QStringLiteral("N")).asInteger(), 2);
    }

    void updateConflictIsReportedAtOnce()
    {
        auto a = station();
        auto b = station();
        Transaction ta(*a), tb(*b);
        Query ua(*a, &ta), ub(*b, &tb);
        ua.setSQL(QStringLiteral("update T set NAME = 'a' where ID = 1"));
        ub.setSQL(QStringLiteral("update T set NAME = 'b' where ID = 1"));
        ua.execSQL();
        try {
            ub.execSQL();
            QFAIL("the second update did not conflict");
        } catch (const Error& e) {
            QVERIFY2(e.isLockConflict(), qPrintable(e.message()));
            QCOMPARE(e.userText(), Error::lockConflictText());
        }
        tb.rollback();
        ta.commit();
    }

    // Two stations edit the same client row: each save writes the columns
    // it changed, so neither undoes the other's; a column both changed is
    // refused to the later one instead of overwritten.
    void stationsDoNotUndoEachOthersEdits()
    {
        auto a = station();
        auto b = station();
        Transaction ta(*a), tb(*b);
        Query qa(*a, &ta), qb(*b, &tb);
        for (Query* q : {&qa, &qb}) {
            q->setSQL(QStringLiteral("select ID, NAME, PHONE from T where ID = 1"));
            const QStringList columns{QStringLiteral("NAME"), QStringLiteral("PHONE")};
            applyUpdateSql(*q, updateSqlFor(QStringLiteral("T"), QStringLiteral("ID"), columns, columns));
            q->open();
        }
        qa.edit();
        qa.field(QStringLiteral("NAME")).setValue(QStringLiteral("one, renamed"));
        ta.commit();
        qb.edit();
        qb.field(QStringLiteral("PHONE")).setValue(QStringLiteral("0123"));
        tb.commit();

        Query check(*a, &ta);
        check.setSQL(QStringLiteral("select NAME, PHONE from T where ID = 1"));
        check.open();
        QCOMPARE(check.field(QStringLiteral("NAME")).asString(), QStringLiteral("one, renamed"));
        QCOMPARE(check.field(QStringLiteral("PHONE")).asString(), QStringLiteral("0123"));
        check.close();

        qa.open();
        qb.open();
        qa.edit();
        qa.field(QStringLiteral("PHONE")).setValue(QStringLiteral("999"));
        ta.commit();
        qb.edit();
        qb.field(QStringLiteral("PHONE")).setValue(QStringLiteral("888"));
        try {
            qb.post();
            QFAIL("a column changed meanwhile was overwritten");
        } catch (const Error& e) {
            QCOMPARE(e.message(), QStringLiteral("The record was changed or deleted by another user"));
        }
        tb.rollback();
        check.open();
        QCOMPARE(check.field(QStringLiteral("PHONE")).asString(), QStringLiteral("999"));
    }

    void wrongPasswordGivesTheServersMessage()
    {
        try {
            station(QStringLiteral("not-the-password"));
            QFAIL("connected with a wrong password");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("user name and password are not defined")),
                     qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestDbServer)
#include "tst_db_server.moc"
