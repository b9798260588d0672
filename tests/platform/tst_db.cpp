// The data-access layer against a scratch database opened with the embedded engine.

#include "platform/db/eventalerter.h"
#include "platform/db/query.h"
#include "platform/db/sqlparams.h"
#include "platform/db/statementcounts.h"
#include "platform/db/storedproc.h"
#include "platform/db/statement.h"
#include "platform/db/transaction.h"
#include "platform/db/updatesql.h"
#include "platform/money.h"
#include "platform/ui/money.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

using namespace db;
using kxtest::TextMatch;
using testing::TempDatabase;

// The tests drive the classes of the db namespace against a real database that init() makes afresh
// for each test and cleanup() throws away. A Query or StoredProc without a transaction of its own
// works in the connection's default one, scratch->transaction(), and that one's commit or rollback
// closes the datasets bound to it. The helpers nameOf and countRows read in a separate
// transaction, so they show what has been committed and not what a test still holds open. Failures
// arrive as Error, while Abort is the quiet refusal a hook may throw.
class TestDb : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;

    // Valid between init() and cleanup(), as scratch is null outside of them.
    Connection& conn() { return scratch->connection(); }

    // Reads in its own transaction, so a change the test has not committed yet does not show.
    QString nameOf(int id)
    {
        Transaction t(conn());
        // Declared after the transaction and so destroyed before it; the query is closed by the
        // time the transaction ends.
        Query q(conn(), &t);
        q.setSQL(QStringLiteral("select NAME from PEOPLE where ID = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        return q.field(QStringLiteral("NAME")).asString();
    }

    // The table name is joined into the text because a parameter can stand for a value but not for
    // a name.
    int countRows(const QString& table)
    {
        Transaction t(conn());
        Query q(conn(), &t);
        q.setSQL(QStringLiteral("select count(*) as N from ") + table);
        q.open();
        return int(q.field(QStringLiteral("N")).asInteger());
    }

private slots:
    // Runs before each test, and before each data row, so no test sees rows another one left.
    void init()
    {
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        // One column for each kind of value the tests need. NAME with its 10 characters serves the
        // width test, FLAG is the key of the lookups, and the number of columns, 8, is counted on
        // in statementsStayPreparedForTheNextOfTheirText.
        scratch->exec(QStringLiteral(
            "create table PEOPLE (ID integer not null primary key, NAME varchar(10), "
            "BORN date, SEEN timestamp, FEE double precision, NOTES blob sub_type text, "
            "PHOTO blob sub_type binary, FLAG varchar(1))"));
        scratch->exec(QStringLiteral("create exception PAYMENTS_FOUND 'Payments found for this invoice'"));
        // TOTAL is the row count after the insert. The name 'bad' raises the exception once the
        // insert is done, so one procedure serves both the success and the failure tests.
        scratch->exec(QStringLiteral(
            "create procedure ADD_PERSON (ID integer, NAME varchar(10)) returns (TOTAL integer) as "
            "begin insert into PEOPLE (ID, NAME) values (:ID, :NAME); "
            "select count(*) from PEOPLE into :TOTAL; "
            "if (NAME = 'bad') then exception PAYMENTS_FOUND; end"));
        scratch->exec(QStringLiteral("create generator GEN_PEOPLE"));
    }
    // Qt Test runs this once and before the first init(), although it stands below it.
    void initTestCase()
    {
        // Local time of a place whose clocks change, for the timestamps.
        qputenv("TZ", "Europe/London");
        // The C library takes up a changed TZ with this call.
        tzset();
    }
    // Closes and drops the database. The queries of a test are locals and already gone by now.
    void cleanup() { scratch.reset(); }

    // The parser turns each :NAME into a question mark and lists the names in the order of the
    // marks, leaving literals, quoted names and comments as they are.
    void namedParametersParse_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QStringList>("names");
        // Each mark has its own entry even where the name repeats, and ":x" is the same name as
        // ":X".
        QTest::newRow("repeated") << "a = :X or b = :x" << "a = ? or b = ?" << QStringList{"X", "X"};
        QTest::newRow("literal") << "a = ':X' and b = :Y" << "a = ':X' and b = ?" << QStringList{"Y"};
        // A doubled quote inside a literal does not end it, so :X is still text and :Z is the
        // first parameter.
        QTest::newRow("quoted literal") << "a = 'it''s :X' or :Z" << "a = 'it''s :X' or ?" << QStringList{"Z"};
        QTest::newRow("identifier") << "select \"A:B\" from t where c=:C" << "select \"A:B\" from t where c=?"
                                    << QStringList{"C"};
        // A line comment ends at the line break and a block comment at its closing mark; the
        // parameter after them counts again.
        QTest::newRow("comments") << "a = :A -- :B\n/* :C */ and :D" << "a = ? -- :B\n/* :C */ and ?"
                                  << QStringList{"A", "D"};
    }
    void namedParametersParse()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(QStringList, names);
        const ParsedSql parsed = parseNamedParams(sql);
        QCOMPARE(parsed.sql, expected);
        QCOMPARE(parsed.names, names);
    }

    void repeatedParameterAndLiteralAgainstServer()
    {
        Query q(conn());
        q.setSQL(QStringLiteral("select cast(:A as integer) * 2 as S, ':x' as LIT from rdb$database where cast(:A as integer) > 0"));
        // One name, though the statement has two marks for it: the caller sets the value once and
        // both get it.
        QCOMPARE(q.paramNames(), QStringList{"A"});
        // Parameter and field names are found in upper or lower case alike. 21 doubled gives the
        // 42 below.
        q.setParam(QStringLiteral("a"), 21);
        q.open();
        QCOMPARE(q.field(QStringLiteral("s")).asInteger(), 42);
        QCOMPARE(q.field(QStringLiteral("LIT")).asString(), QStringLiteral(":x"));
        // An unknown name is refused here, because the statement's parameters are known from its
        // text.
        QVERIFY_THROWS_EXCEPTION(Error, q.setParam(QStringLiteral("NOPE"), 1));
    }

    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null text") << "NAME" << QVariant();
        QTest::newRow("text") << "NAME" << QVariant(QStringLiteral("Zoë O'Neil"));
        QTest::newRow("date") << "BORN" << QVariant(QDate(1961, 2, 28));
        QTest::newRow("null date") << "BORN" << QVariant();
        // The 120 milliseconds have to survive as well.
        QTest::newRow("timestamp") << "SEEN" << QVariant(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58, 120)));
        QTest::newRow("double") << "FEE" << QVariant(1234.567);
        QTest::newRow("negative double") << "FEE" << QVariant(-0.01);
        // More than 65535 bytes, beyond what a 16-bit length can count, with a multi-byte
        // character at the very end to show that nothing is cut or split there.
        QTest::newRow("memo") << "NOTES" << QVariant(QString(70000, QLatin1Char('n')) + QStringLiteral("€"));
        QByteArray bytes(100000, '\0');
        // As 7 shares no factor with 256, the products run through all 256 byte values, zero
        // included, so a blob treated as text would be noticed.
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7);
        QTest::newRow("binary blob") << "PHOTO" << QVariant(bytes);
    }
    void valuesRoundTrip()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        Query ins(conn());
        // Column names cannot be parameters, so the column is put into the text while the value
        // goes in as :V.
        ins.setSQL(QStringLiteral("insert into PEOPLE (ID, %1) values (1, :V)").arg(column));
        ins.setParam(QStringLiteral("V"), value);
        ins.execSQL();
        // The commit makes the query below read in a new transaction what was really stored.
        scratch->transaction().commit();

        Query q(conn());
        q.setSQL(QStringLiteral("select %1 from PEOPLE where ID = 1").arg(column));
        q.open();
        const Field& f = q.field(column);
        // Null is compared first, so a null that came back as an empty text or a zero fails here.
        QCOMPARE(f.isNull(), value.isNull());
        if (!value.isNull())
            QCOMPARE(f.value(), value);
    }

    // Whole and scaled numbers come back as stored: whole ones exactly, even
    // beyond what a double holds; scaled ones as the nearest double.
    void numbersDecoded_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("integer") << "cast(-42 as integer)" << QVariant(qint64(-42));
        // This is 2 to the power of 53 plus 1. A double would round it to ...992, so the value
        // must not pass through one.
        QTest::newRow("bigint beyond a double") << "cast(9007199254740993 as bigint)"
                                                << QVariant(qint64(9007199254740993));
        QTest::newRow("money") << "cast(12345.67 as numeric(15,2))" << QVariant(12345.67);
        // The column keeps four decimal places as the whole number -5, which has to be divided by
        // 10000 without losing the sign.
        QTest::newRow("negative, four places") << "cast(-0.0005 as numeric(18,4))" << QVariant(-0.0005);
        QTest::newRow("small") << "cast(123.4 as numeric(4,1))" << QVariant(123.4);
    }
    void numbersDecoded()
    {
        QFETCH(QString, expression);
        QFETCH(QVariant, value);
        Query q(conn());
        // The system table rdb$database has exactly one row, so the expression is worked out once.
        q.setSQL(QStringLiteral("select %1 as N from rdb$database").arg(expression));
        q.open();
        QCOMPARE(q.field(QStringLiteral("N")).value(), value);
    }

    void fieldMetadata()
    {
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME, FEE, NOTES, PHOTO, BORN from PEOPLE"));
        q.open();
        // The size counts characters, as the column was declared, not bytes.
        QCOMPARE(q.field(QStringLiteral("NAME")).size(), 10);
        QCOMPARE(q.field(QStringLiteral("NAME")).type(), FieldType::String);
        QCOMPARE(q.field(QStringLiteral("ID")).type(), FieldType::Integer);
        // Follows from "not null" in the table.
        QVERIFY(q.field(QStringLiteral("ID")).required());
        QCOMPARE(q.field(QStringLiteral("FEE")).type(), FieldType::Float);
        QCOMPARE(q.field(QStringLiteral("NOTES")).type(), FieldType::Memo);
        QCOMPARE(q.field(QStringLiteral("PHOTO")).type(), FieldType::Blob);
        QCOMPARE(q.field(QStringLiteral("born")).type(), FieldType::Date);
        QVERIFY(q.isEmpty());
        // An empty result is at its start and its end at once, so loops that test eof() do not
        // run.
        QVERIFY(q.eof() && q.bof());
        // A misspelt column is an error, not a null value.
        QVERIFY_THROWS_EXCEPTION(Error, q.field(QStringLiteral("MISSING")));
    }

    void widthLimitRefusesOneTooMany()
    {
        Query q(conn());
        q.setSQL(QStringLiteral("insert into PEOPLE (ID, NAME) values (1, :NAME)"));
        // Nine letters of two bytes and a euro sign of three make 21 bytes in UTF-8, so a limit
        // counted in bytes would refuse this name.
        q.setParam(QStringLiteral("NAME"), QStringLiteral("ééééééééé€"));  // ten characters fit
        q.execSQL();
        q.setSQL(QStringLiteral("insert into PEOPLE (ID, NAME) values (2, :NAME)"));
        // Eleven letters: the value is refused by the database, not silently shortened to ten.
        q.setParam(QStringLiteral("NAME"), QStringLiteral("abcdefghijk"));
        try {
            q.execSQL();
            QFAIL("an eleven-character name was accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QLatin1String("truncation")), qPrintable(e.message()));
        }
    }

    void commitClosesBoundDatasetsAndRollbackLeavesNothing()
    {
        // Query b names this transaction, while a uses the connection's default.
        Transaction other(conn());
        Query a(conn());
        Query b(conn(), &other);
        a.setSQL(QStringLiteral("select * from PEOPLE"));
        b.setSQL(QStringLiteral("select * from PEOPLE"));
        a.open();
        b.open();
        // Ending the default transaction closes a, which belongs to it, and leaves b alone.
        scratch->transaction().commit();
        QVERIFY(!a.isOpen());
        QVERIFY(b.isOpen());

        Query ins(conn());
        ins.setSQL(QStringLiteral("insert into PEOPLE (ID) values (7)"));
        ins.execSQL();
        // The commit above had ended the transaction; execSQL() started it again without being
        // told to.
        QVERIFY(scratch->transaction().active());
        scratch->transaction().rollback();
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 0);
    }

    void transactionEndingActiveCommits()
    {
        {
            // Still active at the closing brace, the transaction commits in its destructor. If an
            // exception is unwinding the stack it rolls back instead, as
            // endingFromACloseHookAndDuringUnwinding shows.
            Transaction t(conn());
            Query ins(conn(), &t);
            ins.setSQL(QStringLiteral("insert into PEOPLE (ID) values (8)"));
            ins.execSQL();
        }
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 1);
    }

    void editInsertDeleteThroughUpdateStatements()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME, FEE) values (1, 'Ann', 10)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME, FEE from PEOPLE order by ID"));
        // A name with OLD_ in front takes the value from before the edit, while :ID takes the new
        // one.
        q.setModifySQL(QStringLiteral("update PEOPLE set ID = :ID, NAME = :NAME, FEE = :FEE where ID = :OLD_ID"));
        q.setInsertSQL(QStringLiteral("insert into PEOPLE (ID, NAME, FEE) values (:ID, :NAME, :FEE)"));
        q.setDeleteSQL(QStringLiteral("delete from PEOPLE where ID = :OLD_ID"));
        // The doubled FEE cannot come from the program, so seeing it after post() proves that the
        // row was read again.
        q.setRefreshSQL(QStringLiteral("select FEE * 2 as FEE from PEOPLE where ID = :ID"));
        q.open();

        q.edit();
        QCOMPARE(q.state(), DatasetState::Edit);
        q.field(QStringLiteral("ID")).setValue(5);  // the key itself changes: OLD_ID finds the row
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Anne"));
        // Until the post the value as read stays available next to the new one.
        QCOMPARE(q.field(QStringLiteral("ID")).oldValue().toInt(), 1);
        QVERIFY(q.post());
        // 10 in the table, doubled by the refresh statement.
        QCOMPARE(q.field(QStringLiteral("FEE")).asFloat(), 20.0);  // refreshed from the database

        q.append();
        q.field(QStringLiteral("ID")).setValue(6);
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Bob"));
        QVERIFY(q.post());
        // Rows count from 0, so the appended row is row 1.
        QCOMPARE(q.currentRow(), 1);

        q.first();
        // The old key is now 5, the value from the first post, and the delete finds the row by it.
        // The row that follows becomes the current one.
        QVERIFY(q.remove());
        QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("Bob"));
        scratch->transaction().commit();

        // Opened after the commit, so it reads the table itself and not the rows q holds.
        Query check(conn());
        check.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        check.open();
        QCOMPARE(check.recordCount(), 1);
        QCOMPARE(check.field(QStringLiteral("ID")).asInteger(), 6);
    }

    void beforePostAbortWritesNothing()
    {
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        q.setInsertSQL(QStringLiteral("insert into PEOPLE (ID, NAME) values (:ID, :NAME)"));
        // Abort thrown here stops the post before a statement runs. post() then returns false and
        // lets no exception out.
        q.beforePost = [](Query& d) {
            if (d.field(QStringLiteral("NAME")).isNull())
                throw Abort();
        };
        int posted = 0;
        q.afterPost = [&](Query&) { ++posted; };
        q.open();
        q.append();
        q.field(QStringLiteral("ID")).setValue(1);
        QVERIFY(!q.post());
        // The row stays open for the user to complete, and afterPost is not called for a post that
        // did not happen.
        QCOMPARE(q.state(), DatasetState::Insert);
        QCOMPARE(posted, 0);
        // Cancelling an insert takes the new row away again, which leaves the dataset empty.
        q.cancel();
        QVERIFY(q.isEmpty());
        scratch->transaction().commit();
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 0);
    }

    void editingNeedsEditState()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (1)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        q.open();
        // A field takes a value only while its dataset is being edited or a row is being inserted.
        QVERIFY_THROWS_EXCEPTION(Error, q.field(QStringLiteral("NAME")).setValue(QStringLiteral("x")));
        QVERIFY_THROWS_EXCEPTION(Error, q.edit());  // no modify statement: read-only
    }

    void databaseErrorOnPostKeepsTheRow()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (1)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE"));
        q.setInsertSQL(QStringLiteral("insert into PEOPLE (ID) values (:ID)"));
        QString seen;
        // The hook hears of the error before it goes on to the caller of post().
        q.onPostError = [&](Query&, const Error& e) { seen = e.message(); };
        q.open();
        q.append();
        q.field(QStringLiteral("ID")).setValue(1);
        QVERIFY_THROWS_EXCEPTION(Error, q.post());
        // Either wording of the duplicate key is accepted.
        QVERIFY(seen.contains(QLatin1String("PRIMARY")) || seen.contains(QLatin1String("unique")));
        // The failed row is kept with what was typed, so that it can be mended and posted again.
        QCOMPARE(q.state(), DatasetState::Insert);
    }

    void userExceptionReachesCaller()
    {
        StoredProc p(conn());
        p.setProcedureName(QStringLiteral("ADD_PERSON"));
        // The inner parentheses keep the macro from taking the commas of the list as its own.
        QCOMPARE(p.inputNames(), (QStringList{"ID", "NAME"}));
        p.setParam(QStringLiteral("ID"), 1);
        p.setParam(QStringLiteral("NAME"), QStringLiteral("ok"));
        p.execProc();
        // The output is the row count from inside the procedure: the row just inserted is the
        // first.
        QCOMPARE(p.output(QStringLiteral("TOTAL")).toInt(), 1);

        p.setParam(QStringLiteral("ID"), 2);
        p.setParam(QStringLiteral("NAME"), QStringLiteral("bad"));
        try {
            p.execProc();
            QFAIL("the exception was not raised");
        } catch (const Error& e) {
            // The name of the database exception is given apart from the message, so callers can
            // tell exceptions apart without searching the text.
            QCOMPARE(e.exceptionName(), QStringLiteral("PAYMENTS_FOUND"));
            QVERIFY2(e.message().contains(QLatin1String("Payments found for this invoice")), qPrintable(e.message()));
        }
        // The name becomes part of a statement, so something that is not a plain name is refused
        // when it is set.
        QVERIFY_THROWS_EXCEPTION(Error, p.setProcedureName(QStringLiteral("X; drop table PEOPLE")));
    }

    void generatorsAndUnknownProcedure()
    {
        QCOMPARE(nextGeneratorValue(conn(), QStringLiteral("GEN_PEOPLE")), 1);
        // The name is matched in lower case too, so this is the same generator and the count goes
        // on.
        QCOMPARE(nextGeneratorValue(conn(), QStringLiteral("gen_people")), 2);
        StoredProc p(conn());
        // A name of the right form is accepted here; that no such procedure exists shows when it
        // is run.
        p.setProcedureName(QStringLiteral("NO_SUCH_PROC"));
        QVERIFY_THROWS_EXCEPTION(Error, p.execProc());
    }

    // A procedure's parameter names are asked of the database once per
    // connection, not for every procedure object; a change of the metadata
    // asks again.
    void procedureParametersAreAskedOncePerConnection()
    {
        // A new StoredProc each time, as a window would make one. The difference of the counters
        // covers execProc() alone, since the parameters are set before the first reading.
        const auto statementsToAdd = [&](int id) {
            StoredProc p(conn());
            p.setProcedureName(QStringLiteral("ADD_PERSON"));
            p.setParam(QStringLiteral("ID"), id);
            p.setParam(QStringLiteral("NAME"), QStringLiteral("P"));
            const StatementCounts before = statementCounts();
            p.execProc();
            return (statementCounts() - before).executed;
        };
        // Two statements: one to ask for the parameter names, one for the call. The next object
        // finds the names kept on the connection and needs just the call.
        QCOMPARE(statementsToAdd(1), 2u);
        QCOMPARE(statementsToAdd(2), 1u);

        // The third parameter shows whether the kept names are dropped: with the old list FLAG
        // would be missing below.
        scratch->exec(QStringLiteral(
            "alter procedure ADD_PERSON (ID integer, NAME varchar(10), FLAG varchar(1)) returns (TOTAL integer) as "
            "begin insert into PEOPLE (ID, NAME, FLAG) values (:ID, :NAME, :FLAG); "
            "select count(*) from PEOPLE into :TOTAL; end"));
        StoredProc changed(conn());
        changed.setProcedureName(QStringLiteral("ADD_PERSON"));
        QCOMPARE(changed.inputNames(), (QStringList{"ID", "NAME", "FLAG"}));
    }

    void largeResultFetchesOnDemand()
    {
        scratch->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 30000) do begin "
            "insert into PEOPLE (ID, NAME) values (:i, 'n' || :i); i = i + 1; end end"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE order by ID"));
        QElapsedTimer timer;
        timer.start();
        q.open();
        // Opening reads a single row, enough to know whether the result is empty.
        QCOMPARE(q.fetchedCount(), 1);
        QVERIFY(q.canFetchMore());
        // Returns how many rows were added: 1 + 99 = 100.
        QCOMPARE(q.fetchMore(99), 99);
        QCOMPARE(q.fetchedCount(), 100);
        // The search reads on as far as it has to. In the order of ID the first name beginning
        // with n2999 is that of row 2999, as n29990 and its like come later, so 3000 rows are held
        // afterwards.
        QVERIFY(q.locate(QStringLiteral("NAME"), {QStringLiteral("N2999")}, LocateCaseInsensitive | LocatePartialKey));
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 2999);
        QCOMPARE(q.fetchedCount(), 3000);
        // A full count needs all the rows, so this reads the remaining 27000.
        QCOMPARE(q.recordCount(), 30000);
        QVERIFY(!q.canFetchMore());
        q.last();
        QVERIFY(q.eof());
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 29999);
        QVERIFY(!q.locate(QStringLiteral("NAME"), {QStringLiteral("n2999")}, LocatePartialKey | 0) ||
                q.field(QStringLiteral("ID")).asInteger() == 2999);
    }

    void navigationFlags()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (1)"));
        scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (2)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE order by ID"));
        int scrolls = 0;
        q.afterScroll = [&](Query&) { ++scrolls; };
        q.open();
        QVERIFY(q.bof() && !q.eof());
        QList<int> seen;
        // Moving past the last row sets eof() and ends the loop, but the last row stays current,
        // which is why ID is still 2 after it.
        for (q.first(); !q.eof(); q.next())
            seen << int(q.field(QStringLiteral("ID")).asInteger());
        QCOMPARE(seen, (QList<int>{1, 2}));
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 2);
        // The first step goes from the second row to the first. The second finds nothing before
        // it, sets bof() and stays on the row.
        q.prior();
        q.prior();
        QVERIFY(q.bof());
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 1);
        QVERIFY(scrolls >= 3);
    }

    void calculatedFields()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, FEE) values (1, 10.005)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, FEE from PEOPLE"));
        // Calculated fields are declared before the open.
        q.addCalculatedField(QStringLiteral("DOUBLED"), FieldType::Float);
        // Runs for a row as its values are needed. Setting a calculated field is allowed in here
        // although the dataset is not being edited.
        q.onCalcFields = [](Query& d) {
            d.field(QStringLiteral("DOUBLED")).setValue(d.field(QStringLiteral("FEE")).asFloat() * 2);
        };
        q.open();
        // 10.005 doubled. For doubles QCOMPARE allows the tiny difference that binary fractions
        // bring.
        QCOMPARE(q.field(QStringLiteral("DOUBLED")).asFloat(), 20.01);
        QVERIFY(q.field(QStringLiteral("DOUBLED")).isCalculated());
    }

    void lookupFieldsAndDisplayText()
    {
        scratch->exec(QStringLiteral("create table KINDS (CODE varchar(1), LABEL varchar(20))"));
        scratch->exec(QStringLiteral("insert into KINDS values ('1', 'Private')"));
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, FLAG, FEE) values (1, '1', -0.001)"));
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, FLAG) values (2, '0')"));
        Query kinds(conn());
        kinds.setSQL(QStringLiteral("select * from KINDS"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, FLAG, FEE from PEOPLE order by ID"));
        // The value of FLAG is looked for in CODE of the list, and the LABEL of the row found
        // becomes the value of KIND.
        q.addLookupField(QStringLiteral("KIND"), QStringLiteral("FLAG"), kinds, QStringLiteral("CODE"),
                         QStringLiteral("LABEL"));
        q.open();
        QVERIFY(q.field(QStringLiteral("KIND")).isNull());  // the list is closed
        kinds.open();
        // Opening the list is enough; q does not have to be opened again for its lookup to find
        // the row.
        QCOMPARE(q.field(QStringLiteral("KIND")).asString(), QStringLiteral("Private"));
        // Changes the text shown and not the stored value, which is still "1".
        q.field(QStringLiteral("FLAG")).onGetText = [](const Field& f) {
            return f.asString() == QLatin1String("1") ? QStringLiteral("Yes") : QStringLiteral("No");
        };
        QCOMPARE(q.field(QStringLiteral("FLAG")).displayText(), QStringLiteral("Yes"));
        // -0.001 rounds to zero pounds and pennies, and a zero must not be shown with a minus.
        q.field(QStringLiteral("FEE")).setCurrency(true);
        QVERIFY(!q.field(QStringLiteral("FEE")).displayText().contains(QLatin1Char('-')));
        q.next();
        // The list has no row for '0', so the lookup is null and not an error.
        QVERIFY(q.field(QStringLiteral("KIND")).isNull());
        // A null amount is shown as nothing, not as 0.00.
        QCOMPARE(q.field(QStringLiteral("FEE")).displayText(), QString());
        // One rounding for money everywhere: a cell shows what a box shows.
        scratch->exec(QStringLiteral("update PEOPLE set FEE = 1.005 where ID = 2"));
        // The row was read before the update, so it has to be read again; first() is not needed,
        // as the open begins at row 1.
        q.reopen();
        q.next();
        q.field(QStringLiteral("FEE")).setCurrency(true);
        QCOMPARE(q.field(QStringLiteral("FEE")).displayText(), ui::formatMoney(1.005));
        // As a double 1.005 lies a little below its decimal value and would round down to 100
        // pennies. The shared rounding gives 101.
        QCOMPARE(q.field(QStringLiteral("FEE")).displayText(), Money::fromPennies(101).toString());
    }

    void endingFromACloseHookAndDuringUnwinding()
    {
        Transaction own(conn());
        Query q(conn(), &own);
        q.setSQL(QStringLiteral("select ID from PEOPLE"));
        // A dataset that commits its own transaction when it closes, as the
        // saved grid filters do: the commit that closes it must not break.
        q.afterClose = [&own](Query&) {
            // A commit made from inside another commit would end the transaction twice, hence the
            // question whether it is still active.
            if (own.active())
                own.commit();
        };
        own.start();
        q.open();
        // The commit closes q, whose hook runs in the middle of it.
        own.commit();
        QVERIFY(!own.active());
        own.start();
        q.open();
        // The same hook during a rollback: it must not turn the rollback into a commit.
        own.rollback();
        QVERIFY(!own.active());

        try {
            Transaction local(conn());
            Query ins(conn(), &local);
            ins.setSQL(QStringLiteral("insert into PEOPLE (ID) values (9)"));
            ins.execSQL();
            // A standard exception and not a database error: the unwinding decides, not the kind
            // of exception.
            throw std::runtime_error("the work failed half way");
        } catch (const std::runtime_error&) {
        }
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 0);  // rolled back, not committed
    }

    void rowsChangedByAnotherStation()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME) values (1, 'Ann')"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        q.setModifySQL(QStringLiteral("update PEOPLE set NAME = :NAME where ID = :OLD_ID"));
        q.setDeleteSQL(QStringLiteral("delete from PEOPLE where ID = :OLD_ID"));
        q.open();
        // Takes the row away while q still shows it.
        scratch->exec(QStringLiteral("delete from PEOPLE where ID = 1"));
        q.edit();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Anne"));
        try {
            q.post();
            QFAIL("an edit of a deleted row was reported as saved");
        } catch (const Error& e) {
            // The update finds no row to change. That is reported as an error, or the user would
            // believe the edit was saved.
            QCOMPARE(e.message(), QStringLiteral("The record was changed or deleted by another user"));
        }
        // The failed post leaves the row in its edit, which has to end before the row can be
        // removed.
        q.cancel();
        // A delete that finds no row is refused in the same way.
        QVERIFY_THROWS_EXCEPTION(Error, q.remove());
    }

    void fieldsFollowAnotherPracticesColumns()
    {
        TempDatabase other(TempDatabase::Kind::Scratch);
        // The same two columns in the other order: a field that remembered its position would now
        // give the ID for the NAME.
        other.exec(QStringLiteral("create table PEOPLE (NAME varchar(10), ID integer not null primary key)"));
        other.exec(QStringLiteral("insert into PEOPLE (NAME, ID) values ('Other', 5)"));
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME) values (1, 'First')"));
        Query q(conn());
        q.setSQL(QStringLiteral("select * from PEOPLE"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("First"));
        // The second database gives up its own connection before conn() attaches to the file.
        other.connection().close();
        conn().close();
        // The name is changed while the connection is closed and takes effect at the next open().
        conn().setDatabaseName(other.path());
        conn().open();
        // The same Query object with unchanged text, so its fields have to be matched anew with
        // the columns by name.
        q.open();
        QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("Other"));
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 5);
    }

    void failedPreparationLeavesNoConnection()
    {
        conn().close();
        // The hook runs as part of open(). If it throws, the connection just made is closed again,
        // so nobody works on one that is half prepared.
        conn().afterConnect = [] { throw Error(QStringLiteral("not ready")); };
        QVERIFY_THROWS_EXCEPTION(Error, conn().open());
        QVERIFY(!conn().connected());
        // With the hook taken off the same object connects, so the failure has left nothing
        // behind.
        conn().afterConnect = nullptr;
        conn().open();
        QVERIFY(conn().connected());
    }

    void aServerThatNeverAnswersIsGivenUp()
    {
        QTcpServer silent;  // the system accepts for it; it never answers
        // With no port given the system picks a free one, and serverPort() tells which.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Connection station;
        // Host and port before the colon, the path of the database after it.
        station.setDatabaseName(QStringLiteral("127.0.0.1/%1:/practice.gdb").arg(silent.serverPort()));
        station.setConnectTimeout(1);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY_THROWS_EXCEPTION(Error, station.open());
        // Far above the timeout that was set, so a slow machine does not fail the test, yet short
        // enough to notice an endless wait.
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!station.connected());
    }

    void eventsReachTheGuiThread()
    {
        EventAlerter alerter(conn());
        QStringList received;
        alerter.onEvent = [&](const QString& name, int) { received << name; };
        alerter.setEvents({QStringLiteral("Diary_Updated"), QStringLiteral("Other")});
        // The names and the handler are in place before the registration starts.
        alerter.registerEvents();
        QTest::qWait(200);  // the first delivery only reports the counts as they stand
        scratch->exec(QStringLiteral("execute block as begin post_event 'Diary_Updated'; end"));
        // This macro runs the event loop while it waits, which the handler needs to be called at
        // all. A plain comparison would be made before the event arrives.
        QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{QStringLiteral("Diary_Updated")}, 5000);
        scratch->exec(QStringLiteral("execute block as begin post_event 'Diary_Updated'; end"));
        // A second arrival shows that the registration is renewed after the first.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 5000);
        // The handler writes to a local of this test, so the registration ends before that local
        // does.
        alerter.unregisterEvents();
    }

    // A window chains its handler onto a shared dataset's hook: the owner's
    // handler stays, and replacing it by assignment is refused.
    void hooksChainAndNeverReplaceTheOwners()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (1)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE"));
        QStringList calls;
        q.afterOpen = [&](Query&) { calls << QStringLiteral("module"); };
        // A plain assignment would silently drop the handler of the module, so a second one
        // throws.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, q.afterOpen = [&](Query&) { calls << QStringLiteral("window"); });
        {
            QObject window;
            // The handler is tied to the object given with it and is removed when that object is
            // destroyed.
            q.afterOpen.add(&window, [&](Query&) { calls << QStringLiteral("window"); });
            q.open();
            // The owner's handler runs first, then the added ones.
            QCOMPARE(calls, (QStringList{"module", "window"}));
        }
        calls.clear();
        q.reopen();  // the window is gone, and its handler with it
        QCOMPARE(calls, QStringList{"module"});
        q.beforePost = [](Query&) {};
        q.beforePost = nullptr;  // the owner clears its own
        // A hook without handlers tests as false.
        QVERIFY(!q.beforePost);
    }

    // The row current at a close is current again at the next open, before
    // afterOpen runs; a row gone leaves the first row, or the last.
    void keepsTheRowByKeyAcrossCloseAndOpen()
    {
        for (int id = 1; id <= 5; ++id)
            scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (%1)").arg(id));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE order by ID"));
        // On closing, the value of this column in the current row is remembered and looked for at
        // the next open.
        q.setKeepRowKey(QStringLiteral("ID"));
        QVariant seenAtOpen;
        int scrolls = 0;
        q.afterOpen = [&](Query& d) { seenAtOpen = d.field(QStringLiteral("ID")).value(); };
        q.afterScroll = [&](Query&) { ++scrolls; };
        q.open();
        // ID 4 is the fourth row, number 3 counted from 0.
        QVERIFY(q.locate(QStringLiteral("ID"), {4}));
        scratch->transaction().commit();  // closes it
        // The scrolls of the first open and of the search are put aside, so that the reopening is
        // counted alone.
        scrolls = 0;
        q.open();
        // The kept row is current before afterOpen runs, so a hook that fills a window reads the
        // right one.
        QCOMPARE(seenAtOpen.toInt(), 4);
        QCOMPARE(q.currentRow(), 3);
        QVERIFY(q.keptRowFound());
        QCOMPARE(scrolls, 1);  // one scroll, to the kept row itself

        q.close();
        scratch->exec(QStringLiteral("delete from PEOPLE where ID = 4"));
        q.open();
        QVERIFY(!q.keptRowFound());
        // Without another choice the first row takes the place of one that is gone.
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 1);

        q.close();
        q.setKeepRowKey(QStringLiteral("ID"), Query::KeptRowGone::Last);
        // Replaces what the close had remembered, which was row 1, so a row can be made current
        // that was not current before.
        q.setKeptKey(2);  // a row another window added
        q.open();
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 2);
        q.close();
        // With no key there is nothing to find, so the setting for a row that is gone applies and
        // the last row, ID 5, is taken.
        q.setKeptKey({});
        q.open();
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 5);
    }

    // A commit posts what the user typed; a rollback cancels it; a post that
    // is refused stops the commit with nothing committed.
    void commitPostsPendingEditsAndRollbackCancelsThem()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME) values (1, 'Ann')"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        q.setModifySQL(QStringLiteral("update PEOPLE set NAME = :NAME where ID = :OLD_ID"));
        q.setInsertSQL(QStringLiteral("insert into PEOPLE (ID, NAME) values (:ID, :NAME)"));
        q.open();
        // An open dataset that is merely shown has nothing to save.
        QVERIFY(!scratch->transaction().hasPendingEdits());
        q.append();  // untouched: not pending, and dropped by the commit
        QVERIFY(!q.hasPendingEdits());
        q.cancel();
        q.edit();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Anne"));
        QVERIFY(q.hasPendingEdits());
        // The transaction asks the datasets bound to it, so one question covers the edits of all
        // of them.
        QVERIFY(scratch->transaction().hasPendingEdits());
        // The edit was not posted by hand: the commit posts it first and then saves.
        scratch->transaction().commit();
        // Read in another transaction, so the value is really committed.
        QCOMPARE(nameOf(1), QStringLiteral("Anne"));

        q.open();
        q.edit();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Annie"));
        scratch->transaction().rollback();
        // The rollback closes the dataset as a commit does, and the edit goes with it.
        QCOMPARE(q.state(), DatasetState::Inactive);
        QCOMPARE(nameOf(1), QStringLiteral("Anne"));

        q.open();
        q.append();
        q.field(QStringLiteral("ID")).setValue(1);  // the key is taken: the database refuses the row
        QVERIFY_THROWS_EXCEPTION(Error, scratch->transaction().commit());
        // The post failed before the commit itself, so the transaction is still open and the
        // user's work is not lost.
        QVERIFY(scratch->transaction().active());
        QCOMPARE(q.state(), DatasetState::Insert);  // still there for the user to mend
        q.beforePost = [](Query&) { throw Abort(); };
        // post() turns an Abort into false, but a commit passes it on; otherwise its caller would
        // think the data had been saved.
        QVERIFY_THROWS_EXCEPTION(Abort, scratch->transaction().commit());
        QVERIFY(scratch->transaction().active());
    }

    // The unit of work: committed, or the message shown and rolled back; the
    // lists reopened either way.
    void transactionScopeCommitsOrRollsBackAndReopens()
    {
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE"));
        Query ins(conn());
        ins.setSQL(QStringLiteral("insert into PEOPLE (ID) values (:ID)"));
        int reopened = 0;
        // Opens the list again after the commit or rollback has closed it, and counts how often it
        // was asked to.
        const auto reopen = [&] {
            ++reopened;
            q.open();
        };
        // Returns true once the work is committed. The reopening comes after the commit, so the
        // list shows the new row.
        QVERIFY(runInTransaction(
            scratch->transaction(),
            [&] {
                ins.setParam(QStringLiteral("ID"), 1);
                ins.execSQL();
            },
            reopen));
        QCOMPARE(reopened, 1);
        QVERIFY(q.isOpen());
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 1);

        kxtest::ScriptedDialogs dialogs;
        // The expected box is announced before the work runs, because it is shown and answered
        // inside runInTransaction.
        dialogs.expect(ui::BoxKind::Info, TextMatch::startsWith(QStringLiteral("violation of PRIMARY")));
        QVERIFY(!runInTransaction(
            scratch->transaction(),
            [&] {
                // This insert succeeds and the one after it breaks the key, so the count of 1
                // further down shows that both were undone.
                ins.setParam(QStringLiteral("ID"), 2);
                ins.execSQL();
                ins.setParam(QStringLiteral("ID"), 1);
                ins.execSQL();
            },
            reopen));
        QCOMPARE(reopened, 2);
        QVERIFY(q.isOpen());
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 1);  // the first insert went too

        {
            // This class rolls back when it is left without a commit, unlike a plain Transaction,
            // which commits. The reopening happens in either case.
            TransactionScope scope(scratch->transaction(), reopen);
            ins.setParam(QStringLiteral("ID"), 3);
            ins.execSQL();
            // left without a commit: rolled back
        }
        QCOMPARE(reopened, 3);
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 1);
        // Works without pending changes too: the commit closes the list and the callback opens it
        // again.
        QVERIFY(commitAndReopen(scratch->transaction(), reopen));
        QCOMPARE(reopened, 4);
    }

    // A dataset or procedure that outlives the transaction it names is told
    // so (under AddressSanitizer this used freed memory).
    void queryOutlivingItsTransactionHasNone()
    {
        Query q(conn());
        StoredProc p(conn());
        p.setProcedureName(QStringLiteral("ADD_PERSON"));
        {
            // Ends before the query and the procedure that name it; its destructor closes q and
            // takes itself out of both.
            Transaction own(conn());
            q.setTransaction(&own);
            p.setTransaction(&own);
            q.setSQL(QStringLiteral("select ID from PEOPLE"));
            q.open();
        }
        QVERIFY(!q.isOpen());
        // The query does not fall back to the connection's default: work meant for one transaction
        // would otherwise end up in another without notice.
        QVERIFY_THROWS_EXCEPTION(Error, q.open());
        QVERIFY_THROWS_EXCEPTION(Error, p.execProc());
        // Named and gone before its first use.
        auto early = std::make_unique<Transaction>(conn());
        // The query knows its transaction from the start, not just from its first open, so it has
        // to be told in this case too.
        Query unused(conn(), early.get());
        unused.setSQL(QStringLiteral("select ID from PEOPLE"));
        early.reset();
        QVERIFY_THROWS_EXCEPTION(Error, unused.open());
        {
            // The connection's default is cleared in the same way when the transaction behind it
            // is destroyed.
            auto lost = std::make_unique<Transaction>(conn());
            conn().setDefaultTransaction(lost.get());
        }
        QCOMPARE(conn().defaultTransaction(), nullptr);
        Query unbound(conn());
        unbound.setSQL(QStringLiteral("select ID from PEOPLE"));
        // No transaction of its own and no default leaves nothing to run in, and that is an error.
        QVERIFY_THROWS_EXCEPTION(Error, unbound.open());
        // The later steps need a default again.
        conn().setDefaultTransaction(&scratch->transaction());
        q.setTransaction(nullptr);  // the connection's default again
        q.open();
        QVERIFY(q.isOpen());
    }

    // A new row numbered by the database has its key at once: it can be
    // read again, edited and deleted without reopening.
    void generatedInsertReturnsTheKey()
    {
        // Numbers a row only if it comes without a key, so rows inserted with an ID of their own
        // keep it.
        scratch->exec(QStringLiteral(
            "create trigger PEOPLE_ID for PEOPLE before insert as begin "
            "if (new.ID is null) then new.ID = gen_id(GEN_PEOPLE, 1); end"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        // Builds the statements for the table from its key and columns and hands them to the
        // query.
        applyUpdateSql(q, updateSqlFor(QStringLiteral("PEOPLE"), QStringLiteral("ID"), {QStringLiteral("NAME")},
                                       {QStringLiteral("NAME")}));
        q.open();
        q.append();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Ann"));
        QVERIFY(q.post());
        // The generator's first value, given back by the insert itself. The program never set the
        // ID.
        QCOMPARE(q.field(QStringLiteral("ID")).asInteger(), 1);
        // The edit and the delete that follow find their row by the key just received; with a null
        // key they would match nothing.
        q.edit();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Anne"));
        QVERIFY(q.post());
        QVERIFY(q.remove());
        scratch->transaction().commit();
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 0);

        // An insert that gives no key back cannot be read again.
        q.close();
        // Replaces the built insert with one that returns nothing, while the refresh by ID
        // remains. The new key is unknown, so the post fails rather than show a row that cannot be
        // found.
        q.setInsertSQL(QStringLiteral("insert into PEOPLE (NAME) values (:NAME)"));
        q.open();
        q.append();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Bob"));
        QVERIFY_THROWS_EXCEPTION(Error, q.post());
        Query handWritten(conn());
        handWritten.setSQL(QStringLiteral("select ID, NAME from PEOPLE"));
        handWritten.setInsertSQL(QStringLiteral("insert into PEOPLE (NAME) values (:NAME)"));
        // The same with statements written by hand: a refresh that needs ID after an insert that
        // does not give it.
        handWritten.setRefreshSQL(QStringLiteral("select ID, NAME from PEOPLE where ID = :ID"));
        handWritten.open();
        handWritten.append();
        handWritten.field(QStringLiteral("NAME")).setValue(QStringLiteral("Cy"));
        QVERIFY_THROWS_EXCEPTION(Error, handWritten.post());
    }

    // Only the fields changed in an edit are written: a blob nobody touched
    // is neither read nor written again, and stays as it is.
    void editWritesOnlyWhatChanged()
    {
        // Three megabytes, so that reading or writing it for nothing would matter.
        const QByteArray picture(3 * 1024 * 1024, 'p');
        Query ins(conn());
        ins.setSQL(QStringLiteral("insert into PEOPLE (ID, NAME, PHOTO, FEE) values (1, 'Ann', :PHOTO, 10)"));
        ins.setParam(QStringLiteral("PHOTO"), picture);
        ins.execSQL();
        scratch->transaction().commit();
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME, FEE, PHOTO from PEOPLE"));
        const QStringList columns{QStringLiteral("NAME"), QStringLiteral("FEE"), QStringLiteral("PHOTO")};
        applyUpdateSql(q, updateSqlFor(QStringLiteral("PEOPLE"), QStringLiteral("ID"), columns, columns));
        q.open();
        q.edit();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Anne"));
        q.field(QStringLiteral("FEE")).setValue(10.0);  // its own value: no change
        // If the post wrote FEE as well, it would put 10 back over this 11. As the edit did not
        // change FEE, the update is no conflict either.
        scratch->exec(QStringLiteral("update PEOPLE set FEE = 11"));  // another station meanwhile
        QVERIFY(q.post());
        scratch->transaction().commit();
        Query check(conn());
        check.setSQL(QStringLiteral("select NAME, FEE, PHOTO from PEOPLE"));
        check.open();
        QCOMPARE(check.field(QStringLiteral("NAME")).asString(), QStringLiteral("Anne"));
        // The other station's value survives next to our new NAME.
        QCOMPARE(check.field(QStringLiteral("FEE")).asFloat(), 11.0);
        QCOMPARE(check.field(QStringLiteral("PHOTO")).asBytes(), picture);
    }

    // A blob changed in an edit is checked like any other column: a note or
    // picture another station saved meanwhile is refused, not written over;
    // one still as read is written, whether this station read it or not.
    void changedBlobsAreChecked_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("read");       // read here before the edit
        QTest::addColumn<bool>("elsewhere");  // changed by another station meanwhile
        QTest::newRow("note changed elsewhere") << "NOTES" << true << true;
        QTest::newRow("picture changed elsewhere") << "PHOTO" << true << true;
        // The blob was never fetched here, and still a change by someone else has to be noticed.
        QTest::newRow("unread note changed elsewhere") << "NOTES" << false << true;
        QTest::newRow("note as read") << "NOTES" << true << false;
        QTest::newRow("picture never read") << "PHOTO" << false << false;
    }
    void changedBlobsAreChecked()
    {
        QFETCH(QString, column);
        QFETCH(bool, read);
        QFETCH(bool, elsewhere);
        const bool note = column == QLatin1String("NOTES");
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NOTES, PHOTO) values (1, 'first note', x'0102')"));
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NOTES, PHOTO from PEOPLE"));
        const QStringList columns{QStringLiteral("NOTES"), QStringLiteral("PHOTO")};
        applyUpdateSql(q, updateSqlFor(QStringLiteral("PEOPLE"), QStringLiteral("ID"), columns, columns));
        q.open();
        // Asking for the bytes fetches the blob; rows with false leave it unread until the post.
        if (read)
            QVERIFY(!q.field(column).asBytes().isEmpty());
        // The same content that the update further down writes, so the final comparison can tell
        // whose version is in the table.
        const QByteArray theirs = note ? QByteArray("their note") : QByteArray("\x09\x09", 2);
        const QByteArray mine = note ? QByteArray("my note") : QByteArray("\x07", 1);
        q.edit();
        q.field(column).setValue(mine);
        if (elsewhere) {
            scratch->exec(note ? QStringLiteral("update PEOPLE set NOTES = 'their note'")
                               : QStringLiteral("update PEOPLE set PHOTO = x'0909'"));
            try {
                q.post();
                QFAIL("a blob another station changed was written over");
            } catch (const Error& e) {
                QCOMPARE(e.message(), QStringLiteral("The record was changed or deleted by another user"));
            }
            // The refused edit stays open, and cancelling it returns the row to browsing, so the
            // commit below has nothing to post.
            QCOMPARE(q.state(), DatasetState::Edit);
            q.cancel();
        } else {
            QVERIFY(q.post());
        }
        q.transaction().commit();
        // A fresh transaction and query read the table, not what q remembers.
        Transaction t(conn());
        Query check(conn(), &t);
        check.setSQL(QStringLiteral("select %1 from PEOPLE").arg(column));
        check.open();
        // The other station's content stays where there was a conflict; ours is there where there
        // was none.
        QCOMPARE(check.fieldAt(0).asBytes(), elsewhere ? theirs : mine);
    }

    // A hand-written modify statement that names a blob gives it back by
    // its id: the database keeps the blob, the program never reads it.
    void unreadBlobsGoBackByTheirId()
    {
        Query ins(conn());
        ins.setSQL(QStringLiteral("insert into PEOPLE (ID, NOTES) values (1, :NOTES)"));
        ins.setParam(QStringLiteral("NOTES"), QStringLiteral("a long note"));
        ins.execSQL();
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME, NOTES from PEOPLE"));
        // NOTES is named although the edit leaves it alone, so the statement needs some value for
        // it; a null here would erase the note.
        q.setModifySQL(QStringLiteral("update PEOPLE set NAME = :NAME, NOTES = :NOTES where ID = :OLD_ID"));
        q.open();
        q.edit();
        q.field(QStringLiteral("NAME")).setValue(QStringLiteral("Ann"));
        QVERIFY(q.post());
        scratch->transaction().commit();
        q.open();
        QCOMPARE(q.field(QStringLiteral("NOTES")).asString(), QStringLiteral("a long note"));
    }

    void parametersAreStrict()
    {
        StoredProc p(conn());
        p.setProcedureName(QStringLiteral("ADD_PERSON"));
        p.setParam(QStringLiteral("ID"), 1);
        // The procedure's names have not been asked for yet, so the wrong one is found when
        // execProc() compares them.
        p.setParam(QStringLiteral("NAEM"), QStringLiteral("typo"));
        QVERIFY_THROWS_EXCEPTION(Error, p.execProc());  // before: ran with a null name
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 0);
        p.clearParams();
        // The failed run has fetched the names, so the same mistake is now refused at once.
        QVERIFY_THROWS_EXCEPTION(Error, p.setParam(QStringLiteral("NAEM"), QStringLiteral("typo")));

        Query q(conn());
        q.setSQL(QStringLiteral("select count(*) as N from PEOPLE where ID = :ID"));
        QVERIFY_THROWS_EXCEPTION(Error, q.open());  // never given a value
        // A null given on purpose counts as a value, unlike a parameter never set. Nothing equals
        // null in SQL, so the count is 0.
        q.setParam(QStringLiteral("ID"), QVariant());
        q.open();
        QCOMPARE(q.field(QStringLiteral("N")).asInteger(), 0);

        // Values that stand for no value go as null.
        Query ins(conn());
        ins.setSQL(QStringLiteral("insert into PEOPLE (ID, BORN, SEEN, FEE) values (1, :BORN, :SEEN, :FEE)"));
        // There is no 30 February, so the QDate is invalid and stands for no date.
        ins.setParam(QStringLiteral("BORN"), QDate(2024, 2, 30));
        ins.setParam(QStringLiteral("SEEN"), QDateTime());
        // A blank text for a number means an empty box and is not read as 0.
        ins.setParam(QStringLiteral("FEE"), QStringLiteral(" "));
        ins.execSQL();
        Query check(conn());
        check.setSQL(QStringLiteral("select BORN, SEEN, FEE from PEOPLE"));
        check.open();
        QVERIFY(check.field(QStringLiteral("BORN")).isNull());
        QVERIFY(check.field(QStringLiteral("SEEN")).isNull());
        QVERIFY(check.field(QStringLiteral("FEE")).isNull());
    }

    // The input layout is made once for a statement run again and again,
    // and again only when a value needs another (a longer text).
    void inputLayoutMadeOncePerStatement()
    {
        // This class takes the text with question marks and the names in their order, the form
        // parseNamedParams produces.
        detail::Statement insert(conn(), QStringLiteral("insert into PEOPLE (ID, NAME, FEE) values (?, ?, ?)"),
                                 {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("FEE")});
        Transaction& t = scratch->transaction();
        // A Statement does not start its transaction by itself as a Query does.
        t.ensureStarted();
        for (int i = 0; i < 50; ++i) {
            // Names of 0 to 9 characters, whole numbers and fractions: values that differ from run
            // to run but fit one layout.
            const QVariantList values{i, QString(i % 10, QLatin1Char('x')), i * 1.5};
            // The values are asked for by position, one call for each question mark.
            insert.execute(t, [&](int position, const QString&) { return values[position]; });
        }
        QCOMPARE(insert.inputLayoutsMade(), 1);
        t.commit();
        QCOMPARE(countRows(QStringLiteral("PEOPLE")), 50);
    }

    // A statement let go stays prepared on its connection for the next of
    // its text (the next window of a kind), one user at a time; a change of
    // the metadata, and closing the connection, let go of what is kept.
    void statementsStayPreparedForTheNextOfTheirText()
    {
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME) values (1, 'Ann')"));
        scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME) values (2, 'Bob')"));
        const QString sql = QStringLiteral("select * from PEOPLE where ID = ?");
        Transaction& t = scratch->transaction();
        t.ensureStarted();
        quint64 first = 0;
        {
            detail::Statement made(conn(), sql, {QStringLiteral("ID")});
            made.prepare(t);
            // The number tells one preparation from another. It is kept so that later statements
            // can be compared with it.
            first = made.preparation();
        }
        {
            detail::Statement again(conn(), sql, {QStringLiteral("ID")});
            again.prepare(t);
            // The block above let its statement go, and this one with the same text took it over.
            QCOMPARE(again.preparation(), first);
            // Two users of one prepared statement would disturb each other's result, so the second
            // gets a preparation of its own.
            detail::Statement beside(conn(), sql, {QStringLiteral("ID")});
            beside.prepare(t);
            QVERIFY(beside.preparation() != first);  // the kept one is in use
        }

        // Returns the name and the number of columns; the count shows whether "select *" still has
        // the old shape.
        const auto nameOfRow = [&](int id) {
            Query q(conn());
            q.setSQL(QStringLiteral("select * from PEOPLE where ID = :ID"));
            q.setParam(QStringLiteral("ID"), id);
            q.open();
            return QStringList{q.field(QStringLiteral("NAME")).asString(), QString::number(q.fieldCount())};
        };
        QCOMPARE(nameOfRow(1), (QStringList{QStringLiteral("Ann"), QStringLiteral("8")}));
        QCOMPARE(nameOfRow(2), (QStringList{QStringLiteral("Bob"), QStringLiteral("8")}));
        // The statements have to be out of use before the table can be altered.
        t.commit();
        scratch->exec(QStringLiteral("alter table PEOPLE add EXTRA integer"));
        // Nine columns where there were eight: the kept statement was prepared for the old table
        // and had to be dropped.
        QCOMPARE(nameOfRow(2), (QStringList{QStringLiteral("Bob"), QStringLiteral("9")}));

        conn().close();
        conn().open();
        // Closing the connection ended the transaction as well, so it is started again.
        t.ensureStarted();
        detail::Statement reconnected(conn(), sql, {QStringLiteral("ID")});
        reconnected.prepare(t);
        QVERIFY(reconnected.preparation() != first);
        QCOMPARE(nameOfRow(1).first(), QStringLiteral("Ann"));
    }

    // Each open or execution is one statement run, each row one fetch, and
    // a statement taken up still prepared is not prepared again.
    void statementsRunAndRowsFetchedAreCounted()
    {
        for (int id = 1; id <= 3; ++id)
            scratch->exec(QStringLiteral("insert into PEOPLE (ID, NAME) values (%1, 'P')").arg(id));
        // The counters keep running, so the work is measured by the difference before and after
        // it.
        const auto countsOf = [&](const std::function<void()>& work) {
            const StatementCounts before = statementCounts();
            work();
            return statementCounts() - before;
        };
        const auto readAll = [&] {
            Query q(conn());
            q.setSQL(QStringLiteral("select * from PEOPLE where ID >= :ID"));
            q.setParam(QStringLiteral("ID"), 1);
            q.open();
            QCOMPARE(q.recordCount(), 3);
        };
        // The figures are preparations, runs and rows fetched. The attempt that finds the end of
        // the result is not counted as a row.
        QCOMPARE(countsOf(readAll), (StatementCounts{1, 1, 3}));
        // The first query has let its statement go, so this one runs without a preparation.
        QCOMPARE(countsOf(readAll), (StatementCounts{0, 1, 3}));
        // An insert fetches nothing. Its text is new, so it has to be prepared.
        QCOMPARE(countsOf([&] {
                     Query insert(conn());
                     insert.setSQL(QStringLiteral("insert into PEOPLE (ID, NAME) values (:ID, 'Dee')"));
                     insert.setParam(QStringLiteral("ID"), 4);
                     insert.execSQL();
                 }),
                 (StatementCounts{1, 1, 0}));
    }

    void eventAlerterSurvivesAThrowingHandler()
    {
        EventAlerter alerter(conn());
        int received = 0;
        alerter.onEvent = [&](const QString&, int) {
            ++received;
            // The exception must not end the event handling, or later events would be lost.
            throw Error(QStringLiteral("the handler failed"));
        };
        alerter.setEvents({QStringLiteral("Diary_Updated")});
        alerter.registerEvents();
        // Lets the first delivery pass, which only reports the counts as they stand.
        QTest::qWait(200);
        scratch->exec(QStringLiteral("execute block as begin post_event 'Diary_Updated'; end"));
        QTRY_COMPARE_WITH_TIMEOUT(received, 1, 5000);
        scratch->exec(QStringLiteral("execute block as begin post_event 'Diary_Updated'; end"));
        QTRY_COMPARE_WITH_TIMEOUT(received, 2, 5000);  // still registered
        QVERIFY(alerter.registered());
    }

    void forwardOnlyHoldsOneRowAndCopiesRows()
    {
        scratch->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 3000) do begin "
            "insert into PEOPLE (ID, NAME, NOTES) values (:i, 'n' || :i, 'note ' || :i); "
            "i = i + 1; end end"));
        Query photo(conn());
        // Matches the IDs 0, 1000 and 2000, so three rows carry a picture and the others have
        // null.
        photo.setSQL(QStringLiteral("update PEOPLE set PHOTO = :PHOTO where mod(ID, 1000) = 0"));
        photo.setParam(QStringLiteral("PHOTO"), QByteArray(32000, 'x'));
        photo.execSQL();
        scratch->transaction().commit();
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, NAME, NOTES, PHOTO from PEOPLE order by ID"));
        // Set before the open: each row then replaces the one before, which keeps long runs small
        // in memory.
        q.setForwardOnly(true);
        int scrolls = 0;
        q.afterScroll = [&](Query&) { ++scrolls; };
        q.open();
        qint64 sum = 0;
        int rows = 0;
        // The loop starts without first(), which a forward-only query refuses; the open already
        // stands on the first row.
        for (; !q.eof(); q.next()) {
            sum += q.field(QStringLiteral("ID")).asInteger();
            // The blob is read while its row is the current one.
            QCOMPARE(q.field(QStringLiteral("NOTES")).asString(), QStringLiteral("note ") + QString::number(rows));
            QCOMPARE(q.fetchedCount(), 1);
            ++rows;
        }
        QCOMPARE(rows, 3000);
        // The sum of 0 to 2999 is 2999 * 3000 / 2 = 4498500, so no row was left out or read twice.
        QCOMPARE(sum, qint64(2999) * 3000 / 2);
        // Earlier rows are no longer held, so going back is an error.
        QVERIFY_THROWS_EXCEPTION(Error, q.prior());
        QVERIFY_THROWS_EXCEPTION(Error, q.first());

        // The rows, blobs and all, into another database.
        TempDatabase other(TempDatabase::Kind::Scratch);
        other.exec(QStringLiteral("create table COPY (ID integer, NAME varchar(10), NOTES blob sub_type text, "
                                  "PHOTO blob sub_type binary)"));
        // The copy starts from a closed source, so it covers the rows from the first one on.
        q.close();
        Query insert(other.connection());
        insert.setSQL(QStringLiteral("insert into COPY (ID, NAME, NOTES, PHOTO) values (:ID, :NAME, :NOTES, :PHOTO)"));
        QList<qint64> heard;
        // The columns are matched with the parameters by name. Returning true from the callback
        // lets the copy go on.
        QCOMPARE(copyRows(q, insert, [&](qint64 copied) { heard << copied; return true; }), 3000);
        // A report after each 1000 rows and one more at the end, hence 3000 twice.
        QCOMPARE(heard, (QList<qint64>{1000, 2000, 3000, 3000}));
        other.transaction().commit();
        Query check(other.connection());
        check.setSQL(QStringLiteral("select count(*) as N, sum(char_length(NOTES)) as L, sum(octet_length(PHOTO)) as P "
                                    "from COPY"));
        check.open();
        QCOMPARE(check.field(QStringLiteral("N")).asInteger(), 3000);
        // Three pictures of 32000 bytes each arrived whole.
        QCOMPARE(check.field(QStringLiteral("P")).asInteger(), 3 * 32000);
    }

    // Reports and runs read rows where they are: no scroll hooks, the
    // current row stays, lookups and calculated fields are there.
    void readingRowsWithoutMoving()
    {
        scratch->exec(QStringLiteral("create table KINDS (CODE varchar(1), LABEL varchar(20))"));
        scratch->exec(QStringLiteral("insert into KINDS values ('1', 'Private')"));
        // FLAG is ID modulo 2, so the 250 odd rows find "Private" in the list and the even ones
        // find nothing.
        scratch->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 500) do begin "
            "insert into PEOPLE (ID, FLAG, FEE) values (:i, mod(:i, 2), :i); i = i + 1; end end"));
        Query kinds(conn());
        kinds.setSQL(QStringLiteral("select * from KINDS"));
        kinds.open();
        Query q(conn());
        q.setSQL(QStringLiteral("select ID, FLAG, FEE from PEOPLE order by ID"));
        q.addLookupField(QStringLiteral("KIND"), QStringLiteral("FLAG"), kinds, QStringLiteral("CODE"),
                         QStringLiteral("LABEL"));
        q.addCalculatedField(QStringLiteral("DOUBLED"), FieldType::Float);
        q.onCalcFields = [](Query& d) {
            d.field(QStringLiteral("DOUBLED")).setValue(d.field(QStringLiteral("FEE")).asFloat() * 2);
        };
        int scrolls = 0;
        q.afterScroll = [&](Query&) { ++scrolls; };
        q.open();
        // The open itself scrolls, and only the reading below is to be counted.
        scrolls = 0;
        QSignalSpy moves(&q, &Query::currentRowChanged);
        int privates = 0;
        double doubled = 0;
        // Visits the rows through a RowRef and leaves the current row where it is. Returning true
        // asks for the next one.
        q.forEachRow([&](const RowRef& row) {
            privates += row.value(QStringLiteral("KIND")) == QStringLiteral("Private");
            doubled += row.value(QStringLiteral("DOUBLED")).toDouble();
            return true;
        });
        QCOMPARE(privates, 250);
        // Twice the sum of 0 to 499, which is 499 * 500 = 249500.
        QCOMPARE(doubled, 499.0 * 500);
        // Row 7 has ID 7, an odd number, so its FLAG is '1'.
        QCOMPARE(q.rowAt(7).value(QStringLiteral("KIND")).toString(), QStringLiteral("Private"));
        QCOMPARE(q.valueAt(7, q.field(QStringLiteral("KIND")).index()).toString(), QStringLiteral("Private"));
        QCOMPARE(scrolls, 0);
        QCOMPARE(moves.count(), 0);
        // Still on the first row, where the open had put it.
        QCOMPARE(q.currentRow(), 0);
    }

    // Lookups find their row through an index of the list, which follows
    // the list's edits.
    void lookupsFollowTheirListsEdits()
    {
        scratch->exec(QStringLiteral("create table KINDS (CODE integer, LABEL varchar(20))"));
        // 2000 rows, with the one looked for at the end, the worst case for a search from the top.
        scratch->exec(QStringLiteral(
            "execute block as declare i integer = 0; begin while (i < 2000) do begin "
            "insert into KINDS values (:i, 'kind ' || :i); i = i + 1; end end"));
        scratch->exec(QStringLiteral("insert into PEOPLE (ID) values (1999)"));
        Query kinds(conn());
        kinds.setSQL(QStringLiteral("select * from KINDS"));
        kinds.setModifySQL(QStringLiteral("update KINDS set CODE = :CODE, LABEL = :LABEL where CODE = :OLD_CODE"));
        kinds.open();
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE"));
        q.addLookupField(QStringLiteral("KIND"), QStringLiteral("ID"), kinds, QStringLiteral("CODE"),
                         QStringLiteral("LABEL"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("KIND")).asString(), QStringLiteral("kind 1999"));
        QVERIFY(kinds.locate(QStringLiteral("CODE"), {5}));
        kinds.edit();
        // Two rows now have the code 1999: the edited one, sixth in the list, and the old one at
        // the end. The edit is not posted yet and the lookup sees it all the same.
        kinds.field(QStringLiteral("CODE")).setValue(1999);
        kinds.field(QStringLiteral("LABEL")).setValue(QStringLiteral("renumbered"));
        QCOMPARE(q.field(QStringLiteral("KIND")).asString(), QStringLiteral("renumbered"));  // the first row of the key
    }

    // Setting the same text again keeps the statement prepared and the
    // fields as the window left them.
    void sameSqlKeepsThePreparedStatementAndLabels()
    {
        Query q(conn());
        const QString sql = QStringLiteral("select ID, NAME from PEOPLE");
        q.setSQL(sql);
        q.open();
        q.field(QStringLiteral("NAME")).setDisplayLabel(QStringLiteral("Name"));
        q.field(QStringLiteral("NAME")).setCurrency(true);
        // The address is kept to show that the reopened query has the very same Field object, so
        // pointers held by a window stay good.
        Field* name = &q.field(QStringLiteral("NAME"));
        // Closes the query, as a new text would, but keeps what had been prepared.
        q.setSQL(sql);
        QVERIFY(!q.isOpen());
        q.open();
        QCOMPARE(&q.field(QStringLiteral("NAME")), name);
        QCOMPARE(q.field(QStringLiteral("NAME")).displayLabel(), QStringLiteral("Name"));
        QVERIFY(q.field(QStringLiteral("NAME")).currency());
        // A different text, even with the same columns, makes the fields anew, and the label falls
        // back to the column name.
        q.setSQL(QStringLiteral("select NAME, ID from PEOPLE"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("NAME")).displayLabel(), QStringLiteral("NAME"));
    }

    // A statement running too long is stopped from another thread.
    void runningStatementCanBeCancelled()
    {
        Query q(conn());
        // Four copies of a system table without a condition: the count has to go through the
        // fourth power of its rows, far more than it can finish before the cancel.
        q.setSQL(QStringLiteral(
            "select count(*) as N from rdb$types a, rdb$types b, rdb$types c, rdb$types d"));
        // The main thread is held inside open(), so the cancel has to come from another one. The
        // wait gives the statement time to start.
        std::thread canceller([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            conn().cancelOperation();
        });
        QElapsedTimer timer;
        timer.start();
        try {
            q.open();
            QFAIL("the statement ran to its end");
        } catch (const Error& e) {
            // A cancel can be told from a real failure, so the program need not report it as one.
            QVERIFY2(e.isCancelled(), qPrintable(e.message()));
        }
        // The thread uses the connection, so it has to be finished before the test goes on with
        // it.
        canceller.join();
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(!q.isOpen());
        q.setSQL(QStringLiteral("select count(*) as N from PEOPLE"));
        q.open();  // the connection works on
        QCOMPARE(q.field(QStringLiteral("N")).asInteger(), 0);
    }

    // withOrderBy replaces the outermost order of a statement or adds one, and leaves the rest of
    // the text as it was.
    void sortOrderTexts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("ordered");
        QTest::newRow("plain") << "select * from T" << "select * from T order by 2";
        // The old order goes with both its columns, and so does the closing semicolon.
        QTest::newRow("own order") << "select * from T where A = :A order by B, C;"
                                   << "select * from T where A = :A order by 2";
        QTest::newRow("plan kept") << "select * from T plan (T index (X)) order by B"
                                   << "select * from T plan (T index (X)) order by 2";
        // The order inside the parentheses belongs to the subquery and stays; the new one goes to
        // the end.
        QTest::newRow("subquery's order") << "select a, (select first 1 b from u order by c) from T"
                                          << "select a, (select first 1 b from u order by c) from T order by 2";
        // The row limit has to follow the order, so the new order is put in before it.
        QTest::newRow("rows") << "select * from T order by A rows 10" << "select * from T order by 2 rows 10";
        QTest::newRow("literal") << "select 'order by' from T" << "select 'order by' from T order by 2";
        // The order of a union covers both halves, so it is replaced once at the end.
        QTest::newRow("union") << "select a from T union select a from U order by 1"
                               << "select a from T union select a from U order by 2";
    }
    void sortOrderTexts()
    {
        QFETCH(QString, sql);
        QFETCH(QString, ordered);
        // The "2" is the position of a column in the result, which SQL accepts in place of a name.
        QCOMPARE(withOrderBy(sql, QStringLiteral("2")), ordered);
    }

    // A script cut into statements: only at semicolons outside literals,
    // quoted names and comments, each line break a blank.
    void scriptStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        // The semicolons separate the statements and are not part of them.
        QTest::newRow("one a line") << "select * from config;\nselect * from sec;"
                                    << QStringList{"select * from config", "select * from sec"};
        // A carriage return with its line feed makes one blank, not two.
        QTest::newRow("line breaks are blanks") << "select *\nfrom\r\nconfig" << QStringList{"select * from config"};
        QTest::newRow("semicolon in a literal") << "insert into todo (whattodo) values ('a;b');"
                                                << QStringList{"insert into todo (whattodo) values ('a;b')"};
        // Inside a literal the line break is data and is kept.
        QTest::newRow("line break in a literal") << "update config set pracname = 'a\nb'"
                                                 << QStringList{"update config set pracname = 'a\nb'"};
        QTest::newRow("quoted name") << "select \"A;B\" from t" << QStringList{"select \"A;B\" from t"};
        // The line comment has to go: once line breaks are blanks, it would swallow the rest of
        // the statement. The block comment has an end of its own and stays.
        QTest::newRow("comments") << "select 1 /* ; */ from rdb$database -- x; y\n;"
                                  << QStringList{"select 1 /* ; */ from rdb$database"};
        // Blanks and comments alone do not make a statement, so nothing empty is sent to the
        // database.
        QTest::newRow("empty ones") << ";; ;\n/* only a comment */;" << QStringList{};
    }
    void scriptStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitStatements(script), statements);
    }

    // Corners of the types that the SQL window and the imports meet.
    void typeCorners()
    {
        scratch->exec(QStringLiteral(
            "create table CORNERS (ID integer, LABEL varchar(12) character set utf8 collate unicode_ci, "
            "FLAG boolean, AMOUNT numeric(18,4), SEEN timestamp)"));
        Query q(conn());
        q.setSQL(QStringLiteral("select * from CORNERS"));
        q.setInsertSQL(QStringLiteral(
            "insert into CORNERS (ID, LABEL, FLAG, AMOUNT, SEEN) values (:ID, :LABEL, :FLAG, :AMOUNT, :SEEN)"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("LABEL")).size(), 12);  // characters, collated or not
        q.append();
        q.field(QStringLiteral("ID")).setValue(1);
        q.field(QStringLiteral("FLAG")).setValue(true);
        // 01:30 on the morning the clocks go forward in Britain.
        q.field(QStringLiteral("SEEN")).setValue(QDateTime(QDate(2024, 3, 31), QTime(1, 30), Qt::UTC));
        QVERIFY(q.post());
        scratch->transaction().commit();
        // Written as SQL text, so the exact decimal reaches the column without passing through a
        // double.
        scratch->exec(QStringLiteral("update CORNERS set AMOUNT = 12345678901234.5678"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("FLAG")).asBoolean(), true);
        QCOMPARE(q.field(QStringLiteral("SEEN")).asDateTime().time(), QTime(1, 30));
        // Eighteen digits are more than a double holds, so the text has to come from the stored
        // whole number.
        QCOMPARE(q.field(QStringLiteral("AMOUNT")).asString(), QStringLiteral("12345678901234.5678"));
        // Money counts in ten-thousandths here, so the same digits appear without the point.
        QCOMPARE(q.field(QStringLiteral("AMOUNT")).asMoney().units(), Q_INT64_C(123456789012345678));
        Query find(conn());
        find.setSQL(QStringLiteral("select ID from CORNERS where SEEN = :SEEN"));
        // The value read is given back as a parameter. It finds its row only if reading and
        // writing treat the clock change alike.
        find.setParam(QStringLiteral("SEEN"), q.field(QStringLiteral("SEEN")).value());
        find.open();
        QVERIFY(!find.isEmpty());
    }

    void closingTheConnectionClosesEverything()
    {
        Query q(conn());
        q.setSQL(QStringLiteral("select ID from PEOPLE"));
        q.open();
        // Closes the datasets and ends the transaction, since neither can outlive the attachment.
        conn().close();
        QVERIFY(!q.isOpen());
        QVERIFY(!scratch->transaction().active());
        // An open does not reconnect by itself; that is left to whoever closed the connection.
        QVERIFY_THROWS_EXCEPTION(Error, q.open());
        conn().open();
        q.open();  // statements are prepared again on the new attachment
        QVERIFY(q.isOpen());
    }
};

// Event delivery and the message box need an application object with an event loop, which this
// macro sets up.
QTEST_MAIN(TestDb)
#include "tst_db.moc"
