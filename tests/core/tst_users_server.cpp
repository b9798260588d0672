// Users and rights through the Firebird server on loopback: a user other
// than the administrator works in a fresh practice with the rights the
// security editor gives, and the three users windows manage the server's users.

#include "clients/addclient.h"
#include "clients/patdetails.h"
#include "core/changepasswords.h"
#include "core/securityform.h"
#include "core/setsecurity.h"
#include "login_fixture.h"
#include "platform/db/navigator.h"
#include "support/scripted_dialogs.h"
#include "support/server_users.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBox>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using testing::DropServerUser;
using testing::serverAdmin;
using testing::uniqueUserName;
using ui::BoxKind;

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");
const QString NotAuthorised = QStringLiteral("Sorry, you are not authorised to view these details");

// Whether `user` can open a practice through the server with `password`.
bool logsInWith(const QString& path, const QString& user, const QString& password)
{
    // The connection is opened just to see whether it throws. Any db::Error counts as a refusal,
    // not only a wrong password, so a false result is best read beside a true one for the same
    // practice, as at the end of changingNamesAndPasswords().
    try {
        testing::openThroughServer(path, user, password);
        return true;
    } catch (const db::Error&) {
        return false;
    }
}

// Runs a command of the main window as its menu item does.
void run(const QString& handler)
{
    // The command is looked up and checked first, because runCommand() takes a reference. The
    // state is asked for at the moment of the call, so values a test has just set on the main
    // window count.
    const Command* command = mainform->command(handler);
    QVERIFY2(command && command->available(), qPrintable(handler));
    runCommand(*command, mainform->commandState());
}

// Making an item current does not send itemClicked in Qt, so the signal is sent by hand to act as
// a user's click would. The text has to match exactly.
void select(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(text));
    list->setCurrentItem(found.front());
    emit list->itemClicked(found.front());
}

// A fresh practice, and the administrator's login values for the windows.
class UsersPractice : public LoginFixture {
public:
    // The base class is constructed before this member, so makePractice() can be called in the
    // initialiser.
    QString path = makePractice(QStringLiteral("clinic.gdb"));

    void actAsAdministrator()
    {
        // The users windows work with the login held by the main window, so this has to run before
        // the command that opens them.
        mainform->ActiveServerName = Loopback;
        mainform->UserName = QStringLiteral("sysdba");
        mainform->Password = testing::serverPassword();
    }
};

}  // namespace

// Users belong to the server and not to a practice file, so a fresh practice alone does not
// separate the tests. That is why they work with unique user names and drop them afterwards.
class TestUsersServer : public QObject {
    Q_OBJECT

private slots:
    void anEverydayUserWorksWithTheRightsTheEditorGives()
    {
        UsersPractice practice;
        const QString clerk = uniqueUserName();
        // Declared before the user is added, so that the clean-up also runs when a failed check
        // returns early from the test.
        const DropServerUser drop(clerk);
        // The fields are user name, first name, middle name and surname; the middle one is left
        // empty here.
        serverAdmin().addUser({clerk, QStringLiteral("Rita"), {}, QStringLiteral("Desk")}, QStringLiteral("desk1"));

        ScriptedDialogs dialogs;  // not one permission box from here on
        LoginFixture::logIn(Loopback, practice.path, clerk.toLower(), QStringLiteral("desk1"));
        QVERIFY(DataModule2->IBDatabase1.connected());
        QVERIFY(DataModule2->GetPhysios.isOpen());

        // The clerk registers a client.
        {
            ModalDrivers drivers;
            // AddClient() below does not return until its window closes, so the steps to take
            // inside the window have to be registered first.
            drivers.on(QStringLiteral("TPatientDetails"), [&](QDialog& d) {
                auto& form = static_cast<TPatientDetails&>(d);
                QTest::keyClicks(form.NameEdit1, QStringLiteral("mr tom weir"));
                QTest::keyClick(form.NameEdit1, Qt::Key_Return);
                // The box opens during the click on Post, so it is announced before the click.
                dialogs.expect(BoxKind::Message, TextMatch::startsWith(QStringLiteral("Account number ")));
                form.DBNavigator1->button(db::NavigatorButton::Post)->click();
                // The client is already stored by Post; rejecting the window just closes it and
                // lets AddClient() return.
                form.reject();
            });
            AddClient(*mainform);
        }
        // The name was typed as "mr tom weir". The surname comes out on its own and with a
        // capital.
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Weir"));

        // Every client page opens, but the listings, which need their rights.
        QTabWidget* pages = mainform->PageControl1;
        const QList<int> listings{Tmainform::EventListingPage, Tmainform::InvoiceListingPage,
                                  Tmainform::PaymentListingPage};
        // Each page is tried from the personal page, so a refusal shows as the index staying
        // there. The box is announced for the three listings alone, so one for another page would
        // be unexpected.
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(Tmainform::PersonalPage);
            if (listings.contains(page))
                dialogs.expect(BoxKind::Info, NotAuthorised);
            pages->setCurrentIndex(page);
            QCOMPARE(pages->currentIndex(), listings.contains(page) ? int(Tmainform::PersonalPage) : page);
        }
        // The guarded commands refuse with their own texts.
        const CommandState state = mainform->commandState();
        // mayRun() shows the refusal itself and returns false; the command is not run. Each text
        // is announced just before its call because the commands differ in wording and in the kind
        // of box.
        dialogs.expect(BoxKind::Warning, "You are not authorised to access this information");
        QVERIFY(!mayRun(*mainform->command(QStringLiteral("ToolButton9Click")), state));
        dialogs.expect(BoxKind::Warning, NotAuthorised);
        QVERIFY(!mayRun(*mainform->command(QStringLiteral("Expenditure2Click")), state));
        dialogs.expect(BoxKind::Info, NotAuthorised);
        QVERIFY(!mayRun(*mainform->command(QStringLiteral("Edit19Click")), state));
        dialogs.expect(BoxKind::Warning, "You are not allowed to access these details");
        mainform->abcButtonBar1->setCurrentWidget(mainform->FinancialPage);
        // A refused financial page does not leave the bar where it was asked to go: it ends on
        // UserPage.
        QCOMPARE(mainform->abcButtonBar1->currentWidget(), mainform->UserPage);
        // The refusals have to be used up here, before the rights change, so that a missing box is
        // not hidden by the steps that follow.
        dialogs.verifyDone();

        // At another station the administrator gives the diary and the treatment listing.
        auto station = testing::openThroughServer(practice.path);
        {
            // The editor works over its own connection, so the clerk's session can see the new
            // rights only if the save reaches the database.
            Tsetsecurity editor({QStringLiteral("127.0.0.1"), QStringLiteral("SYSDBA"), testing::serverPassword()},
                                *station);
            select(editor.UserList, clerk);
            QVERIFY(!editor.SaveButton->isEnabled());
            // These two ticks are what let ToolButton9Click and the event listing through further
            // down. Save is off until something has changed and goes off again once the change is
            // stored.
            editor.RightBoxes[0]->click();
            editor.RightBoxes[5]->click();
            QVERIFY(editor.SaveButton->isEnabled());
            editor.SaveButton->click();
            QVERIFY(!editor.SaveButton->isEnabled());
        }

        // The next try works; what was not given stays refused.
        QVERIFY(mayRun(*mainform->command(QStringLiteral("ToolButton9Click")), mainform->commandState()));
        // The clerk has not logged in again. The rights count at the next try, so the check cannot
        // rest on values read once at login.
        pages->setCurrentIndex(Tmainform::EventListingPage);
        QCOMPARE(pages->currentIndex(), int(Tmainform::EventListingPage));
        dialogs.expect(BoxKind::Warning, NotAuthorised);
        // Expenditure2Click was not ticked in the editor, so it is refused with the same text as
        // before.
        QVERIFY(!mayRun(*mainform->command(QStringLiteral("Expenditure2Click")), mainform->commandState()));

        // Through the clerk's own login, as another tool would use it: the
        // rights and the whole practice stay out of reach.
        for (const char* sql : {"update sec set attributes = 511", "execute procedure clear_practice"}) {
            // Each statement gets a transaction of its own, so the failure of the first has no
            // bearing on the second.
            db::Transaction t(DataModule2->IBDatabase1);
            db::Query refused(DataModule2->IBDatabase1, &t);
            refused.setSQL(QLatin1String(sql));
            // These statements go straight to the database and pass none of the program's windows,
            // so the refusal has to come from the clerk's database permissions.
            QVERIFY_THROWS_EXCEPTION(db::Error, refused.execSQL());
        }
        // The client registered earlier is still there, so clear_practice removed nothing.
        QCOMPARE(testing::valueOf(*station, QStringLiteral("select count(*) from patper")).toInt(), 1);
    }

    // A save that fails (another station holds the user's rights) keeps the
    // ticks and the button, so the rights can be saved again.
    void aFailedSaveCanBeTriedAgain()
    {
        UsersPractice practice;
        const QString clerk = uniqueUserName();
        const DropServerUser drop(clerk);
        serverAdmin().addUser({clerk, {}, {}, {}}, QStringLiteral("desk1"));
        auto station = testing::openThroughServer(practice.path);
        ScriptedDialogs dialogs;
        Tsetsecurity editor({Loopback, QStringLiteral("SYSDBA"), testing::serverPassword()}, *station);
        // The clerk is selected before the other station's update, which can hold a lock only on a
        // row that exists; a user new to the practice has no row in SEC until the rights are read.
        select(editor.UserList, clerk);

        auto otherStation = testing::openThroughServer(practice.path);
        // This transaction stays open across the first save. Its uncommitted update holds the
        // clerk's row, and that is what makes the save fail.
        db::Transaction held(*otherStation);
        db::Query change(*otherStation, &held);
        change.setSQL(QStringLiteral("update sec set attributes = 4 where username = :NAME"));
        change.setParam(QStringLiteral("NAME"), clerk);
        change.execSQL();

        editor.RightBoxes[0]->click();
        // The conflict is reported in a box with the common lock text and does not leave the
        // editor as an exception.
        dialogs.expect(BoxKind::Info, db::Error::lockConflictText());
        editor.SaveButton->click();
        QVERIFY(editor.SaveButton->isEnabled());
        QVERIFY(editor.RightBoxes[0]->isChecked());

        // Rolling back undoes the 4 and frees the row, so the same tick can be saved without being
        // set again.
        held.rollback();
        editor.SaveButton->click();
        dialogs.verifyDone();
        QVERIFY(!editor.SaveButton->isEnabled());
        // The first box stands for the value 1. The result is exactly 1, so nothing of the other
        // station's 4 is left.
        QCOMPARE(testing::valueOf(*station, QStringLiteral("select attributes from sec where username = :NAME"),
                                  {{QStringLiteral("NAME"), clerk}})
                     .toInt(),
                 1);
    }

    void theSecurityEditorRefusesTheAdministratorAndNeedsAUser()
    {
        UsersPractice practice;
        auto station = testing::openThroughServer(practice.path);
        ScriptedDialogs dialogs;
        Tsetsecurity editor({Loopback, QStringLiteral("SYSDBA"), testing::serverPassword()}, *station);
        editor.RightBoxes[1]->click();
        dialogs.expect(BoxKind::Info, "Please highlight a name on the left who you wish to set security for");
        // The handler is called directly, so this check does not depend on whether the button is
        // on while no user is chosen.
        editor.SaveClick();

        // SYSDBA is in the list and its boxes can be ticked; the refusal comes at the save.
        select(editor.UserList, QStringLiteral("SYSDBA"));
        editor.RightBoxes[2]->click();
        dialogs.expect(BoxKind::Info, "Security attributes cannot be changed for SYSDBA");
        editor.SaveClick();
        QVERIFY(!editor.RightBoxes[2]->isChecked());  // shown again as the row has it
        // Rows with rights are counted rather than all rows, because a user who was merely looked
        // at may have a row with 0.
        QCOMPARE(testing::valueOf(*station, QStringLiteral("select count(*) from sec where attributes <> 0")).toInt(), 0);
    }

    void addingAUser()
    {
        UsersPractice practice;
        practice.actAsAdministrator();
        const QString name = uniqueUserName();
        const DropServerUser drop(name);
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TSecurityForm"), [&](QDialog& d) {
            auto& form = static_cast<TSecurityForm&>(d);
            // The window starts with "local", although the login's server is the loopback address,
            // so the address is entered below before adding.
            QCOMPARE(form.ServerEdit->text(), QStringLiteral("local"));
            // The button is off while the window is empty and on once the fields are filled in.
            QVERIFY(!form.AddUserButton->isEnabled());
            // The name is typed in small letters, yet the server is asked for it below as
            // uniqueUserName() gave it.
            QTest::keyClicks(form.UserNameEdit, name.toLower());
            QTest::keyClicks(form.FirstNameEdit, QStringLiteral("Rita"));
            QTest::keyClicks(form.SurnameEdit, QStringLiteral("Desk"));
            QTest::keyClicks(form.PasswordEdit, QStringLiteral("desk1"));
            form.ServerEdit->setText(Loopback);
            QVERIFY(form.AddUserButton->isEnabled());
            form.AddUserButton->click();
            // The window closes itself after a successful add, so the driver has no closing step.
            QVERIFY(!form.isVisible());
        });
        // Returns once the window has closed, so the checks below see the finished work.
        run(QStringLiteral("Addanewuser1Click"));
        const std::optional<db::ServerUser> added = serverAdmin().user(name);
        QVERIFY(added);
        QCOMPARE(added->firstName, QStringLiteral("Rita"));
        // Beyond being listed, the new user can open the practice with the password that was
        // typed.
        QVERIFY(logsInWith(practice.path, name, QStringLiteral("desk1")));
    }

    void addingAUserThatCannotBeAdded_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("asClerk");  // a login that may not manage users
        QTest::addColumn<QString>("text");  // the start of the box's text; empty: the server's own
        QTest::newRow("empty name") << "" << "pw" << Loopback << false << "Please enter a user name.";
        // 40 letters are over the limit of 31 that the message gives.
        QTest::newRow("over-long name") << QString(40, u'R') << "pw" << Loopback << false
                                        << "Invalid user name (maximum 31 bytes allowed)";
        QTest::newRow("no password") << uniqueUserName() << "" << Loopback << false
                                     << "Please enter a password for the new user.";
        QTest::newRow("existing user") << "SYSDBA" << "pw" << Loopback << false << "";
        // The part after the slash is a port in Firebird's way of writing a server, so this asks
        // for port 1 on loopback, where no Firebird server is expected.
        QTest::newRow("no server there") << uniqueUserName() << "pw" << "127.0.0.1/1" << false << "";
        QTest::newRow("not the administrator") << uniqueUserName() << "pw" << Loopback << true << "";
    }
    void addingAUserThatCannotBeAdded()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, server);
        QFETCH(bool, asClerk);
        QFETCH(QString, text);
        UsersPractice practice;
        practice.actAsAdministrator();
        const QString clerk = uniqueUserName();
        const DropServerUser dropClerk(clerk);
        if (asClerk) {
            serverAdmin().addUser({clerk, {}, {}, {}}, QStringLiteral("desk1"));
            // The add runs under the login held by the main window. Changing it to the clerk makes
            // the server refuse, as an ordinary user may not create others.
            mainform->UserName = clerk;
            mainform->Password = QStringLiteral("desk1");
        }
        // SYSDBA is the server's own administrator and must not be handed to the clean-up, which
        // is there for users made by the test.
        const DropServerUser drop(name == QLatin1String("SYSDBA") ? QString() : name);
        ScriptedDialogs dialogs;
        // An empty text in the table means the server words the message, so any text is accepted
        // here and checked below for not being empty.
        dialogs.expect(BoxKind::Warning, text.isEmpty() ? TextMatch::any() : TextMatch::startsWith(text));
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TSecurityForm"), [&](QDialog& d) {
            auto& form = static_cast<TSecurityForm&>(d);
            form.UserNameEdit->setText(name);
            form.PasswordEdit->setText(password);
            form.ServerEdit->setText(server);
            // Calling the handler directly takes the rows with an empty name or password to the
            // check itself, whatever the state of the button.
            form.AddUserClick();
        });
        run(QStringLiteral("Addanewuser1Click"));
        dialogs.verifyDone();
        QVERIFY(!dialogs.boxes().front().text.isEmpty());
        // Nothing was added (users are looked at by name: other test processes add and drop theirs).
        for (const db::ServerUser& user : serverAdmin().users())
            QVERIFY(name.isEmpty() || name == QLatin1String("SYSDBA") || user.userName != name.toUpper());
        // The "existing user" row tries to add SYSDBA with the password "pw". The old password
        // still has to work, so a refused add must not change the user who is there.
        QVERIFY(logsInWith(practice.path, QStringLiteral("SYSDBA"), testing::serverPassword()));
    }

    void changingNamesAndPasswords()
    {
        UsersPractice practice;
        practice.actAsAdministrator();
        const QString name = uniqueUserName();
        const DropServerUser drop(name);
        serverAdmin().addUser({name, QStringLiteral("Rita"), QStringLiteral("M"), QStringLiteral("Desk")},
                              QStringLiteral("desk1"));
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TChangePasswords"), [&](QDialog& d) {
            auto& form = static_cast<TChangePasswords&>(d);
            QCOMPARE(form.ServerEdit->text(), Loopback);
            // The click fills the name fields from the server's user. Filling them does not count
            // as a change, so Modify is still off afterwards.
            select(form.UserList, name);
            QCOMPARE(form.UserEdit->text(), name);
            QCOMPARE(form.FirstNameEdit->text(), QStringLiteral("Rita"));
            QCOMPARE(form.MiddleNameEdit->text(), QStringLiteral("M"));
            QVERIFY(!form.ModifyButton->isEnabled());

            // Names only: an empty new password leaves the password, whatever the confirmation says.
            form.SurnameEdit->selectAll();
            QTest::keyClicks(form.SurnameEdit, QStringLiteral("Front"));
            QTest::keyClicks(form.ConfirmPasswordEdit, QStringLiteral("ignored"));
            QVERIFY(form.ModifyButton->isEnabled());
            form.ModifyButton->click();
            QVERIFY(!form.ModifyButton->isEnabled());
            QVERIFY(form.ConfirmPasswordEdit->text().isEmpty());
            // The server is asked while the window is still open, so Modify has to store the
            // change at once and not when the window closes.
            QCOMPARE(serverAdmin().user(name)->lastName, QStringLiteral("Front"));
            QVERIFY(logsInWith(practice.path, name, QStringLiteral("desk1")));

            // Passwords that differ change nothing.
            QTest::keyClicks(form.NewPasswordEdit, QStringLiteral("new2"));
            QTest::keyClicks(form.ConfirmPasswordEdit, QStringLiteral("new3"));
            dialogs.expect(BoxKind::Warning, "\"New password\" and \"Confirm password\" do not match");
            form.ModifyClick();
            QVERIFY(logsInWith(practice.path, name, QStringLiteral("desk1")));

            // Typed keys are added to what is there, so without clearing the field would hold
            // "new3new2". The new password is not typed again: the refused attempt has to leave
            // "new2" in its field.
            form.ConfirmPasswordEdit->clear();
            QTest::keyClicks(form.ConfirmPasswordEdit, QStringLiteral("new2"));
            form.ModifyClick();
            // An emptied field is the window's sign that the password was taken; after the
            // mismatch the text had stayed.
            QVERIFY(form.NewPasswordEdit->text().isEmpty());
            // Modify leaves this window open, unlike the window for adding a user, so it has to be
            // closed for run() to return.
            form.ExitButton->click();
        });
        run(QStringLiteral("Changepasswords1Click"));
        QVERIFY(logsInWith(practice.path, name, QStringLiteral("new2")));
        // The old password has to stop working as well; the new one being accepted does not show
        // that by itself.
        QVERIFY(!logsInWith(practice.path, name, QStringLiteral("desk1")));
        // Changing the password must leave the names as they were.
        QCOMPARE(serverAdmin().user(name)->firstName, QStringLiteral("Rita"));
    }
};

QTEST_MAIN(TestUsersServer)
#include "tst_users_server.moc"
