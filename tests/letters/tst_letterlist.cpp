// The client's letter list, the letters folder wizard and the letter titles.

#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "letters/commands.h"
#include "letters/lettercaptions.h"
#include "letters/lettercommands.h"
#include "letters/letterstore.h"
#include "letters/letterwizard.h"
#include "letters/view_letters.h"
#include "letters/wp1.h"
#include "platform/db/query.h"
#include "platform/rtf/document.h"
#include "platform/settings/settings.h"
#include "platform/wordproc/editor.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;

namespace {

// Expected once for a client without letters, even if the list is shown again.
const char* NoLetters = "There are no letters for this patient";
const char* NotFound = "This letter cannot be found either on this system or on any remote system";

// A failing QVERIFY marks the test as failed but returns only from this helper, so the caller runs
// on. The file is closed when the QFile goes out of scope, and the content is then on disk for the
// code under test.
void writeFile(const QString& path, const QByteArray& content = "{\\rtf1 A letter\\par}")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Every row of a table as the database holds it, read on a connection of its own.
QString committedDescriptions(testing::ProgramPractice& program)
{
    // Uncommitted work of the program is invisible to this connection, so a text found here has
    // really been committed. The rows are joined in letnum order, for example "First|Second|Not
    // hers", and rows of every client are included.
    return program.value(QStringLiteral("select list(descriptio, '|') from (select descriptio from letter order by letnum)")).toString();
}

// Gives queued work its turn, including events posted while the first call was running. The tests
// call it between changing a row and looking at what the database has committed.
void processQueued()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

// The tests share one program, one letters folder and one letter table, so rows left by one test
// are there for the next. Tests that need a known set delete the table's rows first. The checks on
// a modal window sit in its driver, which runs while the call that opened the window is still
// waiting.
class TestLetterList : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ProgramPractice> program;
    QTemporaryDir folder;  // the letters folder

private slots:
    void initTestCase()
    {
        program = std::make_unique<testing::ProgramPractice>(QStringList{
            QStringLiteral("insert into patper (accnumber, title, first, surname) values (1001, 'Mrs', 'Jane', 'Brown')"),
            QStringLiteral("insert into patper (accnumber, title, first, surname) values (1002, 'Mr', 'Tom', 'Lone')"),
        });
        letters::attachCommands(*mainform);
        // The main window holds the folder in which letters are looked for. A test that changes it
        // has to put it back.
        mainform->LettersDirectory = folder.path();
    }
    void cleanupTestCase()
    {
        program.reset();
        // A static member outlives the program, so it is cleared once the program is gone.
        TWPForm::Closed = nullptr;
    }

    void lettersAreFound_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("found");
        // The %1 is replaced by the path of the test's temporary folder. Rows without it hold
        // paths that do not exist here, so just their last part can lead to a file.
        QTest::newRow("as stored") << "%1/kept.rtf" << "kept.rtf";
        QTest::newRow("recorded on another computer") << "C:\\OLDPC\\Letters\\moved.rtf" << "moved.rtf";
        QTest::newRow("another folder, other letter case") << "/elsewhere/MOVED.RTF" << "moved.rtf";
        // The name has no extension and the file on disk ends in .RTF, so the ending is supplied
        // and matched without regard to case.
        QTest::newRow("without extension") << "%1/plain" << "plain.RTF";
        QTest::newRow("another computer, without extension") << "D:\\x\\plain" << "plain.RTF";
        // An empty result stands for a letter that was not found, and an empty stored name gives
        // the same.
        QTest::newRow("gone") << "C:\\OLDPC\\Letters\\gone.rtf" << "";
        QTest::newRow("empty") << "" << "";
    }
    void lettersAreFound()
    {
        QFETCH(QString, stored);
        QFETCH(QString, found);
        QTemporaryDir letters;
        for (const char* name : {"kept.rtf", "moved.rtf", "plain.RTF"})
            writeFile(letters.filePath(QLatin1String(name)));
        // arg() is called only when there is a marker to fill, since QString warns when there is
        // none.
        const QString path = letters::findLetterFile(stored.contains(u'%') ? stored.arg(letters.path()) : stored, letters.path());
        // The path must carry the name as it is spelled on disk: a stored MOVED.RTF comes back as
        // moved.rtf in the letters folder.
        QCOMPARE(path, found.isEmpty() ? QString() : letters.filePath(found));
    }

    void listOpensOnceAndSavesAtOnce()
    {
        writeFile(folder.filePath(QStringLiteral("first.rtf")));
        program->practice.exec(QStringLiteral("insert into letter (accnumber, filename, descriptio) values (1001, '%1', 'First')")
                                   .arg(folder.filePath(QStringLiteral("first.rtf"))));
        // This file does not exist anywhere, which the preview below relies on. The next row
        // belongs to the other client, so the list must count 2 and not 3.
        program->practice.exec(QStringLiteral("insert into letter (accnumber, filename, descriptio) values (1001, 'X:\\\\gone.rtf', 'Second')"));
        program->practice.exec(QStringLiteral("insert into letter (accnumber, filename, descriptio) values (1002, 'other.rtf', 'Not hers')"));
        program->makeCurrent(1001);
        ModalDrivers drivers;
        drivers.on(QStringLiteral("TPatientLetters"), [this](QDialog& dialog) {
            auto& list = static_cast<TPatientLetters&>(dialog);
            QCOMPARE(list.Heading->text(), QStringLiteral("Letters for Mrs Jane Brown"));
            QCOMPARE(list.viewletters.recordCount(), 2);
            // Shown again (activated again): opened and checked only once.
            list.hide();
            list.show();

            // An edit is committed at once: a rollback of the shared transaction cannot undo it.
            list.viewletters.first();
            list.viewletters.edit();
            list.viewletters.field(QStringLiteral("DESCRIPTIO")).setValue(QStringLiteral("First, edited"));
            QVERIFY(list.viewletters.post());
            // Queued work runs before the rollback. An edit still uncommitted at that point would
            // be undone and the comparison would show "First".
            processQueued();
            DataModule2->IBTransaction1.rollback();
            QCOMPARE(committedDescriptions(*program), QStringLiteral("First, edited|Second|Not hers"));

            // The second letter's file is gone; its row stays.
            QVERIFY(list.viewletters.locate(QStringLiteral("DESCRIPTIO"), {QStringLiteral("Second")}));
            {
                // The scripted answers are kept in a small block, so each expectation belongs to
                // the one action beside it.
                ScriptedDialogs dialogs;
                dialogs.expect(BoxKind::Info, NotFound);
                list.PreviewClick();
            }
            // The current row is still "Second", where locate() put it. Its removal is committed
            // as well, leaving the edited letter and the other client's.
            QVERIFY(list.viewletters.remove());
            processQueued();
            QCOMPARE(committedDescriptions(*program), QStringLiteral("First, edited|Not hers"));

            // Adding is refused.
            {
                ScriptedDialogs dialogs;
                dialogs.expect(BoxKind::Info, "Sorry, you cannot add records here");
                // Whether the refusal ends in an exception or a plain return does not matter here.
                // What counts is the box and that the dataset is back in Browse, with no half-made
                // row left to post.
                try {
                    list.viewletters.append();
                } catch (const std::exception&) {
                }
                QCOMPARE(list.viewletters.state(), db::DatasetState::Browse);
            }
            // Ends the modal window so that ViewPatientLetters() can return.
            list.close();
        });
        ScriptedDialogs dialogs;
        letters::ViewPatientLetters(*mainform);
        QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TPatientLetters")});
    }

    void emptyListSaysSoOnce()
    {
        // The list test leaves a row for client 1002, who would otherwise have a letter and never
        // see the box.
        program->practice.exec(QStringLiteral("delete from letter"));
        program->makeCurrent(1002);
        ModalDrivers drivers;
        // Hiding and showing runs the opening steps a second time, but one box is expected, so the
        // notice must not be repeated.
        drivers.on(QStringLiteral("TPatientLetters"), [](QDialog& dialog) {
            dialog.hide();
            dialog.show();
            dialog.close();
        });
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, NoLetters);
        letters::ViewPatientLetters(*mainform);
    }

    void storedLetterOpensUnchanged()
    {
        // The title sits in the info group and is not body text, so the window must show "Dear
        // Jane" alone. The row below records the letter under another computer's folder and
        // without extension, so opening it also goes through the search for the file.
        writeFile(folder.filePath(QStringLiteral("visit.rtf")), "{\\rtf1{\\info{\\title Visit}}Dear Jane\\par}");
        // The content is no Word document, so the box expected for it can come only from the
        // file's name, here with the ending in capitals.
        writeFile(folder.filePath(QStringLiteral("old.DOC")), "not rtf");
        program->practice.exec(QStringLiteral("delete from letter"));
        program->practice.exec(QStringLiteral("insert into letter (accnumber, filename, descriptio) values (1001, 'C:\\\\OLDPC\\\\visit', 'Visit')"));
        program->practice.exec(QStringLiteral("insert into letter (accnumber, filename, descriptio) values (1001, 'C:\\\\OLDPC\\\\old.DOC', 'Word')"));
        program->makeCurrent(1001);
        ModalDrivers drivers;
        QString opened;
        drivers.on(QStringLiteral("TWPForm"), [&opened](QDialog& dialog) {
            auto& window = static_cast<TWPForm&>(dialog);
            opened = window.document().body()->toPlainText();
            // Loading must not count as an edit, or closing an untouched letter would ask about
            // saving it.
            QVERIFY(!window.WPRichText1->isModified());
            dialog.close();  // nothing asked, nothing recorded
        });
        drivers.on(QStringLiteral("TPatientLetters"), [](QDialog& dialog) {
            auto& list = static_cast<TPatientLetters&>(dialog);
            QVERIFY(list.viewletters.locate(QStringLiteral("DESCRIPTIO"), {QStringLiteral("Visit")}));
            list.PreviewClick();
            // Viewing a letter must leave the list's dataset open, as the next locate() works on
            // it.
            QVERIFY(list.viewletters.isOpen());
            QVERIFY(list.viewletters.locate(QStringLiteral("DESCRIPTIO"), {QStringLiteral("Word")}));
            ScriptedDialogs dialogs;
            dialogs.expect(BoxKind::Info, "This is a Microsoft Word Document");
            list.PreviewClick();
            list.close();
        });
        letters::ViewPatientLetters(*mainform);
        QCOMPARE(opened, QStringLiteral("Dear Jane"));
        // Opening a letter from the list must not record it again: the two rows stay two.
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 2);
    }

    void wizardOnThisComputer()
    {
        QTemporaryDir drive;  // stands for a drive
        // "Deep" is the folder to be chosen and "Old" is a folder already inside it, used for the
        // name clash.
        QVERIFY(QDir(drive.path()).mkpath(QStringLiteral("Work/Deep/Old")));
        TLetter_Wizard wizard;
        wizard.show();
        QCOMPARE(wizard.currentId(), int(TLetter_Wizard::OptionsPage));
        QVERIFY(wizard.ThisComputer->isChecked());
        wizard.next();
        QCOMPARE(wizard.currentId(), int(TLetter_Wizard::ThisComputerPage));
        // The temporary folder is added as the last entry of the drive box, with its path as the
        // entry's data too, and is then selected by that position.
        wizard.Local.Drives->addItem(drive.path(), drive.path());
        wizard.Local.Drives->setCurrentIndex(wizard.Local.Drives->count() - 1);
        wizard.chooseFolder(drive.filePath(QStringLiteral("Work/Deep")));
        const QString made = drive.filePath(QStringLiteral("Work/Deep/Letters"));
        {
            ScriptedDialogs dialogs;
            // The answers follow the three clicks below: an empty name, then "Old", which exists,
            // then "Letters", which is free and needs a yes before it is made.
            dialogs.expect(BoxKind::Info, "Please complete the \"New Folder\" box")
                .expect(BoxKind::Info, "This folder already exists, please select it from the directory box")
                .expectQuestion(QStringLiteral("Create new folder \r") + QDir::toNativeSeparators(made) + u'?', Answer::Yes);
            wizard.NewFolderClick();
            wizard.NewFolderEdit->setText(QStringLiteral("Old"));
            wizard.NewFolderClick();
            wizard.NewFolderEdit->setText(QStringLiteral("Letters"));
            wizard.NewFolderClick();
        }
        // Made inside the folder shown in the tree, not at the top of the drive.
        QVERIFY(QFileInfo(made).isDir());
        QVERIFY(!QFileInfo(drive.filePath(QStringLiteral("Letters"))).exists());
        // The new folder becomes the chosen one without another click in the tree, so accept()
        // asks about it.
        QCOMPARE(wizard.chosenFolder(), made);
        {
            ScriptedDialogs dialogs;
            dialogs.expectQuestion(QStringLiteral("You have selected the directory ") + QDir::toNativeSeparators(made) +
                                       QStringLiteral("\rto store your letters, update Kestrix settings now?"),
                                   Answer::Yes);
            wizard.accept();
        }
        // The choice goes to two places: the running program uses it at once, and the settings
        // keep it for the next start.
        QCOMPARE(mainform->LettersDirectory, made);
        QCOMPARE(settings::UserSettings().readString(QStringLiteral("Letters Directory")), made);
        // The wizard's drive folder is deleted when this test ends, so the shared letters folder
        // is put back for the tests that follow.
        mainform->LettersDirectory = folder.path();
    }

    void wizardDeclinedStoresNothing()
    {
        // A value that can be recognised afterwards: if declining wrote anything, "/kept" would be
        // gone.
        settings::UserSettings().writeString(QStringLiteral("Letters Directory"), QStringLiteral("/kept"));
        TLetter_Wizard wizard;
        wizard.show();
        // This option takes the other way through the wizard, by the network page to the mapped
        // drive page.
        wizard.AnotherComputer->setChecked(true);
        wizard.next();
        QCOMPARE(wizard.currentId(), int(TLetter_Wizard::NetworkPage));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(TLetter_Wizard::MappedDrivePage));
        wizard.chooseFolder(folder.path());
        ScriptedDialogs dialogs;
        dialogs.expectQuestion(QStringLiteral("You have selected the directory ") + QDir::toNativeSeparators(folder.path()) +
                                   QStringLiteral("\rto store your letters, update Kestrix settings now?"),
                               Answer::No);
        wizard.accept();
        QCOMPARE(settings::UserSettings().readString(QStringLiteral("Letters Directory")), QStringLiteral("/kept"));
    }

    void titles()
    {
        settings::UserSettings key;
        // The key is created before a title is written into it.
        key.createKey();
        key.writeString(QStringLiteral("gp"), QStringLiteral("Doctor"));
        TEditlettertitles window;
        // The fields count from 0, while the program's titles and the side bar count the same
        // titles one higher: field 3 is side bar row 4, and field 11 is title 12.
        QCOMPARE(window.Titles.size(), 16);
        QCOMPARE(window.Titles[3]->text(), QStringLiteral("Doctor"));
        // A title that was never saved shows as an empty field, not as its built-in caption.
        QCOMPARE(window.Titles[0]->text(), QString());
        // Only the sixth user-defined title is typed; the GP's is emptied.
        window.Titles[3]->clear();
        window.Titles[11]->setText(QStringLiteral("Sports injury"));
        window.SaveClick();
        QCOMPARE(key.readString(QStringLiteral("userdef6")), QStringLiteral("Sports injury"));
        // Saving skips empty fields: the stored "Doctor" survives the clearing of its field, and
        // no value is made for a title that was never typed.
        QCOMPARE(key.readString(QStringLiteral("gp")), QStringLiteral("Doctor"));
        QVERIFY(!key.valueExists(QStringLiteral("standard")));
        QCOMPARE(mainform->LetterTitles.value(12), QStringLiteral("Sports injury"));
        auto* sideBar = qobject_cast<QListWidget*>(mainform->ClientLettersPage);
        // The cast gives null if the page is not a list widget, and the rows below must not be
        // read through null.
        QVERIFY(sideBar);
        QCOMPARE(sideBar->item(12)->text(), QStringLiteral("Sports injury"));
        // The emptied title shows its built-in caption in the side bar, although the settings
        // still hold "Doctor".
        QCOMPARE(sideBar->item(4)->text(), QStringLiteral("GP"));
    }
};

// The windows under test are widgets, so main() has to create a QApplication before the test class
// runs.
QTEST_MAIN(TestLetterList)
#include "tst_letterlist.moc"
