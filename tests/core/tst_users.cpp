// Users and rights with the embedded engine: the rights in SEC, the refusals
// of the users commands, and a login the practice gives no permissions.

#include "core/usersecurity.h"
#include "login_fixture.h"
#include "support/scripted_dialogs.h"

#include <QMenu>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;

using testing::valueOf;

class TestUsers : public QObject {
    Q_OBJECT

private slots:
    void rightsFollowTheUserWhateverTheCase()
    {
        testing::TempPractice practice;
        db::Connection& c = practice.connection();
        // The name is stored in small letters while the calls below pass capitals, so both reading
        // and saving have to match without regard to case.
        practice.exec(QStringLiteral("insert into sec (username, attributes) values ('anne', 1)"));
        users::SecurityRights rights(c);
        QCOMPARE(rights.read(QStringLiteral("ANNE")), 1);
        // 32 | 64 is 96 and replaces the 1 stored before. If the rights were added to the old
        // ones, the row would hold 97.
        rights.save(QStringLiteral("ANNE"), 32 | 64);
        // list() joins the rows of the table into one text, so this also shows that no second row
        // for ANNE was added and that the stored name kept its small letters.
        QCOMPARE(valueOf(c, QStringLiteral("select list(username || '=' || attributes) from sec")).toString(),
                 QStringLiteral("anne=96"));

        // A user without a row gets one with no rights; saving for a user
        // who has none is refused, and writes nothing.
        QCOMPARE(rights.read(QStringLiteral("BOB")), 0);
        QCOMPARE(valueOf(c, QStringLiteral("select attributes from sec where username = 'BOB'")).toInt(), 0);
        // CARL was not read first, so there is no row for save() to update. A caller has to read a
        // user's rights before saving them.
        QVERIFY_THROWS_EXCEPTION(db::Error, rights.save(QStringLiteral("CARL"), 1));
        // The two rows are anne's and the one that read() made for BOB.
        QCOMPARE(valueOf(c, QStringLiteral("select count(*) from sec")).toInt(), 2);
    }

    void refusals_data()
    {
        // The handler is the name under which the main window finds the command.
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("withSec");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("passwords, not the administrator")
            << "Changepasswords1Click" << "anne" << true << int(BoxKind::Warning)
            << "Sorry, only the SYSDBA can change passwords";
        QTest::newRow("rights, not the administrator")
            << "setSecurityforUsers1Click" << "anne" << true << int(BoxKind::Warning)
            << "You do not have access to this option";
        QTest::newRow("clearing the practice, not the administrator")
            << "ClearPracticeData1Click" << "anne" << true << int(BoxKind::Warning)
            << "Sorry, only the SYSDBA can clear the practice data";
        // The administrator passes the check on the user, so this refusal comes from the missing
        // table. It is an Info box, where the others are warnings.
        QTest::newRow("rights, no table SEC")
            << "setSecurityforUsers1Click" << "sysdba" << false << int(BoxKind::Info)
            << "This feature is unavailable\rPlease contact Torlund for the upgrade script";
    }
    void refusals()
    {
        QFETCH(QString, handler);
        QFETCH(QString, login);
        QFETCH(bool, withSec);
        QFETCH(int, kind);
        QFETCH(QString, text);
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // The table is dropped before the main connection opens the practice, so that connection
        // does not find SEC.
        if (!withSec)
            LoginFixture::exec(path, {QStringLiteral("drop table sec")});
        DataModule2->IBDatabase1.setDatabaseName(path);
        // The connection belongs to SYSDBA in all rows. What differs is mainform->UserName, set
        // below, so the refusals follow the name of the login and not the database user.
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
        mainform->UserName = login;
        const Command* command = mainform->command(handler);
        // The command has to be on offer: the refusal comes when it is run, not from a disabled
        // menu item.
        QVERIFY(command && command->available());
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind(kind), text);
        runCommand(*command, mainform->commandState());  // no window opens: no driver is needed
    }

    // A practice made before its users were given permissions.
    void aLoginWithoutPermissionsIsToldOnceAndNotConnected()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        QStringList revokes;
        // The revokes are aimed at PUBLIC, whose rights hold for all users, so RECEPTION loses
        // what it had through them on these six tables.
        for (const char* table : {"CONFIG", "PHYSIO", "CONS", "GP", "PATPER", "SEC"})
            revokes << QStringLiteral("revoke all on %1 from public").arg(QLatin1String(table));
        LoginFixture::exec(path, revokes);
        ScriptedDialogs dialogs;
        // The login is typed in small letters and the box names the user in capitals. Only the
        // start of the text is compared.
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(
                                          QStringLiteral("The user RECEPTION has no permission to use the tables")));
        LoginFixture::logIn(QStringLiteral("local"), path, QStringLiteral("reception"), QStringLiteral("any"));
        // After the refusal the connection is closed and the Utilities1 menu is off, so the user
        // is not left in a half-open practice.
        QVERIFY(!DataModule2->IBDatabase1.connected());
        QVERIFY(!mainform->Utilities1->menuAction()->isEnabled());
        // Six tables are out of reach, yet there is one box, not one per table.
        QCOMPARE(dialogs.boxes().size(), 1);
    }
};

QTEST_MAIN(TestUsers)
#include "tst_users.moc"
