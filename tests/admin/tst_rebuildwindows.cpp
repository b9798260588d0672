// The metadata update and the data repair as the user meets them: an older
// practice updated at login, the repair's pump and its test restore.

#include "admin/datarepair.h"
#include "admin/databaseswap.h"
#include "admin/newupdate.h"
#include "admin_fixture.h"
#include "support/modal_drivers.h"
#include "support/practice_digest.h"
#include "support/scripted_dialogs.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <cstring>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

const char* NeedsUpdating = "This practice needs updating.\rKestrix will now update this practice";
const QString AskUpdate = QStringLiteral("You have selected to update this practice.");

const QStringList OldPractice = {
    QStringLiteral("update config set ver = '2.3.0.0', pracname = 'Riverside'"),
    QStringLiteral("insert into patper (accnumber, first, surname) values (101, 'Ann', 'Smith')"),
    QStringLiteral("insert into patper (accnumber, first, surname) values (102, 'Bob', 'Jones')"),
    QStringLiteral("insert into pattreat (treatnum, accnumber, line, charge) values (1, 101, 'Assessment', 40)"),
};

}  // namespace

class TestRebuildWindows : public QObject {
    Q_OBJECT

private slots:
    // Logging in to an older practice asks to update it; Yes updates it with
    // every row and connects again, without asking a second time.
    void olderPracticeIsUpdatedAtLogin()
    {
        AdminProgram program(OldPractice);
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on("TfrmNewUpdate", [](QDialog& d) { static_cast<TfrmNewUpdate&>(d).FormActivate(); });
        dialogs.expect(BoxKind::Info, NeedsUpdating);
        dialogs.expectQuestion(TextMatch::startsWith(AskUpdate), Answer::Yes);
        dialogs.expect(BoxKind::Info, "Update complete!");
        program.logIn();

        QCOMPARE(drivers.shown(), QStringList({"TfrmNewUpdate"}));
        QVERIFY(program.connection().connected());
        QCOMPARE(program.value("select ver from config").toString(), QString("2.4.0.4"));
        QCOMPARE(program.value("select pracname from config").toString(), QString("Riverside"));
        QCOMPARE(program.value("select count(*) from patper").toInt(), 2);
        QCOMPARE(program.value("select line from pattreat where treatnum = 1").toString(), QString("Assessment"));
        QVERIFY(QFile::exists(admin::DatabaseSwap(program.practice).backupFile()));
    }

    // Only Yes starts it: No (also what Esc and the close button give)
    // leaves the practice as it was, to be offered again at the next login.
    void noLeavesThePractice()
    {
        AdminProgram program(OldPractice);
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        dialogs.expect(BoxKind::Info, NeedsUpdating);
        dialogs.expectQuestion(TextMatch::startsWith(AskUpdate), Answer::No);
        program.logIn();
        QVERIFY(drivers.shown().isEmpty());
        QCOMPARE(program.value("select ver from config").toString(), QString("2.3.0.0"));
    }

    // A swap that cannot happen reports the system's reason, connects to
    // the old practice again without offering the update inside itself,
    // and never says "Update complete!".
    void failedSwapIsNoSuccess()
    {
        AdminProgram program(OldPractice);
        // The name the old file takes first is held by a folder.
        QDir().mkpath(admin::DatabaseSwap(program.practice).backupFile() + ".part/held");
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on("TfrmNewUpdate", [](QDialog& d) { static_cast<TfrmNewUpdate&>(d).FormActivate(); });
        dialogs.expect(BoxKind::Info, NeedsUpdating);
        dialogs.expectQuestion(TextMatch::startsWith(AskUpdate), Answer::Yes);
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(QString::fromLocal8Bit(std::strerror(EEXIST))));
        program.logIn();
        QCOMPARE(drivers.shown(), QStringList({"TfrmNewUpdate"}));
        QVERIFY(program.connection().connected());
        QCOMPARE(program.value("select ver from config").toString(), QString("2.3.0.0"));
        QCOMPARE(program.value("select count(*) from patper").toInt(), 2);
    }

    // The repair pumps every row and, asked, puts the copy in place.
    void repairPumpsAndRenames()
    {
        AdminProgram program(OldPractice);
        program.folder.exec(program.practice, {"update config set ver = '2.4.0.4'"});
        program.logIn();
        const QMap<QString, testing::TableDigest> before = testing::practiceDigest(program.connection());
        ScriptedDialogs dialogs;
        TfrmKestrixdatarepair window;
        dialogs.expectQuestion(TextMatch::startsWith("Pump successful!. Do you wish to rename "), Answer::Yes);
        window.Pump->click();
        QVERIFY(program.connection().connected());
        QCOMPARE(testing::practiceDigest(program.connection()), before);
        QVERIFY(window.Tables->toPlainText().contains("PATPER"));
        QVERIFY(window.Errors->toPlainText().isEmpty());
        QVERIFY(QFile::exists(admin::DatabaseSwap(program.practice).backupFile()));
    }

    // The test backup and restore leave their files in the data folder and
    // the practice connected.
    void testRestoreReadsThePracticeBack()
    {
        AdminProgram program(OldPractice);
        program.folder.exec(program.practice, {"update config set ver = '2.4.0.4'"});
        program.logIn();
        ScriptedDialogs dialogs;
        TfrmKestrixdatarepair window;
        dialogs.expect(BoxKind::Info, "Test has finished. If you received any error messages please contact Qen Ltd");
        window.PerformTest->click();
        QVERIFY(program.connection().connected());
        QVERIFY(QFile::exists(program.folder.filePath("DATA/smith.TMP")));
        QVERIFY(QFile::exists(program.folder.filePath("DATA/smith.TST")));
        QVERIFY(!window.RestoreStats->toPlainText().isEmpty());
    }
};

QTEST_MAIN(TestRebuildWindows)
#include "tst_rebuildwindows.moc"
