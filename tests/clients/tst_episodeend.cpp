// Ending an episode with the episode wizard, also from two stations at
// once; the editors of the outcome options and the outcome codes; and the
// commands that open them.

#include "clients/commands.h"
#include "clients/episodeend.h"
#include "clients/occodeseditor.h"
#include "clients/outcomeoptions.h"
#include "clients/outoptswiz.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <functional>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

const char* EpisodeEnded = "Episode ended successfully";
const char* AlreadyEnded = "This episode has already been ended";
const char* Dormancy = "This patient is currently Active. Do you wish to mark them as dormant?";

// Client 7, Ann Hale, active in her episode 2. Option 1 is an OCPPP
// outcome and a discharge status; 2 the practice's own outcome; 3 a
// discharge status.
class Practice : public testing::ProgramPractice {
public:
    explicit Practice(const QStringList& extra = {})
        : ProgramPractice(QStringList{
              u"insert into patper (accnumber, first, surname, episode, actived) values (7, 'Ann', 'Hale', 2, 'Active')"_s,
              u"insert into outopts (options, caption, ocppp, outcome, discharge) values (1, 'Resolved', '1', '1', '1')"_s,
              u"insert into outopts (options, caption, ocppp, outcome, discharge) values (2, 'Own outcome', '0', '1', '0')"_s,
              u"insert into outopts (options, caption, ocppp, outcome, discharge) values (3, 'Discharged', '0', '0', '1')"_s,
              u"execute procedure resetgens"_s,
          } + extra)
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }
    int outcomes() { return value(u"select count(*) from outcome where accnumber = 7"_s).toInt(); }
    int episode() { return value(u"select episode from patper where accnumber = 7"_s).toInt(); }
};

struct Wizard {
    TOutcomeForm w;
    Wizard()
    {
        w.WizardAccount = 7;
        w.WizardEpisode = 2;
        w.WizardClientName = u"Ann Hale"_s;
        w.show();
    }
    QStringList captions(db::Query& list)
    {
        QStringList texts;
        list.forEachRow([&](const db::RowRef& row) {
            texts << row.value(u"CAPTION"_s).toString();
            return true;
        });
        return texts;
    }
    void choose(db::Query& list, const QString& caption) { QVERIFY(list.locate(u"CAPTION"_s, {caption})); }
};

// Dialogs that let another station act when the user is asked `text`,
// then answer from the script.
class StationActsWhenAsked : public ui::Dialogs {
public:
    StationActsWhenAsked(ScriptedDialogs& script, QString text, std::function<void()> act)
        : script_(script), text_(std::move(text)), act_(std::move(act)), previous_(ui::setDialogs(this))
    {
    }
    ~StationActsWhenAsked() override { ui::setDialogs(previous_); }
    ui::Reply show(const ui::Box& box) override
    {
        if (box.text == text_ && act_)
            std::exchange(act_, nullptr)();
        return script_.show(box);
    }

private:
    ScriptedDialogs& script_;
    QString text_;
    std::function<void()> act_;
    ui::Dialogs* previous_;
};

// Another station ends episode 2 of client 7 with option 1.
void endAtAnotherStation(testing::ProgramPractice& p)
{
    EpisodeEnd other(p.practice.connection());
    QVERIFY(other.EpisodeNotEnded(7, 2));
    other.RecordOutcome(7, 2, 1, 3);
    QVERIFY(other.MoveToNextEpisode(7, 2));
    other.IBTransaction1.commit();
}

}  // namespace

class TestEpisodeEnd : public QObject {
    Q_OBJECT

private slots:
    // The outcome and discharge status stored, the client moved on to
    // episode 3, and asked about dormancy only while active.
    void theWizardEndsTheEpisode_data()
    {
        QTest::addColumn<QString>("activeBefore");
        QTest::addColumn<bool>("markDormant");
        QTest::addColumn<QString>("activeAfter");
        QTest::newRow("active, made dormant") << u"Active"_s << true << u"Dormant"_s;
        QTest::newRow("active, kept active") << u"Active"_s << false << u"Active"_s;
        QTest::newRow("dormant already, not asked") << u"Dormant"_s << false << u"Dormant"_s;
    }
    void theWizardEndsTheEpisode()
    {
        QFETCH(QString, activeBefore);
        QFETCH(bool, markDormant);
        QFETCH(QString, activeAfter);
        Practice p({u"update patper set actived = '"_s + activeBefore + u"'"_s});
        Wizard z;
        QCOMPARE(z.w.windowTitle(), u"End episode number 2 for Ann Hale"_s);
        z.w.CodeTypeNextClick();
        QCOMPARE(z.captions(z.w.data.query1), QStringList{u"Resolved"_s});
        // An option flagged both ways is offered in both lists.
        QCOMPARE(z.captions(z.w.data.dischargecodes), (QStringList{u"Resolved"_s, u"Discharged"_s}));
        z.choose(z.w.data.dischargecodes, u"Discharged"_s);
        ScriptedDialogs boxes;
        if (activeBefore == u"Active"_s)
            boxes.expectQuestion(Dormancy, markDormant ? Answer::Yes : Answer::No);
        boxes.expect(BoxKind::Info, EpisodeEnded);
        z.w.SaveButton->click();
        boxes.verifyDone();
        QCOMPARE(z.w.result(), int(QDialog::Accepted));
        QCOMPARE(p.value(u"select cast(outcome as integer) || '/' || discharge || '/' || episode from outcome"_s).toString(), u"1/3/2"_s);
        QCOMPARE(p.episode(), 3);
        QCOMPARE(p.value(u"select actived from patper where accnumber = 7"_s).toString(), activeAfter);
        // The main window's client shows the new episode.
        QCOMPARE(DataModule2->Patient_search.field(u"EPISODE"_s).asInteger(), 3);
    }

    void userDefinedCodesOfferThePracticesOwnOutcomes()
    {
        Practice p;
        Wizard z;
        z.w.UserDefinedCodes->setChecked(true);
        z.w.CodeTypeNextClick();
        QCOMPARE(z.captions(z.w.data.query1), QStringList{u"Own outcome"_s});
    }

    // Two stations end the same episode: the second is told and writes
    // nothing, whether the first finished before it began or while it was
    // asking about dormancy.
    void twoStationsEndTheSameEpisode_data()
    {
        QTest::addColumn<bool>("meanwhile");
        QTest::newRow("before") << false;
        QTest::newRow("meanwhile") << true;
    }
    void twoStationsEndTheSameEpisode()
    {
        QFETCH(bool, meanwhile);
        Practice p;
        Wizard z;
        z.w.CodeTypeNextClick();
        if (!meanwhile)
            endAtAnotherStation(p);
        ScriptedDialogs boxes;
        if (meanwhile)
            boxes.expectQuestion(Dormancy, Answer::No);
        boxes.expect(BoxKind::Info, AlreadyEnded);
        StationActsWhenAsked station(boxes, QString::fromUtf8(Dormancy), [&p] { endAtAnotherStation(p); });
        z.w.SaveButton->click();
        boxes.verifyDone();
        QVERIFY(z.w.isVisible());
        QCOMPARE(p.outcomes(), 1);
        QCOMPARE(p.value(u"select discharge from outcome"_s).toInt(), 3);  // the other station's
        QCOMPARE(p.episode(), 3);
    }

    // The database refusing the move: said, and neither the outcome nor the
    // new episode kept; the wizard stays for another try.
    void aRefusedSaveKeepsTheEpisode()
    {
        Practice p({u"create exception NO_MOVE 'Episodes are locked'"_s,
                    u"create trigger no_move for patper before update as begin "
                    "if (new.episode <> old.episode) then exception NO_MOVE; end"_s});
        Wizard z;
        z.w.CodeTypeNextClick();
        ScriptedDialogs boxes;
        boxes.expectQuestion(Dormancy, Answer::No).expect(BoxKind::Info, TextMatch::any());
        z.w.SaveButton->click();
        boxes.verifyDone();
        QVERIFY(boxes.boxes().last().text.contains(u"Episodes are locked"_s));
        QVERIFY(z.w.isVisible());
        QCOMPARE(p.outcomes(), 0);
        QCOMPARE(p.episode(), 2);
    }

    // Nothing to choose in a list: the save says so and writes nothing.
    void saveNeedsARowInEachList()
    {
        Practice p({u"update outopts set discharge = '0'"_s});
        Wizard z;
        z.w.CodeTypeNextClick();
        ScriptedDialogs boxes;
        boxes.expect(BoxKind::Info, "Please select the discharge status");
        z.w.SaveButton->click();
        boxes.verifyDone();
        QCOMPARE(p.outcomes(), 0);
        QCOMPARE(p.episode(), 2);
    }

    // A new option is typed into its caption and stores "0" for each flag
    // left unset; the flags show as Yes and No; a change the database
    // refuses is said, not lost in silence.
    void theOptionsEditor()
    {
        Practice p({u"create exception NO_OPTION 'This option is not allowed'"_s,
                    u"create trigger no_option for outopts before insert as begin "
                    "if (new.caption = 'Refused') then exception NO_OPTION; end"_s});
        TOutcomeEditor window;
        window.show();
        window.DBNavigator1->button(db::NavigatorButton::Insert)->click();
        QLineEdit* caption = nullptr;
        QTRY_VERIFY((caption = window.Grid->view().viewport()->findChild<QLineEdit*>()));
        QTest::keyClicks(caption, u"Improved"_s);
        window.DBNavigator1->button(db::NavigatorButton::Post)->click();
        QTRY_VERIFY(!window.savePending());
        QCOMPARE(p.value(u"select ocppp || outcome || discharge from outopts where caption = 'Improved'"_s).toString(),
                 u"000"_s);
        QVERIFY(window.IBQuery1.locate(u"CAPTION"_s, {u"Resolved"_s}));
        const QModelIndex flag = window.Grid->view().model()->index(window.IBQuery1.currentRow(),
                                                                    window.Grid->columnOf(u"DISCHARGE"_s));
        QCOMPARE(flag.data().toString(), u"Yes"_s);

        ScriptedDialogs boxes;
        boxes.expect(BoxKind::Info, TextMatch::any());
        window.IBQuery1.append();
        window.IBQuery1.field(u"CAPTION"_s).setValue(u"Refused"_s);
        window.DBNavigator1->button(db::NavigatorButton::Post)->click();
        boxes.verifyDone();
        QVERIFY(boxes.boxes().last().text.contains(u"This option is not allowed"_s));
        QCOMPARE(p.value(u"select count(*) from outopts where caption = 'Refused'"_s).toInt(), 0);
        window.IBQuery1.cancel();
    }

    // A code that cannot be one is refused with a message and not stored.
    void theCodesEditorRefusesACodeThatDoesNotFit_data()
    {
        QTest::addColumn<double>("code");
        QTest::addColumn<bool>("stored");
        QTest::newRow("two decimals") << 12.25 << true;
        QTest::newRow("too large") << 123456.0 << false;
        QTest::newRow("three decimals") << 1.125 << false;
        QTest::newRow("below 0") << -4.0 << false;
    }
    void theCodesEditorRefusesACodeThatDoesNotFit()
    {
        QFETCH(double, code);
        QFETCH(bool, stored);
        Practice p;
        Tocpppcodeeditor window;
        ScriptedDialogs boxes;
        if (!stored)
            boxes.expect(BoxKind::Info, "The code must be a number from 0 to 99999.99 with at most two decimals");
        window.IBQuery1.append();
        window.IBQuery1.field(u"TREAT_CODE"_s).setValue(code);
        window.IBQuery1.field(u"LONG_DESC"_s).setValue(u"Knee"_s);
        window.DBNavigator1->button(db::NavigatorButton::Post)->click();
        QTRY_VERIFY(!window.savePending());
        boxes.verifyDone();
        QCOMPARE(p.value(u"select count(*) from occodes"_s).toInt(), stored ? 1 : 0);
        if (!stored)
            window.IBQuery1.cancel();
    }

    // The Tables menu's editors and the events page's wizard.
    void theCommandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("options") << u"OutcomeMeasurementsEditor1Click"_s << u"TOutcomeEditor"_s
                                 << u"Outcome Options Editor"_s;
        QTest::newRow("codes") << u"OCPPPCodeseditor1Click"_s << u"Tocpppcodeeditor"_s << u"OCPPP Codes"_s;
        QTest::newRow("dictionary") << u"Edit23Click"_s << u"TDiagnosisEditor"_s << u"Kestrix Diagnoses Editor"_s;
        QTest::newRow("wizard") << u"AssignOutcomeClick"_s << u"TOutcomeForm"_s
                                << u"End episode number 2 for Ann Hale"_s;
    }
    void theCommandsOpenTheirWindows()
    {
        QFETCH(QString, handler);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        Practice p;
        ModalDrivers drivers;
        drivers.on(window, [&](QDialog& d) {
            QCOMPARE(d.windowTitle(), caption);
            d.reject();
        });
        const Command* command = mainform->command(handler);
        QVERIFY(command && command->available());
        command->run();
        QCOMPARE(drivers.shown(), QStringList{window});
    }
};

QTEST_MAIN(TestEpisodeEnd)
#include "tst_episodeend.moc"
