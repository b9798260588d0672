// The main window's command table: refusals, rights and the side bar guard.

#include "core/commands.h"
#include "login_fixture.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QListWidget>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QToolBox>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

const char* NotAuthorised = "Sorry, you are not authorised to view these details";

// A command of the table by its handler, whether or not its window exists yet.
Command tableCommand(const QString& handler)
{
    // The first entry with the handler wins. A handler missing from the table ends the test
    // program through qFatal, so a renamed handler cannot pass as an empty command; qFatal does
    // not return, which is why no return follows the loop.
    for (const Command& c : commandTable()) {
        if (c.handler == handler)
            return c;
    }
    qFatal("no command %s", qPrintable(handler));
}

}  // namespace

// The table tests hand mayRun a Command and a hand-made CommandState and need no main window. The
// others build a LoginFixture and look at the actions, lists and pages of mainform, opening the
// practice where a test needs a connection.
class TestCommands : public QObject {
    Q_OBJECT

private slots:
    void refusals_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("rights");  // the user's rights mask
        QTest::addColumn<int>("kind");    // -1: no box, the command may run
        QTest::addColumn<QString>("text");
        // Rights are numbered from bit 0: 0xFF sets rights 0 to 7 and leaves right 8 clear, while
        // 0x100 in the next row sets right 8 alone.
        QTest::newRow("practitioners without right 8") << "Edit19Click" << true << 0xFF << int(BoxKind::Info) << NotAuthorised;
        QTest::newRow("practitioners with right 8") << "Edit19Click" << true << 0x100 << -1 << "";
        QTest::newRow("practitioner payments") << "PractitionerPayments1Click" << true << 0 << int(BoxKind::Info) << NotAuthorised;
        // 0x1FD is binary 1 1111 1101, rights 0 to 8 without right 1; 0x1FB in the next row lacks
        // right 2 instead. A check that tests a neighbouring bit would let the command run and
        // fail the row.
        QTest::newRow("expenditure without right 1") << "Expenditure2Click" << true << 0x1FD << int(BoxKind::Warning) << NotAuthorised;
        QTest::newRow("income without right 2") << "Income1Click" << true << 0x1FB << int(BoxKind::Warning) << NotAuthorised;
        QTest::newRow("diary without right 0") << "ToolButton9Click" << true << 0 << int(BoxKind::Warning)
                                               << "You are not authorised to access this information";
        // From here on the user has neither rights nor a connection. The text expected is the one
        // about logging in, so a check for rights must not answer first.
        QTest::newRow("backup not connected") << "BackupToolButtonClick" << false << 0 << int(BoxKind::Info)
                                              << "Please Log In before backing up";
        QTest::newRow("day list not connected") << "ToolButton34Click" << false << 0 << int(BoxKind::Info)
                                                << "Please log in to access the Day List";
        QTest::newRow("to-do list not connected") << "ToolButton26Click" << false << 0 << int(BoxKind::Info)
                                                  << "Please Log In to use the To Do List";
        QTest::newRow("registrations not connected") << "Registrationsbyreferral1Click" << false << 0 << int(BoxKind::Info)
                                                     << "Please Log In first...";
        QTest::newRow("consultants need nothing") << "Consultants1Click" << false << 0 << -1 << "";
    }
    // The -1 of a row does two jobs: no box is scripted for it, and mayRun must return true. With
    // a box scripted, mayRun must return false.
    void refusals()
    {
        QFETCH(QString, handler);
        QFETCH(bool, connected);
        QFETCH(int, rights);
        QFETCH(int, kind);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        if (kind >= 0)
            dialogs.expect(BoxKind(kind), text);
        CommandState state;
        state.connected = connected;
        // Right n is bit n of the mask: for 0x1FD and right 1 the shift gives 0xFE, whose lowest
        // bit is 0, so the right is refused.
        state.hasRight = [rights](int right) { return (rights >> right) & 1; };
        QCOMPARE(mayRun(tableCommand(handler), state), kind < 0);
    }

    // Commands whose windows read the practice at once say so before a login.
    void commandsNeedingALogin_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("side bar add") << "sidebar|User|Add a client";
        QTest::newRow("side bar search") << "sidebar|User|Search for client";
        QTest::newRow("toolbar search") << "toolbar|&Search for client";
        QTest::newRow("toolbar review") << "toolbar|Active/Dormant";
    }
    void commandsNeedingALogin()
    {
        QFETCH(QString, place);
        // Keeps its default place when no entry matches, and the comparison of the places below
        // then fails before mayRun is asked.
        Command command;
        for (const Command& c : commandTable()) {
            if (c.place == place)
                command = c;
        }
        QCOMPARE(command.place, place);
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Please log in first");
        QVERIFY(!mayRun(command, CommandState{}));
    }

    void commandsWithoutWindowsStayDisabled()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // The user and server names are set before open(), because opening the connection is what
        // enables the menus checked below.
        mainform->UserName = QStringLiteral("SYSDBA");
        mainform->ActiveServerName = QStringLiteral("local");
        DataModule2->IBDatabase1.setDatabaseName(path);
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
        QVERIFY(mainform->Tables1->menuAction()->isEnabled());
        QVERIFY(mainform->CreateNewPractice1->isEnabled());
        QVERIFY(!mainform->ToolButton9->isEnabled());  // the diary comes later
        QVERIFY(!mainform->BackupToolButton->isEnabled());
        // No window of the Tables menu is part of the program yet.
        for (QAction* action : mainform->Tables1->actions()) {
            if (!action->menu())
                QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        }
    }

    // Follows one handler, SpeedButton1Click, to two places at once: SetCommandAction has to
    // enable both the list item and the action, and both have to run the same function.
    void anActionGivenAtStartUpEnablesItsCommandEverywhere()
    {
        LoginFixture fixture;
        // "Give treatment" is a button of the events page and an item of its side bar.
        QListWidgetItem* barItem = nullptr;
        // The side bar item is captioned "Give Treatment" and the button "Give treatment". Both
        // searches mind the case, so the capital T keeps the two apart.
        for (QListWidget* list : mainform->findChildren<QListWidget*>()) {
            for (QListWidgetItem* item : list->findItems(QStringLiteral("Give Treatment"), Qt::MatchExactly))
                barItem = item;
        }
        QAction* button = nullptr;
        for (QAction* action : mainform->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Give treatment"))
                button = action;
        }
        QVERIFY(barItem && button);
        QVERIFY(!(barItem->flags() & Qt::ItemIsEnabled));
        QVERIFY(!button->isEnabled());

        int runs = 0;
        mainform->SetCommandAction(QStringLiteral("SpeedButton1Click"), [&runs] { ++runs; });
        QVERIFY(barItem->flags() & Qt::ItemIsEnabled);
        QVERIFY(button->isEnabled());
        button->trigger();
        emit barItem->listWidget()->itemClicked(barItem);
        QCOMPARE(runs, 2);
    }

    // The Letters menu and the "Client Letters" page are there, off until the
    // letters window gives them actions, and captioned from the letter titles.
    void lettersTakeTheirTitles()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        LoginFixture::exec(path, {QStringLiteral("insert into patper (accnumber, surname) values (7, 'Hale')")});
        auto* page = static_cast<QListWidget*>(mainform->ClientLettersPage);
        QCOMPARE(mainform->abcButtonBar1->indexOf(page), 2);
        QCOMPARE(page->count(), 17);
        QCOMPARE(page->item(0)->text(), QStringLiteral("View Patient Letters"));
        QCOMPARE(page->item(16)->text(), QStringLiteral("Userdefined 10"));
        QMenu* letters = nullptr;
        for (QAction* menu : mainform->menuBar()->actions()) {
            if (menu->text() == QLatin1String("Lette&rs"))
                letters = menu->menu();
        }
        QVERIFY(letters);
        QStringList captions;
        for (QAction* action : letters->actions()) {
            captions << action->text();
            if (!action->menu())
                QVERIFY(!action->isEnabled());
        }
        QCOMPARE(captions.first(), QStringLiteral("Edit Standard Template..."));
        QVERIFY(captions.contains(QStringLiteral("Edit userdefined letters")));
        for (int i = 0; i < page->count(); ++i)
            QVERIFY(!(page->item(i)->flags() & Qt::ItemIsEnabled));

        // Two titles are stored in the user's settings. The captions take them up in FormActivate,
        // so the checks above see the defaults and those below the stored titles.
        settings::UserSettings key;
        key.writeString(QStringLiteral("standard"), QStringLiteral("Referral & thanks"));
        key.writeString(QStringLiteral("userdef10"), QStringLiteral("Sports clinic"));
        mainform->FormActivate();
        QCOMPARE(page->item(1)->text(), QStringLiteral("Referral & thanks"));
        QCOMPARE(page->item(2)->text(), QStringLiteral("Discharge"));
        QCOMPARE(page->item(16)->text(), QStringLiteral("Sports clinic"));
        // A menu reads a single & as the mark of a mnemonic, so the menu text needs it doubled to
        // show it; the list and the combo box show the title as it is.
        QCOMPARE(letters->actions().first()->text(), QStringLiteral("Referral && thanks"));
        QCOMPARE(letters->actions().at(1)->text(), QStringLiteral("Edit Discharge Template..."));
        QCOMPARE(mainform->ComboBox2->itemText(1), QStringLiteral("Referral & thanks"));

        // The letters window's unit attaches a letter: it runs for the current client.
        int runs = 0;
        mainform->SetCommandAction(QStringLiteral("Standard1Click"), [&runs] { ++runs; });
        QVERIFY(page->item(1)->flags() & Qt::ItemIsEnabled);
        DataModule2->IBDatabase1.setDatabaseName(path);
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
        DataModule2->OpenClient(7);
        QVERIFY(page->isEnabled());
        emit page->itemClicked(page->item(1));
        QCOMPARE(runs, 1);
        // The settings outlive the test, so the titles go again; left behind, they would replace
        // the default captions of the next run.
        for (const char* name : {"standard", "userdef10"})
            key.deleteValue(QLatin1String(name));
    }

    void rightsComeFromSec()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        // 9 is binary 1001: rights 0 and 3 are set, right 1 is not.
        LoginFixture::exec(path, {QStringLiteral("insert into sec (username, attributes) values ('anne', 9)")});
        QVERIFY(!mainform->HasUserRight(0));  // not connected
        DataModule2->IBDatabase1.setDatabaseName(path);
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
        mainform->UserName = QStringLiteral("Anne");
        QVERIFY(mainform->HasUserRight(0));
        QVERIFY(!mainform->HasUserRight(1));
        QVERIFY(mainform->HasUserRight(3));
        // bob has no row in SEC and so no right, while sysdba below has right 8 without a row
        // being inserted for it.
        mainform->UserName = QStringLiteral("bob");
        QVERIFY(!mainform->HasUserRight(0));
        mainform->UserName = QStringLiteral("sysdba");
        QVERIFY(mainform->HasUserRight(8));
    }

    // The guard acts on the change of page: it shows its box and puts the bar back on UserPage, so
    // currentWidget() is read after each attempt. A box has to be scripted before the call that
    // raises it.
    void sideBarGuard()
    {
        LoginFixture fixture;
        const QString path = fixture.makePractice(QStringLiteral("clinic.gdb"));
        DataModule2->IBDatabase1.setDatabaseName(path);
        DataModule2->IBDatabase1.setUserName(QStringLiteral("SYSDBA"));
        DataModule2->IBDatabase1.open();
        mainform->UserName = QStringLiteral("anne");  // no SEC row: no rights
        QToolBox* bar = mainform->abcButtonBar1;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Warning, "You are not allowed to access these details");
        bar->setCurrentWidget(mainform->FinancialPage);
        QCOMPARE(bar->currentWidget(), mainform->UserPage);
        dialogs.expect(BoxKind::Info, "You must search for a patient before accessing these details");
        bar->setCurrentWidget(mainform->ClientDetailsPage);
        QCOMPARE(bar->currentWidget(), mainform->UserPage);
        // Changing UserName alone is enough to open the page, so the rights are looked up at the
        // change of page and not once at login.
        mainform->UserName = QStringLiteral("SYSDBA");
        bar->setCurrentWidget(mainform->FinancialPage);
        QCOMPARE(bar->currentWidget(), mainform->FinancialPage);
    }
};

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The moc file is included
// because the Q_OBJECT class stands in a .cpp file.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
