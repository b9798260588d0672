// Logging in through the Firebird server on this computer.

#include "clients/addclient.h"
#include "clients/patdetails.h"
#include "core/connection.h"
#include "core/login.h"
#include "login_fixture.h"
#include "platform/db/navigator.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"
#include "support/server_relay.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;

// Runs the program's login handler with scripted answers, then checks the message box and whether
// DataModule2's database is connected. The driver for the modal login window is registered before
// LogIn1Click, because the window is answered from inside that call. The lost connection test logs
// in through a relay instead, so that it can stop the traffic in the middle of a save. Settings a
// test writes go to the user's stored settings, so the test deletes them again.
class TestLoginServer : public QObject {
    Q_OBJECT

    static ModalDrivers::Driver loginAs(const QString& server, const QString& path, const QString& password)
    {
        // The user is fixed here; the failure table varies the user as well and so calls the
        // fixture's function directly.
        return LoginFixture::loginAs(server, path, QStringLiteral("SYSDBA"), password);
    }

private slots:
    // Through a server, only a login that reached no server says it could
    // not connect; every other failure says what it is.
    void loginFailuresSayWhatTheyAre_data()
    {
        // The columns must be added in the type and order in which the rows stream their values,
        // and QFETCH finds them by these names.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");  // the start of the box's text
        const QString refused = QStringLiteral("Your user name and password are not defined");
        QTest::newRow("unknown user") << "127.0.0.1" << "NOBODY_KNOWN" << "x" << "clinic.gdb" << refused;
        // The same text is expected as for an unknown user: the server does not tell which of the
        // two was wrong. "local" goes through the server only because the test body turns
        // LocalThroughServer on.
        QTest::newRow("wrong password, this computer through its server")
            << "local" << "SYSDBA" << "wrong" << "clinic.gdb" << refused;
        // The password is right here, so the login gets as far as opening the file, and the
        // message is about the file.
        QTest::newRow("no such practice") << "127.0.0.1" << "SYSDBA" << testing::serverPassword() << "none.gdb"
                                          << "I/O error during \"open\" operation for file";
        // The part after the slash is the port. Nothing is expected to listen on port 1, so the
        // attempt ends before the password or the file can matter.
        QTest::newRow("no server there") << "127.0.0.1/1" << "SYSDBA" << testing::serverPassword() << "clinic.gdb"
                                         << "A connection to the database could not be made.";
    }
    void loginFailuresSayWhatTheyAre()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, file);
        QFETCH(QString, text);
        LoginFixture fixture;
        // Only the folder of the new practice is kept. The row adds the file name, so clinic.gdb
        // exists and none.gdb is missing from the same folder.
        const QString practices = QFileInfo(fixture.makePractice(QStringLiteral("clinic.gdb"))).absolutePath();
        settings::UserSettings().writeBool(QStringLiteral("LocalThroughServer"), true);
        // A failed check returns from the test at once, so the setting is removed by a guard and
        // not by a last statement.
        const auto restore = qScopeGuard([] { settings::UserSettings().deleteValue(QStringLiteral("LocalThroughServer")); });
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), LoginFixture::loginAs(server, practices + QLatin1Char('/') + file, user, password));
        ScriptedDialogs dialogs;
        // Only the start is compared, because the server's text for a file goes on with the path,
        // which differs from run to run.
        dialogs.expect(ui::BoxKind::Info, kxtest::TextMatch::startsWith(text));
        mainform->LogIn1Click();
        dialogs.verifyDone();
        QVERIFY(!DataModule2->IBDatabase1.connected());
    }

    void wrongPasswordShowsTheServersMessage()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        ModalDrivers drivers;
        // An address needs no LocalThroughServer setting to reach the server, so none is written
        // here.
        drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("127.0.0.1"), path, QStringLiteral("wrong")));
        ScriptedDialogs dialogs;
        dialogs.expect(ui::BoxKind::Info, kxtest::TextMatch::startsWith(
                                              QStringLiteral("Your user name and password are not defined")));
        mainform->LogIn1Click();
        QVERIFY(!DataModule2->IBDatabase1.connected());
    }

    // The link to the server fails while a client is being saved (the
    // server hangs, or the connection is cut): the save is given up, one
    // box says so in the program's words, and the station is logged out.
    void aLostConnectionLogsOutWithOneBox_data()
    {
        QTest::addColumn<bool>("hung");
        QTest::addColumn<QString>("text");
        // The expected texts come from db::Error, so rewording them there does not break this
        // test.
        QTest::newRow("server stops answering") << true << db::Error::serverTimeoutText();
        QTest::newRow("connection cut") << false << db::Error::connectionLostText();
    }
    void aLostConnectionLogsOutWithOneBox()
    {
        QFETCH(bool, hung);
        QFETCH(QString, text);
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // Keeps the wait for a silent server well inside the ten seconds allowed below. It is
        // written before the login, so the connection is made with it in place.
        settings::UserSettings().writeInt(QStringLiteral("StatementTimeout"), 1);
        const auto restore = qScopeGuard([] { settings::UserSettings().deleteValue(QStringLiteral("StatementTimeout")); });
        testing::ServerRelay relay;
        // The login uses the relay's name in place of the server's, so everything this station
        // sends passes through a point the test can stop.
        LoginFixture::logIn(relay.serverName(), path, QStringLiteral("SYSDBA"), testing::serverPassword());
        QVERIFY(DataModule2->IBDatabase1.connected());

        ScriptedDialogs dialogs;
        dialogs.expect(ui::BoxKind::Info, text);
        // Started after the login, so that only the client window and its save are timed.
        QElapsedTimer elapsed;
        elapsed.start();
        {
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TPatientDetails"), [&](QDialog& d) {
                auto& form = static_cast<TPatientDetails&>(d);
                QTest::keyClicks(form.NameEdit1, QStringLiteral("mr tom weir"));
                QTest::keyClick(form.NameEdit1, Qt::Key_Return);
                // The link fails after the name is typed and just before Post, so it is the save
                // that meets the failure and not the opening of the window.
                hung ? relay.freeze() : relay.cut();
                form.DBNavigator1->button(db::NavigatorButton::Post)->click();
                // Closes the window if the failed save has left it open, so that AddClient can
                // return.
                form.reject();
            });
            AddClient(*mainform);
        }
        // The box may appear only after AddClient has returned, so events are processed until it
        // does.
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.boxes().isEmpty(), 10000);
        // The wait above starts after AddClient has returned. This check also covers the time
        // spent inside the save.
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        dialogs.verifyDone();
        // The failed save and the closing of the window both meet the dead link, but the user must
        // be told once.
        QCOMPARE(dialogs.boxes().size(), 1);
        QVERIFY(!DataModule2->IBDatabase1.connected());
        // The bare title and the disabled Utilities menu are what a user sees of being logged out.
        QCOMPARE(mainform->windowTitle(), QStringLiteral("Kestrix Premium"));
        QVERIFY(!mainform->Utilities1->menuAction()->isEnabled());
        // A new connection that does not use the relay, which no longer passes anything on. A
        // count of 0 shows that no part of the client was stored.
        auto check = testing::openThroughServer(path);
        QCOMPARE(testing::valueOf(*check, QStringLiteral("select count(*) from patper")).toInt(), 0);
    }

    void loginThroughTheServer_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("localThroughServer");
        QTest::newRow("server by name") << "127.0.0.1" << false;
        QTest::newRow("this computer through its server") << "local" << true;
    }
    void loginThroughTheServer()
    {
        QFETCH(QString, server);
        QFETCH(bool, localThroughServer);
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // Written in both rows: with false, the first row shows that a named server does not
        // depend on the setting.
        settings::UserSettings().writeBool(QStringLiteral("LocalThroughServer"), localThroughServer);
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), loginAs(server, path, testing::serverPassword()));
        mainform->LogIn1Click();
        // Deleted before the checks, since a failing one would return and leave it behind.
        settings::UserSettings().deleteValue(QStringLiteral("LocalThroughServer"));
        QVERIFY(DataModule2->IBDatabase1.connected());
        // Being connected is not enough: "local" could also have been opened as a plain file. The
        // database name shows which way was taken.
        QVERIFY(db::Connection::isRemote(DataModule2->IBDatabase1.databaseName()));
        // An open lookup query shows that the login went on past the connection itself.
        QVERIFY(DataModule2->GetPhysios.isOpen());
    }
};

// Supplies main() for this test program. The class is defined in a source file, so the generated
// moc code has to be included after it.
QTEST_MAIN(TestLoginServer)
#include "tst_login_server.moc"
