// Login, connection strings, practice files and the main window's life.

#include "core/connection.h"
#include "core/login.h"
#include "core/openfile.h"
#include "login_fixture.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/ui/sessionend.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTextBrowser>
#include <QToolButton>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>
#include <optional>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

// A login window driver that fills in the boxes and presses OK.
ModalDrivers::Driver loginAs(const QString& server, const QString& practicePath, const QString& protocol = practice::TcpIp)
{
    // The captures are copies, so the driver still works when it runs long after loginAs has
    // returned. The cast is unchecked: register the result only under "TLog_In", or the box
    // members are read from the wrong type of dialog.
    return [=](QDialog& d) {
        auto& login = static_cast<TLog_In&>(d);
        login.ComboBox1->setCurrentText(server);
        login.ComboBox2->setCurrentText(practicePath);
        login.ComboBox3->setCurrentText(protocol);
        login.Edit1->setText(QStringLiteral("SYSDBA"));
        login.Edit2->setText(QStringLiteral("secret"));
        // The OK handler is called directly while the login window is modal, so its effects and
        // message boxes happen inside the driver. It must come last, after the five boxes are
        // filled, because it reads them.
        login.BitBtn1Click();
    };
}

// %1 takes the number of Yes answers given so far, so the first question is asked with 0 and the
// next with 1. As a plain C string it has to go through QString::fromLatin1 before arg can fill
// it.
const char* ClearQuestion =
    "You have selected to clear the practice data.\rThis process is ireversible! You must confirm your selection 3 "
    "times\rbefore Kestrix will clear the data.\rYou have selected \"Yes\" %1 times";

}  // namespace

// QtTest runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot it is named after. Message boxes are scripted with ScriptedDialogs and modal windows with
// ModalDrivers. Both must be set up before the click that raises them, since a modal call does not
// return until it has been answered.
class TestLogin : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a server, a protocol and a path, with the string they must combine to. The
    // rows cover local names, the three remote notations and the case where no protocol is chosen.
    void connectionStrings_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // The server name is looked at before the protocol: a local server gives "localhost:" plus
        // the path even with NETBUI chosen. The next two rows show that the letter case of "local"
        // makes no difference.
        QTest::newRow("LOCAL") << "LOCAL" << "NETBUI" << "/p/a.gdb" << "localhost:/p/a.gdb";
        QTest::newRow("Local") << "Local" << "TCP/IP" << "/p/a.gdb" << "localhost:/p/a.gdb";
        QTest::newRow("local") << "local" << "" << "/p/a.gdb" << "localhost:/p/a.gdb";
        // The same server and path in the three remote notations: a colon between them for TCP/IP,
        // two leading backslashes and one between for NETBUI, and an at sign for SPX. The drive
        // letter's own colon is left alone.
        QTest::newRow("TCP/IP") << "MAIN" << "TCP/IP" << "C:\\Data\\a.gdb" << "MAIN:C:\\Data\\a.gdb";
        QTest::newRow("NETBUI") << "MAIN" << "NETBUI" << "C:\\Data\\a.gdb" << "\\\\MAIN\\C:\\Data\\a.gdb";
        QTest::newRow("SPX") << "MAIN" << "Novell SPX" << "C:\\Data\\a.gdb" << "MAIN@C:\\Data\\a.gdb";
        // With no protocol nothing can be built for a remote server, so the fourth argument of
        // connectionString comes back unchanged, here "previous".
        QTest::newRow("no protocol") << "MAIN" << "" << "C:\\Data\\a.gdb" << "previous";
    }
    void connectionStrings()
    {
        QFETCH(QString, server);
        QFETCH(QString, protocol);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(practice::connectionString(server, protocol, path, QStringLiteral("previous")), expected);
    }

    // Covers the strings built from a bare practice name, and the reverse step that turns a
    // connection string into the name handed to the database.
    void practiceFileConnectionStrings()
    {
        LoginFixture fixture;
        const QString home = fixture.home.path();
        // Swapping takes a file name that already has its extension, while the new-practice form
        // below takes the typed name and adds ".gdb". They also differ in the case of the host,
        // and QCOMPARE is exact about that.
        QCOMPARE(practice::swapPracticeConnectionString(QStringLiteral("a.gdb")), QStringLiteral("localhost:") + home + QStringLiteral("/DATA/a.gdb"));
        // "data" and "DATA" are one folder.
        QCOMPARE(practice::newPracticeConnectionString(QStringLiteral("b")), QStringLiteral("LOCALHOST:") + home + QStringLiteral("/DATA/b.gdb"));
        // A local prefix is dropped so that the bare path is opened, while a prefix naming another
        // server has to stay.
        QCOMPARE(practice::reachableDatabaseName(QStringLiteral("localhost:/p/a.gdb")), QStringLiteral("/p/a.gdb"));
        QCOMPARE(practice::reachableDatabaseName(QStringLiteral("MAIN:/p/a.gdb")), QStringLiteral("MAIN:/p/a.gdb"));
        // With this setting on, even a local name keeps its host prefix. The result is stored
        // first and the setting removed before the comparison, because a failing QCOMPARE leaves
        // the function at once and would leave the setting behind for later tests.
        settings::UserSettings().writeBool(QStringLiteral("LocalThroughServer"), true);
        const QString throughServer = practice::reachableDatabaseName(QStringLiteral("LOCALHOST:/p/a.gdb"));
        settings::UserSettings().deleteValue(QStringLiteral("LocalThroughServer"));
        QCOMPARE(throughServer, QStringLiteral("LOCALHOST:/p/a.gdb"));
        QVERIFY(practice::needsUnavailableProtocol(QStringLiteral("\\\\MAIN\\C:\\a.gdb")));
        QVERIFY(practice::needsUnavailableProtocol(QStringLiteral("MAIN@C:\\a.gdb")));
        QVERIFY(!practice::needsUnavailableProtocol(QStringLiteral("MAIN:/a@b.gdb")));
    }

    // The rows are about colons inside local paths, which could be mistaken for the one that ends
    // a server name.
    void localPracticePaths_data()
    {
        QTest::addColumn<QString>("connectionString");
        QTest::addColumn<QString>("databaseName");  // "~" stands for the program folder
        // Only the first colon ends the host: "localhost:/srv/a:b.gdb" gives "/srv/a:b.gdb", with
        // the second colon still part of the file name.
        QTest::newRow("absolute") << "localhost:/srv/a:b.gdb" << "/srv/a:b.gdb";
        QTest::newRow("relative") << "localhost:x.gdb" << "x.gdb";
        // Once its prefix is gone, "data:2024/x.gdb" would read as a path on a server called
        // "data". Putting the program folder in front makes it absolute. The plain relative name
        // in the row above has no colon and stays as it is.
        QTest::newRow("relative with a colon") << "localhost:data:2024/x.gdb" << "~/data:2024/x.gdb";
        // A single letter before the colon is a drive and not a server, so this path needs no
        // folder in front.
        QTest::newRow("drive letter") << "localhost:C:\\Data\\a.gdb" << "C:\\Data\\a.gdb";
        QTest::newRow("another server") << "MAIN:data:x.gdb" << "MAIN:data:x.gdb";
    }
    void localPracticePaths()
    {
        QFETCH(QString, connectionString);
        QFETCH(QString, databaseName);
        // The program folder is known only at run time, so the table holds a placeholder that is
        // filled in here.
        databaseName.replace(QLatin1Char('~'), settings::programDir());
        const QString reached = practice::reachableDatabaseName(connectionString);
        QCOMPARE(reached, databaseName);
        // The reached name must also be classed correctly by the connection: of these rows, only
        // the one for MAIN may count as remote. A local path that still looked like "server:path"
        // would fail here.
        QCOMPARE(db::Connection::isRemote(reached), connectionString.startsWith(QLatin1String("MAIN")));
    }

    // The server box cannot be left blank; a very long saved practice path
    // keeps the window's buttons on the screen.
    void loginBoxesRefuseBlanksAndKeepTheirWidth()
    {
        LoginFixture fixture;
        // The path must be saved before the window is built, since the constructor fills the boxes
        // from the settings.
        settings::UserSettings().writeString(QStringLiteral("Current Database"),
                                             QStringLiteral("/") + QString(3000, QLatin1Char('p')) + QStringLiteral(".gdb"));
        TLog_In login(*mainform);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        // The width means something only after the window has been exposed and its layout has run,
        // hence the wait above. A box sized to fit its 3000 characters would go far past 900
        // pixels.
        QVERIFY2(login.width() < 900, qPrintable(QString::number(login.width())));

        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Please enter the server's name, or \"local\" for this computer.");
        // Two spaces and not an empty box: a name made only of blanks has to be refused as well.
        login.ComboBox1->setCurrentText(QStringLiteral("  "));
        login.BitBtn1Click();
        QCOMPARE(login.result(), int(QDialog::Rejected));  // still open
    }

    // The practice the run script makes is offered at the first login, and
    // never in place of one the user has saved.
    void firstPracticeIsOfferedOnce()
    {
        LoginFixture fixture;
        settings::UserSettings key;
        // Removing the value puts the settings in the state of a first login, whatever the fixture
        // left there.
        key.deleteValue(QStringLiteral("Current Database"));
        QVERIFY(practice::offerFirstPractice(QStringLiteral("/opt/kestrix/DATA/Practice.gdb")));
        // The first offer has been stored, so it now counts as a saved practice. The second offer
        // returns false and leaves it alone, which the login window below confirms by showing the
        // first path.
        QVERIFY(!practice::offerFirstPractice(QStringLiteral("/elsewhere/Other.gdb")));
        TLog_In login(*mainform);
        QCOMPARE(login.ComboBox2->currentText(), QStringLiteral("/opt/kestrix/DATA/Practice.gdb"));
        QCOMPARE(login.ComboBox1->currentText(), QStringLiteral("local"));
        // A value that exists but is empty counts as no practice saved, so the offer is taken
        // again. Testing only for the presence of the value would break this.
        key.writeString(QStringLiteral("Current Database"), QString());
        QVERIFY(practice::offerFirstPractice(QStringLiteral("/elsewhere/Other.gdb")));
        key.deleteValue(QStringLiteral("Current Database"));
    }

    void loginPrefillAndSave()
    {
        LoginFixture fixture;
        settings::UserSettings key;
        // These five values cover what the window shows at once (practice, server and user) and
        // what OK merely passes on (the letters folder).
        key.writeString(QStringLiteral("Current Database"), QStringLiteral("/srv/clinic.gdb"));
        key.writeString(QStringLiteral("Server"), QStringLiteral("MAIN"));
        key.writeString(QStringLiteral("ActiveServer"), QStringLiteral("main"));
        key.writeString(QStringLiteral("Current User"), QStringLiteral("ANNE"));
        key.writeString(QStringLiteral("Letters Directory"), QStringLiteral("/srv/letters"));
        TLog_In login(*mainform);
        // "Server" and "ActiveServer" differ only in case, so they must not become two entries in
        // the list. The spelling from "Server" is the one shown.
        QCOMPARE(login.ComboBox1->count(), 2);
        QCOMPARE(login.ComboBox1->currentText(), QStringLiteral("MAIN"));
        QCOMPARE(login.ComboBox2->currentText(), QStringLiteral("/srv/clinic.gdb"));
        // No protocol was written above, so this is the default.
        QCOMPARE(login.ComboBox3->currentText(), QStringLiteral("TCP/IP"));
        QCOMPARE(login.Edit1->text(), QStringLiteral("ANNE"));

        // OK with "Local": the server is not written, the active server is.
        login.ComboBox1->setCurrentText(QStringLiteral("Local"));
        login.ComboBox2->setCurrentText(QStringLiteral("/p/new.gdb"));
        login.Edit1->setText(QStringLiteral("BOB"));
        login.Edit2->setText(QStringLiteral("pw"));
        login.BitBtn1Click();
        QCOMPARE(key.readString(QStringLiteral("Server")), QStringLiteral("MAIN"));
        QCOMPARE(key.readString(QStringLiteral("ActiveServer")), QStringLiteral("Local"));
        QCOMPARE(key.readString(QStringLiteral("Current Database")), QStringLiteral("/p/new.gdb"));
        QCOMPARE(key.readString(QStringLiteral("Current User")), QStringLiteral("BOB"));
        // The password reaches the main window in memory, as the check on mainform->Password
        // shows, but must not be written to the settings.
        QVERIFY(!key.valueExists(QStringLiteral("Password")));
        // OK itself builds the connection string and passes the login to the main window. No
        // database is opened here, which is why "/p/new.gdb" need not exist.
        QCOMPARE(mainform->ConnectionString, QStringLiteral("localhost:/p/new.gdb"));
        QCOMPARE(mainform->UserName, QStringLiteral("BOB"));
        QCOMPARE(mainform->Password, QStringLiteral("pw"));
        QCOMPARE(mainform->ActiveServerName, QStringLiteral("Local"));
        QCOMPARE(mainform->LettersDirectory, QStringLiteral("/srv/letters"));
    }

    void loginToALocalPractice()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        ModalDrivers drivers;
        // The driver has to be in place before LogIn1Click, which shows the login window modally
        // and returns only once that window has closed.
        drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("local"), path));
        mainform->LogIn1Click();
        QVERIFY(DataModule2->IBDatabase1.connected());
        // The title takes the file name without folder or extension: "clinic.gdb" becomes
        // "clinic".
        QCOMPARE(mainform->windowTitle(), QStringLiteral("Current Practice: clinic"));
        QVERIFY(mainform->CreateNewPractice1->isEnabled());
    }

    // Settings that cannot be read or written: Alt+L still opens the login
    // with its defaults, which says once that nothing will be remembered,
    // and the practice opens.
    void settingsThatCannotBeSaved_data()
    {
        // Two ways to make the settings impossible to write without touching permissions, so the
        // result is the same for a user whom permissions do not stop, such as root.
        QTest::addColumn<bool>("folderIsAFile");
        QTest::newRow("settings folder is a file") << true;
        QTest::newRow("settings file is a folder") << false;
    }
    void settingsThatCannotBeSaved()
    {
        QFETCH(bool, folderIsAFile);
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        QTemporaryDir bad;
        QString folder = bad.filePath(QStringLiteral("config"));
        if (folderIsAFile) {
            // "config" becomes a plain file, so the folder "config/kestrix" cannot be created
            // beneath it.
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            folder += QStringLiteral("/kestrix");
        } else {
            // Here the folder is fine, but a folder called usersettings.ini sits where the
            // settings file should go, so that file cannot be opened.
            QVERIFY(QDir(folder).mkpath(QStringLiteral("usersettings.ini")));
        }
        // The guard is set before the variable changes and runs on every way out, including a
        // failed QVERIFY. Without it, later tests would go on using the broken folder.
        const QByteArray saved = qgetenv("KX_SETTINGS_DIR");
        const auto restore = qScopeGuard([&] { qputenv("KX_SETTINGS_DIR", saved); });
        mainform->show();
        // The key press below works through the menu's shortcut, which Qt delivers only to the
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(mainform));
        qputenv("KX_SETTINGS_DIR", folder.toUtf8());

        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, TextMatch::startsWith(
                                             QStringLiteral("Your settings cannot be saved, so this login will not be remembered.")));
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), [&](QDialog& d) {
            auto& login = static_cast<TLog_In&>(d);
            // These checks must come before loginAs fills the boxes, or they would see the typed
            // values and not the defaults. Inside the lambda a failed QCOMPARE leaves only the
            // lambda, though the failure is still recorded.
            QCOMPARE(login.ComboBox1->currentText(), QStringLiteral("local"));
            QCOMPARE(login.ComboBox2->currentText(), QString());
            // loginAs returns a driver. It is called at once on the same dialog, so the rest of
            // the login runs as in the other tests.
            loginAs(QStringLiteral("local"), path)(d);
        });
        QTest::keyClick(mainform, Qt::Key_L, Qt::AltModifier);
        // The list must hold exactly one window: the failed save may not bring up the login a
        // second time.
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TLog_In")});
        QVERIFY(DataModule2->IBDatabase1.connected());
        dialogs.verifyDone();
    }

    void loginFailures_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("message");
        // The server box accepts "host/port". The port is one where no server is expected, so the
        // connection attempt fails before the practice path matters.
        QTest::newRow("no server listening") << "127.0.0.1/3999" << "TCP/IP"
                                             << "A connection to the database could not be made.\rPlease check the Interbase "
                                                "Server is running and that you do not have firewall\rsoftware blocking Kestrix";
        // The text comes from the program's own constant, so the row checks which message is
        // chosen and not how it is worded.
        QTest::newRow("NETBUI") << "MAIN" << "NETBUI" << practice::UnavailableProtocolMessage;
    }
    void loginFailures()
    {
        QFETCH(QString, server);
        QFETCH(QString, protocol);
        QFETCH(QString, message);
        LoginFixture fixture;
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), loginAs(server, QStringLiteral("/nowhere/x.gdb"), protocol));
        ScriptedDialogs dialogs;
        // Exactly one box is scripted, with its full text. A failed login has to be reported and
        // then return normally, leaving the database closed.
        dialogs.expect(BoxKind::Info, message);
        mainform->LogIn1Click();
        QVERIFY(!DataModule2->IBDatabase1.connected());
    }

    // Logging in again closes the open practice: nothing of it or of its
    // current client stays on the window, whether the next login is
    // cancelled or refused.
    void noTraceOfTheLastPractice_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("login cancelled") << false;
        QTest::newRow("login refused") << true;
    }
    void noTraceOfTheLastPractice()
    {
        QFETCH(bool, refused);
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // The client is written before any login, straight into the file. The same values are
        // expected on the main window below, once OpenClient has loaded account 5.
        fixture.exec(path, {QStringLiteral("insert into patper (accnumber, title, first, surname) "
                                           "values (5, 'Mrs', 'Ann', 'Hale')")});
        {
            // The block ends this driver's life before the next one is registered for the same
            // window, so the second login cannot be answered by the successful one.
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("local"), path));
            mainform->LogIn1Click();
        }
        DataModule2->OpenClient(5);
        // This pair shows that the client and the file name really are on the window. Without it,
        // the checks that they are gone would prove nothing.
        QCOMPARE(mainform->panel12->text(), QStringLiteral("Account: 5 Mrs Ann Hale"));
        QCOMPARE(mainform->StatusPanel0->text(), QStringLiteral("clinic.gdb"));

        ModalDrivers drivers;
        ScriptedDialogs dialogs;
        if (refused) {
            drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("127.0.0.1/3999"), QStringLiteral("/nowhere/x.gdb")));
            dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("A connection to the database could not be made.")));
        } else {
            drivers.on(QStringLiteral("TLog_In"), [](QDialog& d) { d.reject(); });
        }
        // The open practice is closed by the login attempt itself and not by its success, so the
        // checks below are the same for a cancelled and a refused login.
        mainform->LogIn1Click();
        QVERIFY(!DataModule2->IBDatabase1.connected());
        // The title and status panels go back to fixed texts, while the client panel is emptied
        // and disabled.
        QCOMPARE(mainform->windowTitle(), QStringLiteral("Kestrix Premium"));
        QCOMPARE(mainform->StatusPanel0->text(), QStringLiteral("Current User"));
        QCOMPARE(mainform->StatusPanel1->text(), QStringLiteral("Kestrix Premium"));
        QCOMPARE(mainform->panel12->text(), QString());
        QVERIFY(!mainform->panel12->isEnabled());
    }

    // Which failed logins get the could-not-connect text: those that
    // reached no server that answered, whatever codes follow.
    void unreachableServers_data()
    {
        QTest::addColumn<QList<qint64>>("codes");
        QTest::addColumn<bool>("unreachable");
        // The first code in the list decides. 335544721 in front makes the server unreachable, but
        // the same code after 335544472 or 335544344 does not, as the later rows show.
        QTest::newRow("no server there") << QList<qint64>{335544721, 335544722} << true;
        QTest::newRow("a server that never answered") << QList<qint64>{335544421} << true;
        QTest::newRow("wrong password") << QList<qint64>{335544472} << false;
        QTest::newRow("wrong password, then the link dropped") << QList<qint64>{335544472, 335544721, 335544726}
                                                               << false;
        QTest::newRow("no such practice") << QList<qint64>{335544344, 335544734} << false;
        QTest::newRow("a network code behind another failure") << QList<qint64>{335544344, 335544721} << false;
    }
    void unreachableServers()
    {
        QFETCH(QList<qint64>, codes);
        QFETCH(bool, unreachable);
        // The codes travel through the data table as qint64 and are converted here to the type
        // that db::Error takes. The message text is the same in every row, so the result can
        // depend only on the codes.
        const db::Error error(QStringLiteral("the server's text"), 0, std::vector<intptr_t>(codes.begin(), codes.end()));
        QCOMPARE(practice::serverUnreachable(error), unreachable);
    }

    // A server that accepts the connection and never answers is given up
    // after the connect timeout, with the could-not-connect message.
    void serverThatNeverAnswers()
    {
        LoginFixture fixture;
        QTcpServer silent;  // the system accepts for it; it never answers
        // With no port given, the system picks a free one. serverPort() then supplies it to the
        // driver below in "host/port" form.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        // The shortened timeout keeps the test brief. The guard removes it again even when a check
        // fails, so other logins get the default wait.
        settings::UserSettings().writeInt(QStringLiteral("ConnectTimeout"), 1);
        const auto restore = qScopeGuard([] { settings::UserSettings().deleteValue(QStringLiteral("ConnectTimeout")); });
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"),
                   loginAs(QStringLiteral("127.0.0.1/%1").arg(silent.serverPort()), QStringLiteral("/nowhere/x.gdb")));
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "A connection to the database could not be made.\rPlease check the Interbase "
                                      "Server is running and that you do not have firewall\rsoftware blocking Kestrix");
        QElapsedTimer elapsed;
        elapsed.start();
        mainform->LogIn1Click();
        // The limit is far above the configured timeout, to allow for a slow machine, yet low
        // enough to catch a login that ignores the setting.
        QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(!DataModule2->IBDatabase1.connected());
        // A busy cursor set during the attempt has to be removed on the failing path too, since an
        // override cursor stays in force for the whole application.
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void swapPractice()
    {
        LoginFixture fixture;
        ScriptedDialogs dialogs;
        // With no login yet, a swap is refused with a message and must not open anything.
        dialogs.expect(BoxKind::Message, "Please Log In First");
        mainform->SwapPracticeClick(QStringLiteral("a.gdb"));
        QVERIFY(!DataModule2->IBDatabase1.connected());

        mainform->PopupMenu9Popup();
        // The menu is filled when it pops up, from the files present at that moment. It is empty
        // here and has entries after the two files are made.
        QVERIFY(mainform->PopupMenu9->actions().isEmpty());
        // The names are chosen for their edge cases: an ampersand, which Qt menus read as a
        // shortcut mark, and an extension in capitals. They are created in reverse order to show
        // that the list is sorted.
        fixture.makePractice(QStringLiteral("b&c.gdb"));
        fixture.makePractice(QStringLiteral("a.GDB"));
        mainform->PopupMenu9Popup();
        QStringList captions;
        for (QAction* a : mainform->PopupMenu9->actions())
            captions << a->text();
        QCOMPARE(captions, (QStringList{QStringLiteral("a.GDB"), QStringLiteral("b&&c.gdb")}));
        // Setting the user name stands in for a login. After it, the menu entry connects where the
        // earlier call gave only the message.
        mainform->UserName = QStringLiteral("SYSDBA");
        mainform->PopupMenu9->actions().at(1)->trigger();
        QVERIFY(DataModule2->IBDatabase1.connected());
        // The entry shows "b&&c.gdb", but the file opened is "b&c.gdb": the doubled ampersand is
        // only for display and must not reach the path.
        QVERIFY(DataModule2->IBDatabase1.databaseName().endsWith(QLatin1String("DATA/b&c.gdb")));
    }

    void createNewPractice()
    {
        LoginFixture fixture;
        ScriptedDialogs dialogs;
        // A server name other than the local one is enough to be refused, before any name is asked
        // for.
        mainform->ActiveServerName = QStringLiteral("MAIN");
        dialogs.expect(BoxKind::Info, "Sorry, you can only create a new practice when logged into your own PC");
        mainform->CreateNewPractice1Click();

        mainform->ActiveServerName = QStringLiteral("Local");
        mainform->UserName = QStringLiteral("SYSDBA");
        // Each name breaks a rule of its own: parent folder, path separator, leading dot, control
        // character, and the colon that would read as a server name. The last two hold invisible
        // Unicode characters that change the direction of the text, so the name on the screen
        // would differ from the one stored.
        for (const QString& unsafe : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral(".hidden"),
                                      QStringLiteral("tab\there"), QStringLiteral("host:x"),
                                      QStringLiteral("River\u202Eside"), QStringLiteral("a\u2066b")}) {
            // A refusal ends the attempt: one input box and one message for each click, without
            // asking again. Another input box would find no answer scripted for it.
            dialogs.expectInput(QStringLiteral("Please enter practice name here"), unsafe);
            dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("A practice name cannot contain")));
            mainform->CreateNewPractice1Click();
        }
        dialogs.expectInput(QStringLiteral("Please enter practice name here"), QStringLiteral("   "));
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("A practice name cannot be blank.")));
        mainform->CreateNewPractice1Click();
        // Seven refused names and a blank one must have left no file behind, so names are checked
        // before anything is copied.
        QVERIFY(QDir(fixture.home.filePath(QStringLiteral("DATA"))).isEmpty());

        // The user types "old" and the program looks for "old.gdb". The file need not be a real
        // database, as it must be neither opened nor replaced. Its bytes are read back below to
        // prove that.
        const QString existing = fixture.home.filePath(QStringLiteral("DATA/old.gdb"));
        QFile f(existing);
        f.open(QIODevice::WriteOnly);
        f.write("keep me");
        f.close();
        dialogs.expectInput(QStringLiteral("Please enter practice name here"), QStringLiteral("old"));
        dialogs.expect(BoxKind::Warning, "This file already exists!");
        mainform->CreateNewPractice1Click();
        // The flag must stay false after a refused creation, since the start of a connection
        // behaves differently after a creation.
        QVERIFY(!mainform->NewPracticeCreated);
        QFile check(existing);
        check.open(QIODevice::ReadOnly);
        QCOMPARE(check.readAll(), QByteArray("keep me"));
        QVERIFY(!DataModule2->IBDatabase1.connected());

        // A new practice: copied, connected (its empty settings row leads to
        // the update question, answered No), listed by Swap Practice.
        dialogs.expectInput(QStringLiteral("Please enter practice name here"), QStringLiteral("Riverside"));
        dialogs.expectQuestion(QStringLiteral("Connect to new practice?"), Answer::Yes);
        dialogs.expect(BoxKind::Info, "This practice needs updating.\rKestrix will now update this practice");
        dialogs.expectQuestion(TextMatch::startsWith(QStringLiteral("You have selected to update")), Answer::No);
        mainform->CreateNewPractice1Click();
        dialogs.verifyDone();
        QVERIFY(DataModule2->IBDatabase1.connected());
        QVERIFY(QFileInfo::exists(fixture.home.filePath(QStringLiteral("DATA/Riverside.gdb"))));
        QVERIFY(!DataModule2->GetPhysios.isOpen());  // the connection start after a creation skips them
        QVERIFY(DataModule2->getreferrals.isOpen());  // but not the referral list
        // The flag is used up by the connection that follows a creation. Left set, it would make
        // later connections skip the practitioners as well.
        QVERIFY(!mainform->NewPracticeCreated);

        // Answering No returns to the practice that was open, its referral list open.
        dialogs.expectInput(QStringLiteral("Please enter practice name here"), QStringLiteral("Hillside"));
        dialogs.expectQuestion(QStringLiteral("Connect to new practice?"), Answer::No);
        dialogs.expect(BoxKind::Info, "This practice needs updating.\rKestrix will now update this practice");
        dialogs.expectQuestion(TextMatch::startsWith(QStringLiteral("You have selected to update")), Answer::No);
        mainform->CreateNewPractice1Click();
        dialogs.verifyDone();
        QVERIFY(DataModule2->IBDatabase1.databaseName().endsWith(QLatin1String("Riverside.gdb")));
        QVERIFY(DataModule2->getreferrals.isOpen());
        // The menu is filled again to pick up the new file. The check is for one entry and not for
        // the whole list, because the other practice made here may be listed too.
        mainform->PopupMenu9Popup();
        QStringList captions;
        for (QAction* a : mainform->PopupMenu9->actions())
            captions << a->text();
        QVERIFY(captions.contains(QStringLiteral("Riverside.gdb")));

        // A missing master database is reported by name.
        QFile::remove(fixture.home.filePath(QStringLiteral("default/kestrixmaster.gdb")));
        dialogs.expectInput(QStringLiteral("Please enter practice name here"), QStringLiteral("Other"));
        dialogs.expect(BoxKind::Warning, TextMatch::startsWith(QStringLiteral("The master database ")));
        mainform->CreateNewPractice1Click();
    }

    void clearPracticeData()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // One row goes into a table that clearing empties and one into a table that it must keep,
        // so the counts at the end show both sides.
        LoginFixture::exec(path, {QStringLiteral("insert into patper (accnumber, surname) values (1, 'Hale')"),
                                  QStringLiteral("insert into physio (phynumber, surname) values (1, 'Kerr')")});
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("local"), path));
        mainform->LogIn1Click();
        QVERIFY(DataModule2->IBDatabase1.connected());

        ScriptedDialogs dialogs;
        // First round: Yes, then No. The number in the text goes from 0 to 1, and the No stops the
        // run before a third question is asked.
        dialogs.expectQuestion(QString::fromLatin1(ClearQuestion).arg(0), Answer::Yes, ui::Buttons::YesNo);
        dialogs.expectQuestion(QString::fromLatin1(ClearQuestion).arg(1), Answer::No, ui::Buttons::YesNo);
        mainform->ClearPracticeData1Click();
        QVERIFY(!mainform->WaitNotice);

        // The count starts again at 0, so the Yes from the abandoned round is not carried over.
        // Three new answers are needed, asked with 0, 1 and 2.
        for (int i = 0; i < 3; ++i)
            dialogs.expectQuestion(QString::fromLatin1(ClearQuestion).arg(i), Answer::Yes);
        mainform->ClearPracticeData1Click();
        dialogs.verifyDone();
        QVERIFY(!mainform->WaitNotice);
        db::Query count(DataModule2->IBDatabase1);
        // rdb$database is a system table with a single row, so both counts come back in one
        // record.
        count.setSQL(QStringLiteral("select (select count(*) from patper) as CLIENTS, (select count(*) from physio) as PRACTITIONERS from rdb$database"));
        count.open();
        QCOMPARE(count.field(QStringLiteral("CLIENTS")).asInteger(), 0);
        QCOMPARE(count.field(QStringLiteral("PRACTITIONERS")).asInteger(), 1);
        // Clearing must leave the practitioner list open again, because the practice stays
        // connected and in use afterwards.
        QVERIFY(DataModule2->GetPhysios.isOpen());
    }

    void singleInstanceOnALoopbackPort()
    {
        QUdpSocket probe;
        // Binding to port 0 makes the system choose a free port. The probe is closed at once so
        // that the first window can take that port, and the number is saved before either window
        // is built, since the constructor does the binding.
        QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
        const int port = probe.localPort();
        probe.close();
        settings::UserSettings().writeInt(QStringLiteral("SingleInstancePort"), port);
        {
            ScriptedDialogs dialogs;
            // The first window holds the port until the end of the block, so the second one is
            // built while the port is taken. It gets the warning and is left without a server
            // object.
            Tmainform first;
            QVERIFY(first.IdUDPServer1);
            dialogs.expect(BoxKind::Warning,
                           "You cannot have two copies of Kestrix running, please close this copy. Thank you.");
            Tmainform second;
            QVERIFY(!second.IdUDPServer1);
        }
        // Port 0 lets the system choose, so windows built by later tests do not compete for one
        // fixed port.
        settings::UserSettings().writeInt(QStringLiteral("SingleInstancePort"), 0);
    }

    void openFileRequests_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("isRequest");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("computer");
        // A request is the marker, a caret, the path, a star and the computer's name. The blank
        // inside "a b.doc" belongs to the path, while the next row shows that blanks and line ends
        // around each part are trimmed.
        QTest::newRow("good") << QByteArray("ccFILENAME^/tmp/a b.doc*RECEPTION") << true << "/tmp/a b.doc" << "RECEPTION";
        QTest::newRow("lines and blanks") << QByteArray("ccFILENAME\r\n^ /tmp/x.rtf \r\n* pc1 \r\n") << true << "/tmp/x.rtf" << "pc1";
        QTest::newRow("no marker") << QByteArray("FILENAME^/tmp/a*PC") << false << "" << "";
        QTest::newRow("no caret") << QByteArray("ccFILENAME/tmp/a*PC") << false << "" << "";
        QTest::newRow("no star") << QByteArray("ccFILENAME^/tmp/a PC") << false << "" << "";
        // All three marks are present here, but the star comes before the caret. Looking for each
        // one separately would accept it.
        QTest::newRow("out of order") << QByteArray("ccFILENAME*PC^/tmp/a") << false << "" << "";
    }
    void openFileRequests()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, isRequest);
        QFETCH(QString, path);
        QFETCH(QString, computer);
        const auto request = parseOpenFileRequest(datagram);
        QCOMPARE(request.has_value(), isRequest);
        // The parts exist only when the datagram was accepted. The expected texts in the refused
        // rows are fillers and are not compared.
        if (request) {
            QCOMPARE(request->path, path);
            QCOMPARE(request->computer, computer);
        }
    }

    void openFileRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("refusal");
        const QString denied = QStringLiteral("The operating system denied access to the specified file.");
        QTest::newRow("document") << "letter.rtf" << QByteArray("{\\rtf1 x}") << "";
        QTest::newRow("executable") << "run.sh" << QByteArray("echo") << denied;
        QTest::newRow("launcher") << "notes.desktop" << QByteArray("[Desktop Entry]\nExec=sh\n") << denied;
        // The name is that of a harmless text file, so the refusal has to come from the "#!" at
        // the start of the content.
        QTest::newRow("script by its content") << "minutes.txt" << QByteArray("#!/bin/sh\nrm -r ~\n") << denied;
        QTest::newRow("script by its name") << "tool.py" << QByteArray("print(1)\n") << denied;
        // The literal is split after \x7F because E is a hex digit: written together, the escape
        // would swallow it. The four bytes are the standard start of an ELF program, recognised in
        // spite of the .doc name.
        QTest::newRow("program not marked executable") << "report.doc" << QByteArray("\x7F" "ELF\x02\x01\x01") << denied;
        QTest::newRow("folder") << "folder/" << QByteArray() << denied;
        // With no content the file is not created. A missing file in a folder that exists has a
        // different message from a missing folder, which the next row covers.
        QTest::newRow("missing file") << "gone.rtf" << QByteArray() << "The specified file was not found.";
        QTest::newRow("missing folder") << "gone/x.rtf" << QByteArray() << "The specified path was not found.";
        QTest::newRow("relative path") << "" << QByteArray() << "The specified path was not found.";
    }
    void openFileRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        QString path = dir.filePath(name);
        if (name.isEmpty()) {
            path = QStringLiteral("DATA/letter.rtf");
        } else if (name.endsWith(u'/')) {
            // The trailing slash in the name marks the row that needs a real folder, so that the
            // refusal is for being a folder and not for being absent.
            QDir(dir.path()).mkdir(name);
        } else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            // Only run.sh gets the execute permission. The other programs and scripts in the table
            // have to be refused without it.
            if (name == QLatin1String("run.sh"))
                QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // An empty refusal means that the file may be opened.
        QCOMPARE(openFileRefusal(path), refusal);
    }

    void singleInstanceAddress_data()
    {
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QVariant>("port");
        QTest::addColumn<QString>("boundTo");
        QTest::addColumn<int>("boundPort");
        QTest::addColumn<int>("warnings");
        // An invalid QVariant stands for a setting that is absent, which the test passes on as an
        // empty optional.
        const QVariant unset;
        // With nothing set, the program listens on all addresses at port 5545. Port 0 in the next
        // row is a proper value and must not be treated as unset.
        QTest::newRow("unset") << unset << unset << "0.0.0.0" << 5545 << 0;
        QTest::newRow("loopback, any port") << QVariant("127.0.0.1") << QVariant("0") << "127.0.0.1" << 0 << 0;
        QTest::newRow("localhost") << QVariant("localhost") << QVariant(" 45512 ") << "127.0.0.1" << 45512 << 0;
        QTest::newRow("IPv6") << QVariant("::1") << unset << "::1" << 5545 << 0;
        // An address that cannot be read falls back to this computer only and not to all
        // addresses, so a typing error never opens the port wider than was asked. One warning goes
        // with it.
        QTest::newRow("address with a typo") << QVariant("127.0.0.1x") << unset << "127.0.0.1" << 5545 << 1;
        QTest::newRow("a name") << QVariant("reception") << unset << "127.0.0.1" << 5545 << 1;
        // Ports end at 65535, so 70000 is replaced by 5545 with one warning. The address is judged
        // separately and keeps its own default.
        QTest::newRow("port too big") << unset << QVariant("70000") << "0.0.0.0" << 5545 << 1;
        QTest::newRow("negative port") << unset << QVariant("-1") << "0.0.0.0" << 5545 << 1;
        QTest::newRow("port not a number") << QVariant("127.0.0.1") << QVariant("55x") << "127.0.0.1" << 5545 << 1;
    }
    void singleInstanceAddress()
    {
        QFETCH(QVariant, address);
        QFETCH(QVariant, port);
        QFETCH(QString, boundTo);
        QFETCH(int, boundPort);
        QFETCH(int, warnings);
        const auto optional = [](const QVariant& v) { return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt; };
        // The leading :: is needed because this slot has the same name as the free function and
        // would hide it.
        const ListenAddress listen = ::singleInstanceAddress(optional(address), optional(port));
        QCOMPARE(listen.address, QHostAddress(boundTo));
        QCOMPARE(int(listen.port), boundPort);
        QCOMPARE(int(listen.warnings.size()), warnings);
    }

    // Requests on the port open documents only, for this computer only, and
    // a flood of refusals shows one box at a time.
    void openFileRequestsOpenOnlyDocuments()
    {
        QTemporaryDir dir;
        const QString document = dir.filePath(QStringLiteral("letter.rtf"));
        const QString program = dir.filePath(QStringLiteral("run.sh"));
        // Both files hold the same single byte, so what sets them apart is the name and the
        // execute permission given below, not the content.
        for (const QString& f : {document, program}) {
            QFile file(f);
            file.open(QIODevice::WriteOnly);
            file.write("x");
        }
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The box stays up a while; requests keep coming meanwhile.
        class SlowDialogs : public ScriptedDialogs {
        public:
            std::function<void()> whileShown;
            ui::Reply show(const ui::Box& box) override
            {
                // The hook runs before the base class deals with the box, so whatever it does
                // happens while the box counts as open. Calling an empty std::function would
                // throw, hence the check.
                if (whileShown)
                    whileShown();
                return ScriptedDialogs::show(box);
            }
        } dialogs;
        Tmainform main;
        QList<QUrl> opened;
        // Replacing the opener records the address and reports success, so no outside program is
        // started.
        main.OpenDocument = [&](const QUrl& url) { opened << url; return true; };
        QUdpSocket sender;
        const auto send = [&](const QString& path, const QString& computer) {
            // The port is read from the bound socket, since the configured one may be 0. Passing
            // both values to a single arg call fills the two places in one pass, so a percent sign
            // in the path is not taken for a placeholder.
            sender.writeDatagram(QStringLiteral("ccFILENAME^%1*%2").arg(path, computer).toLocal8Bit(),
                                 QHostAddress::LocalHost, main.IdUDPServer1->localPort());
        };
        // While the refusal is on the screen, five more bad requests and one good one arrive. The
        // waits run the event loop so that they are received: the document must open despite the
        // box, and the last 100 ms give further refusals time to show up if they were going to.
        dialogs.whileShown = [&] {
            for (int i = 0; i < 5; ++i)
                send(program, thisComputerName());
            send(document, thisComputerName());
            QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 3000);
            QTest::qWait(100);
        };
        // Meant for another computer, so it must be ignored without a message. Had it been opened,
        // the list compared below would hold the document twice.
        send(document, QStringLiteral("another-pc"));
        // One box is scripted for ten refused requests: the five sent next and the five sent while
        // the box is open.
        dialogs.expect(BoxKind::Message, "The operating system denied access to the specified file.");
        // The computer's name is sent in capitals here and in small letters further down, so the
        // comparison has to ignore case.
        for (int i = 0; i < 5; ++i)
            send(program, thisComputerName().toUpper());
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.boxes().size(), 1, 3000);
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(document)});
        // The hook is removed so that a later box could not start another flood. The count of
        // boxes must still be 1 after the next document opens.
        dialogs.whileShown = nullptr;
        send(document, thisComputerName().toLower());
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 2, 3000);
        QCOMPARE(dialogs.boxes().size(), 1);
        dialogs.verifyDone();
    }

    void closingAsks()
    {
        LoginFixture fixture;
        ScriptedDialogs dialogs;
        // FormCloseQuery is called directly, so the window itself stays open between the two
        // attempts. No gives false with nothing further asked. Yes goes on to the backup, which
        // without a login gives a message and still lets the window close.
        dialogs.expectQuestion(QStringLiteral("Do you really want to exit?"), Answer::No);
        QVERIFY(!mainform->FormCloseQuery());
        dialogs.expectQuestion(QStringLiteral("Do you really want to exit?"), Answer::Yes);
        dialogs.expect(BoxKind::Info, "The database is not connected, a backup cannot be performed without you logging in");
        QVERIFY(mainform->FormCloseQuery());
    }

    // File > Exit ends the program's loop with a help window open: the help
    // window closes with the main window.
    void exitClosesTheHelpWindow()
    {
        LoginFixture fixture;
        ScriptedDialogs dialogs;
        mainform->show();
        mainform->Contents1Click();
        // A QPointer turns null if the window is deleted on closing, so the checks after the loop
        // do not touch a destroyed object.
        QPointer<QTextBrowser> help;
        // Opening the help returns no pointer, so the window is found as the visible text browser
        // among the top-level windows.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* browser = qobject_cast<QTextBrowser*>(window); browser && browser->isVisible())
                help = browser;
        }
        QVERIFY(help);
        dialogs.expectQuestion(QStringLiteral("Do you really want to exit?"), Answer::Yes);
        dialogs.expect(BoxKind::Info, "The database is not connected, a backup cannot be performed without you logging in");
        // The timer delays Exit until the loop below is running. Triggered directly, it would ask
        // to quit before there was a loop to end.
        QTimer::singleShot(0, mainform->Exit1, &QAction::trigger);
        QTimer stillRunning;
        stillRunning.setSingleShot(true);
        // If Exit does not end the loop, this does so after 5 seconds with result 1. The test then
        // fails on the comparison with 0 where it would otherwise hang.
        QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        stillRunning.start(5000);
        const int result = QCoreApplication::exec();
        // The state is noted before the help window is closed by hand. That closing comes before
        // the comparisons, since a failed one returns at once and would leave the window open for
        // later tests.
        const bool helpShowing = help && help->isVisible();
        if (help)
            help->close();
        QCOMPARE(result, 0);
        QVERIFY(!helpShowing);
        QVERIFY(!mainform->isVisible());
    }

    // A logout or `kill` ends the program as closing does, asking nothing:
    // at rest the shared transaction is committed; in the middle of the
    // user's work (here a window open) nothing of it is kept.
    void endOfTheSession_data()
    {
        QTest::addColumn<bool>("inAWindow");
        QTest::newRow("at rest") << false;
        QTest::newRow("a window open") << true;
    }
    void endOfTheSession()
    {
        QFETCH(bool, inAWindow);
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        fixture.exec(path, {QStringLiteral("insert into patper (accnumber, surname) values (5, 'Hale')")});
        {
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TLog_In"), loginAs(QStringLiteral("local"), path));
            mainform->LogIn1Click();
        }
        // The connection is made after install() and before the signal is raised. Without a
        // handler in place, SIGTERM would end the test program itself.
        QObject::connect(&ui::SessionEndSignals::install(), &ui::SessionEndSignals::requested, mainform,
                         &Tmainform::SessionEndRequested);
        // Ending a session changes two program-wide states: the ending flag and what an unfinished
        // transaction does when it is closed. Both are put back, or later tests would run as if
        // the session were over.
        const auto restore = qScopeGuard([] {
            ui::setSessionEnding(false);
            db::Transaction::setImplicitEnd(db::Transaction::ImplicitEnd::Commit);
        });
        // The change runs in the shared transaction and is not committed here. Its fate at the end
        // of the session is what the two rows compare.
        db::Query change(DataModule2->IBDatabase1, &DataModule2->IBTransaction1);
        change.setSQL(QStringLiteral("update patper set surname = 'Hale-Brown' where accnumber = 5"));
        change.execSQL();

        // Stays unset unless the window's loop returns, so a window that was never closed cannot
        // be mistaken for one that was rejected.
        std::optional<int> windowResult;
        // The signal is queued from inside the running loop and before the window opens. With a
        // window it is therefore raised within the window's own modal loop, otherwise within the
        // main one.
        QTimer::singleShot(0, [&] {
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
            if (inAWindow) {
                QDialog window;
                windowResult = window.exec();  // a real modal loop, as the program's windows run
            }
        });
        QCOMPARE(QCoreApplication::exec(), 0);  // the program's own loop, ended by the signal
        QVERIFY(mainform->SessionEnding());
        // The window must have been ended as if cancelled, so that its caller does not go on to
        // save.
        if (inAWindow)
            QCOMPARE(windowResult, std::optional<int>(QDialog::Rejected));
        mainform->EndSession();
        QVERIFY(!DataModule2->IBDatabase1.connected());
        // A new connection, opened after the first has closed, sees only what was committed. At
        // rest that is 'Hale-Brown'; with a window open the change was dropped and 'Hale' remains.
        db::Connection other;
        other.setDatabaseName(path);
        other.setUserName(QStringLiteral("SYSDBA"));
        other.open();
        QCOMPARE(testing::valueOf(other, QStringLiteral("select surname from patper where accnumber = 5")).toString(),
                 inAWindow ? QStringLiteral("Hale") : QStringLiteral("Hale-Brown"));
    }

    void helpFallsBackToTheWelcomePage()
    {
        help::HelpRouter router;
        // A topic with a page of its own gets that page, and an unknown one gets the welcome page.
        // The last check asks for the file itself, because a matching ending does not prove that
        // the page is there.
        QVERIFY(router.pageFor(QStringLiteral("login.htm")).endsWith(QLatin1String("help/login.htm")));
        QVERIFY(router.pageFor(QStringLiteral("no-such-topic.htm")).endsWith(QLatin1String("help/welcome.htm")));
        QVERIFY(QFileInfo::exists(router.pageFor(QStringLiteral("mainform.htm"))));
    }
};

// Creates the application object that the widgets need and runs the slots. The moc file has to be
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
