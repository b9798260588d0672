// The database services of the Firebird server on loopback: its users,
// backup, restore, validation and the databases it has open.

#include "platform/db/query.h"
#include "platform/db/services.h"
#include "platform/db/transaction.h"
#include "support/server_users.h"
#include "support/temp_practice.h"

#include <QtTest>

using namespace db;
using testing::DropServerUser;
using testing::TempDatabase;
using testing::uniqueUserName;

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// Makes a new Services for each call, so a check written as admin() after a change doesn't depend
// on an object kept from before it.
Services admin() { return testing::serverAdmin(); }

// Walks the whole user list and compares names exactly, case included, so `userName` must be
// spelled as the server reports it. The tests use it beside user(name), which looks up a single
// user.
bool listed(const QString& userName)
{
    for (const ServerUser& u : admin().users()) {
        if (u.userName == userName)
            return true;
    }
    return false;
}

}  // namespace

// Each test works on a scratch database of its own, which this process creates and then closes so
// that the server can open it. Jobs go through admin(), or through a Services built with another
// login or host when the login itself is under test. station() supplies ordinary attachments. The
// server's user list is shared with other test processes, so the tests make users under unique
// names and look for those names only.
class TestServicesServer : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDatabase> scratch;

    // Opens the scratch database through the server as `user`.
    std::unique_ptr<Connection> station(const QString& user = QStringLiteral("SYSDBA"),
                                        const QString& password = testing::serverPassword())
    {
        // The caller owns the connection. A call whose result is dropped attaches and detaches
        // within the statement, which makes it a plain login check; a refused login throws Error.
        return testing::openThroughServer(scratch->path(), user, password);
    }

private slots:
    // Qt Test runs this before every test function and again for each data row, so no test sees
    // another's table or backup files.
    void init()
    {
        scratch = std::make_unique<TempDatabase>(TempDatabase::Kind::Scratch);
        scratch->exec(QStringLiteral("create table T (ID integer not null primary key, NAME varchar(20))"));
        // The one row is what later tests look for: 'one' after a restore, and a count of 1 after
        // a refused one.
        scratch->exec(QStringLiteral("insert into T values (1, 'one')"));
        // The table belongs to the login that created it; the grant opens it to the others.
        scratch->exec(QStringLiteral("grant all on T to public"));
        // The engine in this process and the server cannot share the file.
        scratch->connection().close();
    }
    void cleanup() { scratch.reset(); }

    void usersAreAddedReadChangedAndDeleted()
    {
        const QString name = uniqueUserName();
        // Declared before the user is added: a failed check returns from the test at once, and the
        // guard's destructor still runs then.
        const DropServerUser drop(name);
        admin().addUser({name, QStringLiteral("Rita"), QStringLiteral("M"), QStringLiteral("Reception")},
                        QStringLiteral("first1"));
        QVERIFY(listed(name));
        // Asked for in lower case, yet the record must come back with the name as it was added.
        std::optional<ServerUser> read = admin().user(name.toLower());
        QVERIFY(read);
        QCOMPARE(read->userName, name);
        QCOMPARE(read->firstName, QStringLiteral("Rita"));
        QCOMPARE(read->middleName, QStringLiteral("M"));
        QCOMPARE(read->lastName, QStringLiteral("Reception"));
        station(name, QStringLiteral("first1"));  // the new user logs in

        // Names alone: the password stays.
        admin().modifyUser({name, QStringLiteral("Rose"), QString(), QStringLiteral("Desk")});
        read = admin().user(name);
        QCOMPARE(read->firstName, QStringLiteral("Rose"));
        // An empty field in the record clears the stored value: the "M" from addUser is gone, not
        // kept.
        QCOMPARE(read->middleName, QString());
        QCOMPARE(read->lastName, QStringLiteral("Desk"));
        station(name, QStringLiteral("first1"));

        // Hands back the record just read, so the password is all that changes.
        admin().modifyUser(*read, QStringLiteral("second2"));
        station(name, QStringLiteral("second2"));
        // Without this check, a server that went on accepting the old password would pass.
        QVERIFY_THROWS_EXCEPTION(Error, station(name, QStringLiteral("first1")));

        admin().deleteUser(name);
        QVERIFY(!listed(name));
        // An unknown name gives an empty optional, not an exception.
        QVERIFY(!admin().user(name));
    }

    void refusedUserWorkIsAnErrorWithTheServersText_data()
    {
        QTest::addColumn<QString>("existing");  // a user made first, or none
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");  // part of the server's message
        // Made once for the row, so that `existing` and `added` are the same name and the second
        // addUser collides with the first.
        const QString name = uniqueUserName();
        QTest::newRow("exists") << name << name << "pw" << name;
        QTest::newRow("empty name") << QString() << QString() << "pw" << "user name";
        QTest::newRow("blank name") << QString() << QString(" ") << "pw" << "user name";
        // An empty `text` is contained in every message, so this row asks only that the message
        // isn't empty.
        QTest::newRow("too long") << QString() << QString(40, QLatin1Char('X')) << "pw" << "";
        QTest::newRow("empty password") << QString() << uniqueUserName() << "" << "password";
    }
    void refusedUserWorkIsAnErrorWithTheServersText()
    {
        QFETCH(QString, existing);
        QFETCH(QString, added);
        QFETCH(QString, password);
        QFETCH(QString, text);
        // In the "exists" row both guards hold the same name, and in other rows one or both hold
        // an empty or blank one.
        const DropServerUser dropExisting(existing);
        const DropServerUser dropAdded(added);
        if (!existing.isEmpty())
            admin().addUser({existing, QStringLiteral("First"), {}, {}}, QStringLiteral("pw"));
        // A try block instead of QVERIFY_THROWS_EXCEPTION, because the message is examined too.
        try {
            admin().addUser({added, QStringLiteral("Second"), {}, {}}, password);
            QFAIL("the server accepted the user");
        } catch (const Error& e) {
            QVERIFY2(!e.message().isEmpty() && e.message().contains(text, Qt::CaseInsensitive), qPrintable(e.message()));
        }
        // Nothing changed (other test processes add and drop users meanwhile,
        // so the users are looked at by name, not counted).
        if (!existing.isEmpty())
            QCOMPARE(admin().user(existing)->firstName, QStringLiteral("First"));
        else if (!added.trimmed().isEmpty())
            QVERIFY(!listed(added));
    }

    // This computer's users live in its security database, which a server
    // running here holds: the engine in this process reaches them through it.
    void thisComputersUsersAreReachedThroughItsServer()
    {
        const QString name = uniqueUserName();
        const DropServerUser drop(name);
        admin().users();  // the server now holds the security database
        // An empty host means this computer. The user added this way is then looked up through
        // admin() as well, which shows that both reach the same list.
        const Services thisComputer({}, QStringLiteral("SYSDBA"), testing::serverPassword());
        thisComputer.addUser({name, {}, {}, {}}, QStringLiteral("pw"));
        QVERIFY(listed(name));
        QVERIFY(thisComputer.user(name));
    }

    // With a server on this computer, "this computer's users" are the
    // server's: the password is checked, and this process never opens the
    // security database, which would shut the server's logins out for as
    // long as the process lived.
    void thisComputersUsersNeverTakeTheSecurityDatabaseFromItsServer()
    {
        const QString name = uniqueUserName();
        const DropServerUser drop(name);
        // The wrong password is the probe: if the job were done without the server checking the
        // login, the user would be added.
        const Services wrongPassword({}, QStringLiteral("SYSDBA"), QStringLiteral("not-the-password"));
        QVERIFY_THROWS_EXCEPTION(Error, wrongPassword.addUser({name, {}, {}, {}}, QStringLiteral("pw")));
        QVERIFY(!listed(name));
        const Services thisComputer({}, QStringLiteral("SYSDBA"), testing::serverPassword());
        QVERIFY(!thisComputer.users().empty());
        // On Linux this directory holds one symbolic link for each file the process has open, so
        // the link targets show whether the security database is among them.
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
            QVERIFY2(!fd.symLinkTarget().endsWith(QLatin1String("security3.fdb")), "this process opened it");
        QVERIFY(!admin().users().empty());  // the server still logs users in
    }

    void aLoginThatMayNotManageUsersIsRefused()
    {
        const QString clerk = uniqueUserName();
        const QString other = uniqueUserName();
        const DropServerUser dropClerk(clerk);
        const DropServerUser dropOther(other);
        admin().addUser({clerk, {}, {}, {}}, QStringLiteral("pw"));
        // The clerk's own password is right, so the refusal comes from missing rights and not from
        // a failed login.
        const Services asClerk(Loopback, clerk, QStringLiteral("pw"));
        QVERIFY_THROWS_EXCEPTION(Error, asClerk.addUser({other, {}, {}, {}}, QStringLiteral("pw")));
        QVERIFY(!listed(other));
    }

    void aWrongLoginOrNoServerIsAnError_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << Loopback << "not-the-password";
        // The host takes a port after a slash. The password is the right one here, so that only
        // the missing server can cause the error.
        QTest::newRow("no server there") << "127.0.0.1/1" << testing::serverPassword();
    }
    void aWrongLoginOrNoServerIsAnError()
    {
        QFETCH(QString, host);
        QFETCH(QString, password);
        const Services services(host, QStringLiteral("SYSDBA"), password);
        try {
            services.users();
            QFAIL("the services answered");
        } catch (const Error& e) {
            QVERIFY(!e.message().isEmpty());
        }
    }

    void backupAndRestoreStreamTheirLines()
    {
        const QString backupFile = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("scratch.gbk"));
        QStringList lines;
        // The first function receives each line; the second, which could cancel the job, is left
        // empty. `lines` is captured by reference, so the same output serves the restore once the
        // list is cleared.
        const ServiceOutput output{[&](const QString& line) { lines << line; }, {}};
        admin().backup({scratch->path(), backupFile, true, true, true, true}, output);
        QVERIFY(QFileInfo(backupFile).size() > 0);
        QVERIFY2(lines.filter(QStringLiteral("gbak:")).size() > 3, qPrintable(lines.join(u'\n')));

        const QString restored = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("restored.gdb"));
        lines.clear();
        RestoreOptions restore;
        restore.backupFile = backupFile;
        restore.database = restored;
        admin().restore(restore, output);
        QVERIFY(!lines.isEmpty());
        // Creating over an existing file is refused; replacing it works.
        QVERIFY_THROWS_EXCEPTION(Error, admin().restore(restore));
        restore.replace = true;
        admin().restore(restore);

        // Declared before the transaction and the query, which refer to it and must be destroyed
        // first.
        auto c = testing::openThroughServer(restored);
        Transaction t(*c);
        Query q(*c, &t);
        q.setSQL(QStringLiteral("select NAME from T where ID = 1"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("NAME")).asString(), QStringLiteral("one"));
    }

    void aFailedJobIsAnErrorNotASuccess()
    {
        const QString dir = QFileInfo(scratch->path()).dir().path();
        try {
            admin().backup({dir + QStringLiteral("/missing.gdb"), dir + QStringLiteral("/missing.gbk")});
            QFAIL("the backup of a missing database succeeded");
        } catch (const Error& e) {
            // The message has to name the database, so that the user can tell which job failed.
            QVERIFY2(e.message().contains(QStringLiteral("missing.gdb")), qPrintable(e.message()));
        }
        RestoreOptions restore;
        restore.backupFile = dir + QStringLiteral("/missing.gbk");
        restore.database = dir + QStringLiteral("/never.gdb");
        QVERIFY_THROWS_EXCEPTION(Error, admin().restore(restore));
        // A failed restore must not leave a database file behind.
        QVERIFY(!QFileInfo::exists(restore.database));
    }

    void aRestoreOverADatabaseInUseIsRefused()
    {
        const QString backupFile = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("scratch.gbk"));
        admin().backup({scratch->path(), backupFile});
        // Attached only after the backup is done, and kept open through the restore.
        auto other = station();
        RestoreOptions restore;
        restore.backupFile = backupFile;
        restore.database = scratch->path();
        // With replacing allowed, the existing file is no reason to refuse; the open attachment
        // is.
        restore.replace = true;
        QVERIFY_THROWS_EXCEPTION(Error, admin().restore(restore));
        Transaction t(*other);
        Query q(*other, &t);
        q.setSQL(QStringLiteral("select count(*) as N from T"));
        q.open();
        QCOMPARE(q.field(QStringLiteral("N")).asInteger(), 1);
    }

    void aJobCanBeCancelled()
    {
        const QString backupFile = QFileInfo(scratch->path()).dir().filePath(QStringLiteral("scratch.gbk"));
        int lines = 0;
        const ServiceOutput output{[&](const QString&) { ++lines; }, [&] { return lines < 2; }};
        QVERIFY_THROWS_EXCEPTION(ServiceCancelled, admin().backup({scratch->path(), backupFile}, output));
        QCOMPARE(lines, 2);
        // The server is none the worse: the next job runs.
        admin().backup({scratch->path(), backupFile});
    }

    void validationChecksTheDatabase()
    {
        QStringList lines;
        admin().validate(scratch->path(), ValidationOptions{}, {[&](const QString& l) { lines << l; }, {}});
        // The second run adds to the same list, so the one check for emptiness covers both runs.
        ValidationOptions full;
        full.checkOnly = false;
        full.full = true;
        full.listLimboTransactions = true;
        admin().validate(scratch->path(), full, {[&](const QString& l) { lines << l; }, {}});
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));  // a sound database reports nothing
        QVERIFY_THROWS_EXCEPTION(Error, admin().validate(scratch->path() + QStringLiteral(".none"), ValidationOptions{}));
    }

    void databasesInUseAndOtherAttachments()
    {
        // Holds because init() closed this process's own connection.
        QVERIFY(!admin().inUse(scratch->path()));
        auto a = station();
        auto b = station();
        const DatabasesInUse open = admin().databasesInUse();
        // At least 2, not exactly: the count covers the whole server, where other test processes
        // may have databases open.
        QVERIFY(open.attachments >= 2);
        QVERIFY(admin().inUse(scratch->path()));
        // The asking connection isn't counted: with `a` and `b` attached the answer is 1, and it
        // falls to 0 once `b` is destroyed.
        QCOMPARE(otherAttachments(*a), 1);
        b.reset();
        QCOMPARE(otherAttachments(*a), 0);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included after it.
QTEST_MAIN(TestServicesServer)
#include "tst_services_server.moc"
