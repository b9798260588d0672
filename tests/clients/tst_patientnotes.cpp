// The clinical record: case histories, SOAP notes and pictures, and the
// places that open it.

#include "clients/commands.h"
#include "clients/frmpatientnotes.h"
#include "clients/picform.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "platform/db/cantdbtrack.h"
#include "platform/grid/datagrid.h"
#include "platform/picture/bitmap.h"
#include "platform/picture/deflate.h"
#include "platform/picture/storedpicture.h"
#include "platform/rtf/rtf.h"
#include "platform/settings/settings.h"
#include "platform/wordproc/richtextedit.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"
#include "support/test_files.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::BoxKind;

namespace {

// The box texts are compared word for word, so a change of wording in the program has to be
// repeated here.
const char* EpisodeTaken = "This episode already has a case history! Choose another episode number";
const char* NoPractitioner = "Please select a practitioner for this case";
const char* NoEpisode = "Please enter an episode number";
const char* ChangedElsewhere = "The record was changed or deleted by another user";
// This question carries the title, surname and current episode that Practice inserts for client 7.
// Changing 'Mrs', 'Hale' or episode 2 there means changing it here too. The \r is the line break
// inside the box.
const char* NewCase =
    "Mrs Hale's current episode is number 2\rCreate a new case history for Mrs Hale's episode number 2?";

// Adjacent literals are joined at compile time, so KX_SOURCE_DIR has to be a quoted string
// supplied by the build. Tests can then run from whatever directory they are started in.
QByteArray fixture(const char* name)
{
    return testing::readTestFile(QStringLiteral(KX_SOURCE_DIR "/tests/platform/pictures/") + QLatin1String(name));
}

// Client 7, Mrs Ann Hale, in her second episode: a case history for
// episode 1 with one treatment, and two treatments of episode 2 without a
// case yet; treatment 21 has a note and a picture.
class Practice : public testing::ProgramPractice {
public:
    // The rows go in from parent to child: practitioner, referral and options first, then the
    // client, the treatments and the case. The tests rely on these numbers, for instance treatment
    // 11 being the single one of episode 1 and CHRONIC '1' beside RECURRENT '0'.
    Practice()
        : ProgramPractice({
              QStringLiteral("insert into physio (phynumber, title, first, surname) values (1, 'Dr', 'Ada', 'Lane')"),
              QStringLiteral("insert into referral (refnum, name) values (1, 'Riverside surgery')"),
              QStringLiteral("insert into outopts (options, caption, outcome, discharge) "
                             "values (1, 'Much better', '1', '0')"),
              QStringLiteral("insert into outopts (options, caption, outcome, discharge) "
                             "values (2, 'Discharged to self-management with home plan', '0', '1')"),
              QStringLiteral("insert into patper (accnumber, title, first, surname, episode, phynumber) "
                             "values (7, 'Mrs', 'Ann', 'Hale', 2, 1)"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line) "
                             "values (11, 7, 1, '2024-01-10', 'Assessment')"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line) "
                             "values (21, 7, 2, '2024-03-01', 'Assessment')"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line) "
                             "values (22, 7, 2, '2024-03-15', 'Follow-up')"),
              QStringLiteral("insert into cases (caseid, accnumber, episode, consid, caseref, admitpain, "
                             "chronic, recurrent, trauma) values (100, 7, 1, 1, 'K-1', 6, '1', '0', '1')"),
          })
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }

    // A picture and a note stored for treatment 21, as another program left them.
    void storeDocuments(const QByteArray& picture, const QByteArray& soap = "{\\rtf1 Seen before.\\par}")
    {
        // The row is written by plain SQL, past the window and its data object, so the tests begin
        // from bytes they know exactly. DOCNUM is fixed at 500, so a test calls this once.
        db::Query q(practice.connection(), &practice.transaction());
        q.setSQL(QStringLiteral("insert into treatmentdocs (docnum, treatnum, soap, picture) values (500, 21, :s, :p)"));
        q.setParam(QStringLiteral("s"), soap);
        // A null QByteArray is bound as SQL NULL, meaning no picture. An empty array that is not
        // null would be bound as a value instead.
        q.setParam(QStringLiteral("p"), picture.isNull() ? QVariant() : QVariant(picture));
        q.execSQL();
        practice.transaction().commit();
    }
    // The column name is put straight into the SQL text, and the case is found by its episode.
    // After a test moves the case from episode 2 to 3, it has to ask for episode 3 to find it
    // again.
    QVariant caseValue(const QString& column, int episode)
    {
        return value(QStringLiteral("select %1 from cases where accnumber = 7 and episode = %2").arg(column).arg(episode));
    }
    QByteArray storedPicture() { return value(QStringLiteral("select picture from treatmentdocs where treatnum = 21")).toByteArray(); }
    QByteArray storedSoap(int treatnum)
    {
        // These are the raw RTF bytes. A contains() check on them works for a run of plain text in
        // one format; text that may be split by RTF codes is better read through storedNote.
        return value(QStringLiteral("select soap from treatmentdocs where treatnum = %1").arg(treatnum)).toByteArray();
    }
    // Reads the stored bytes back through the RTF reader and gives the text alone, so that
    // comparisons don't depend on the fonts and control words written around it. With no row
    // stored the bytes are empty.
    QString storedNote(int treatnum)
    {
        rtf::Document note;
        rtf::readDocument(storedSoap(treatnum), note);
        return note.body()->toPlainText();
    }
};

// The window for the current client, shown; boxes of the showing are
// expected by the caller beforehand.
struct Notes {
    TPatientNotes w;
    // Events are processed once after show(), so work queued by the showing is finished before the
    // test looks at the window. A box raised by the showing appears inside this constructor, hence
    // a script for it must already exist.
    Notes()
    {
        w.show();
        QCoreApplication::processEvents();
    }
    db::Query& cases() { return w.data.IBQuery1; }
    // Finds the entry by the episode number kept as its item data, not by its text. The change
    // handler is then called by hand, because setting the index from code does not emit the
    // combo's activated signal. An episode without a case is not found, and findData then gives
    // -1.
    void chooseEpisode(int episode)
    {
        w.EpisodeList->setCurrentIndex(w.EpisodeList->findData(episode));
        w.EpisodeListChange();
    }
    void chooseTreatment(int treatnum)
    {
        // A failing QVERIFY returns from this helper only. The test is marked as failed but goes
        // on with whatever treatment was current.
        QVERIFY(w.data.gettreatments.locate(QStringLiteral("TREATNUM"), {treatnum}));
    }
    void click(db::NavigatorButton button) { w.DBNavigator1->button(button)->click(); }
    // Sends real key events, so the text lands at the cursor and passes through the same editing
    // path as a user's typing, including whatever starts an edit of the note.
    void type(const QString& text)
    {
        w.SoapEdit->setFocus();
        QTest::keyClicks(w.SoapEdit, text);
    }
    QString note() const { return w.SoapEdit->toPlainText(); }
    void typeAtEnd(const QString& text)
    {
        // Moving to the end first makes the result predictable: "Seen before." followed by "
        // Mine." has to read "Seen before. Mine.", wherever the cursor stood after loading.
        w.SoapEdit->moveCursor(QTextCursor::End);
        type(text);
    }
    void soap(db::NavigatorButton button) { w.SoapNavigator->button(button)->click(); }
};

// The client's notes at another station: the same practice through a
// connection of its own, on the first treatment of `episode`.
struct OtherStation {
    PatientNotesData notes;
    // Uses the data object alone, without a window, so the second station shows no editor and its
    // changes come from the test directly. The client is fixed at 7; only the episode varies.
    OtherStation(testing::ProgramPractice& program, int episode)
        : notes(program.practice.connection(), program.practice.transaction())
    {
        notes.LoadCase(7, episode);
    }
    void chooseTreatment(int treatnum)
    {
        QVERIFY(notes.gettreatments.locate(QStringLiteral("TREATNUM"), {treatnum}));
    }
    // Edits the document itself through a cursor, as there is no editor widget here.
    // SaveDocuments, called by the test afterwards, then has to find the change in the document.
    void typeAtEnd(const QString& text)
    {
        QTextCursor cursor(notes.SoapNote().body());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
};

}  // namespace

// Each test works on a Practice of its own and opens windows as local objects, so a window is gone
// before cleanup() takes away the database under it. A function ending in _data supplies the rows
// for the test of the same name, and Qt Test runs init() and cleanup() around every row.
class TestPatientNotes : public QObject {
    Q_OBJECT

    std::unique_ptr<Practice> program;

private slots:
    void init() { program = std::make_unique<Practice>(); }
    // Letting go here means the old Practice is destroyed before the next one is built. Assigning
    // in init() alone would create the new one while the old one still existed.
    void cleanup() { program.reset(); }

    void aClientWithoutCases()
    {
        program->practice.exec(QStringLiteral("delete from cases"));
        // Practice already made client 7 current while the case existed, so the client is made
        // current again after the deletion.
        program->makeCurrent(7);
        Notes n;
        QCOMPARE(n.w.windowTitle(), QStringLiteral("PRIVATE AND CONFIDENTIAL: NOTES FOR - Ann Hale"));
        QCOMPARE(n.w.EpisodeList->count(), 0);
        QCOMPARE(n.w.EpisodeList->placeholderText(), QStringLiteral("No Case Histories"));
        // The client is in episode 2, yet without a case the query is left asking for episode 1
        // and finds nothing.
        QCOMPARE(n.cases().param(QStringLiteral("epi")).toInt(), 1);  // looks for episode 1
        QVERIFY(n.cases().isEmpty());
        // Either way of blocking the editor is accepted; what matters is that no note can be typed
        // where there is no case to hold it.
        QVERIFY(!n.w.SoapEdit->isEnabled() || n.w.SoapEdit->isReadOnly());
    }

    // A new case for the client's episode, saved with its unanswered
    // questions marked; then edited; its episode refused when another case
    // has it, also on the way out of the episode field.
    void caseSavedEditedAndItsEpisodeRefusedWhenTaken()
    {
        Notes n;
        // The client is in episode 2, but the single case is for episode 1, so that is the one
        // shown.
        QCOMPARE(n.w.EpisodeList->currentText(), QStringLiteral("1"));
        QCOMPARE(n.w.CaseRefEdit->text(), QStringLiteral("K-1"));
        {
            ScriptedDialogs boxes;
            // Yes takes over the episode named in the question, which is why EPISODE and the spin
            // box both read 2 right after. postRefusals covers the answer No.
            boxes.expectQuestion(NewCase, Answer::Yes, ui::Buttons::YesNo);
            n.click(db::NavigatorButton::Insert);
        }
        QCOMPARE(n.cases().field(QStringLiteral("EPISODE")).asInteger(), 2);
        QCOMPARE(n.w.EpisodeSpin->value(), 2);
        // Treatments 21 and 22 belong to episode 2, so two rows show even though the case is still
        // in Insert state and has not been stored.
        QCOMPARE(n.w.data.gettreatments.recordCount(), 2);  // the new case's treatments show as it is typed
        QTest::keyClicks(n.w.CaseRefEdit, QStringLiteral("K-2 and a reference far longer than ten"));
        // The field stops at ten characters, the trailing space being the tenth: "K-2 and a " is 3
        // + 1 + 3 + 1 + 1 + 1. The same ten, space included, are expected back from the database
        // below.
        QCOMPARE(n.w.CaseRefEdit->text(), QStringLiteral("K-2 and a "));  // the column's width
        // Without a practitioner the Post below would be refused, see postRefusals.
        n.cases().field(QStringLiteral("CONSID")).setValue(1);
        n.click(db::NavigatorButton::Post);
        QCOMPARE(n.cases().state(), db::DatasetState::Browse);
        QCOMPARE(program->caseValue(QStringLiteral("caseref"), 2).toString(), QStringLiteral("K-2 and a "));
        QCOMPARE(program->caseValue(QStringLiteral("accnumber"), 2).toInt(), 7);
        QCOMPARE(program->caseValue(QStringLiteral("refdate"), 2).toDate(), QDate::currentDate());
        // The three questions were left unanswered, and saving writes "-" for them, which keeps
        // "not answered" apart from the stored answers '0' and '1'.
        for (const char* column : {"chronic", "recurrent", "trauma"})
            QCOMPARE(program->caseValue(QLatin1String(column), 2).toString(), QStringLiteral("-"));
        QCOMPARE(n.w.EpisodeList->count(), 2);
        QCOMPARE(n.w.EpisodeList->currentText(), QStringLiteral("2"));

        // Edited: moved onto episode 1, which has its case.
        n.click(db::NavigatorButton::Edit);
        // The field needs the focus first, because the first refusal is raised by leaving it.
        n.w.EpisodeSpin->setFocus();
        n.w.EpisodeSpin->setValue(1);
        {
            ScriptedDialogs boxes;
            // The two boxes are queued one at a time: the first is used up by the change of focus,
            // with events processed so that it has appeared, before the second is expected from
            // Post.
            boxes.expect(BoxKind::Warning, EpisodeTaken);  // leaving the field
            n.w.CauseEdit->setFocus();
            QCoreApplication::processEvents();
            boxes.expect(BoxKind::Warning, EpisodeTaken);  // and again on Post
            n.click(db::NavigatorButton::Post);
        }
        // A refused Post keeps the case in Edit with its typing, so the user can correct the
        // episode. The count shows that no second case reached episode 1.
        QCOMPARE(n.cases().state(), db::DatasetState::Edit);
        QCOMPARE(program->value(QStringLiteral("select count(*) from cases where episode = 1")).toInt(), 1);
        // Its own episode is no refusal; a free one is taken.
        n.w.EpisodeSpin->setValue(3);
        n.click(db::NavigatorButton::Post);
        QCOMPARE(n.cases().state(), db::DatasetState::Browse);
        QCOMPARE(program->caseValue(QStringLiteral("caseref"), 3).toString(), QStringLiteral("K-2 and a "));
        // The case is now stored under episode 3 and posted again without changing it. The check
        // for a taken episode must therefore leave out the case being saved, or no case could be
        // edited twice.
        n.click(db::NavigatorButton::Edit);
        QTest::keyClicks(n.w.CauseEdit, QStringLiteral("Fall"));
        n.click(db::NavigatorButton::Post);
        QCOMPARE(program->caseValue(QStringLiteral("cause"), 3).toString(), QStringLiteral("Fall"));
    }

    // Each row breaks a single rule, so the box shown can be put down to it: episode 5 is free but
    // the practitioner is missing, 0 stands for no episode, and 1 already has its case. BoxKind
    // travels as int and is cast back in the test.
    void postRefusals_data()
    {
        QTest::addColumn<bool>("practitioner");
        QTest::addColumn<int>("episode");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("kind");
        QTest::newRow("no practitioner") << false << 5 << NoPractitioner << int(BoxKind::Info);
        QTest::newRow("no episode") << true << 0 << NoEpisode << int(BoxKind::Info);
        QTest::newRow("episode taken") << true << 1 << EpisodeTaken << int(BoxKind::Warning);
    }
    void postRefusals()
    {
        QFETCH(bool, practitioner);
        QFETCH(int, episode);
        QFETCH(QString, refusal);
        QFETCH(int, kind);
        Notes n;
        {
            ScriptedDialogs boxes;
            boxes.expectQuestion(NewCase, Answer::No);  // the episode is left to the user
            n.click(db::NavigatorButton::Insert);
        }
        // After No the field is null rather than 0 or the suggested 2, so the row's own number is
        // what Post judges.
        QVERIFY(n.cases().field(QStringLiteral("EPISODE")).isNull());
        if (practitioner)
            n.cases().field(QStringLiteral("CONSID")).setValue(1);
        n.w.EpisodeSpin->setValue(episode);
        ScriptedDialogs boxes;
        boxes.expect(BoxKind(kind), refusal);
        n.click(db::NavigatorButton::Post);
        // The refused case stays in Insert state, ready to be completed, and the table still holds
        // just the one case from Practice.
        QCOMPARE(n.cases().state(), db::DatasetState::Insert);
        QCOMPARE(program->value(QStringLiteral("select count(*) from cases")).toInt(), 1);
    }

    // Closing with a case or a note still being typed asks; Yes saves (and a
    // refused save keeps the window open), No drops it.
    void closingAsksAboutWhatIsTyped_data()
    {
        // "saved" is 1 when the typed text must be found in the database after closing and 0 when
        // it must not. It is separate from "closes", since answering No closes the window and
        // saves nothing.
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("practitioner");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("saved");
        QTest::newRow("case, Yes") << false << true << int(Answer::Yes) << true << 1;
        QTest::newRow("case, No") << false << true << int(Answer::No) << true << 0;
        QTest::newRow("case refused on Yes") << false << false << int(Answer::Yes) << false << 0;
        QTest::newRow("note, Yes") << true << true << int(Answer::Yes) << true << 1;
        QTest::newRow("note, No") << true << true << int(Answer::No) << true << 0;
    }
    void closingAsksAboutWhatIsTyped()
    {
        QFETCH(bool, note);
        QFETCH(bool, practitioner);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, saved);
        Notes n;
        // The two branches leave different datasets unsaved: typing in the note touches the
        // documents of treatment 11, while the other branch edits the case. Closing has to notice
        // either one.
        if (note) {
            n.chooseTreatment(11);
            n.type(QStringLiteral("Knee swollen"));
        } else {
            n.click(db::NavigatorButton::Edit);
            // Clearing the practitioner makes the save after Yes fail, which is the way to reach
            // the row where the window must stay open.
            if (!practitioner)
                n.cases().field(QStringLiteral("CONSID")).clear();
            QTest::keyClicks(n.w.BodySiteEdit, QStringLiteral("Knee"));
        }
        ScriptedDialogs boxes;
        // The order of the script is the order of events: first the question, then, if Yes leads
        // to a refused save, the reason for the refusal.
        boxes.expectQuestion("Save pending changes?", Answer(answer), ui::Buttons::YesNo);
        if (!practitioner)
            boxes.expect(BoxKind::Info, NoPractitioner);
        n.w.reject();
        QCOMPARE(n.w.isVisible(), !closes);
        // Both checks read the database, not the window, so text that merely remains in a field
        // does not count as saved.
        const int stored = note ? int(program->storedSoap(11).contains("Knee swollen"))
                                : int(program->caseValue(QStringLiteral("bodysite"), 1).toString() == QLatin1String("Knee"));
        QCOMPARE(stored, saved);
    }

    // The picture panel opens as wide as it was left; a window closed
    // before its treatments page was ever shown keeps the width stored,
    // rather than hiding the panel (and its picture buttons) next time.
    void pictureWidthKept()
    {
        const QString width = QStringLiteral("Picformsplitter");
        // A known width is stored first. The window in the block below is closed without its
        // treatments page being shown, and 300 must still be there afterwards. The default of -1
        // makes a missing setting differ from a width of 0.
        settings::UserSettings().writeInt(width, 300);
        {
            Notes n;
            n.w.reject();
        }
        QCOMPARE(settings::UserSettings().readInt(width, -1), 300);
        Notes n;
        // Page 2 holds the splitter, which gets its real sizes once the page is shown. Entry 1 of
        // sizes() is the picture panel, and value(1) gives 0 if there is no such entry, which the
        // check below would catch.
        n.w.PageControl1->setCurrentIndex(2);
        QCoreApplication::processEvents();
        const int shown = n.w.PictureSplitter->sizes().value(1);
        QVERIFY2(shown > 0, qPrintable(QString::number(shown)));
        n.w.reject();
        // The width is compared with what the splitter showed, not with 300, because the layout
        // may adjust the stored width to the room there is.
        QCOMPARE(settings::UserSettings().readInt(width, -1), shown);
    }

    // A note typed, posted, and found again as rich text; a symbol in its
    // font; moving on with an unsaved note asks, No drops it.
    void soapNoteRoundTrip()
    {
        {
            Notes n;
            n.chooseEpisode(1);
            n.chooseTreatment(11);
            QVERIFY(!n.w.SoapEdit->isReadOnly());
            n.type(QStringLiteral("S: pain on stairs "));
            // Treatment 11 has no document row, so the first key typed starts an Insert rather
            // than an Edit.
            QCOMPARE(n.w.data.BLOBS.state(), db::DatasetState::Insert);
            QVERIFY(!n.w.TreatmentsGrid->isEnabled());  // the note keeps its treatment
            // Puts the letter K into the text in the symbol font. The typing that follows must
            // return to the note's own font, which is checked by position further down.
            n.w.SymbolClick(QStringLiteral("K"));
            n.type(QStringLiteral(" O: swelling"));
            n.w.SoapNavigator->button(db::NavigatorButton::Post)->click();
            QCOMPARE(n.w.data.BLOBS.state(), db::DatasetState::Browse);
            QVERIFY(n.w.TreatmentsGrid->isEnabled());
        }
        // The first window was destroyed at the end of the block, so what is read from here on
        // comes from the database.
        const QByteArray stored = program->storedSoap(11);
        QCOMPARE(rtf::detectFormat(stored), rtf::Format::Rtf);
        // Episode 2 needs a case to appear in the episode list, as the test later moves there to
        // leave the unsaved note.
        program->practice.exec(QStringLiteral("insert into cases (caseid, accnumber, episode, consid) values (101, 7, 2, 1)"));
        Notes again;
        again.chooseEpisode(1);
        QCOMPARE(again.note(), QStringLiteral("S: pain on stairs K O: swelling"));
        // The symbol kept its font, the typing after it went back to the note's.
        QTextCursor cursor(again.w.data.SoapNote().body());
        // "S: pain on stairs " is 18 characters, so the symbol lies between positions 18 and 19.
        // Without a selection, charFormat() gives the format of the character before the cursor,
        // so position 22 tests the colon after "O".
        cursor.setPosition(18);
        cursor.setPosition(19, QTextCursor::KeepAnchor);
        QCOMPARE(cursor.charFormat().fontFamilies().toStringList().value(0), TPatientNotes::SymbolFont);
        cursor.setPosition(22);
        QCOMPARE(cursor.charFormat().fontFamilies().toStringList().value(0), TPatientNotes::TypingFont);

        // Another treatment with the note unsaved: "Save changes?", No.
        again.type(QStringLiteral(" more"));
        {
            ScriptedDialogs boxes;
            // Moving to another episode asks "Save changes?", while closing the window asks "Save
            // pending changes?". The scripts have to keep the two texts apart.
            boxes.expectQuestion("Save changes?", Answer::No, ui::Buttons::YesNo);
            again.chooseEpisode(2);
        }
        QVERIFY(!program->storedSoap(11).contains("more"));
    }

    // Notes pasted from other programs: RTF through the RTF reader, HTML as
    // HTML, anything else not at all.
    void pastedNotes_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("RTF") << "text/rtf" << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Left \\b knee\\b0\\par}")
                             << "Left knee";
        // A picture kept in the document would leave an object replacement character in the plain
        // text, so comparing with "Right hip" also proves that the image was dropped.
        QTest::newRow("HTML, picture from the web left out")
            << "text/html" << QByteArray("<p>Right <b>hip</b><img src=\"http://example.invalid/x.png\"></p>") << "Right hip";
        // The length is given because these are raw bytes, not text. Nothing may be inserted, so
        // the expected text is empty.
        QTest::newRow("unknown only") << "application/x-spreadsheet-cells" << QByteArray("\x01\x02\x03", 3) << "";
        // The groups are never closed and \bin promises 9999 bytes where hardly any follow. The
        // reader has to stop at the end of the data and keep the text it had already found.
        QTest::newRow("damaged RTF") << "application/rtf" << QByteArray("{\\rtf1 Ankle {\\*\\unknown {{{\\bin9999 x") << "Ankle";
    }
    void pastedNotes()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        Notes n;
        n.chooseEpisode(1);
        n.chooseTreatment(11);
        // The clipboard takes ownership of the object in setMimeData, so it is not deleted here.
        auto* pasted = new QMimeData;
        pasted->setData(format, content);
        QGuiApplication::clipboard()->setMimeData(pasted);
        n.w.SoapEdit->paste();
        // Trimmed because a closing paragraph in the pasted content may leave an empty line at the
        // end.
        QCOMPARE(n.note().trimmed(), shown);
        // When nothing was inserted there is no note to save. Otherwise only the first word is
        // searched for, such as "Left" from "Left knee", because the bold second word is separated
        // from it by RTF codes.
        if (!shown.isEmpty()) {
            n.w.SoapNavigator->button(db::NavigatorButton::Post)->click();
            QVERIFY(program->storedSoap(11).contains(shown.section(QLatin1Char(' '), 0, 0).toLatin1()));
        }
    }

    // An added picture is stored at 8 bits whatever its file's depth; one
    // that cannot be stored leaves the stored value; a deleted one leaves
    // the note; a file that is no picture is refused.
    void picturesAddedAndDeleted()
    {
        QTemporaryDir dir;
        const QString bmp = testing::writeTestFile(dir.filePath(QStringLiteral("body.bmp")), fixture("twentyfour.bmp"));
        // This file has the .bmp ending but holds text, so the refusal has to come from its
        // content and not from its name.
        const QString text = testing::writeTestFile(dir.filePath(QStringLiteral("notes.bmp")), "not a picture at all");
        program->storeDocuments(QByteArray());  // treatment 21: a note, no picture
        program->practice.exec(QStringLiteral("insert into cases (caseid, accnumber, episode, consid) values (101, 7, 2, 1)"));
        Notes n;
        n.chooseEpisode(2);
        n.chooseTreatment(21);
        QCOMPARE(n.note(), QStringLiteral("Seen before."));
        QVERIFY(n.w.AddPictureButton->isEnabled());
        QVERIFY(!n.w.EditPictureButton->isEnabled());  // there is no picture to edit yet
        // The picture form loads the file and saves it when it is a picture.
        ModalDrivers drivers;
        // The button's click blocks while the picture form is open, so the form is worked from
        // this handler. A refused file leaves CurrentPicture as it was, and the form is then
        // cancelled; a changed value means the file was loaded and can be saved.
        drivers.on(QStringLiteral("TPictureForm"), [](QDialog& d) {
            auto& form = static_cast<TPictureForm&>(d);
            const QString before = form.CurrentPicture;
            form.LoadClick();
            if (form.CurrentPicture == before)
                form.reject();
            else
                form.SaveClick();
        });
        {
            ScriptedDialogs boxes;
            boxes.expectChooser(BoxKind::OpenFile, text);
            boxes.expect(BoxKind::Info, "The file \"notes.bmp\" is not a picture that can be added");
            n.w.AddPictureButton->click();
        }
        QVERIFY(program->storedPicture().isEmpty());
        {
            ScriptedDialogs boxes;
            boxes.expectChooser(BoxKind::OpenFile, bmp);
            n.w.AddPictureButton->click();
        }
        // The column holds a raw deflate stream with a bitmap file inside. Checking that the
        // stream ended properly comes first, so that a cut-off stream is not mistaken for a bad
        // bitmap.
        const picture::Inflated stored = picture::inflateRaw(program->storedPicture());
        QCOMPARE(stored.end, picture::Inflated::End::Complete);
        const QImage image = picture::readBmp(stored.data);
        // 8 bits per pixel go with a palette of 2^8 = 256 colours, and both are checked on the
        // unpacked bitmap.
        QCOMPARE(picture::bitsPerPixel(image), 8);
        QCOMPARE(image.colorCount(), 256);
        QVERIFY(!n.w.PictureImage->pixmap().isNull());
        // A treatment holds one picture, so adding is closed until the present one is deleted.
        QVERIFY(!n.w.AddPictureButton->isEnabled());
        // A picture that cannot be converted leaves the stored one as it was.
        const QByteArray added = program->storedPicture();
        {
            ScriptedDialogs boxes;
            boxes.expect(BoxKind::Info, "A bitmap of 12 bits per pixel cannot be written");
            // The store is called directly with a depth of 12. It must report the failure by
            // returning false, leave the old bytes in place and not leave the documents in an
            // editing state.
            QVERIFY(!n.w.data.StorePicture(image, 12));
        }
        QCOMPARE(program->storedPicture(), added);
        QVERIFY(!n.w.data.DocumentsEditing());

        {
            ScriptedDialogs boxes;
            boxes.expectQuestion("Delete record?", Answer::Yes);
            n.w.DeletePictureButton->click();
        }
        // isNull() is stricter than isEmpty(): the column has to be back to NULL, not to an empty
        // value. The row itself stays, since it still carries the note, which is compared byte by
        // byte.
        QVERIFY(program->storedPicture().isNull());
        QCOMPARE(program->storedSoap(21), QByteArray("{\\rtf1 Seen before.\\par}"));
        QVERIFY(n.w.PictureImage->pixmap().isNull());
        QCOMPARE(n.note(), QStringLiteral("Seen before."));
    }

    // Stored pictures of every kind: shown, or a clear message with the
    // note still there to read and edit.
    void storedPictures_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("problem");
        const QByteArray stream = picture::deflateRaw(fixture("eight.bmp"));
        // An empty problem text means that the picture is shown and no box is expected. Bytes
        // following a complete stream are therefore tolerated, and the stored value keeps them.
        QTest::newRow("bytes after the stream") << fixture("trailing.deflate") << QString();
        // Keeping the first 40 bytes cuts the stream before its end, which must be reported as
        // incomplete rather than as damaged.
        QTest::newRow("truncated") << stream.left(40)
                                   << "The stored picture is incomplete: its data ends before the picture does";
        QTest::newRow("not deflate") << QByteArray("\xff\xfe garbage", 10)
                                     << "The stored picture is damaged: it is not a packed picture";
        // The packing is valid here and the content is not a bitmap, so this row gets past the
        // unpacking and fails in the step after it.
        QTest::newRow("not a bitmap") << picture::deflateRaw("GIF89a...") << "The picture is not a bitmap";
    }
    void storedPictures()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, problem);
        program->storeDocuments(value);
        // Moving the one case to episode 2 lets the window open straight on treatment 21, which
        // carries the stored documents.
        program->practice.exec(QStringLiteral("update cases set episode = 2 where caseid = 100"));
        // The script comes before the window because the stored picture is read while the window
        // is being shown, and that is when the message appears.
        ScriptedDialogs boxes;
        if (!problem.isEmpty())
            boxes.expect(BoxKind::Info, problem);
        Notes n;
        QCOMPARE(n.w.data.Treatment().toInt(), 21);
        QCOMPARE(n.w.PictureImage->pixmap().isNull(), !problem.isEmpty());
        QCOMPARE(n.note(), QStringLiteral("Seen before."));
        n.type(QStringLiteral(" Better."));
        n.w.SoapNavigator->button(db::NavigatorButton::Post)->click();
        QVERIFY(program->storedSoap(21).contains("Better."));
        if (problem.isEmpty())
            QCOMPARE(program->storedPicture(), value);  // a note saved leaves the picture alone
    }

    // The pain scales show and write their columns, and only while a case is there.
    void painScalesBoundToTheirColumns()
    {
        Notes n;
        QCOMPARE(n.w.AdmitPainTrack->value(), 6);
        QCOMPARE(n.w.AdmitPainValue->text(), QStringLiteral("6"));
        // DISPAIN was never filled in, and a null is shown as 0, the lowest position of the scale.
        QCOMPARE(n.w.DisPainTrack->value(), 0);  // null
        QVERIFY(n.w.AdmitPainTrack->isEnabled());
        QCOMPARE(n.w.AdmitPainTrack->maximum(), 10);
        n.w.AdmitPainTrack->setFocus();
        // One key press moves the scale from 6 to 7. It must also put the browsing case into Edit
        // by itself, with the field following before anything is posted.
        QTest::keyClick(n.w.AdmitPainTrack, Qt::Key_Right);
        QCOMPARE(n.cases().state(), db::DatasetState::Edit);
        QCOMPARE(n.cases().field(QStringLiteral("ADMITPAIN")).asInteger(), 7);
        n.w.DisPainTrack->setValue(3);
        n.click(db::NavigatorButton::Post);
        QCOMPARE(program->caseValue(QStringLiteral("admitpain"), 1).toInt(), 7);
        QCOMPARE(program->caseValue(QStringLiteral("dispain"), 1).toInt(), 3);
        // With the case dataset closed there is no record to write to, so the scale must switch
        // itself off. A scale bound to nothing, made below, starts out that way.
        n.cases().close();
        QVERIFY(!n.w.AdmitPainTrack->isEnabled());
        db::TCanDbTrack unbound;
        QVERIFY(!unbound.isEnabled());
    }

    // Classification answers and the drop-downs keep to their columns.
    void answersAndCaptions()
    {
        Notes n;
        // Button 0 stands for the stored '0' and button 1 for '1'. The case has CHRONIC '1' and
        // RECURRENT '0', so the two groups start on different buttons.
        QVERIFY(n.w.ChronicGroup->findChildren<QRadioButton*>().at(1)->isChecked());
        QVERIFY(n.w.RecurrentGroup->findChildren<QRadioButton*>().at(0)->isChecked());
        n.w.ChronicGroup->findChildren<QRadioButton*>().at(0)->click();
        QCOMPARE(n.cases().field(QStringLiteral("CHRONIC")).asString(), QStringLiteral("0"));
        // The caption is cut to 32 characters, ending in "wi". The list shows it already cut, so
        // what the user picks is exactly what is stored below.
        QCOMPARE(n.w.DischargeStatusCombo->itemText(0), QStringLiteral("Discharged to self-management wi"));
        n.w.DischargeStatusCombo->setCurrentIndex(0);
        // Setting the index from code does not emit activated, which Qt sends for a user's choice,
        // so it is sent by hand.
        emit n.w.DischargeStatusCombo->activated(0);
        n.click(db::NavigatorButton::Post);
        QCOMPARE(program->caseValue(QStringLiteral("disstatus"), 1).toString(), QStringLiteral("Discharged to self-management wi"));
        QCOMPARE(program->caseValue(QStringLiteral("chronic"), 1).toString(), QStringLiteral("0"));
        // The date buttons take the episode's first and last treatment.
        n.w.FirstTreatmentClick();
        n.w.LastTreatmentClick();
        QCOMPARE(n.cases().field(QStringLiteral("ADMDATE")).asDate(), QDate(2024, 1, 10));
        QCOMPARE(n.cases().field(QStringLiteral("DISDATE")).asDate(), QDate(2024, 1, 10));
        QCOMPARE(n.w.AppointmentCount->text(), QStringLiteral("1"));
    }

    // Two stations on one case: the second save is told, its typing kept.
    void secondStationIsToldTheCaseChanged()
    {
        Notes n;
        n.click(db::NavigatorButton::Edit);
        QTest::keyClicks(n.w.CaseRefEdit, QStringLiteral("X"));
        // The order matters: the row is changed after the window has begun its edit and before it
        // posts, so the window is still holding the old 'K-1'.
        program->practice.exec(QStringLiteral("update cases set caseref = 'OTHER' where caseid = 100"));
        {
            ScriptedDialogs boxes;
            boxes.expect(BoxKind::Info, ChangedElsewhere);
            n.click(db::NavigatorButton::Post);
        }
        QCOMPARE(n.cases().state(), db::DatasetState::Edit);
        // The refused typing stays on screen while the database keeps the other station's value;
        // neither overwrites the other.
        QCOMPARE(n.w.CaseRefEdit->text(), QStringLiteral("K-1X"));
        QCOMPARE(program->caseValue(QStringLiteral("caseref"), 1).toString(), QStringLiteral("OTHER"));
    }

    // Two stations on the note of one treatment, one it has or its first:
    // the second save is told the note changed and keeps its typing (and a
    // first note is never made twice); Cancel then shows the note saved at
    // the other station, and what is typed next is saved with it.
    void secondStationIsToldTheNoteChanged_data()
    {
        QTest::addColumn<int>("treatnum");
        QTest::addColumn<QString>("before");
        // Treatment 21 already has a document row, so both stations update it. Treatment 22 has
        // none, so both would insert one, and the row count in the test guards against two.
        QTest::newRow("a note edited at both") << 21 << "Seen before.";
        QTest::newRow("a first note at both") << 22 << "";
    }
    void secondStationIsToldTheNoteChanged()
    {
        QFETCH(int, treatnum);
        QFETCH(QString, before);
        program->storeDocuments(QByteArray());  // treatment 21: "Seen before."
        program->practice.exec(QStringLiteral("update cases set episode = 2 where caseid = 100"));
        const QString rows = QStringLiteral("select count(*) from treatmentdocs where treatnum = %1").arg(treatnum);
        Notes n;
        n.chooseTreatment(treatnum);
        // The other station loads before either side types, so both start from the same stored
        // state. It then saves first, which makes this window's Post the late one.
        OtherStation there(*program, 2);
        there.chooseTreatment(treatnum);
        n.typeAtEnd(QStringLiteral(" Mine."));
        there.typeAtEnd(QStringLiteral(" Theirs."));
        QVERIFY(there.notes.SaveDocuments());
        {
            ScriptedDialogs boxes;
            boxes.expect(BoxKind::Info, ChangedElsewhere);
            n.soap(db::NavigatorButton::Post);
        }
        QVERIFY(n.w.data.DocumentsEditing());
        // The editor keeps this station's text while storedNote reads the other's from the
        // database. For treatment 21 that is "Seen before. Mine." against "Seen before. Theirs."
        QCOMPARE(n.note(), before + QStringLiteral(" Mine."));
        QCOMPARE(program->storedNote(treatnum), before + QStringLiteral(" Theirs."));
        QCOMPARE(program->value(rows).toInt(), 1);

        // Cancel drops " Mine." and reads the note again. For treatment 22 this also means that
        // the next save has to update the row the other station made, so the count stays at 1.
        n.soap(db::NavigatorButton::Cancel);
        QCOMPARE(n.note(), before + QStringLiteral(" Theirs."));
        n.typeAtEnd(QStringLiteral(" Mine."));
        n.soap(db::NavigatorButton::Post);
        QVERIFY(!n.w.data.DocumentsEditing());
        QCOMPARE(program->storedNote(treatnum), before + QStringLiteral(" Theirs. Mine."));
        QCOMPARE(program->value(rows).toInt(), 1);
    }

    // While another station is saving the first note of a treatment, this
    // station's first note is told the treatment is busy, kept, and saved
    // once it is free.
    void firstNoteWaitsForTheOtherStation()
    {
        program->practice.exec(QStringLiteral("update cases set episode = 2 where caseid = 100"));
        Notes n;
        n.chooseTreatment(22);
        n.typeAtEnd(QStringLiteral("Mine."));
        {
            // A first note has no document row that could be locked, so the other station's save
            // is represented by a lock on the treatment's own row. Opening the query takes the
            // lock, and isEmpty() confirms that the row was really fetched.
            db::Transaction saving(program->practice.connection());
            db::Query hold(program->practice.connection(), &saving);
            hold.setSQL(QStringLiteral("select treatnum from pattreat where treatnum = 22 with lock"));
            hold.open();
            QVERIFY(!hold.isEmpty());
            ScriptedDialogs boxes;
            boxes.expect(BoxKind::Info, db::Error::lockConflictText());
            // Both transactions run in this one thread, and the lock is released two lines further
            // on. The save therefore has to come back with the conflict instead of waiting for the
            // lock.
            n.soap(db::NavigatorButton::Post);
            saving.rollback();
        }
        // The note is still pending as an Insert and nothing was stored, so the same Post can
        // simply be repeated once the lock is gone.
        QCOMPARE(n.w.data.BLOBS.state(), db::DatasetState::Insert);
        QCOMPARE(program->value(QStringLiteral("select count(*) from treatmentdocs")).toInt(), 0);
        n.soap(db::NavigatorButton::Post);
        QCOMPARE(program->storedNote(22), QStringLiteral("Mine."));
    }

    // The window is kept between openings: each opening starts on the first
    // page with the client's case and treatments as the database holds them
    // now, and nothing of the client before (title, case, note, picture,
    // drop-downs).
    void keptWindowShowsOnlyTheClientOpened()
    {
        // Client 7 gets a note and a picture and client 8 has neither, so anything left over from
        // the first opening would show in the second.
        program->storeDocuments(picture::deflateRaw(fixture("eight.bmp")), "{\\rtf1 Hale's knee.\\par}");
        program->practice.exec(QStringLiteral("update cases set episode = 2 where caseid = 100"));
        program->practice.exec(QStringLiteral(
            "insert into patper (accnumber, title, first, surname, episode, phynumber) values (8, 'Mr', 'Ben', 'Cole', 1, 1)"));
        program->practice.exec(QStringLiteral(
            "insert into pattreat (treatnum, accnumber, episode, dat_, line) values (31, 8, 1, '2024-05-02', 'Massage')"));
        program->practice.exec(QStringLiteral(
            "insert into cases (caseid, accnumber, episode, consid, caseref) values (101, 8, 1, 1, 'C-1')"));

        ModalDrivers drivers;
        QList<TPatientNotes*> windows;
        QStringList seen;
        drivers.on(QStringLiteral("TPatientNotes"), [&](QDialog& d) {
            auto& w = static_cast<TPatientNotes&>(d);
            windows << &w;
            // The page is read before it is changed, since the first field recorded must show that
            // the window opened on page 0. Leaving it on page 2 also means that the next opening
            // has to go back by itself.
            const int page = w.PageControl1->currentIndex();
            w.PageControl1->setCurrentIndex(2);
            QStringList episodes;
            for (int i = 0; i < w.EpisodeList->count(); ++i)
                episodes << w.EpisodeList->itemText(i);
            // One opening becomes one line of nine fields: page, title, episodes, case reference,
            // treatment, note, picture, number of referrals and the grid's footer. An empty note
            // shows as two bars together, as after 31 in Ben Cole's line.
            seen << QStringList{QString::number(page), w.windowTitle(), episodes.join(u','), w.CaseRefEdit->text(),
                                w.data.Treatment().toString(), w.SoapEdit->toPlainText().trimmed(),
                                w.PictureImage->pixmap().isNull() ? QStringLiteral("no picture") : QStringLiteral("picture"),
                                QString::number(w.ReferralCombo->count()),
                                w.TreatmentsGrid->footerText(QStringLiteral("DAT_"))}
                        .join(u'|');
            d.reject();
        });
        OpenPatientNotes();
        // The database changes between openings, so old data held by the window would be seen: the
        // reference goes from C-1 to C-2, the referrals from 1 to 0, and later the note to "Knee
        // better."
        program->practice.exec(QStringLiteral("update cases set caseref = 'C-2' where caseid = 101"));
        program->practice.exec(QStringLiteral("delete from referral"));
        program->makeCurrent(8);
        OpenPatientNotes();
        program->practice.exec(QStringLiteral("update treatmentdocs set soap = '{\\rtf1 Knee better.\\par}' where treatnum = 21"));
        program->makeCurrent(7);
        OpenPatientNotes();

        QCOMPARE(windows.size(), 3);
        // The same address at all three openings shows that one window is used again, and that it
        // may still be looked into after closing.
        QCOMPARE(windows.at(1), windows.at(0));
        QCOMPARE(windows.at(2), windows.at(0));
        const QStringList expected = {
            QStringLiteral("0|PRIVATE AND CONFIDENTIAL: NOTES FOR - Ann Hale|2|K-1|21|Hale's knee.|picture|1|Count is 2"),
            QStringLiteral("0|PRIVATE AND CONFIDENTIAL: NOTES FOR - Ben Cole|1|C-2|31||no picture|0|Count is 1"),
            QStringLiteral("0|PRIVATE AND CONFIDENTIAL: NOTES FOR - Ann Hale|2|K-1|21|Knee better.|picture|0|Count is 2"),
        };
        QCOMPARE(seen, expected);
        // Closed, it holds nothing of the last client.
        QVERIFY(windows.at(0)->windowTitle().isEmpty());
        QVERIFY(windows.at(0)->data.SoapNote().body()->isEmpty());
        QVERIFY(windows.at(0)->PictureImage->pixmap().isNull());
        QVERIFY(windows.at(0)->CaseRefEdit->text().isEmpty());
    }

    // The events page's button, the side bar's item and the diary's "Notes".
    void openedFromTheClientPagesTheSideBarAndTheDiary()
    {
        ModalDrivers drivers;
        int opened = 0;
        // Counts the openings and closes the window again, as each of the three ways in returns
        // only when the window is gone. The account check shows that each one opens the current
        // client.
        drivers.on(QStringLiteral("TPatientNotes"), [&](QDialog& d) {
            ++opened;
            QCOMPARE(static_cast<TPatientNotes&>(d).data.Account(), 7);
            d.reject();
        });
        QAction* events = nullptr;
        // The action is looked up by its visible text, so renaming the menu entry makes this test
        // fail. The pointer stays null if it is not found, which the check below reports.
        for (QAction* action : mainform->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Enter patient notes"))
                events = action;
        }
        QVERIFY(events && events->isEnabled());
        events->trigger();
        QCOMPARE(opened, 1);

        QListWidgetItem* item = nullptr;
        QListWidget* bar = nullptr;
        // The side bar is recognised by the item it contains. The list is remembered along with
        // the item, because the signal has to be sent by the list that owns it.
        for (QListWidget* list : mainform->findChildren<QListWidget*>()) {
            const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("Patient Notes"), Qt::MatchExactly);
            if (!found.isEmpty()) {
                bar = list;
                item = found.first();
            }
        }
        QVERIFY(item && (item->flags() & Qt::ItemIsEnabled));
        emit bar->itemClicked(item);
        QCOMPARE(opened, 2);

        // The diary opens the notes through a hook that is set from outside, so it is checked for
        // being set before it is called.
        QVERIFY(TWPDiary::OpenPatientNotes);
        TWPDiary::OpenPatientNotes();
        QCOMPARE(opened, 3);
    }
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code, which has to be compiled here because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_MAIN(TestPatientNotes)
#include "tst_patientnotes.moc"
