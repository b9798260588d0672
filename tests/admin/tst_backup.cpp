// The backup as the user runs it: the server's backup, its daily copy and
// the archive with the letters; what each failure leaves; the schedule.

#include "admin/backup.h"
#include "admin/backupjob.h"
#include "admin/backupscheduler.h"
#include "admin_fixture.h"
#include "platform/archive/archive.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using admin::BackupJob;
using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

// The text the backup window shows when it is done. The number counts the backup file as well as
// the letters, so a backup with two letters gives 3 and a backup with none gives 1.
QString completeMessage(int files)
{
    return QStringLiteral("Backup complete, %1 file(s) backed up\rYou may now close this backup screen").arg(files);
}

// Keeps the names in the order the archive lists them, so a caller can check which entry comes
// first before sorting the rest.
QStringList entryNames(const QString& archivePath)
{
    QStringList names;
    for (const archive::Entry& e : archive::list(archivePath))
        names << e.name;
    return names;
}

// A practice with two letters in the letters folder (one recorded where it
// no longer is) and one letter that is nowhere.
struct LettersPractice {
    QTemporaryDir out;
    // Declared before the program, so the folder is there when the program is built and goes only
    // after the program has closed its connection.
    QTemporaryDir letters;
    AdminProgram program;

    // The seeds make four letter records but only two files can be found. Record 1 names Smith.rtf
    // in a folder that is not made here, records 2 and 4 name the same Jones.rtf for two accounts,
    // and Lost.rtf of record 3 is never written.
    explicit LettersPractice(const QString& config)
        : program({config,
                   QStringLiteral("insert into letter (letnum, accnumber, filename) values (1, 1, '%1')")
                       .arg(QDir(QDir::tempPath()).filePath("kx-gone/Smith.rtf")),
                   "insert into letter (letnum, accnumber, filename) values (2, 1, 'C:\\Letters\\Jones.rtf')",
                   "insert into letter (letnum, accnumber, filename) values (3, 1, 'Lost.rtf')",
                   "insert into letter (letnum, accnumber, filename) values (4, 2, 'C:\\Letters\\Jones.rtf')"})
    {
        // Both files lie directly in the letters folder, while their records carry another folder.
        // They are found only if the recorded folder, local or with a drive letter, is dropped and
        // the bare file name looked up here.
        testing::writeTestFile(letters.filePath("Smith.rtf"), "{\\rtf1 Dear Mrs Smith}");
        testing::writeTestFile(letters.filePath("Jones.rtf"), "{\\rtf1 Dear Mr Jones}");
        settings::UserSettings().writeString("Letters Directory", letters.path());
        // The backup window reads the practice's settings when it is built, so the connection has
        // to be open before a test creates one.
        program.logIn();
    }
    // Runs before the members are destroyed, so the setting is gone before the folder it points to
    // is removed.
    ~LettersPractice() { settings::UserSettings().deleteValue("Letters Directory"); }
};

// The path is quoted here, but the other two values go into the SQL as they are given. A caller
// therefore passes "'1'" with its own quotes for a value and plain "null" for a null.
QString configWithArchive(const QString& archivePath, const char* appendDate, const char* lettersBack)
{
    return QStringLiteral("update config set backupfile = '%1', appenddate = %2, lettersback = %3")
        .arg(archivePath, appendDate, lettersBack);
}

}  // namespace

// The tests call the windows' methods directly. Boxes come up while such a call is still running,
// so the expected ones are scripted before it, in the order they appear.
class TestBackup : public QObject {
    Q_OBJECT

private slots:
    void archiveNames_data()
    {
        QTest::addColumn<QString>("zipFile");
        QTest::addColumn<QString>("dated");
        QTest::newRow("extension") << "/media/usb/practice.zip" << "/media/usb/practice 25-12-2005.ZIP";
        QTest::newRow("no extension") << "/media/usb/practice" << "/media/usb/practice 25-12-2005.ZIP";
        // Only a dot in the last part of the path starts an extension. Cutting at the last dot of
        // the whole path would turn this row into "/media/usb 25-12-2005.ZIP", a file in another
        // folder.
        QTest::newRow("dot in a folder only") << "/media/usb.d/practice" << "/media/usb.d/practice 25-12-2005.ZIP";
        QTest::newRow("long extension") << "/b/kestrix.backup" << "/b/kestrix 25-12-2005.ZIP";
    }
    void archiveNames()
    {
        QFETCH(QString, zipFile);
        QFETCH(QString, dated);
        // The day is passed in, so the result does not depend on the clock. With 25 as the day, a
        // swapped day and month would show at once.
        QCOMPARE(BackupJob::datedArchiveName(zipFile, QDate(2005, 12, 25)), dated);
    }

    // Only names are worked out here, so the connection is never opened. The server prefix and the
    // practice's own folder are dropped: "localhost:/srv/Practices/Smith.gdb" leaves "Smith", and
    // both files go under the program folder.
    void filesOfOneBackup()
    {
        testing::ProgramFolder folder;
        db::Connection unused;
        BackupJob job(unused, "localhost:/srv/Practices/Smith.gdb", "SYSDBA", "");
        QCOMPARE(job.serverBackupFile(), folder.filePath("DATA/Smith.GBK"));
        // The time is part of the name, to the second, so copies made at different times of one
        // day do not replace each other. Single digits are padded: 14:03:07 becomes "14-03-07".
        QCOMPARE(job.dailyCopyFile(QDateTime(QDate(2005, 12, 25), QTime(14, 3, 7))),
                 folder.filePath("daily_backups/Smith25-12-05 14-03-07.GBK"));
    }

    void settingsOfThePractice_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("zipFile");
        QTest::addColumn<bool>("appendDate");
        QTest::addColumn<bool>("lettersBack");
        // Null counts as switched on for both choices, and a null path gives the default archive.
        QTest::newRow("nulls") << "update config set backupfile = null, appenddate = null, lettersback = null"
                               << BackupJob::defaultArchive() << true << true;
        QTest::newRow("set") << "update config set backupfile = '/media/usb/p.zip', appenddate = '0', lettersback = '0'"
                             << "/media/usb/p.zip" << false << false;
        // A path with a drive letter is not used; the default archive takes its place. The update
        // leaves lettersback alone, so the last expected value rests on what a new practice holds
        // there.
        QTest::newRow("a drive letter") << "update config set backupfile = 'A:\\kestrix.zip', appenddate = '1'"
                                        << BackupJob::defaultArchive() << true << true;
    }
    void settingsOfThePractice()
    {
        QFETCH(QString, config);
        QFETCH(QString, zipFile);
        QFETCH(bool, appendDate);
        QFETCH(bool, lettersBack);
        AdminProgram program({config});
        // The settings come from the practice's config row, so the connection must be open before
        // they are read.
        program.logIn();
        const admin::BackupSettings settings =
            BackupJob(program.connection(), mainform->ConnectionString, "SYSDBA", "").readSettings();
        QCOMPARE(settings.zipFile, zipFile);
        QCOMPARE(settings.appendDate, appendDate);
        QCOMPARE(settings.lettersBack, lettersBack);
    }

    // "Back up": the backup file, its dated copy, and the archive holding
    // it and every letter found, stored without root; a letter found
    // nowhere is listed.
    void backUpWithLetters()
    {
        QTemporaryDir out;
        const QString target = out.filePath("practice.zip");
        // The date is switched on, so the archive is expected under the dated name and not under
        // the target itself. The null for the letters counts as yes.
        LettersPractice practice(configWithArchive(target, "'1'", "null"));
        ScriptedDialogs dialogs;
        const QString dated = BackupJob::datedArchiveName(target, QDate::currentDate());
        TBackupform window;
        QCOMPARE(window.ZipFileName->text(), target);
        dialogs.expectQuestion("Send backup to " + dated, Answer::Yes);
        // Three files: the backup, Smith.rtf and Jones.rtf. Jones.rtf has two records but is
        // packed once, and the lost letter is not counted.
        dialogs.expect(BoxKind::Info, completeMessage(3));
        window.BackUpClick();

        const QString gbk = practice.program.folder.filePath("DATA/smith.GBK");
        QVERIFY(QFileInfo(gbk).size() > 0);
        // The copy's name holds the time of the run, so the files are counted and not looked up by
        // name.
        QCOMPARE(QDir(practice.program.folder.filePath("daily_backups")).entryList(QDir::Files).size(), 1);
        QStringList entries = entryNames(dated);
        // Taking the first entry out leaves only the letters, which are then sorted because their
        // order in the archive does not matter.
        QCOMPARE(entries.takeFirst(), archive::storedName(gbk));  // the backup first
        entries.sort();
        QCOMPARE(entries, QStringList({archive::storedName(practice.letters.filePath("Jones.rtf")),
                                       archive::storedName(practice.letters.filePath("Smith.rtf"))}));
        archive::test(dated);
        QVERIFY(window.Memo1->toPlainText().contains(
            "File " + QDir(practice.letters.path()).filePath("Lost.rtf") + " not found"));
        QVERIFY(window.BackUpButton->isEnabled());
        QVERIFY(window.CloseButton->isEnabled());
    }

    // Letters off: said, and only the backup file is packed. No date.
    void lettersLeftOut()
    {
        QTemporaryDir out;
        const QString target = out.filePath("practice.zip");
        LettersPractice practice(configWithArchive(target, "'0'", "'0'"));
        ScriptedDialogs dialogs;
        TBackupform window;
        dialogs.expectQuestion("Send backup to " + target, Answer::Yes);
        // This box has only an OK button: it tells the user and offers no choice. It comes after
        // the archive is agreed to and before the closing message.
        dialogs.expectQuestion("Your current settings mean your letters will not be backed up", Answer::Ok,
                               ui::Buttons::Ok);
        dialogs.expect(BoxKind::Info, completeMessage(1));
        window.BackUpClick();
        // Listing the target itself also shows that the archive was written without a date in its
        // name.
        QCOMPARE(archive::list(target).size(), 1);
    }

    // A failing service is shown with its own message: the last good
    // backup file stays, no copy, no archive, both buttons back.
    void failedServiceKeepsLastBackup()
    {
        QTemporaryDir out;
        LettersPractice practice(configWithArchive(out.filePath("practice.zip"), "'0'", "'1'"));
        // Known contents stand where the server's backup goes, so the check below can tell an
        // untouched file from one that was emptied or overwritten.
        const QString gbk = testing::writeTestFile(practice.program.folder.filePath("DATA/smith.GBK"), "last good");
        // The practice's file as the service is told it is not there.
        practice.program.connection().setDatabaseName(practice.program.practice + ".missing");
        ScriptedDialogs dialogs;
        TBackupform window;
        dialogs.expect(BoxKind::Warning, TextMatch::any());
        window.BackUpClick();
        practice.program.connection().setDatabaseName(practice.program.practice);
        QCOMPARE(testing::readTestFile(gbk), QByteArray("last good"));
        // A partly written backup must not stay beside the good one.
        QVERIFY(!QFile::exists(gbk + ".part"));
        QVERIFY(QDir(practice.program.folder.filePath("daily_backups")).isEmpty());
        QVERIFY(QDir(out.path()).isEmpty());
        QVERIFY(window.BackUpButton->isEnabled());
        QVERIFY(window.CloseButton->isEnabled());
    }

    // An archive place that cannot be written: said; the backup file and
    // its copy are kept.
    void unwritableArchivePlace()
    {
        QTemporaryDir out;
        // The missing folder lies inside a real temporary one, so only writing the archive fails.
        // By then the server's backup and its daily copy are done, which is why both are expected
        // below.
        const QString target = out.filePath("no such folder/practice.zip");
        LettersPractice practice(configWithArchive(target, "'0'", "'0'"));
        ScriptedDialogs dialogs;
        TBackupform window;
        dialogs.expectQuestion("Send backup to " + target, Answer::Yes);
        // The notice about the letters; its wording is checked in lettersLeftOut.
        dialogs.expectQuestion(TextMatch::any(), Answer::Ok, ui::Buttons::Ok);
        dialogs.expect(BoxKind::Warning, TextMatch::startsWith("Cannot"));
        window.BackUpClick();
        QVERIFY(QFile::exists(practice.program.folder.filePath("DATA/smith.GBK")));
        QCOMPARE(QDir(practice.program.folder.filePath("daily_backups")).entryList(QDir::Files).size(), 1);
    }

    // Declining the archive keeps the backup file and its copy.
    void archiveDeclined()
    {
        QTemporaryDir out;
        LettersPractice practice(configWithArchive(out.filePath("practice.zip"), "'0'", "'1'"));
        ScriptedDialogs dialogs;
        TBackupform window;
        // No box is scripted after this one. A "No" ends the run without a closing message,
        // although the letters are switched on.
        dialogs.expectQuestion(TextMatch::startsWith("Send backup to "), Answer::No);
        window.BackUpClick();
        QVERIFY(QFile::exists(practice.program.folder.filePath("DATA/smith.GBK")));
        QVERIFY(QDir(out.path()).isEmpty());
    }

    void refusedOffTheServerComputer()
    {
        AdminProgram program;
        program.logIn();
        // Replaces the "LOCAL" set by the fixture, so the server counts as being on another
        // computer. The window acts on this when it is activated, not when it is built.
        mainform->ActiveServerName = "SRV";
        ScriptedDialogs dialogs;
        TBackupform window;
        dialogs.expect(BoxKind::Info, "Please perform the backup on the computer with the\rInterbase Server on");
        window.FormActivate();
        QVERIFY(!window.BackUpButton->isEnabled());
        window.FormActivate();  // said once
    }

    // The schedule: shows the stored choice (the first when none), stores
    // a new one on OK only, and the main window follows it at exit.
    void schedule()
    {
        AdminProgram program;
        settings::UserSettings key;
        // A choice stored earlier would hide the case of no choice at all.
        key.deleteValue("Backup Option");
        {
            TBackup_Scheduler window;
            QCOMPARE(window.itemIndex(), 0);
            window.setItemIndex(2);
            window.reject();
        }
        // Cancelling must store nothing, not even the first choice that the window showed.
        QVERIFY(!key.valueExists("Backup Option"));
        {
            TBackup_Scheduler window;
            window.setItemIndex(2);
            window.OKClick();
        }
        QCOMPARE(key.readInt("Backup Option"), 2);
        // The main window takes over the new choice at once, without being started again.
        QCOMPARE(mainform->BackupOption, 2);
        QCOMPARE(TBackup_Scheduler().itemIndex(), 2);

        // The scheduler windows above work without a connection; the login is made for the backup
        // at exit.
        program.logIn();
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        // The backup window opens modally and would wait for a user. The driver closes it, so that
        // BackupAtExit can return.
        drivers.on("TBackupform", [](QDialog& d) { d.reject(); });
        dialogs.expectQuestion("Backup now?", Answer::Yes);
        mainform->BackupAtExit();
        QCOMPARE(drivers.shown(), QStringList({"TBackupform"}));
        // The choice is stored in the user's settings and would otherwise outlast this test.
        key.deleteValue("Backup Option");
    }
};

// The tests build real windows, which need the full application object that this macro creates.
QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
