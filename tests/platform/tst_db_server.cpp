// Two stations through the Firebird server on loopback.

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/db/updatesql.h"
#include "support/server_relay.h"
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

    // The link to the server fails in the middle of work: the server stops
    // answering (the call is given up at its limit) or the connection is
    // cut. The call fails as the loss of the connection, told once; later
    // calls fail at once; closing does not wait; and the server, when it
    // sees the link gone, rolls back what was not committed.
    void aLostLinkFailsTheCallAndTheConnection_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::newRow("server stops answering") << true;
        QTest::newRow("connection cut") << false;
    }
    void aLostLinkFailsTheCallAndTheConnection()
    {
        QFETCH(bool, hung);
        auto relay = std::make_unique<testing::ServerRelay>();
        Connection link;
        link.setDatabaseName(relay->serverName() + QLatin1Char(':') + scratch->path());
        link.setUserName(QStringLiteral("SYSDBA"));
        link.setPassword(testing::serverPassword());
        link.setCallTimeout(1);
        QStringList told;
        link.onConnectionLost = [&](const Error& e) { told << e.userText(); };
        link.open();
        Transaction t(link);
        Query update(link, &t);
        update.setSQL(QStringLiteral("update T set NAME = 'not saved' where ID = 1"));
        update.execSQL();

        hung ? relay->freeze() : relay->cut();
        QElapsedTimer elapsed;
        elapsed.start();
        const QString expected = hung ? Error::serverTimeoutText() : Error::connectionLostText();
        for (int call = 0; call < 2; ++call) {
            try {
                update.execSQL();
                QFAIL("a call went through a failed link");
            } catch (const Error& e) {
                QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
                QCOMPARE(e.isServerTimeout(), hung);
                QCOMPARE(e.userText(), expected);
            }
            QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        }
        QVERIFY(link.lost());
        QCOMPARE(told, QStringList{expected});
        link.close();
        QVERIFY(!link.connected() && !link.lost());
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));

        relay.reset();  // the server's end of the link closes too
        auto other = station();
        Transaction ot(*other);
        Query change(*other, &ot);
        change.setSQL(QStringLiteral("update T set NAME = 'changed' where ID = 1"));
        // The lost station's update goes when the server has noticed the link gone.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                try {
                    change.execSQL();
                    return true;
                } catch (const Error& e) {
                    return !e.isLockConflict();
                }
            }(),
            10000);
        ot.commit();
        QCOMPARE(testing::valueOf(*other, QStringLiteral("select NAME from T where ID = 1")).toString(),
                 QStringLiteral("changed"));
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
