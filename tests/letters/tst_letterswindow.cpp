// The letters window on a temporary practice: letters merged for a client,
// saved and recorded, templates edited, the single modeless window and
// closing without losing text.

#include "core/datamod.h"
#include "core/main.h"
#include "letters/InfoU.h"
#include "letters/commands.h"
#include "letters/lettercommands.h"
#include "letters/shortfall.h"
#include "letters/wp1.h"
#include "platform/rtf/document.h"
#include "platform/rtf/rtf.h"
#include "platform/wordproc/editor.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

// Both texts must match the program's questions word for word, since the scripted dialogs are
// given them as the text to expect. The record question follows the save chooser and the save
// question comes on closing a changed letter.
const char* RecordQuestion = "Save this to the patients letter table?";
const char* SaveQuestion = "Save changes to the text?";

// Client 1001 points by number at physio 3, gp 7, cons 4, healthco 2 and group_ 5000, so a letter
// for her can fill all those placeholders. The tests below spell out these values again; a change
// here has to be made there too. Her second address line holds a placeholder as plain data, to
// show that a merged value is left alone.
const QStringList Seed = {
    QStringLiteral("update config set pracname = 'Riverside Physiotherapy', pracadd1 = '12 Mill Street', "
                   "pracadd2 = 'Kingsbridge', pracadd3 = 'Devon', pracadd4 = null, pracpcode = 'TQ7 1AB', "
                   "invoicetit = 'Chartered Physiotherapists'"),
    QStringLiteral("insert into physio (phynumber, title, first, surname, qualificat) values (3, 'Mrs', 'Ann', 'Hale', 'MCSP')"),
    QStringLiteral("insert into gp (docnumber, title, first, surname, practice, add1, add2, add3, add4, postcode) "
                   "values (7, 'Dr', 'Peter', 'Grant', 'Quay Surgery', '1 Quay Road', 'Kingsbridge', 'Devon', 'UK', 'TQ7 2CD')"),
    QStringLiteral("insert into cons (consnumber, title, first, surname, practice, add1, add2, add3, add4, postcode) "
                   "values (4, 'Mr', 'Ian', 'Bone', 'Derriford Hospital', 'Derriford Road', 'Plymouth', 'Devon', 'UK', 'PL6 8DH')"),
    QStringLiteral("insert into healthco (comnumber, name, add1, add2, add3, add4, postcode) "
                   "values (2, 'Western Health', 'PO Box 9', 'Temple Way', 'Bristol', 'Avon', 'BS1 1AA')"),
    QStringLiteral("insert into group_ (accnumber, name, add1, add2, add3, add4, postcode) "
                   "values (5000, 'Rowing Club', 'Boat House', 'Quay', 'Salcombe', 'Devon', 'TQ8 3EF')"),
    QStringLiteral("insert into patper (accnumber, title, first, surname, add1, add2, add3, add4, postcode, dob, reg, pager, "
                   "idcode, docnumber, consnumber, phynumber, comnumber, healthnum, groupaccnu) values (1001, 'Mrs', 'Jane', "
                   "'Brown', '4 Church Lane', '[PracticeName] Road', 'Kingsbridge', 'Devon', 'TQ7 4GH', '1970-05-12', "
                   "'2024-01-08', '07700 900123', 'BRO001', 7, 4, 3, 2, 'WH-778812', 5000)"),
    // A client with nothing linked, whose first name holds a later placeholder.
    QStringLiteral("insert into patper (accnumber, title, first, surname, healthnum) values (1002, 'Mr', '[PatSurname]', 'Lone', 'X-1')"),
};

// The program folder of a test: the built one's files are not needed, only
// templates written here.
class TemplateFolder {
public:
    // Destroyed only after the destructor's body has run, so KESTRIX_HOME points elsewhere again
    // before the folder is removed.
    QTemporaryDir dir;
    // Read while the members are initialised, which is before the constructor's body overwrites
    // the variable. Setting it any later would save the temporary path instead of the earlier one.
    QByteArray previous = qgetenv("KESTRIX_HOME");

    TemplateFolder() { qputenv("KESTRIX_HOME", dir.path().toUtf8()); }
    ~TemplateFolder() { qputenv("KESTRIX_HOME", previous); }

    // Replaces a file of the same name. The file is flushed and closed when the method returns, so
    // a letter opened on the next line reads the full content. A failing QVERIFY leaves only this
    // method; the calling test is marked as failed but runs on.
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

// A template holding every placeholder, one a line as "name=[name]".
QByteArray everyPlaceholder()
{
    // The brackets are cut from the name on the left: "[PatFirst]" has 10 characters, mid(1, 8)
    // gives "PatFirst", and the line reads "PatFirst=[PatFirst]". The left side therefore survives
    // the merge and tells mergedValues which value it is looking at.
    QByteArray rtf("{\\rtf1\\ansi{\\info{\\title Every field}}");
    for (const QString& placeholder : letters::LetterMerge::placeholders())
        rtf += "\\pard " + placeholder.mid(1, placeholder.size() - 2).toLatin1() + "=" + placeholder.toLatin1() + "\\par\r\n";
    return rtf + "}";
}

// The merged value of each placeholder in a letters window of that template.
QMap<QString, QString> mergedValues(TWPForm& window)
{
    // Each line is split at its first equals sign, so "PatFirst=Jane" is stored as Jane under
    // PatFirst, and a value may itself hold an equals sign. Lines without a name before the sign,
    // such as an empty last one, are passed over. A placeholder merged to nothing gives an empty
    // value.
    QMap<QString, QString> values;
    for (const QString& line : window.document().body()->toPlainText().split(u'\n')) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

// The text of the modal letters window that `open` shows; the window is
// closed unchanged.
QString shownLetter(const std::function<void()>& open)
{
    // The driver has to be in place before open() is called: a modal window returns control only
    // when it is closed, so nothing after open() could close it. The result stays empty if no
    // letters window appears.
    ModalDrivers drivers;
    QString shown;
    drivers.on(QStringLiteral("TWPForm"), [&shown](QDialog& dialog) {
        auto& window = static_cast<TWPForm&>(dialog);
        shown = window.document().body()->toPlainText();
        // Without this the close would ask whether to save the merged text, and no answer is
        // scripted here.
        window.WPRichText1->setModified(false);
        window.close();
    });
    open();
    return shown;
}

// Formats with the locale of the machine, as the merged dates are expected to be, so the expected
// texts hold whatever date order that locale uses.
QString shortDate(int y, int m, int d)
{
    return QLocale().toString(QDate(y, m, d), QLocale::ShortFormat);
}

}  // namespace

// One temporary practice serves all the tests, which Qt runs in the order they are declared. They
// share its tables and the main window, so a test that records a letter deletes the row again and
// one that changes seeded rows puts them back; later tests count on an empty letter table.
class TestLettersWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::ProgramPractice> program;
    // Filled by the first row of everyPlaceholderIsMerged and only read by the following rows, so
    // that one merged letter is enough for all of them.
    QMap<QString, QString> merged;

private slots:
    void initTestCase()
    {
        program = std::make_unique<testing::ProgramPractice>(Seed);
        letters::attachCommands(*mainform);
    }
    void cleanupTestCase()
    {
        program.reset();
        // A static member is not released along with the practice, so it is emptied by hand once
        // the program is gone.
        TWPForm::Closed = nullptr;
    }
    void init()
    {
        // These fields live on the shared main window and would carry over from one test to the
        // next: a chosen consultant could be merged into an unrelated letter, and the directory
        // could name a temporary folder that has already been removed.
        mainform->LetterConsultant = mainform->LetterConsultantAccount = 0;
        mainform->LettersDirectory.clear();
    }
    void cleanup()
    {
        // No letters window outlives its test.
        if (auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow)) {
            window->WPRichText1->setModified(false);
            window->close();
        }
        // Deletions asked for with deleteLater wait for an event loop. Running them here keeps
        // them from happening in the middle of the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!mainform->LettersWindow);
    }

    void everyPlaceholderIsMerged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // The values follow from Seed, though not always under the same name: PracticeSubLine is
        // invoicetit and PatRefNumber is pager. PractitionerName joins title, first name, surname
        // and qualification: Mrs, Ann, Hale, MCSP. PracticeAdd4 is empty because its column is
        // null, and the three amounts are empty because this is not a shortfall letter. PatAdd2
        // keeps its brackets, as that text came from the client's record.
        const QList<std::pair<const char*, QString>> rows = {
            {"PracticeName", "Riverside Physiotherapy"}, {"PracticeAdd1", "12 Mill Street"}, {"PracticeAdd2", "Kingsbridge"},
            {"PracticeAdd3", "Devon"}, {"PracticeAdd4", ""}, {"PracticePostCode", "TQ7 1AB"},
            {"PracticeSubLine", "Chartered Physiotherapists"}, {"TheDate", QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)},
            {"PatTitle", "Mrs"}, {"PatIDCode", "BRO001"}, {"PatFirst", "Jane"}, {"PatSurname", "Brown"},
            {"PatAdd1", "4 Church Lane"}, {"PatAdd2", "[PracticeName] Road"}, {"PatAdd3", "Kingsbridge"}, {"PatAdd4", "Devon"},
            {"PatPostCode", "TQ7 4GH"}, {"PatDOB", shortDate(1970, 5, 12)}, {"PatRegDate", shortDate(2024, 1, 8)},
            {"PatRefNumber", "07700 900123"}, {"PatDiag", ""},
            {"GPTitle", "Dr"}, {"GPFirst", "Peter"}, {"GPSurname", "Grant"}, {"GPPractice", "Quay Surgery"},
            {"GPAdd1", "1 Quay Road"}, {"GPAdd2", "Kingsbridge"}, {"GPAdd3", "Devon"}, {"GPAdd4", "UK"}, {"GPPostCode", "TQ7 2CD"},
            {"HealthName", "Western Health"}, {"HealthAdd1", "PO Box 9"}, {"HealthAdd2", "Temple Way"}, {"HealthAdd3", "Bristol"},
            {"HealthAdd4", "Avon"}, {"HealthPostCode", "BS1 1AA"}, {"HealthNumber", "WH-778812"},
            {"GroupName", "Rowing Club"}, {"GroupAdd1", "Boat House"}, {"GroupAdd2", "Quay"}, {"GroupAdd3", "Salcombe"},
            {"GroupAdd4", "Devon"}, {"GroupPostCode", "TQ8 3EF"},
            {"InvAmount", ""}, {"PayAmount", ""}, {"Shortfall", ""},
            {"PractitionerName", "Mrs Ann Hale MCSP"},
            {"ConPractice", "Derriford Hospital"}, {"ConTitle", "Mr"}, {"ConFirst", "Ian"}, {"ConSurname", "Bone"},
            {"ConAdd1", "Derriford Road"}, {"ConAdd2", "Plymouth"}, {"ConAdd3", "Devon"}, {"ConAdd4", "UK"}, {"ConPostCode", "PL6 8DH"},
        };
        // The placeholder's name is also the name of the row, so a failure says directly which
        // placeholder was merged wrongly.
        for (const auto& [name, value] : rows)
            QTest::newRow(name) << QString::fromLatin1(name) << value;
    }
    void everyPlaceholderIsMerged()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        // Later rows find the map filled and go straight to the comparison. The template folder
        // and the window are needed only while it is being filled.
        if (merged.isEmpty()) {
            // One consultant letter, merged for the first row.
            TemplateFolder folder;
            folder.write(QStringLiteral("Cons.RTF"), everyPlaceholder());
            program->makeCurrent(1001);
            // This command brings in the client's own consultant: number 4 in her record is Ian
            // Bone, which is where the expected ConSurname and ConPractice come from.
            letters::PatientsOwnConsultant1Click(*mainform);
            auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
            QVERIFY(window);
            merged = mergedValues(*window);
            // A merged letter is new: saving asks for a name, closing asks to save.
            QVERIFY(window->fileName().isEmpty());
            QVERIFY(window->WPRichText1->isModified());
        }
        QCOMPARE(merged.value(name), value);
    }

    // Without GP, group or health company those placeholders go; without a
    // practitioner or a chosen consultant theirs stay as typed; a value is
    // never searched again for placeholders.
    void clientWithoutLinks()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), everyPlaceholder());
        program->makeCurrent(1002);
        // The choice counts only for the account it was made for. Here the account is 1001 while
        // 1002 is current, so consultant 4 must not reach the letter, and opening it must also
        // clear the choice, as the last comparison checks.
        mainform->LetterConsultant = 4;  // chosen for another client
        mainform->LetterConsultantAccount = 1001;
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(window);
        const QMap<QString, QString> values = mergedValues(*window);
        // PatSurname is a valid placeholder, so replacing the names one after another over the
        // whole text would turn this first name into "Lone". The brackets survive only if inserted
        // text is not scanned again.
        QCOMPARE(values.value(QStringLiteral("PatFirst")), QStringLiteral("[PatSurname]"));
        QCOMPARE(values.value(QStringLiteral("PatSurname")), QStringLiteral("Lone"));
        // HealthNumber is the telling one: the client does have the number X-1, but without a
        // linked health company it is left out together with the company's name. PatDOB goes
        // because the date is null.
        for (const char* gone : {"GPSurname", "HealthName", "HealthNumber", "GroupName", "PatDOB"})
            QCOMPARE(values.value(QLatin1String(gone)), QString());
        // These two stay visible in the letter, so whoever writes it sees that a name still has to
        // be filled in.
        QCOMPARE(values.value(QStringLiteral("PractitionerName")), QStringLiteral("[PractitionerName]"));
        QCOMPARE(values.value(QStringLiteral("ConTitle")), QStringLiteral("[ConTitle]"));
        QCOMPARE(mainform->LetterConsultant, 0);
    }

    void lettersComboBox()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("UserDef2.rtf"), "{\\rtf1 Second user letter for [PatFirst]\\par}");
        // A closed search means that no client is current. The command must then stop with a
        // message and open no window, although the template is there.
        DataModule2->Patient_search.close();
        {
            ScriptedDialogs dialogs;
            dialogs.expect(BoxKind::Info, "Please search for a patient");
            letters::ComboBox2Click(*mainform, 8);
        }
        QVERIFY(!mainform->LettersWindow);
        program->makeCurrent(1001);
        // The same item now opens a letter: index 8 of the box stands for UserDef2.rtf, and its
        // text is merged for the client just made current.
        letters::ComboBox2Click(*mainform, 8);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(window);
        QCOMPARE(window->document().body()->toPlainText(), QStringLiteral("Second user letter for Jane"));
    }

    // The toolbar shows the font of the text at the cursor, also for a new
    // blank letter and for a letter just read from its file.
    void toolbarShowsTheTextsFont()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("a.rtf"), "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\deff0\\pard\\plain {\\f0\\fs28 Hello}\\par}");
        // A window made directly, not through a letter command, so it is not the main window's
        // letter and needs no client.
        TWPForm window;
        auto* size = window.findChild<QComboBox*>(QStringLiteral("FontSize"));
        QVERIFY(size);
        // The size is shown before anything has been loaded or typed, so it has to be set while
        // the window is being built.
        QCOMPARE(size->currentText(), QStringLiteral("11"));
        QVERIFY(window.LoadFile(folder.dir.filePath(QStringLiteral("a.rtf"))));
        // RTF counts font sizes in half points, so \fs28 is 14 points. Nothing moves the cursor
        // between loading and this check; LoadFile itself has to bring the toolbar up to date.
        QCOMPARE(size->currentText(), QStringLiteral("14"));
    }

    void savedLetterIsRecordedOnce()
    {
        TemplateFolder folder;
        // The title in the info group matters here: it is what the letter is recorded under when
        // the description form is dismissed.
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1{\\info{\\title Standard letter}}{\\header [PracticeName]\\par}Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        mainform->LettersDirectory = lettersFolder.path();
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(window);
        // Another client is found while the letter is open: the letter
        // still belongs to the client it was written for.
        program->makeCurrent(1002);
        // The parts switch back and forth before saving.
        window->WPRichText1->showPart(wordproc::Editor::Part::Header);
        // The body must be the part shown again, because the text inserted further down goes into
        // whichever part is being edited.
        window->WPRichText1->showPart(wordproc::Editor::Part::Body);
        const QString path = lettersFolder.filePath(QStringLiteral("brown.rtf"));
        {
            ScriptedDialogs dialogs;
            ModalDrivers drivers;
            // Rejecting the form does not stop the recording; it only leaves the title as the
            // template had it, which is why descriptio is "Standard letter" below.
            drivers.on(QStringLiteral("TInfoForm"), [](QDialog& form) { form.reject(); });
            // The order is part of the test: first the name of the file, then the question about
            // the record.
            dialogs.expectChooser(BoxKind::SaveFile, path).expectQuestion(RecordQuestion, Answer::Yes);
            QVERIFY(window->Save1Click());
        }
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 1);
        QCOMPARE(program->value(QStringLiteral("select descriptio from letter")).toString(), QStringLiteral("Standard letter"));
        QCOMPARE(program->value(QStringLiteral("select filename from letter")).toString(), path);
        // Account 1002 is current by now, so the window must have kept 1001 from the moment the
        // letter was merged and not have asked for the current client when saving.
        QCOMPARE(program->value(QStringLiteral("select accnumber from letter")).toInt(), 1001);
        {
            // Saved again, changed and closed: nothing more is asked or recorded.
            ScriptedDialogs dialogs;
            // The letter has its own file now, so saving brings up neither the chooser nor the
            // record question. The empty script stands for exactly that.
            QVERIFY(window->Save1Click());
            // The cursor is still at the start of the body, so the text lands in front: "More.
            // Dear Jane,".
            window->WPRichText1->textEdit()->insertPlainText(QStringLiteral("More. "));
            dialogs.expectQuestion(SaveQuestion, Answer::Yes, ui::Buttons::YesNoCancel);
            QVERIFY(window->close());
        }
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 1);
        program->practice.exec(QStringLiteral("delete from letter"));
        // The file is read back into a fresh document, which shows that answering Yes on closing
        // wrote the change to disk and did not just let the window go.
        rtf::Document saved;
        QVERIFY(rtf::loadFile(path, saved));
        QCOMPARE(saved.body()->toPlainText(), QStringLiteral("More. Dear Jane,"));
    }

    // A merged letter as a user handles it: the parts switched on the tab
    // bar, text typed in each, and Ctrl+S (the save chooser, the record
    // question and the document description), then again on the saved file.
    void savedWithTheKeysAfterSwitchingParts()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"),
                     "{\\rtf1{\\info{\\title Standard letter}}{\\header [PracticeName]\\par}Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        mainform->LettersDirectory = lettersFolder.path();
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(window);
        window->activateWindow();
        // A shortcut such as Ctrl+S reaches only the active window, so the test waits for
        // activation before it sends clicks and keys.
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTabBar* parts = window->WPRichText1->partTabs();
        // One text edit serves all the parts: this pointer is fetched once and stays in use while
        // the tabs decide which part it shows.
        QTextEdit* edit = window->WPRichText1->textEdit();
        const auto showPart = [parts](int index) {
            QTest::mouseClick(parts, Qt::LeftButton, {}, parts->tabRect(index).center());
            QCOMPARE(parts->currentIndex(), index);
        };
        // Tab 0 is the body and tab 1 the header. The cursor is moved to the end first, so the
        // typed text is added after the merged text wherever the cursor was when the part was last
        // shown.
        const auto typeInto = [&](int index, const QString& text) {
            showPart(index);
            edit->moveCursor(QTextCursor::End);
            QTest::keyClicks(edit, text);
        };
        typeInto(1, QStringLiteral(" Ltd"));
        typeInto(0, QStringLiteral(" Thank you."));
        // The header is on view when the letter is saved. The body typed before it must be saved
        // as well, not only the part being edited.
        showPart(1);
        const QString path = lettersFolder.filePath(QStringLiteral("brown.rtf"));
        {
            ScriptedDialogs dialogs;
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TInfoForm"), [](QDialog& form) { form.accept(); });
            dialogs.expectChooser(BoxKind::SaveFile, path).expectQuestion(RecordQuestion, Answer::Yes);
            // The chooser, the question and the description form all run inside this one key
            // click, so their answers must be ready beforehand and everything is finished when the
            // call returns.
            QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TInfoForm")});
        }
        // A second round of typing, now that the file exists. The header grows from "Riverside
        // Physiotherapy Ltd" to "Riverside Physiotherapy Ltd." and the body gains " Yours,"; both
        // must be in the file after the next save.
        typeInto(0, QStringLiteral(" Yours,"));
        typeInto(1, QStringLiteral("."));
        {
            ScriptedDialogs dialogs;  // saved to its own file: nothing asked
            QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
        }
        // The save must have cleared the flag for the changes in both parts; otherwise the close
        // on the next line would ask a question.
        QVERIFY(!window->WPRichText1->isModified());
        QVERIFY(window->close());
        rtf::Document saved;
        QVERIFY(rtf::loadFile(path, saved));
        QCOMPARE(saved.header()->toPlainText(), QStringLiteral("Riverside Physiotherapy Ltd."));
        QCOMPARE(saved.body()->toPlainText(), QStringLiteral("Dear Jane, Thank you. Yours,"));
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 1);
        program->practice.exec(QStringLiteral("delete from letter"));
    }

    void recordedWithAPathOfAnyLength()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        // Two folders of 120 characters and a file name of 29 come to 271 with their separators,
        // even before the temporary folder's own path is added. Each single name stays well below
        // the length that file systems commonly allow.
        const QString deep = lettersFolder.filePath(QString(120, u'x') + u'/' + QString(120, u'y'));
        QVERIFY(QDir().mkpath(deep));
        const QString path = deep + QStringLiteral("/a letter with a long name.rtf");
        // Guards the test itself: with a shorter path the comparison further down would prove
        // nothing about long ones.
        QVERIFY(path.size() > 255);
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        // The template has no title, so the description can only come from this form. The title
        // typed here must reach both the record and the document, which means the form has to be
        // finished before the row is written.
        drivers.on(QStringLiteral("TInfoForm"), [](QDialog& form) {
            static_cast<TInfoForm&>(form).TitleEdit->setText(QStringLiteral("Referral"));
            form.accept();
        });
        dialogs.expectChooser(BoxKind::SaveFile, path).expectQuestion(RecordQuestion, Answer::Yes);
        QVERIFY(window->Save1Click());
        // Looking the row up by its description checks the title and the path in one go: a path
        // cut short would differ, and a missing title would find no row.
        QCOMPARE(program->value(QStringLiteral("select filename from letter where descriptio = 'Referral'")).toString(), path);
        QCOMPARE(window->document().info.title, QStringLiteral("Referral"));
        QVERIFY(window->close());
        program->practice.exec(QStringLiteral("delete from letter"));
    }

    // The database refuses the record (a title longer than its column): the
    // error is shown, the file stays, and the next letter is recorded.
    void refusedRecordKeepsTheFile()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"),
                     "{\\rtf1{\\info{\\title " + QByteArray(300, 'T') + "}}Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        program->makeCurrent(1001);
        // Writes, saves and closes one letter from the same template. With describe false the form
        // is rejected and the title keeps its 300 characters; with true it is accepted and takes
        // the form's shortened title. The chooser and the questions are scripted by the caller,
        // because they differ between the two runs.
        const auto saveNewLetter = [](bool describe) {
            letters::ClientLetter(*mainform);
            auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TInfoForm"), [describe](QDialog& form) {
                if (describe)
                    form.accept();
                else
                    form.reject();
            });
            QVERIFY(window->Save1Click());
            QVERIFY(window->close());
            // Two letters are written within one test, so pending deletions are run here and not
            // left to cleanup.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        const QString refused = lettersFolder.filePath(QStringLiteral("refused.rtf"));
        {
            ScriptedDialogs dialogs;
            // The warning comes last, after the file has been saved and the question answered with
            // Yes. Its wording is left open because the text may come from the database.
            dialogs.expectChooser(BoxKind::SaveFile, refused)
                .expectQuestion(RecordQuestion, Answer::Yes)
                .expect(BoxKind::Warning, TextMatch::any());
            saveNewLetter(false);
        }
        // The file and the row are separate outcomes: a refused insert must not take back a letter
        // that is already on disk, and it must leave no row behind.
        QVERIFY(QFileInfo(refused).isFile());
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 0);
        {
            // The document description cuts the title to its 40 characters.
            ScriptedDialogs dialogs;
            dialogs.expectChooser(BoxKind::SaveFile, lettersFolder.filePath(QStringLiteral("kept.rtf")))
                .expectQuestion(RecordQuestion, Answer::Yes);
            // The same template succeeds this time, which also shows that the failed insert did
            // not leave the connection unable to take the next one.
            saveNewLetter(true);
        }
        QCOMPARE(program->value(QStringLiteral("select descriptio from letter")).toString(), QString(40, u'T'));
        program->practice.exec(QStringLiteral("delete from letter"));
    }

    // The file of a recorded letter is deleted while its window is open:
    // closing it, as it is or saved again, records nothing more.
    void deletedFileIsNotRecordedAgain_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("closed unchanged") << false;
        QTest::newRow("saved again on closing") << true;
    }
    void deletedFileIsNotRecordedAgain()
    {
        QFETCH(bool, changed);
        // Both rows share these steps up to the deletion: a letter saved to brown.rtf and recorded
        // once.
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        const QString path = lettersFolder.filePath(QStringLiteral("brown.rtf"));
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(window);
        {
            ScriptedDialogs dialogs;
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TInfoForm"), [](QDialog& form) { form.reject(); });
            dialogs.expectChooser(BoxKind::SaveFile, path).expectQuestion(RecordQuestion, Answer::Yes);
            QVERIFY(window->Save1Click());
        }
        // Only the file goes; the open window still holds the text and the path, and the row in
        // the letter table remains.
        QVERIFY(QFile::remove(path));
        {
            ScriptedDialogs dialogs;
            // Only a changed letter asks to be saved. No chooser is expected even though the file
            // is gone, because the window still knows the path and writes there again.
            if (changed) {
                window->WPRichText1->textEdit()->insertPlainText(QStringLiteral("Again. "));
                dialogs.expectQuestion(SaveQuestion, Answer::Yes, ui::Buttons::YesNoCancel);
            }
            QVERIFY(window->close());
        }
        // Closed unchanged, the file stays deleted; saved again, it is back at the same path. The
        // number of rows is one in both cases.
        QCOMPARE(QFileInfo(path).isFile(), changed);
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 1);
        program->practice.exec(QStringLiteral("delete from letter"));
    }

    void lettersThatAreNotRecorded()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        program->makeCurrent(1001);
        {
            // Closing a changed new letter without saving it.
            letters::ClientLetter(*mainform);
            ScriptedDialogs dialogs;
            // Answering No ends it: no file name is asked for, and without a saved file there is
            // nothing to record.
            dialogs.expectQuestion(SaveQuestion, Answer::No);
            QVERIFY(mainform->LettersWindow->close());
        }
        // The next letter is opened within the same test, before cleanup gets a chance to run the
        // pending deletions.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            // Declining the record question.
            letters::ClientLetter(*mainform);
            auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
            ScriptedDialogs dialogs;
            // No driver for TInfoForm is needed here, as the description form is part of recording
            // and does not appear after No. The file itself is saved all the same.
            dialogs.expectChooser(BoxKind::SaveFile, lettersFolder.filePath(QStringLiteral("a.rtf")))
                .expectQuestion(RecordQuestion, Answer::No);
            QVERIFY(window->Save1Click());
            QVERIFY(window->close());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            // With no client current nothing is asked.
            TWPForm window;
            // The search is closed after the window is made but before anything is saved, so there
            // is no client to record the letter for, and the chooser is the only dialog expected.
            DataModule2->Patient_search.close();
            window.WPRichText1->textEdit()->setPlainText(QStringLiteral("A note"));
            ScriptedDialogs dialogs;
            dialogs.expectChooser(BoxKind::SaveFile, lettersFolder.filePath(QStringLiteral("b.rtf")));
            QVERIFY(window.Save1Click());
        }
        // One count covers all three cases above, since none of them may have added a row.
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 0);
    }

    void savingToAFolderThatCannotBeWritten()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 Dear [PatFirst],\\par}");
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        ScriptedDialogs dialogs;
        // The close runs through three steps: Yes to saving, a name for the new letter, then the
        // warning. The folder in the path does not exist, so the write fails regardless of the
        // user's rights.
        dialogs.expectQuestion(SaveQuestion, Answer::Yes)
            .expectChooser(BoxKind::SaveFile, QStringLiteral("/nonexistent/letters/a.rtf"))
            .expect(BoxKind::Warning, TextMatch::startsWith(QStringLiteral("Cannot save")));
        // The window stays, with its text.
        QVERIFY(!window->close());
        QCOMPARE(mainform->LettersWindow, window);
        QCOMPARE(window->document().body()->toPlainText(), QStringLiteral("Dear Jane,"));
        // Still marked as changed, so another attempt to close asks again and the text is not
        // dropped silently.
        QVERIFY(window->WPRichText1->isModified());
    }

    void badTemplates_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("text");
        // An empty file gives an empty letter, with no warning expected.
        QTest::newRow("empty") << QByteArray() << "";
        // Text that does not begin as RTF is taken as it stands, line break included, and its
        // placeholders are merged all the same.
        QTest::newRow("plain text") << QByteArray("Dear [PatFirst],\nThank you.") << "Dear Jane,\nThank you.";
        // "[PatFirst," is never closed and so is no placeholder. It stays as typed, but the search
        // must go on to the next bracket and still turn [PatSurname] into Brown.
        QTest::newRow("unclosed bracket") << QByteArray("{\\rtf1 Dear [PatFirst, [PatSurname]\\par}") << "Dear [PatFirst, Brown";
        // Both groups are left open at the end of the file. What was read up to there is kept and
        // merged.
        QTest::newRow("damaged rtf") << QByteArray("{\\rtf1 {\\b Dear [PatFirst]") << "Dear Jane";
    }
    void badTemplates()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, text);
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), content);
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QCOMPARE(window->document().body()->toPlainText(), text);
    }

    void missingTemplateIsReported()
    {
        TemplateFolder folder;
        program->makeCurrent(1001);
        ScriptedDialogs dialogs;
        // The folder holds no templates at all, so the named one cannot be opened. The window
        // still appears after the warning, empty but ready for typing.
        dialogs.expect(BoxKind::Warning, TextMatch::startsWith(QStringLiteral("Cannot open")));
        letters::ClientLetter(*mainform, QStringLiteral("UserDef3.rtf"));
        auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(window);
        QVERIFY(window->document().body()->isEmpty());
    }

    // The main window holds one modeless letters window; modal ones of their
    // own come and go without making it forget it.
    void oneModelessWindow()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 Dear [PatFirst],\\par}");
        folder.write(QStringLiteral("discharg.rtf"), "{\\rtf1 Template [PatFirst]\\par}");
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        QWidget* first = mainform->LettersWindow;
        QVERIFY(first);
        {
            ScriptedDialogs dialogs;
            // GP.rtf was not written to the folder, so the expected message shows that the command
            // refuses before it tries to read the template; otherwise a "Cannot open" warning
            // would come up.
            dialogs.expect(BoxKind::Info, "You are already editing a letter\rPlease finish the first one before starting a second");
            letters::ClientLetter(*mainform, QStringLiteral("GP.rtf"));
        }
        QCOMPARE(mainform->LettersWindow, first);
        {
            // A template edited meanwhile, saved back to its file, merges nothing.
            ModalDrivers drivers;
            // EditTemplate does not return until its window is closed, so the checks, the typing
            // and the closing all have to happen inside this driver.
            drivers.on(QStringLiteral("TWPForm"), [](QDialog& dialog) {
                auto& edit = static_cast<TWPForm&>(dialog);
                // The placeholder must still be there although a client is current: merging it
                // here would write one client's name into the template.
                QCOMPARE(edit.document().body()->toPlainText(), QStringLiteral("Template [PatFirst]"));
                QVERIFY(!edit.WPRichText1->isModified());
                edit.WPRichText1->textEdit()->moveCursor(QTextCursor::End);
                edit.WPRichText1->textEdit()->insertPlainText(QStringLiteral(" changed"));
                ScriptedDialogs dialogs;
                // Just the save question is expected: the template already has a file, so no name
                // is asked for, and no record question follows although client 1001 is current.
                dialogs.expectQuestion(SaveQuestion, Answer::Yes);
                edit.close();
            });
            letters::EditTemplate(QStringLiteral("discharg.rtf"));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Closing the modal window must not clear the main window's pointer, or a second letter
        // could be started beside the open one.
        QCOMPARE(mainform->LettersWindow, first);
        QFile edited(folder.dir.filePath(QStringLiteral("discharg.rtf")));
        QVERIFY(edited.open(QIODevice::ReadOnly));
        QVERIFY(edited.readAll().contains("Template [PatFirst] changed"));
        QCOMPARE(program->value(QStringLiteral("select count(*) from letter")).toInt(), 0);
    }

    // The letters window is kept for the next letter: opened again, for
    // another client, it shows nothing of the last letter and records the
    // new one for the client current now.
    void nextLetterShowsNothingOfTheLast()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"),
                     "{\\rtf1{\\info{\\title Standard letter}}{\\header [PracticeName]\\par}Dear [PatFirst],\\par}");
        QTemporaryDir lettersFolder;
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        auto* last = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QVERIFY(last);
        // The steps from here to the close leave traces of every kind checked further down:
        // another part on view, typed text with its undo history, visible paragraph symbols and a
        // maximised window.
        last->WPRichText1->showPart(wordproc::Editor::Part::Header);
        last->WPRichText1->textEdit()->insertPlainText(QStringLiteral("Typed "));
        // Finds a menu or toolbar action by its exact text, including the ampersand and the dots,
        // as in "&Undo ...". The result is null if the text is not found, and the callers use it
        // without checking, so renaming an action means changing it here too.
        const auto action = [](TWPForm& window, const QString& text) {
            for (QAction* found : window.findChildren<QAction*>()) {
                if (found->text() == text)
                    return found;
            }
            return static_cast<QAction*>(nullptr);
        };
        action(*last, QStringLiteral("Paragraph Symbols"))->trigger();
        last->showMaximized();
        {
            ScriptedDialogs dialogs;
            // The answers follow the course of closing a new letter: save it, give it a name, then
            // decline the record. The letter table thus stays empty for the single row expected at
            // the end.
            dialogs.expectQuestion(SaveQuestion, Answer::Yes, ui::Buttons::YesNoCancel)
                .expectChooser(BoxKind::SaveFile, lettersFolder.filePath(QStringLiteral("brown.rtf")))
                .expectQuestion(RecordQuestion, Answer::No);
            QVERIFY(last->close());
        }
        // The pointer is cleared at once on closing, although the window object itself lives on
        // and is used again below.
        QVERIFY(!mainform->LettersWindow);

        program->makeCurrent(1002);
        // Opens a blank letter, with no template and nothing merged, so whatever text is found in
        // it could only come from the last letter.
        letters::WordProcessor(*mainform);
        auto* next = qobject_cast<TWPForm*>(mainform->LettersWindow);
        QCOMPARE(next, last);  // the same window, kept
        for (QTextDocument* text : {next->document().body(), next->document().header(), next->document().footer()}) {
            QVERIFY(text->isEmpty());
            // Emptying the text is not enough: with an undo history left, one step back could
            // bring the previous client's letter into this one. The option flags are what
            // paragraph symbols set, and they are kept by each part's document.
            QVERIFY(!text->isUndoAvailable());
            QCOMPARE(text->defaultTextOption().flags(), QTextOption::Flags());
        }
        QCOMPARE(next->document().info.title, QString());
        QVERIFY(next->fileName().isEmpty());
        QVERIFY(!next->WPRichText1->isModified());
        QCOMPARE(next->WPRichText1->part(), wordproc::Editor::Part::Body);
        QVERIFY(!action(*next, QStringLiteral("&Undo ..."))->isEnabled());
        QVERIFY(!action(*next, QStringLiteral("Paragraph Symbols"))->isChecked());
        // The size of the window is state too, and must not be carried over from the maximised
        // letter.
        QVERIFY(!next->isMaximized());
        QCOMPARE(next->TemplateFile, QString());

        next->WPRichText1->textEdit()->insertPlainText(QStringLiteral("A note"));
        {
            ScriptedDialogs dialogs;
            ModalDrivers drivers;
            drivers.on(QStringLiteral("TInfoForm"), [](QDialog& form) { form.reject(); });
            dialogs.expectChooser(BoxKind::SaveFile, lettersFolder.filePath(QStringLiteral("lone.rtf")))
                .expectQuestion(RecordQuestion, Answer::Yes);
            QVERIFY(next->Save1Click());
        }
        // The kept window was first opened for 1001, so the row shows that the account is taken
        // anew each time a letter starts.
        QCOMPARE(program->value(QStringLiteral("select accnumber from letter")).toInt(), 1002);
        program->practice.exec(QStringLiteral("delete from letter"));
    }

    // The next letter shows the practice and practitioner as they are now,
    // also when another station changed them since the last letter.
    void nextLetterReadsWhatIsCommittedNow()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 [PracticeName]|[PractitionerName]\\par}");
        program->makeCurrent(1001);
        // Each call opens a letter, takes its text and closes it unchanged, so the next call is
        // not turned away because a letter is already open. The local name hides the member of the
        // same name, which plays no part here.
        const auto merged = [] {
            letters::ClientLetter(*mainform);
            auto* window = qobject_cast<TWPForm*>(mainform->LettersWindow);
            const QString text = window->document().body()->toPlainText();
            window->WPRichText1->setModified(false);
            window->close();
            return text;
        };
        QCOMPARE(merged(), QStringLiteral("Riverside Physiotherapy|Mrs Ann Hale MCSP"));
        // The changes go through the practice's own exec and not through the program's data
        // module, in the role of another station. Values remembered from the first letter, or read
        // in a transaction still open since then, would fail the second comparison.
        program->practice.exec(QStringLiteral("update config set pracname = 'Harbour Physiotherapy'"));
        program->practice.exec(QStringLiteral("update physio set surname = 'Dale' where phynumber = 3"));
        QCOMPARE(merged(), QStringLiteral("Harbour Physiotherapy|Mrs Ann Dale MCSP"));
        // The seeded names are put back, because the practice is shared with the other tests.
        program->practice.exec(QStringLiteral("update config set pracname = 'Riverside Physiotherapy'"));
        program->practice.exec(QStringLiteral("update physio set surname = 'Hale' where phynumber = 3"));
    }

    // Closing the program asks the letters window first; its Cancel keeps both open.
    void closingTheProgramKeepsUnsavedText()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("Standard.rtf"), "{\\rtf1 Dear [PatFirst],\\par}");
        program->makeCurrent(1001);
        letters::ClientLetter(*mainform);
        ScriptedDialogs dialogs;
        // The exit question comes first and is answered with Yes, so it is the Cancel given to the
        // letter that stops the closing.
        dialogs.expectQuestion(QStringLiteral("Do you really want to exit?"), Answer::Yes)
            .expectQuestion(SaveQuestion, Answer::Cancel);
        QVERIFY(!mainform->FormCloseQuery());
        QVERIFY(mainform->LettersWindow);
        // The letter has to be asked before the database is disconnected; once it is refused, the
        // program must be able to work on with its connection.
        QVERIFY(DataModule2->IBDatabase1.connected());
    }

    void shortfallLetter_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("text");
        // 5.00 was paid before the 80.00 paid now: 15.00 is still owed.
        QTest::newRow("client") << false << "Mrs Jane Brown|1 High St|TQ1 1AA|  100.00|   80.00|   15.00|[PractitionerName]";
        QTest::newRow("group") << true << "Rowing Club|Boat House|TQ8 3EF|  100.00|   80.00|   15.00|[ConTitle]";
    }
    void shortfallLetter()
    {
        QFETCH(bool, group);
        QFETCH(QString, text);
        TemplateFolder folder;
        folder.write(QStringLiteral("shortpat.rtf"),
                     "{\\rtf1 [PatTitle] [PatFirst] [PatSurname]|[PatAdd1]|[PatPostCode]|[InvAmount]|[PayAmount]|[Shortfall]|[PractitionerName]}");
        folder.write(QStringLiteral("shortgrp.rtf"),
                     "{\\rtf1 [GroupName]|[GroupAdd1]|[GroupPostCode]|[InvAmount]|[PayAmount]|[Shortfall]|[ConTitle]}");
        // Everything comes in through this structure and no client is made current. The amounts
        // are in pennies, so 10000 is 100.00. The shortfall is given and not worked out: 10000
        // less 8000 would be 20.00, while the letter must show the 15.00 passed in.
        letters::ShortfallLetter letter;
        letter.invoiceAmount = Money::fromPennies(10000);
        letter.amountPaid = Money::fromPennies(8000);
        letter.shortfall = Money::fromPennies(1500);
        // Decides between the two templates: shortgrp.rtf for true and shortpat.rtf for false.
        // Both the personal names and the group's name are filled in below for either row, so the
        // text also shows which of them was used.
        letter.groupOrContract = group;
        letter.title = QStringLiteral("Mrs");
        letter.first = QStringLiteral("Jane");
        letter.surname = QStringLiteral("Brown");
        letter.name = QStringLiteral("Rowing Club");
        letter.add1 = group ? QStringLiteral("Boat House") : QStringLiteral("1 High St");
        letter.postCode = group ? QStringLiteral("TQ8 3EF") : QStringLiteral("TQ1 1AA");
        QCOMPARE(shownLetter([&letter] { letters::ShowShortfallLetter(letter); }), text);
    }

    void groupLetter()
    {
        TemplateFolder folder;
        folder.write(QStringLiteral("GroupLetter.RTF"), "{\\rtf1 [GroupName], [GroupAdd1], [GroupPostCode] [PatFirst]}");
        DataModule2->GetGroups.open();
        // GroupLetter takes no argument, so the group has to be the record GetGroups stands on.
        // The locate must succeed first, or the letter would go to some other group.
        QVERIFY(DataModule2->GetGroups.locate(QStringLiteral("ACCNUMBER"), {5000}));
        // The space at the end is what remains in front of [PatFirst]: a group letter has no
        // client, and that placeholder is merged to nothing.
        QCOMPARE(shownLetter([] { letters::GroupLetter(); }), QStringLiteral("Rowing Club, Boat House, TQ8 3EF "));
    }

};

// Creates the application object the windows need and runs the tests. The moc file has to be
// included after it, because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestLettersWindow)
#include "tst_letterswindow.moc"
