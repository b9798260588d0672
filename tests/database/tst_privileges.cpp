// Every user of the server may use the practice, but for the rights and the
// procedures that act on the whole practice, which are kept for the
// administrator: the master's grants, the check a login meets, and the
// grants given to a practice that lacks them or has older ones.

#include "database/privileges.h"
#include "platform/db/query.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"
#include "support/temp_practice.h"

#include <QtTest>

using testing::TempPractice;

namespace {

// The practice opened by the embedded engine as a user who is not the administrator.
std::unique_ptr<db::Connection> asReception(const QString& path)
{
    auto c = std::make_unique<db::Connection>();
    c->setDatabaseName(path);
    c->setUserName(QStringLiteral("RECEPTION"));
    c->open();
    return c;
}

QStringList userTables(db::Connection& c)
{
    db::Transaction t(c);
    db::Query q(c, &t);
    q.setSQL(QStringLiteral("select trim(rdb$relation_name) as NAME from rdb$relations "
                            "where coalesce(rdb$system_flag, 0) = 0 order by 1"));
    QStringList names;
    for (q.open(); !q.eof(); q.next())
        names << q.field(QStringLiteral("NAME")).asString();
    return names;
}

}  // namespace

class TestPrivileges : public QObject {
    Q_OBJECT

private slots:
    void everyUserMayUseThePractice()
    {
        TempPractice practice;
        const QStringList tables = userTables(practice.connection());
        QVERIFY(tables.contains(QStringLiteral("PATPER")) && tables.contains(QStringLiteral("SEC")));
        practice.connection().close();

        auto reception = asReception(practice.path());
        QCOMPARE(schema::missingPrivileges(*reception), QString());
        db::Transaction t(*reception);
        for (const QString& table : tables) {
            db::Query read(*reception, &t);
            read.setSQL(QStringLiteral("select first 1 * from \"%1\"").arg(table));
            read.open();  // throws "no permission" when the grant is missing
        }
        // Writes that use generators, triggers, procedures and exceptions.
        db::Query write(*reception, &t);
        write.setSQL(QStringLiteral("insert into PHYSIO (SURNAME) values ('Kerr')"));
        write.execSQL();
        db::StoredProc resetgens(*reception, &t);
        resetgens.setProcedureName(QStringLiteral("RESETGENS"));
        resetgens.execProc();
        t.commit();
    }

    // Any tool a login uses: it reads the rights but cannot change them, nor
    // empty the practice. An older practice that let it gets the same
    // grants (as a restore gives them).
    void rightsAndTheWholePracticeAreKeptForTheAdministrator_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("olderPractice");
        const std::pair<const char*, const char*> statements[] = {
            {"giving rights", "update SEC set ATTRIBUTES = 511"},
            {"adding rights", "insert into SEC (USERNAME, ATTRIBUTES) values ('CLERK', 511)"},
            {"removing rights", "delete from SEC"},
            {"emptying the practice", "execute procedure CLEAR_PRACTICE"}};
        for (const bool older : {false, true}) {
            for (const auto& [name, sql] : statements)
                QTest::addRow("%s%s", name, older ? ", older practice" : "") << QString::fromLatin1(sql) << older;
        }
    }
    void rightsAndTheWholePracticeAreKeptForTheAdministrator()
    {
        QFETCH(QString, sql);
        QFETCH(bool, olderPractice);
        TempPractice practice;
        practice.exec(QStringLiteral("insert into SEC (USERNAME, ATTRIBUTES) values ('RECEPTION', 0)"));
        practice.exec(QStringLiteral("insert into PATPER (ACCNUMBER, SURNAME) values (1, 'Hale')"));
        if (olderPractice) {
            practice.exec(QStringLiteral("grant all on SEC to public"));
            practice.exec(QStringLiteral("grant execute on procedure CLEAR_PRACTICE to public"));
            schema::grantToPublic(practice.connection());
        }
        practice.connection().close();
        {
            auto reception = asReception(practice.path());
            QCOMPARE(schema::missingPrivileges(*reception), QString());
            QCOMPARE(testing::valueOf(*reception, QStringLiteral("select ATTRIBUTES from SEC")).toInt(), 0);
            db::Transaction t(*reception);
            db::Query refused(*reception, &t);
            refused.setSQL(sql);
            try {
                refused.execSQL();
                QFAIL("a login that is not the administrator did it");
            } catch (const db::Error& e) {
                QVERIFY2(e.message().contains(QLatin1String("no permission")), qPrintable(e.message()));
            }
        }
        practice.connection().open();  // the administrator may
        practice.exec(sql);
    }

    void aPracticeWithoutGrantsIsToldOnceAndGetsThem()
    {
        TempPractice practice;
        practice.exec(QStringLiteral("revoke all on PHYSIO from public"));
        practice.exec(QStringLiteral("revoke execute on procedure RESETGENS from public"));
        QCOMPARE(schema::missingPrivileges(practice.connection()), QString());  // the administrator may
        practice.connection().close();

        {
            auto reception = asReception(practice.path());
            const QString problem = schema::missingPrivileges(*reception);
            QVERIFY(problem.startsWith(QStringLiteral("The user RECEPTION has no permission")));
        }

        practice.connection().open();
        schema::grantToPublic(practice.connection());
        schema::grantToPublic(practice.connection());  // again: nothing changes, nothing fails
        practice.connection().close();
        auto reception = asReception(practice.path());
        QCOMPARE(schema::missingPrivileges(*reception), QString());
    }
};

QTEST_MAIN(TestPrivileges)
#include "tst_privileges.moc"
