// Logging in through the Firebird server on this computer.

#include "core/connection.h"
#include "core/login.h"
#include "login_fixture.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;

class TestLoginServer : public QObject {
    Q_OBJECT

    static ModalDrivers::Driver loginAs(const QString& server, const QString& path, const QString& password)
    {
        return LoginFixture::loginAs(server, path, QStringLiteral("SYSDBA"), password);
    }

private slots:
    void wrongPasswordShowsTheServersMessage()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("127.0.0.1"), path, QStringLiteral("wrong")));
        ScriptedDialogs dialogs;
        dialogs.expect(ui::BoxKind::Info, kxtest::TextMatch::startsWith(
                                              QStringLiteral("Your user name and password are not defined")));
        mainform->LogIn1Click();
        QVERIFY(!DataModule2->IBDatabase1.connected());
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
        settings::UserSettings().writeBool(QStringLiteral("LocalThroughServer"), localThroughServer);
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), loginAs(server, path, testing::serverPassword()));
        mainform->LogIn1Click();
        settings::UserSettings().deleteValue(QStringLiteral("LocalThroughServer"));
        QVERIFY(DataModule2->IBDatabase1.connected());
        QVERIFY(db::Connection::isRemote(DataModule2->IBDatabase1.databaseName()));
        QVERIFY(DataModule2->GetPhysios.isOpen());
    }
};

QTEST_MAIN(TestLoginServer)
#include "tst_login_server.moc"
