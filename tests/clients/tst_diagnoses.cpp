// A client's diagnoses: added, reviewed and deleted; the practice's
// diagnosis dictionary; and the commands that open them.

#include "clients/commands.h"
#include "clients/diageditor.h"
#include "clients/diagrev.h"
#include "clients/patdiagn.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Client 7, Mrs Ann Hale, with one diagnosis; a dictionary of two and two
// outcome codes.
class Practice : public testing::ProgramPractice {
public:
    // The extra statements are joined on after resetgens, so a trigger that a test creates here
    // comes after the ordinary rows in the list and cannot refuse them. The two patdiag rows carry
    // their own numbers, 1 and 2; once resetgens has run, the next diagnosis saved gets number 3,
    // which aDiagnosisIsAdded relies on.
    explicit Practice(const QStringList& extra = {})
        : ProgramPractice(QStringList{
              u"insert into patper (accnumber, title, first, surname, episode) values (7, 'Mrs', 'Ann', 'Hale', 2)"_s,
              u"insert into patper (accnumber, first, surname) values (8, 'Tom', 'Reed')"_s,
              u"insert into diagnosi (diagnum, code, diagnosis) values (1, 'K01', 'Knee pain')"_s,
              u"insert into diagnosi (diagnum, code, diagnosis) values (2, 'B02', 'Back pain')"_s,
              u"insert into occodes (occodenum, treat_code, long_desc) values (1, 12.5, 'Shoulder')"_s,
              u"insert into occodes (occodenum, treat_code, long_desc) values (2, 3, 'Ankle')"_s,
              u"insert into patdiag (diagnumber, accnumber, episode, diagnosis, code, homecode, diagdate) "
              "values (1, 7, 1, 'Old sprain', '3.00', 'B02', '2023-06-01')"_s,
              u"insert into patdiag (diagnumber, accnumber, episode, diagnosis) values (2, 8, 1, 'Not hers')"_s,
              u"execute procedure resetgens"_s,
          } + extra)
    {
        // The command handlers must be attached before a test looks one up by name, and client 7
        // must be current before a window is built, because the windows take their client from the
        // program and not from an argument.
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }
    // The columns are pasted into the SQL as they stand. A test joins several with || to compare a
    // whole row as one string; a null in any of them makes the whole result null, and so an empty
    // string here.
    QString newest(const QString& columns)
    {
        return value(u"select "_s + columns + u" from patdiag where diagnumber = (select max(diagnumber) from patdiag)"_s)
            .toString();
    }
    // Counts the rows of both clients, so a test starts from 2: one of client 7 and one of client
    // 8.
    int diagnoses() { return value(u"select count(*) from patdiag"_s).toInt(); }
};

// Declare it after the Practice: the window needs the database and the current client while it is
// built, and as the later local it is destroyed first. Pending events are run once after show, so
// a test reads the widgets in their settled state.
struct AddWindow {
    TPatientDiagnoses w;
    AddWindow()
    {
        w.show();
        QCoreApplication::processEvents();
    }
};

}  // namespace

class TestDiagnoses : public QObject {
    Q_OBJECT

private slots:
    // Saving without touching the lists stores the first of each; a text
    // changed after picking from the dictionary keeps the entry's code.
    void aDiagnosisIsAdded_data()
    {
        // An empty dictionaryEntry means the lists are left alone. The stored column is episode,
        // diagnosis, outcome code and homecode joined by bars, the same order as the select in the
        // test.
        QTest::addColumn<QString>("dictionaryEntry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("episode");
        QTest::addColumn<QString>("stored");
        // The first entry is not the one with the lowest number: Back pain is number 2 in the
        // dictionary and Ankle number 2 among the outcome codes. Ankle's treat_code 3 is stored as
        // the text 3.00.
        QTest::newRow("untouched") << QString() << QString() << 1 << u"1|Back pain|3.00|B02"_s;
        // Episode 100 is one more than a QSpinBox allows by default, and setValue would quietly
        // cut it to 99, so this row also holds the window to a wider range.
        QTest::newRow("picked and changed") << u"Knee pain"_s << u"Knee pain, left"_s << 100
                                            << u"100|Knee pain, left|3.00|K01"_s;
    }
    void aDiagnosisIsAdded()
    {
        QFETCH(QString, dictionaryEntry);
        QFETCH(QString, typed);
        QFETCH(int, episode);
        Practice p;
        AddWindow a;
        QCOMPARE(a.w.PatientLabel->text(), u"Patient: Mrs Ann Hale"_s);
        QCOMPARE(a.w.DiagnosisDate->date(), QDate::currentDate());
        QCOMPARE(a.w.DiagnosisText->text(), u"Back pain"_s);
        if (!dictionaryEntry.isEmpty()) {
            // Moving the dictionary's current row is the same as picking from the list: the text
            // follows the row. The setText below changes only the text, so the homecode still
            // comes from the row, K01.
            QVERIFY(a.w.diagnosis.locate(u"DIAGNOSIS"_s, {dictionaryEntry}));
            QCOMPARE(a.w.DiagnosisText->text(), dictionaryEntry);
            a.w.DiagnosisText->setText(typed);
        }
        a.w.EpisodeSpin->setValue(episode);
        ScriptedDialogs boxes;
        // The answer has to be scripted before the click, because the question is asked and
        // answered while click() is still running.
        boxes.expectQuestion("Save new record?", Answer::Yes);
        a.w.SaveButton->click();
        boxes.verifyDone();
        QCOMPARE(a.w.result(), int(QDialog::Accepted));
        QTEST(p.newest(u"episode || '|' || diagnosis || '|' || code || '|' || homecode"_s), "stored");
        QCOMPARE(p.value(u"select diagdate from patdiag where diagnumber = 3"_s).toDate(), QDate::currentDate());
    }

    // The date is today when the window first shows; a date the user picked
    // stays when it shows again.
    void theDateIsSetOnce()
    {
        Practice p;
        AddWindow a;
        a.w.DiagnosisDate->setDate(QDate(2024, 1, 2));
        // AddWindow has already shown the window once and so set today's date. This second show
        // would overwrite the picked date if the window set it on each show.
        a.w.hide();
        a.w.show();
        QCOMPARE(a.w.DiagnosisDate->date(), QDate(2024, 1, 2));
    }

    // A save the database refuses keeps the window and what was typed; an
    // empty diagnosis is not saved at all.
    void aFailedSaveKeepsTheWindow()
    {
        // The trigger refuses only the text Refused. That text is not empty, so it passes the
        // window's own check and the refusal comes from the database, after the user has said Yes.
        Practice p({u"create exception NO_DIAGNOSIS 'This diagnosis is refused'"_s,
                    u"create trigger no_diagnosis for patdiag before insert as begin "
                    "if (new.diagnosis = 'Refused') then exception NO_DIAGNOSIS; end"_s});
        AddWindow a;
        ScriptedDialogs boxes;
        a.w.DiagnosisText->clear();
        boxes.expect(BoxKind::Info, "Please enter the clinical diagnosis");
        a.w.SaveButton->click();
        a.w.DiagnosisText->setText(u"Refused"_s);
        // The boxes are expected in this order. The second is matched loosely because the database
        // adds wording of its own; the part that matters is checked afterwards.
        boxes.expectQuestion("Save new record?", Answer::Yes)
            .expect(BoxKind::Info, TextMatch::any());
        a.w.SaveButton->click();
        boxes.verifyDone();
        QVERIFY(boxes.boxes().last().text.contains(u"This diagnosis is refused"_s));
        QVERIFY(a.w.isVisible());
        QCOMPARE(a.w.DiagnosisText->text(), u"Refused"_s);
        QCOMPARE(p.diagnoses(), 2);
        // No: nothing saved, the window closes.
        boxes.expectQuestion("Save new record?", Answer::No);
        a.w.SaveButton->click();
        QVERIFY(!a.w.isVisible());
        QCOMPARE(p.diagnoses(), 2);
    }

    // An outcome code too long for the diagnosis (stored before the codes
    // editor checked them) is named; nothing is written and the window stays.
    void aCodeThatDoesNotFitIsRefused()
    {
        // The codes are listed by description, so Aaa comes before Ankle and is the code chosen
        // when the list is left alone. Its text, 123456.00, has nine characters where 3.00 has
        // four.
        Practice p({u"insert into occodes (occodenum, treat_code, long_desc) values (3, 123456, 'Aaa')"_s});
        AddWindow a;
        ScriptedDialogs boxes;
        boxes.expectQuestion("Save new record?", Answer::Yes)
            .expect(BoxKind::Info,
                    "The OCPPP code 123456.00 is too long to be kept with a diagnosis; please choose another");
        a.w.SaveButton->click();
        boxes.verifyDone();
        QVERIFY(a.w.isVisible());
        QCOMPARE(p.diagnoses(), 2);
    }

    // The client's own diagnoses; one deleted at once after the question,
    // and the statistics told.
    void theReviewListsAndDeletes()
    {
        Practice p;
        int told = 0;
        // DiagnosesChanged belongs to the class and not to this window, so it outlives the test.
        // It holds a reference to the local counter and is therefore set back to null at the end.
        TDiagnosisReview::DiagnosesChanged = [&told] { ++told; };
        TDiagnosisReview review;
        review.show();
        // Client 8's diagnosis is in the table too, but must not be listed.
        QCOMPARE(review.IBQuery1.recordCount(), 1);
        QCOMPARE(review.IBQuery1.field(u"DIAGNOSIS"_s).asString(), u"Old sprain"_s);
        QCOMPARE(review.IBQuery1.field(u"HOMECODE"_s).displayLabel(), u"Your code"_s);
        ScriptedDialogs boxes;
        boxes.expectQuestion("Delete record?", Answer::No);
        review.DBNavigator1->button(db::NavigatorButton::Delete)->click();
        QCOMPARE(p.diagnoses(), 2);
        boxes.expectQuestion("Delete record?", Answer::Yes);
        review.DBNavigator1->button(db::NavigatorButton::Delete)->click();
        boxes.verifyDone();
        QCOMPARE(p.diagnoses(), 1);
        // Delete was clicked twice but told is 1: the answer No neither removes the row nor
        // reports a change. The one diagnosis left in the table is client 8's.
        QCOMPARE(told, 1);
        QVERIFY(review.IBQuery1.isOpen() && review.IBQuery1.isEmpty());
        TDiagnosisReview::DiagnosesChanged = nullptr;
    }

    // A new dictionary entry is committed and stays the current row.
    void aNewDictionaryEntry()
    {
        Practice p;
        TDiagnosisEditor editor;
        editor.IBQuery1.append();
        editor.IBQuery1.field(u"CODE"_s).setValue(u"N03"_s);
        editor.IBQuery1.field(u"DIAGNOSIS"_s).setValue(u"Neck strain"_s);
        // Posting through the navigator's button takes the window's own way of saving. The save
        // may finish only later in the event loop, so the test waits for savePending to clear
        // before it reads the table.
        editor.DBNavigator1->button(db::NavigatorButton::Post)->click();
        QTRY_VERIFY(!editor.savePending());
        QCOMPARE(p.value(u"select code from diagnosi where diagnosis = 'Neck strain'"_s).toString(), u"N03"_s);
        QCOMPARE(editor.IBQuery1.field(u"DIAGNOSIS"_s).asString(), u"Neck strain"_s);
        editor.ExitButton->click();
        QVERIFY(!editor.isVisible());
    }

    void theSideBarOpensThemForTheClient_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("window");
        QTest::newRow("give") << u"GiveDiagnosisClick"_s << u"TPatientDiagnoses"_s;
        QTest::newRow("review") << u"ViewPatientDiagnosesClick"_s << u"TDiagnosisReview"_s;
    }
    void theSideBarOpensThemForTheClient()
    {
        QFETCH(QString, handler);
        QFETCH(QString, window);
        Practice p;
        ModalDrivers drivers;
        // The command runs its window modally and would not return by itself; the driver, found by
        // the window's class name, closes it. It must be registered before the command runs.
        drivers.on(window, [](QDialog& d) { d.reject(); });
        const Command* command = mainform->command(handler);
        QVERIFY(command && command->available());
        command->run();
        QCOMPARE(drivers.shown(), QStringList{window});
    }
};

// The generated .moc is included below because the Q_OBJECT class is declared in a .cpp file. Qt
// Test pairs each _data slot with its test by name, so the two must be renamed together.
QTEST_MAIN(TestDiagnoses)
#include "tst_diagnoses.moc"
