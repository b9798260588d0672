// Restoring a practice: the wizard from a backup archive (data and letters
// back as they were), the plain restore, and every archive or backup that
// must be refused with the practice left as it is.

#include "admin/backup.h"
#include "admin/databaseswap.h"
#include "admin/restore.h"
#include "admin/restorejob.h"
#include "admin/restorewizard.h"
#include "admin_fixture.h"
#include "database/privileges.h"
#include "platform/archive/archive.h"
#include "platform/settings/settings.h"
#include "support/practice_digest.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

using Entries = QList<QPair<QByteArray, QByteArray>>;

const char* NotFound = "The back-up file cannot be found.\rThis practice may not have been backed up yet";
const char* Completed = "Restore completed successfully";

const QStringList Clients = {
    "insert into patper (accnumber, first, surname) values (101, 'Ann', 'Smith')",
    "insert into patper (accnumber, first, surname) values (102, 'Bob', 'Jones')",
    "insert into pattreat (treatnum, accnumber, line, charge) values (1, 101, 'Assessment', 40)",
};

// A practice with letters, backed up to an archive by the backup window.
struct BackedUpPractice {
    QTemporaryDir out;
    QTemporaryDir letters;
    AdminProgram program;
    QString archivePath;
    QMap<QString, testing::TableDigest> digest;

    explicit BackedUpPractice(const QStringList& moreSeed = {})
        : program(Clients
                  + QStringList{"update config set appenddate = '0', lettersback = '1'",
                                "insert into letter (letnum, accnumber, filename) values (1, 101, 'Smith.rtf')",
                                "insert into letter (letnum, accnumber, filename) values (2, 102, 'Jones.rtf')"}
                  + moreSeed)
    {
        archivePath = out.filePath("practice.zip");
        testing::ProgramFolder::exec(program.practice, {QString("update config set backupfile = '%1'").arg(archivePath)});
        testing::writeTestFile(letters.filePath("Smith.rtf"), "{\\rtf1 Dear Mrs Smith}");
        testing::writeTestFile(letters.filePath("Jones.rtf"), "{\\rtf1 Dear Mr Jones}");
        settings::UserSettings().writeString("Letters Directory", letters.path());
        program.logIn();
        digest = testing::practiceDigest(program.connection());
        ScriptedDialogs dialogs;
        TBackupform window;
        dialogs.expectQuestion("Send backup to " + archivePath, Answer::Yes);
        dialogs.expect(BoxKind::Info, TextMatch::startsWith("Backup complete, 3 file(s)"));
        window.BackUpClick();
    }
    ~BackedUpPractice() { settings::UserSettings().deleteValue("Letters Directory"); }

    QString gbk() const { return program.folder.filePath("DATA/smith.GBK"); }
    QMap<QString, testing::TableDigest> now() { return testing::practiceDigest(program.connection()); }
    // The practice changed after its backup.
    void change()
    {
        db::Transaction t(program.connection());
        db::Query q(program.connection(), &t);
        for (const char* sql : {"delete from pattreat", "update patper set surname = 'Changed'",
                                "insert into patper (accnumber, surname) values (103, 'New')"}) {
            q.setSQL(sql);
            q.execSQL();
        }
        t.commit();
        testing::writeTestFile(letters.filePath("Smith.rtf"), "rewritten");
        QFile::remove(letters.filePath("Jones.rtf"));
    }
};

// An archive with the given entries, written with libzip directly.
void writeArchive(const QString& path, const Entries& entries)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(za);
    for (const auto& [name, data] : entries)
        QVERIFY(zip_file_add(za, name.constData(), zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0), 0) >= 0);
    QCOMPARE(zip_close(za), 0);
}

// The user chooses `archivePath` in the wizard's file dialog.
void choose(ScriptedDialogs& dialogs, const QString& archivePath) { dialogs.expectChooser(BoxKind::OpenFile, archivePath); }

}  // namespace

class TestRestore : public QObject {
    Q_OBJECT

private slots:
    // Backed up, changed, restored through the wizard: every table and
    // every letter is back as it was at the backup; the old file is kept.
    void wizardRoundTrip()
    {
        BackedUpPractice practice;
        practice.change();
        QVERIFY(practice.now() != practice.digest);
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, practice.archivePath);
        dialogs.expectQuestion(practice.gbk() + " already exists.\rThis must be deleted before restoring. Delete file?",
                               Answer::Yes, ui::Buttons::YesNoCancel);
        dialogs.expect(BoxKind::Info, Completed);
        wizard.SearchClick();

        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QVERIFY(practice.program.connection().connected());
        QCOMPARE(practice.now(), practice.digest);
        QCOMPARE(testing::readTestFile(practice.letters.filePath("Smith.rtf")), QByteArray("{\\rtf1 Dear Mrs Smith}"));
        QCOMPARE(testing::readTestFile(practice.letters.filePath("Jones.rtf")), QByteArray("{\\rtf1 Dear Mr Jones}"));
        QVERIFY(QFile::exists(admin::DatabaseSwap(practice.program.practice).backupFile()));
        QVERIFY(!QFile::exists(practice.program.practice + ".restore"));
    }

    // Archives made on other systems store each file's full path, drive or
    // root included: restored by base name like the backup's own.
    void archivesWithFullPaths_data()
    {
        QTest::addColumn<QByteArray>("backupName");
        QTest::addColumn<QByteArray>("letterName");
        QTest::newRow("drive") << QByteArray("C:\\KESTRIX\\data\\SMITH.GBK") << QByteArray("C:\\Letters\\Smith.rtf");
        QTest::newRow("root") << QByteArray("/srv/kestrix/DATA/SMITH.GBK") << QByteArray("/home/desk/letters/Smith.rtf");
    }
    void archivesWithFullPaths()
    {
        QFETCH(QByteArray, backupName);
        QFETCH(QByteArray, letterName);
        BackedUpPractice practice;
        practice.change();
        const QString zip = practice.out.filePath("other system.zip");
        writeArchive(zip, {{backupName, testing::readTestFile(practice.gbk())}, {letterName, "{\\rtf1 Dear Mrs Smith}"}});
        QFile::remove(practice.gbk());
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, zip);
        dialogs.expect(BoxKind::Info, Completed);
        wizard.SearchClick();
        QCOMPARE(practice.now(), practice.digest);
        QCOMPARE(testing::readTestFile(practice.letters.filePath("Smith.rtf")), QByteArray("{\\rtf1 Dear Mrs Smith}"));
    }

    // Archives that must be refused: said, and nothing unpacked or touched.
    void refusedArchives_data()
    {
        QTest::addColumn<Entries>("entries");
        QTest::addColumn<QString>("message");
        QTest::newRow("another practice") << Entries{{"data/JONES.GBK", "x"}, {"letters/a.rtf", "y"}}
                                          << "The backup file is not for the practice you are currently in.\r"
                                             "Please log in to the practice you wish to restore from this backup";
        QTest::newRow("lower-case backup") << Entries{{"smith.gbk", "x"}}
                                           << "There doesn't appear to be any Kestrix backup files in this archive. "
                                              "Please try again.";
        QTest::newRow("climbing names") << Entries{{"SMITH.GBK", "x"}, {"../../evil.rtf", "y"}}
                                        << "This archive holds files whose names lead outside the folder they would be "
                                           "unpacked into:\r../../evil.rtf\rIt cannot be restored.";
    }
    void refusedArchives()
    {
        QFETCH(Entries, entries);
        QFETCH(QString, message);
        BackedUpPractice practice;
        const QString zip = practice.out.filePath("other.zip");
        writeArchive(zip, entries);
        const QByteArray gbk = testing::readTestFile(practice.gbk());
        const QStringList letters = QDir(practice.letters.path()).entryList(QDir::Files);
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, zip);
        dialogs.expect(BoxKind::Warning, message);
        wizard.SearchClick();
        QCOMPARE(testing::readTestFile(practice.gbk()), gbk);
        QCOMPARE(QDir(practice.letters.path()).entryList(QDir::Files), letters);
        QCOMPARE(practice.now(), practice.digest);
    }

    // A file that is no archive, and a backup that is damaged inside a
    // sound archive: said; the practice stays connected and unchanged.
    void damagedBackups_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a zip") << "letter";
        QTest::newRow("truncated backup") << "truncated";
        QTest::newRow("garbage backup") << "garbage";
    }
    void damagedBackups()
    {
        QFETCH(QString, damage);
        BackedUpPractice practice;
        practice.change();
        const QMap<QString, testing::TableDigest> changed = practice.now();
        const QString zip = practice.out.filePath("damaged.zip");
        if (damage == "letter") {
            testing::writeTestFile(zip, "{\\rtf1 not an archive}");
        } else {
            QByteArray gbk = testing::readTestFile(practice.gbk());
            gbk = damage == "truncated" ? gbk.left(gbk.size() / 3) : testing::noise(200000, 9);
            writeArchive(zip, {{"SMITH.GBK", gbk}});
        }
        QFile::remove(practice.gbk());
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, zip);
        dialogs.expect(BoxKind::Warning, TextMatch::any());
        wizard.SearchClick();
        QVERIFY(practice.program.connection().connected());
        QCOMPARE(practice.now(), changed);
        QVERIFY(!QFile::exists(practice.program.practice + ".restore"));
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
    }

    // A backup file that crashes the database engine as it is read: the
    // program goes on and says the restore failed, the lines read before
    // are in the memo, and the practice opens with its rows as they were.
    void aBackupThatCrashesTheEngine()
    {
        BackedUpPractice practice;
        practice.change();
        const QMap<QString, testing::TableDigest> changed = practice.now();
        const QString zip = practice.out.filePath("crashing.zip");
        writeArchive(zip, {{"SMITH.GBK", testing::readTestFile(KX_SOURCE_DIR "/tests/platform/backups/segment_longer_than_declared.gbk")}});
        QFile::remove(practice.gbk());
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, zip);
        dialogs.expect(BoxKind::Warning, TextMatch::startsWith("The restore failed"));
        wizard.SearchClick();
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QVERIFY(wizard.Memo1->toPlainText().contains("gbak:opened file"));
        QVERIFY(practice.program.connection().connected());
        QCOMPARE(practice.now(), changed);
        QVERIFY(!QFile::exists(practice.program.practice + ".restore"));
    }

    // Only the item that matched the practice is unpacked into the data
    // folder; an empty letters folder setting leaves the letters packed.
    void onlyTheMatchingBackupIsUnpacked()
    {
        BackedUpPractice practice;
        const QByteArray gbk = testing::readTestFile(practice.gbk());
        QFile::remove(practice.gbk());
        const QString zip = practice.out.filePath("two.zip");
        writeArchive(zip, {{"OTHER.GBK", "other practice"}, {"x/SMITH.GBK", gbk}, {"a.rtf", "letter"}});
        settings::UserSettings().writeString("Letters Directory", "");
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, zip);
        dialogs.expect(BoxKind::Info, Completed);
        wizard.SearchClick();
        QCOMPARE(QDir(practice.program.folder.filePath("DATA")).entryList({"*.GBK"}), QStringList({"SMITH.GBK"}));
        QVERIFY(!QFile::exists(practice.letters.filePath("a.rtf")));
    }

    void cancelledChoiceSaysNotFound()
    {
        BackedUpPractice practice;
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        dialogs.expectChooser(BoxKind::OpenFile, "");
        dialogs.expect(BoxKind::Info, NotFound);
        wizard.SearchClick();
    }

    // Another station attached: refused before anything is replaced.
    void refusedWhileShared()
    {
        BackedUpPractice practice;
        practice.change();
        const QMap<QString, testing::TableDigest> changed = practice.now();
        db::Connection other;
        other.setDatabaseName(practice.program.practice);
        other.setUserName("SYSDBA");
        other.open();
        ScriptedDialogs dialogs;
        TRestoreWizard wizard;
        choose(dialogs, practice.archivePath);
        dialogs.expectQuestion(TextMatch::startsWith(practice.gbk()), Answer::Yes, ui::Buttons::YesNoCancel);
        dialogs.expect(BoxKind::Warning, admin::DatabaseSwap::InUseMessage);
        wizard.SearchClick();
        other.close();
        QCOMPARE(practice.now(), changed);
    }

    void wizardPages()
    {
        AdminProgram program;
        program.logIn();
        TRestoreWizard wizard;
        for (int i = 0; i < 4; ++i)
            wizard.NextButton->click();
        QCOMPARE(wizard.PageControl1->currentIndex(), 2);
        for (int i = 0; i < 4; ++i)
            wizard.BackButton->click();
        QCOMPARE(wizard.PageControl1->currentIndex(), 0);
    }

    // Both windows refuse off the server computer, and without a practice.
    void refusals()
    {
        AdminProgram program;
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "Please connect to a practice to restore");
        TRestoreWizard notConnected;
        QVERIFY(!notConnected.NextButton->isEnabled());
        dialogs.expect(BoxKind::Info, "Please connect to a practice to restore");
        TRestoreForm notConnectedPlain;
        QVERIFY(!notConnectedPlain.RestoreButton->isEnabled());

        program.logIn();
        mainform->ActiveServerName = "SRV";
        TRestoreWizard wizard;
        dialogs.expect(BoxKind::Info, admin::RestoreJob::OffServerMessage);
        wizard.FormActivate();
        QVERIFY(!wizard.NextButton->isEnabled());
        TRestoreForm plain;
        dialogs.expect(BoxKind::Info, admin::RestoreJob::OffServerMessage);
        plain.FormActivate();
        QVERIFY(!plain.RestoreButton->isEnabled());
    }

    // The plain restore reads the backup file beside the practice.
    void plainRestore()
    {
        BackedUpPractice practice;
        practice.change();
        ScriptedDialogs dialogs;
        TRestoreForm form;
        QCOMPARE(form.RestoreFrom, practice.gbk());
        form.RestoreClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(practice.now(), practice.digest);

        QFile::remove(practice.gbk());
        TRestoreForm missing;
        dialogs.expect(BoxKind::Info, NotFound);
        missing.RestoreClick();
    }

    // A backup made before every user was granted the practice's use comes
    // back usable by users other than the administrator.
    void anOldBackupComesBackUsableByEveryUser()
    {
        BackedUpPractice practice({"revoke all on PHYSIO from public",
                                   "revoke execute on procedure RESETGENS from public"});
        const auto missingForReception = [&] {
            db::Connection reception;
            reception.setDatabaseName(practice.program.practice);
            reception.setUserName(QStringLiteral("RECEPTION"));
            reception.open();
            return schema::missingPrivileges(reception);
        };
        QVERIFY(!missingForReception().isEmpty());
        TRestoreForm form;
        form.RestoreClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(missingForReception(), QString());
    }
};

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
