// The client form on a temporary practice, opened by the main window's Add
// and driven as a user drives it.

#include "clients/addclient.h"
#include "clients/addpatsearch.h"
#include "clients/patdetails.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/lookupcombo.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/settings/settings.h"
#include "support/dropdown.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

// Asked by the form's reject() while the client row is still being added or edited.
// closeWithoutSaving() answers No; closingKeepsTheNewClient() answers Yes, which saves before
// closing.
const char* SavePending = "Save pending changes?";
const char* NoSurname = "You have not entered a surname, do you wish to save this client?";
// The count comes from the database: Smiths holds two rows named John Smith, and its third row,
// John Smyth, is not counted. Changing those rows changes this text.
const char* TwoJohnSmiths =
    "There are 2 \"John Smith's\" already registered\rDo you wish to review these records before continuing?";

// The form and the tests work on this one dataset of the data module. It outlives the form, so a
// test can still read the current client after addClient() has returned.
db::Query& client() { return DataModule2->Patient_search; }
// Gives text, so a null column cannot be told from an empty one here. Where the difference matters
// the tests ask the field's isNull() instead.
QString column(const char* name) { return client().field(QLatin1String(name)).asString(); }

// The program on a temporary practice holding the rows of `seed`.
class Practice : public testing::ProgramPractice {
public:
    // `seed` holds SQL statements, mostly inserts, though closingKeepsTheNewClient() also passes
    // the DDL of an exception and a trigger.
    explicit Practice(const QStringList& seed = {}) : ProgramPractice(seed) {}
    ~Practice()
    {
        // Both hooks are static members, and the tests put lambdas in them that hold references to
        // their own local variables. Left set, they would carry over into the next test and refer
        // to variables that are gone.
        TPatientDetails::OpenSelectTreatment = nullptr;
        TPatientDetails::OpenAppEntry = nullptr;
    }

    // A step of 0 reads the generator without advancing it. Generators stand outside transactions
    // in Firebird, so a number drawn by a failed save stays used, while a result of 0 shows that
    // no number was drawn.
    qint64 generator() { return value(QStringLiteral("select gen_id(gen_accnumber, 0) from rdb$database")).toLongLong(); }
    // Foretells the message of the next save, so it has to be called before that save. With the
    // generator at 0 it gives "Account number 1 created."; called after the save it would name
    // number 2.
    QString accountMessage() { return QStringLiteral("Account number %1 created.").arg(generator() + 1); }
};

// The main window's Add, with `steps` done on the client form it shows; the
// steps end by closing the form.
void addClient(const std::function<void(TPatientDetails&)>& steps)
{
    // The driver is set up before AddClient() because the form is modal: AddClient() returns once
    // the form is closed, and `steps` run while it is open. The form is picked by its class name,
    // which is what the static_cast relies on.
    ModalDrivers drivers;
    drivers.on(QStringLiteral("TPatientDetails"), [&](QDialog& d) { steps(static_cast<TPatientDetails&>(d)); });
    AddClient(*mainform);
    // Exactly one window must have been shown, and it must be the client form. A second dialog, or
    // none, fails the test here even if the steps themselves passed.
    QCOMPARE(drivers.shown(), QStringList{QStringLiteral("TPatientDetails")});
}

// Sends real key events, so the form's own handling of typing runs. Selecting first makes the new
// text replace the old: "Accepted" typed over "Refused" does not give "RefusedAccepted".
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    // Typing an empty text sends no key at all and would leave the old text standing, so the
    // selection is removed with Backspace.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(edit, text);
}

// click() runs the whole save before it returns, including the boxes the save shows. Expected
// dialogs therefore have to be queued before this call.
void post(TPatientDetails& form) { form.DBNavigator1->button(db::NavigatorButton::Post)->click(); }

// For a row still in Insert or Edit. Steps that have saved call form.reject() alone, since no
// question is due then.
void closeWithoutSaving(TPatientDetails& form, ScriptedDialogs& dialogs)
{
    // Queued first, because reject() asks the question before it returns.
    dialogs.expectQuestion(SavePending, Answer::No, ui::Buttons::YesNo);
    form.reject();
}

// The list windows beside the form that are showing.
QList<TAddPatientSearch*> shownLists(TPatientDetails& form)
{
    // findChildren() also returns lists that exist but are hidden, hence the visibility test.
    QList<TAddPatientSearch*> shown;
    for (TAddPatientSearch* list : form.findChildren<TAddPatientSearch*>()) {
        if (list->isVisible())
            shown << list;
    }
    return shown;
}

// Two rows share a name and differ in address, the third differs by one letter in the surname.
// Their account numbers are given outright and do not move the generator, so the first client
// saved beside them still gets number 1.
const QString Smiths[] = {
    QStringLiteral("insert into patper (accnumber, first, surname, add1) values (1001, 'John', 'Smith', '1 Mill Lane')"),
    QStringLiteral("insert into patper (accnumber, first, surname, add1) values (1002, 'John', 'Smith', '9 Dock Road')"),
    QStringLiteral("insert into patper (accnumber, first, surname) values (1003, 'John', 'Smyth')"),
};

}  // namespace

// Most tests follow one pattern: queue the expected dialogs, drive the form inside addClient(),
// call verifyDone() to see that each expected dialog came, then read the stored row with a query
// of its own. Checks are made on the widget, on the shared client() dataset and in the database,
// as the three can differ until a save. A failing QCOMPARE inside a lambda returns from that
// lambda only, so the rest of the test function still runs.
class TestPatientDetails : public QObject {
    Q_OBJECT

private slots:
    // Each test starts with the settings key as a workstation has it.
    void cleanup()
    {
        // Qt Test calls cleanup() after each test function and after each data row, so what is
        // restored here serves the test that follows.
        settings::UserSettings key;
        // The "no key" row of searchForPatientSetting() deletes the whole key, so it has to be
        // made again.
        key.createKey();
        key.writeInt(QStringLiteral("SingleInstancePort"), 0);
        key.writeString(QStringLiteral("SingleInstanceAddress"), QStringLiteral("127.0.0.1"));
        // The values are deleted, not blanked, because a missing value has its own meaning: the
        // duplicate check counts as on and the question labels show their built-in captions.
        for (const char* name : {"searchforpatient", "Label30", "Label31", "Label32", "Label33", "Label34"})
            key.deleteValue(QLatin1String(name));
    }

    void savingMakesTheNewClientCurrent()
    {
        ScriptedDialogs dialogs;
        Practice p({QStringLiteral("insert into gp (docnumber, first, surname, practice) values (11, 'Amy', 'Hart', 'Elm')"),
                    QStringLiteral("insert into healthco (comnumber, name, add1, add2) values (21, 'Bupa', '1 Road', 'Town')"),
                    QStringLiteral("insert into referral (refnum, name) values (31, 'Dr Patel')")});
        // Taken before the form opens, while the generator still shows the state before the save.
        const QString created = p.accountMessage();
        addClient([&](TPatientDetails& form) {
            // Return splits the line into title, first, middle and last name and fills the boxes.
            // The title also sets the gender, which is why Female is expected below without being
            // chosen.
            QTest::keyClicks(form.NameEdit1, QStringLiteral("mrs jane ann smith"));
            QTest::keyClick(form.NameEdit1, Qt::Key_Return);
            QTest::keyClicks(form.AddressEdits[0], QStringLiteral("high street"));
            QTest::keyClicks(form.PostcodeEdit, QStringLiteral("ab1 2cd"));
            // Read day first: 03/04/1980 is the 3rd of April and comes back from the database as
            // 1980-04-03.
            QTest::keyClicks(form.DobEdit, QStringLiteral("03/04/1980"));
            // Down picks the first row of the closed box. Each of the three registers was seeded
            // with one row, so the choice is certain.
            QTest::keyClick(form.GPCombo, Qt::Key_Down);
            QTest::keyClick(form.HealthCoCombo, Qt::Key_Down);
            QTest::keyClick(form.ReferralCombo, Qt::Key_Down);
            QTest::keyClicks(form.QuestionEdits[0], QStringLiteral("No"));
            QCOMPARE(form.GPCombo->currentText(), QStringLiteral("Hart"));
            // The box shows the name and both address lines joined by blanks, although the client
            // row stores the company's number, 21.
            QCOMPARE(form.HealthCoCombo->currentText(), QStringLiteral("Bupa 1 Road Town"));
            dialogs.expect(BoxKind::Message, created);
            post(form);
            QCOMPARE(client().state(), db::DatasetState::Browse);
            // The dataset now holds the statement that reads a client through the account number
            // index, which shows that the save replaced the query used for adding.
            QVERIFY(client().sql().contains(QLatin1String("PLAN (PATPER INDEX (PATPERACCNUMBER))")));
            // The row read back must carry the number that the form drew for it.
            QCOMPARE(client().field(QStringLiteral("ACCNUMBER")).asInteger(), form.NewAccountNumber());
            form.reject();
        });
        dialogs.verifyDone();
        // The selection has to survive the closing of the form, since the main window goes on
        // working with this client.
        QVERIFY(PatientSelected);
        QCOMPARE(column("SURNAME"), QStringLiteral("Smith"));  // still the current client
        // In SQL a null makes the whole concatenation null, so one unfilled column fails the
        // comparison. `reg - current_date` is 0 when the client was registered today, which keeps
        // a changing date out of the expected text.
        const QString stored = QStringLiteral(
            "select title || '|' || first || '|' || middle || '|' || surname || '|' || add1 || '|' || postcode || '|' || "
            "gender || '|' || dob || '|' || (reg - current_date) || '|' || docnumber || '|' || comnumber || '|' || "
            "referral || '|' || hobby || '|' || mailshots || '|' || actived || '|' || episode || '|' || billingadd || "
            "'|' || billhealth from patper where surname = 'Smith'");
        // The doctor and the health company are stored by number (11, 21) but the referral by its
        // text. Yes, Active, 1, 0 and 0 were not typed; they are values a new client gets by
        // itself.
        QCOMPARE(p.value(stored).toString(), QStringLiteral("Mrs|Jane|Ann|Smith|High Street|AB1 2CD|Female|1980-04-03|"
                                                            "0|11|21|Dr Patel|No|Yes|Active|1|0|0"));
    }

    void duplicateQuestion_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QString>("question");  // empty: none asked
        QTest::newRow("two of the same name") << "John" << "Smith" << true << TwoJohnSmiths;
        // The search respects case: "smith" does not match the two stored "Smith" rows, and the
        // surname box leaves the lower case as typed.
        QTest::newRow("surname typed in lower case") << "John" << "smith" << true << "";
        QTest::newRow("a name nobody has") << "Jane" << "Smith" << true << "";
        QTest::newRow("check switched off") << "John" << "Smith" << false << "";
    }
    void duplicateQuestion()
    {
        QFETCH(QString, first);
        QFETCH(QString, surname);
        QFETCH(bool, search);
        QFETCH(QString, question);
        // Written before the form opens, because the form reads the setting once on opening and
        // keeps that answer.
        settings::UserSettings().writeBool(QStringLiteral("searchforpatient"), search);
        ScriptedDialogs dialogs;
        Practice p({Smiths[0], Smiths[1], Smiths[2]});
        const QString created = p.accountMessage();
        addClient([&](TPatientDetails& form) {
            typeInto(form.FirstEdit, first);
            typeInto(form.SurnameEdit, surname);
            // Answering No means going on without a review, so the message with the new number
            // follows in the same save.
            if (!question.isEmpty())
                dialogs.expectQuestion(question, Answer::No, ui::Buttons::YesNo);
            dialogs.expect(BoxKind::Message, created);
            post(form);
            // The list of matches belongs to the answer Yes; here it must stay away in each case.
            QVERIFY(shownLists(form).isEmpty());
            form.reject();
        });
        dialogs.verifyDone();
        // For John Smith the two seeded rows and the new one make 3, whether or not the check was
        // on. For "John smith" and "Jane Smith" the new row is the only match, so 1.
        QCOMPARE(p.value(QStringLiteral("select count(*) from patper where first = :first and surname = :surname"),
                         {{QStringLiteral("first"), first}, {QStringLiteral("surname"), surname}})
                     .toInt(),
                 first == QLatin1String("John") && surname == QLatin1String("Smith") ? 3 : 1);
    }

    void reviewingDuplicatesKeepsTheNewClientUnsaved()
    {
        ScriptedDialogs dialogs;
        Practice p({Smiths[0], Smiths[1], Smiths[2]});
        addClient([&](TPatientDetails& form) {
            typeInto(form.FirstEdit, QStringLiteral("John"));
            typeInto(form.SurnameEdit, QStringLiteral("Smith"));
            // Yes stops the save, so no account number message is queued with it.
            dialogs.expectQuestion(TwoJohnSmiths, Answer::Yes, ui::Buttons::YesNo);
            post(form);
            // The new row is still open for editing and no number has been drawn, so looking at
            // the duplicates costs nothing.
            QCOMPARE(client().state(), db::DatasetState::Insert);
            QCOMPARE(p.generator(), 0);
            const QList<TAddPatientSearch*> lists = shownLists(form);
            QCOMPARE(lists.size(), 1);
            TAddPatientSearch& list = *lists.first();
            QCOMPARE(list.windowTitle(), QStringLiteral("Clients already found..."));
            // The grid is read through its model, so the checks do not depend on painting or
            // column widths.
            QAbstractItemModel& grid = list.DBGrid1->model();
            QStringList headers;
            for (int c = 0; c < grid.columnCount(); ++c)
                headers << grid.headerData(c, Qt::Horizontal).toString();
            // The order matters too: column 5, read below, is Address 1. The extra parentheses
            // keep the macro from splitting the braced list at its commas.
            QCOMPARE(headers, (QStringList{"Account", "First", "Middle", "Surname", "DOB", "Address 1"}));
            // Polled, since the rows need not be there at the moment the window appears. Two rows
            // also prove that John Smyth was left out.
            QTRY_COMPARE(grid.rowCount(), 2);
            QCOMPARE(grid.index(1, 5).data().toString(), QStringLiteral("9 Dock Road"));

            // The next save does not ask again.
            dialogs.expect(BoxKind::Message, QStringLiteral("Account number 1 created."));
            post(form);
            QCOMPARE(client().state(), db::DatasetState::Browse);
            form.reject();
        });
        dialogs.verifyDone();
        // The two seeded rows plus the one saved on the second attempt.
        QCOMPARE(p.value(QStringLiteral("select count(*) from patper where first = 'John' and surname = 'Smith'")).toInt(), 3);
    }

    // The new account number is told over the saved client, not over the
    // emptied boxes of the commit.
    void accountNumberToldOverTheSavedClient()
    {
        // Looks at the program from inside a message box. show() is called in the middle of the
        // save, so what atMessage sees is what a user would see behind the box.
        class Witness : public ScriptedDialogs {
        public:
            std::function<void()> atMessage;
            ui::Reply show(const ui::Box& box) override
            {
                // The test for an empty function matters, as calling an empty std::function
                // throws. Boxes of other kinds go straight on to the script.
                if (box.kind == BoxKind::Message && atMessage)
                    atMessage();
                // The base class still has to answer, or the queued expectation would stay open
                // and verifyDone() would fail.
                return ScriptedDialogs::show(box);
            }
        } dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            typeInto(form.FirstEdit, QStringLiteral("Ann"));
            typeInto(form.SurnameEdit, QStringLiteral("Lee"));
            // Guards against a message that never comes: without it the checks in the lambda would
            // be skipped unnoticed. The lambda refers to this variable and to the form, so no
            // message may follow once the steps have ended.
            bool checked = false;
            dialogs.atMessage = [&] {
                checked = true;
                // By the time of the message the save must be complete: dataset back in Browse,
                // number assigned, boxes filled and enabled, and the main window's panel already
                // naming the client.
                QCOMPARE(client().state(), db::DatasetState::Browse);
                QCOMPARE(client().field(QStringLiteral("ACCNUMBER")).asInteger(), 1);
                QVERIFY(form.SurnameEdit->isEnabled());
                QCOMPARE(form.SurnameEdit->text(), QStringLiteral("Lee"));
                QCOMPARE(mainform->panel12->text(), QStringLiteral("Account: 1  Ann Lee"));
            };
            dialogs.expect(BoxKind::Message, QStringLiteral("Account number 1 created."));
            post(form);
            QVERIFY(checked);
            form.reject();
        });
        dialogs.verifyDone();
    }

    void missingSurname_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("saved anyway") << true;
        QTest::newRow("not saved") << false;
    }
    void missingSurname()
    {
        QFETCH(bool, save);
        ScriptedDialogs dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            typeInto(form.FirstEdit, QStringLiteral("Nameless"));
            // Yes lets the save go on to the message with the number; No breaks it off and leaves
            // the row in Insert.
            dialogs.expectQuestion(NoSurname, save ? Answer::Yes : Answer::No, ui::Buttons::YesNo);
            if (save)
                dialogs.expect(BoxKind::Message, QStringLiteral("Account number 1 created."));
            post(form);
            QCOMPARE(client().state(), save ? db::DatasetState::Browse : db::DatasetState::Insert);
            // The row that was not saved is still pending, so closing asks about it. After a save
            // the form closes without a question.
            if (!save)
                closeWithoutSaving(form, dialogs);
            else
                form.reject();
        });
        dialogs.verifyDone();
        // The question comes before a number is drawn, so declining leaves the generator at 0.
        QCOMPARE(p.generator(), save ? 1 : 0);
        QCOMPARE(p.value(QStringLiteral("select count(*) from patper where first = 'Nameless'")).toInt(), save ? 1 : 0);
    }

    void titleSetsTheGender_data()
    {
        QTest::addColumn<QString>("title");
        // The gender set before the title is typed. It shows both that a known title overwrites it
        // ("Miss." turns Male into Female) and that "Dr" leaves it alone.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("gender");
        // While "mrs" is being typed the box holds "mr" for a moment, which on its own means Male.
        // The result has to follow the finished text.
        QTest::newRow("mrs") << "mrs" << "" << "Female";
        QTest::newRow("Miss.") << "Miss." << "Male" << "Female";
        QTest::newRow("lady") << "lady" << "" << "Female";
        QTest::newRow("DAME.") << "DAME." << "" << "Female";
        QTest::newRow("ms") << "ms" << "" << "Female";
        QTest::newRow("mr") << "mr" << "Female" << "Male";
        QTest::newRow("Master.") << "Master." << "" << "Male";
        QTest::newRow("messrs") << "messrs" << "" << "Male";
        QTest::newRow("lord") << "lord" << "" << "Male";
        QTest::newRow("Dr leaves it") << "Dr" << "Female" << "Female";
        // A title that is not recognised must not invent a gender; the column stays empty.
        QTest::newRow("unknown title") << "Prof" << "" << "";
    }
    void titleSetsTheGender()
    {
        QFETCH(QString, title);
        QFETCH(QString, before);
        QFETCH(QString, gender);
        ScriptedDialogs dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            // Written straight into the dataset so that no other handling of the form is involved.
            // For an empty `before` the column is left as Add made it.
            if (!before.isEmpty())
                client().field(QStringLiteral("GENDER")).setValue(before);
            QTest::keyClicks(form.DBEdit1, title);
            // Checked with the cursor still in the title box, so the gender has to follow the
            // typing and not wait for the box to be left.
            QCOMPARE(column("GENDER"), gender);
            QCOMPARE(form.GenderCombo->currentText(), gender);
            closeWithoutSaving(form, dialogs);
        });
        dialogs.verifyDone();
    }

    void quickFill_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("name");  // title, first, middle, surname
        // A known title comes off the front, the last word is the surname, the first remaining
        // word is the first name and whatever lies between is the middle name.
        QTest::newRow("title and two names") << "mr john smith" << QStringList{"Mr", "John", "", "Smith"};
        // Runs of blanks count as one and blanks at the ends are ignored. The dot of the title is
        // kept.
        QTest::newRow("extra blanks") << "  dr.   jane   ann   doe " << QStringList{"Dr.", "Jane", "Ann", "Doe"};
        // Two words are left between first name and surname, and both go into the middle name.
        // Capitals are also set after an apostrophe and a hyphen.
        QTest::newRow("two middle names") << "mrs mary anne louise o'brien-jones"
                                          << QStringList{"Mrs", "Mary", "Anne Louise", "O'Brien-Jones"};
        // "jr." is not taken for the surname; it stays attached to the word before it.
        QTest::newRow("suffix kept") << "capt. jack sparrow jr." << QStringList{"Capt.", "Jack", "", "Sparrow Jr."};
        // Title and names are treated differently: the title is rewritten as "President", while a
        // name has its first letter raised and the rest left, so LINCOLN stays.
        QTest::newRow("capitals kept") << "PRESIDENT abraham LINCOLN" << QStringList{"President", "Abraham", "", "LINCOLN"};
        // A single word is a surname unless it is a known title, as "sister" in the next row is.
        QTest::newRow("one name") << "smith" << QStringList{"", "", "", "Smith"};
        QTest::newRow("greeting alone") << "sister" << QStringList{"Sister", "", "", ""};
    }
    void quickFill()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, name);
        ScriptedDialogs dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            QTest::keyClicks(form.NameEdit1, typed);
            QTest::keyClick(form.NameEdit1, Qt::Key_Return);
            // The names must be in the dataset already, before any save, and the surname box must
            // show the same.
            QCOMPARE((QStringList{column("TITLE"), column("FIRST"), column("MIDDLE"), column("SURNAME")}), name);
            QCOMPARE(form.SurnameEdit->text(), name.last());
            // The line is emptied for the next use and the cursor moves on to the first address
            // box. The form's own focusWidget() is asked because it does not depend on the window
            // being active.
            QVERIFY(form.NameEdit1->text().isEmpty());
            QCOMPARE(form.focusWidget(), form.AddressEdits[0]);
            closeWithoutSaving(form, dialogs);
        });
        dialogs.verifyDone();
    }

    void quickFillAfterASaveAsksForANewRow_data()
    {
        QTest::addColumn<bool>("add");
        QTest::newRow("new row") << true;
        QTest::newRow("no new row") << false;
    }
    void quickFillAfterASaveAsksForANewRow()
    {
        QFETCH(bool, add);
        ScriptedDialogs dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            QTest::keyClicks(form.NameEdit1, QStringLiteral("john smith"));
            QTest::keyClick(form.NameEdit1, Qt::Key_Return);
            dialogs.expect(BoxKind::Message, QStringLiteral("Account number 1 created."));
            // This save leaves the dataset in Browse, so the second quick fill has no open row to
            // write to.
            post(form);
            dialogs.expectQuestion(QStringLiteral("A new record needs to be added before these details can be saved\r"
                                                  "Add new record now?"),
                                   add ? Answer::Yes : Answer::No, ui::Buttons::YesNo);
            QTest::keyClicks(form.NameEdit1, QStringLiteral("mary jones"));
            QTest::keyClick(form.NameEdit1, Qt::Key_Return);
            // Yes starts a new row and fills it with Mary Jones. No leaves the saved John Smith
            // current and untouched.
            QCOMPARE(client().state(), add ? db::DatasetState::Insert : db::DatasetState::Browse);
            QCOMPARE(column("SURNAME"), add ? QStringLiteral("Jones") : QStringLiteral("Smith"));
            if (add)
                closeWithoutSaving(form, dialogs);
            else
                form.reject();
        });
        dialogs.verifyDone();
        // One row in both cases, since Mary Jones is discarded when the form is closed.
        QCOMPARE(p.value(QStringLiteral("select count(*) from patper")).toInt(), 1);
    }

    void typingAids_data()
    {
        // Also the index into `columns` in the test, so both have to keep the same order.
        QTest::addColumn<int>("box");  // 0 to 3 the address boxes, 4 the post code
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("each word capitalised") << 0 << "high street" << "High Street";
        QTest::newRow("capitals kept") << 1 << "HIGH street" << "HIGH Street";
        QTest::newRow("number first") << 2 << "12 the mall" << "12 The Mall";
        // The \b is sent as a Backspace key. The blank marks the next letter for a capital, and
        // removing the blank does not take that back, so "s" becomes "S".
        QTest::newRow("backspace after a blank") << 0 << "high \bs" << "HighS";
        // Backspace after a letter sets no such mark: "ab" becomes "Ab", then "A", and the "c"
        // stays small.
        QTest::newRow("backspace after a letter") << 3 << "ab\bc" << "Ac";
        QTest::newRow("post code") << 4 << "sw1a 1aa" << "SW1A 1AA";
    }
    void typingAids()
    {
        QFETCH(int, box);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        ScriptedDialogs dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            QLineEdit* edit = box < 4 ? form.AddressEdits[box] : form.PostcodeEdit;
            QTest::keyClicks(edit, keys);
            QCOMPARE(edit->text(), text);
            const char* columns[] = {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"};
            // The column follows each key, so the dataset agrees with the box before anything is
            // saved.
            QCOMPARE(column(columns[box]), text);
            closeWithoutSaving(form, dialogs);
        });
        dialogs.verifyDone();
    }

    void searchForPatientSetting_data()
    {
        QTest::addColumn<QString>("stored");  // "<no key>", "<no value>" or the stored text
        QTest::addColumn<bool>("checked");
        // A missing key and a missing value mean opposite things: without the key the check is
        // off, with the key but no value it is on.
        QTest::newRow("no key") << "<no key>" << false;
        QTest::newRow("key without the value") << "<no value>" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("true") << "true" << true;
    }
    void searchForPatientSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, checked);
        ScriptedDialogs dialogs;
        Practice p;
        settings::UserSettings key;
        // The "<no value>" row needs no step of its own, as cleanup() leaves the key in place
        // without this value.
        if (stored == QLatin1String("<no key>"))
            key.deleteKey();
        else if (stored != QLatin1String("<no value>"))
            key.writeString(QStringLiteral("searchforpatient"), stored);
        // Made directly, not through Add, after the setting has been prepared, since it is read
        // when the form opens.
        TPatientDetails form(*mainform);
        QCOMPARE(form.CheckBox1->isChecked(), checked);
        QCOMPARE(form.DuplicateCheck(), checked);

        // A change is written at once and used from the next opening on.
        form.CheckBox1->click();
        // The open form keeps the answer it started with, even though the box now shows the
        // opposite.
        QCOMPARE(form.DuplicateCheck(), checked);
        // Clicking must not create a key that was missing.
        QCOMPARE(key.keyExists(), stored != QLatin1String("<no key>"));
        // With the key present the stored setting is now the reverse of the first one. Without it
        // there was nowhere to store the click, so the next reading is false again.
        QCOMPARE(ReadSearchForPatient(), key.keyExists() && !checked);
        form.reject();
    }

    void refusalsWhileAdding_data()
    {
        QTest::addColumn<bool>("treatment");  // else an appointment
        QTest::addColumn<bool>("numbered");   // an account number drawn by a save that failed
        QTest::addColumn<QString>("refusal");
        QTest::newRow("treatment") << true << false
                                   << "There is not an active patient, a treatment cannot be given at this time";
        QTest::newRow("appointment") << false << false
                                     << "There is not an active patient, an appointment cannot be given at this time";
        QTest::newRow("treatment, numbered") << true << true
                                             << "You cannot give treatment until you save this patient's record.\r"
                                                "Please click the tick to save then give the treatment";
        QTest::newRow("appointment, numbered") << false << true
                                               << "You cannot give an appointment until you save this patient's "
                                                  "record.\rPlease click the tick to save then make the appointment";
    }
    void refusalsWhileAdding()
    {
        QFETCH(bool, treatment);
        QFETCH(bool, numbered);
        QFETCH(QString, refusal);
        ScriptedDialogs dialogs;
        Practice p;
        int opened = 0;
        // Both hooks count into one variable, so opening the wrong window would be noticed as
        // well.
        TPatientDetails::OpenSelectTreatment = [&](const ClientPayers&) { ++opened; };
        TPatientDetails::OpenAppEntry = [&](int, const QString&) { ++opened; };
        addClient([&](TPatientDetails& form) {
            // Puts the row into the state of a failed save: a number is present but the row is
            // still in Insert. That number alone decides which refusal text appears.
            if (numbered)
                client().field(QStringLiteral("ACCNUMBER")).setValue(77);
            dialogs.expect(BoxKind::Info, refusal);
            (treatment ? form.GiveTreatmentButton : form.NewAppointmentButton)->click();
            // Closing asks although nothing was typed, because a row in Insert counts as a pending
            // change by itself.
            closeWithoutSaving(form, dialogs);
        });
        dialogs.verifyDone();
        QCOMPARE(opened, 0);
    }

    void addingWhileAddingIsRefused()
    {
        ScriptedDialogs dialogs;
        Practice p;
        // Puts the shared dataset into Insert without the form, as an adding session already under
        // way would.
        client().open();
        client().append();
        dialogs.expect(BoxKind::Info,
                       "You are currently in an editing session, please commit your\rchanges before adding a client");
        // No driver is registered; the object is there to record whether a window was shown.
        ModalDrivers noWindows;
        AddClient(*mainform);
        dialogs.verifyDone();
        QVERIFY(noWindows.shown().isEmpty());
        // The refusal must leave the row already begun as it was.
        QCOMPARE(client().state(), db::DatasetState::Insert);
    }

    void givingTreatmentTellsWhoPays_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QList<bool>>("told");  // HasGroup, HasHealthCo, HasContract
        QTest::newRow("private") << "insert into patper (accnumber, surname) values (4001, 'Payer')"
                                 << QList<bool>{false, false, false};
        // A contract number of 0 counts as no contract, the same as a null.
        QTest::newRow("contract 0") << "insert into patper (accnumber, contractnum) values (4001, 0)"
                                    << QList<bool>{false, false, false};
        QTest::newRow("contract") << "insert into patper (accnumber, contractnum) values (4001, 7)"
                                  << QList<bool>{false, false, true};
        // The payers do not exclude each other: group and health company are reported together.
        QTest::newRow("group and health company")
            << "insert into patper (accnumber, groupaccnu, comnumber) values (4001, 3001, 21)"
            << QList<bool>{true, true, false};
    }
    void givingTreatmentTellsWhoPays()
    {
        // This name hides the client() helper, which is why the calls below are written
        // ::client().
        QFETCH(QString, client);
        QFETCH(QList<bool>, told);
        ScriptedDialogs dialogs;
        Practice p({client});
        ::client().setParam(QStringLiteral("account"), 4001);
        ::client().open();
        // Being optional, it tells a hook that was never called from one called with three false
        // flags, which the "private" row expects.
        std::optional<ClientPayers> given;
        TPatientDetails::OpenSelectTreatment = [&](const ClientPayers& payers) { given = payers; };
        // The form is opened over an existing client in Browse, so the refusals given while adding
        // do not apply.
        TPatientDetails form(*mainform);
        QVERIFY(form.GiveTreatmentButton->isEnabled());
        QVERIFY(!form.NewAppointmentButton->isEnabled());
        form.GiveTreatmentButton->click();
        QVERIFY(given);
        QCOMPARE((QList<bool>{given->HasGroup, given->HasHealthCo, given->HasContract}), told);
        form.reject();
    }

    void closingKeepsTheNewClient_data()
    {
        QTest::addColumn<QStringList>("seed");
        QTest::addColumn<QString>("refusal");  // part of the database's message
        // The generator starts at 0, so the first save draws number 1, which this row already
        // holds, and the insert itself fails.
        QTest::newRow("insert refused") << QStringList{"insert into patper (accnumber, surname) values (1, 'Holder')"}
                                        << "PATPER";
        // Here the insert succeeds and the trigger raises its exception at the commit. The new row
        // has been sent by then, so keeping the typed values is a different matter from a refused
        // insert.
        QTest::newRow("commit refused")
            << QStringList{"create exception NOT_NOW 'New clients are not being taken'",
                           "create trigger REFUSE_CLIENT active on transaction commit as begin "
                           "if (exists(select 1 from patper where first = 'Refused')) then exception NOT_NOW; end"}
            << "New clients are not being taken";
    }
    void closingKeepsTheNewClient()
    {
        QFETCH(QStringList, seed);
        QFETCH(QString, refusal);
        ScriptedDialogs dialogs;
        Practice p(seed);
        addClient([&](TPatientDetails& form) {
            typeInto(form.FirstEdit, QStringLiteral("Refused"));
            typeInto(form.SurnameEdit, QStringLiteral("Keeper"));
            QTest::keyClicks(form.AddressEdits[0], QStringLiteral("5 quay street"));
            // Yes makes reject() try to save. The refusal carries the database's own wording, so
            // any text is accepted here and the telling part is looked for afterwards.
            dialogs.expectQuestion(SavePending, Answer::Yes, ui::Buttons::YesNo)
                .expect(BoxKind::Info, TextMatch::any());
            form.reject();
            // A failed save must cancel the closing, or the typed client would be lost.
            QVERIFY(form.isVisible());
            QVERIFY(dialogs.boxes().last().text.contains(refusal));
            // Both the dataset and the boxes have to keep what was typed, ready for another try.
            QCOMPARE(client().state(), db::DatasetState::Insert);
            QCOMPARE((QStringList{column("FIRST"), column("SURNAME"), column("ADD1")}),
                     (QStringList{"Refused", "Keeper", "5 Quay Street"}));
            QCOMPARE(form.AddressEdits[0]->text(), QStringLiteral("5 Quay Street"));

            // The next attempt draws a new number and saves.
            typeInto(form.FirstEdit, QStringLiteral("Accepted"));
            // The failed attempt used up number 1 in both cases, so this one gets 2. The first
            // name was changed because the commit trigger refuses "Refused" and would do so again.
            dialogs.expectQuestion(SavePending, Answer::Yes, ui::Buttons::YesNo)
                .expect(BoxKind::Message, QStringLiteral("Account number 2 created."));
            form.reject();
            QVERIFY(!form.isVisible());
        });
        dialogs.verifyDone();
        QCOMPARE(p.value(QStringLiteral("select first || ' ' || accnumber from patper where surname = 'Keeper'")).toString(),
                 QStringLiteral("Accepted 2"));
    }

    // Another station holds an unsaved change of the client being saved:
    // the save is refused with the program's own text, the change stays in
    // the form, and it saves once the other station is done.
    void aClientHeldAtAnotherStationIsRefusedWithTheLockText()
    {
        ScriptedDialogs dialogs;
        Practice p({QStringLiteral("insert into patper (accnumber, first, surname) values (1001, 'John', 'Smith')")});
        // Makes 1001 the current client before Add, so that cancelling the new row returns to it.
        p.makeCurrent(1001);
        db::Connection& otherStation = p.practice.connection();
        // Declared after the practice, so this transaction ends before the practice is taken away.
        db::Transaction held(otherStation);
        db::Query change(otherStation, &held);
        change.setSQL(QStringLiteral("update patper set tel1 = '0123' where accnumber = 1001"));
        // Left uncommitted on purpose. Firebird finds conflicts by row and not by column, so a
        // pending change of tel1 is enough to hold up a change of add1.
        change.execSQL();
        addClient([&](TPatientDetails& form) {
            form.DBNavigator1->button(db::NavigatorButton::Cancel)->click();  // the row Add began
            form.DBNavigator1->button(db::NavigatorButton::Edit)->click();
            typeInto(form.AddressEdits[0], QStringLiteral("Mill Lane"));
            dialogs.expect(BoxKind::Info, db::Error::lockConflictText());
            post(form);
            // Still in Edit with the typed address, so the user can simply try again.
            QCOMPARE(client().state(), db::DatasetState::Edit);
            QCOMPARE(column("ADD1"), QStringLiteral("Mill Lane"));
            // Ends the other station's hold on the row. The same post then succeeds without
            // anything being typed anew.
            held.rollback();
            post(form);
            QCOMPARE(client().state(), db::DatasetState::Browse);
            form.reject();
        });
        dialogs.verifyDone();
        QCOMPARE(p.value(QStringLiteral("select add1 from patper where accnumber = 1001")).toString(),
                 QStringLiteral("Mill Lane"));
    }

    void invalidDateOfBirthIsRefused_data()
    {
        QTest::addColumn<bool>("saving");  // else leaving the box
        QTest::newRow("saving") << true;
        QTest::newRow("leaving the box") << false;
    }
    void invalidDateOfBirthIsRefused()
    {
        QFETCH(bool, saving);
        ScriptedDialogs dialogs;
        Practice p;
        addClient([&](TPatientDetails& form) {
            typeInto(form.SurnameEdit, QStringLiteral("Later"));
            QTest::keyClicks(form.DobEdit, QStringLiteral("31/02/2000"));
            // The same message is expected on both ways out of the box, and it quotes the text as
            // typed.
            dialogs.expect(BoxKind::Error, "'31/02/2000' is not a valid date");
            if (saving) {
                post(form);
            } else {
                // The event is sent straight to the box, so the test does not depend on the window
                // system moving the focus.
                QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
                QApplication::sendEvent(form.DobEdit, &focusOut);
            }
            // Polled, because the message need not have been shown by the time the event has been
            // handled.
            QTRY_VERIFY(dialogs.pending() == 0);
            // The user is held at the faulty box with the text still there to correct, while the
            // column stays null.
            QCOMPARE(form.focusWidget(), form.DobEdit);
            QCOMPARE(form.DobEdit->text(), QStringLiteral("31/02/2000"));
            QVERIFY(client().field(QStringLiteral("DOB")).isNull());
            QCOMPARE(client().state(), db::DatasetState::Insert);
            // A valid date reaches the column as it is typed, without leaving the box or saving.
            typeInto(form.DobEdit, QStringLiteral("28/02/2000"));
            QCOMPARE(client().field(QStringLiteral("DOB")).asDate(), QDate(2000, 2, 28));
            closeWithoutSaving(form, dialogs);
        });
        dialogs.verifyDone();
        // The refused save must have stopped before drawing an account number.
        QCOMPARE(p.generator(), 0);
    }

    // Every lookup box of the form drops down with the mouse showing its
    // rows; the practitioner picked so is saved with the new client.
    void lookupsDropDownWithTheMouse()
    {
        ScriptedDialogs dialogs;
        // Each lookup needs at least one row, or there would be nothing to show when it drops
        // down.
        Practice p(testing::oneRowInEachRegister());
        const QString created = p.accountMessage();
        addClient([&](TPatientDetails& form) {
            typeInto(form.SurnameEdit, QStringLiteral("Picked"));
            const QList<db::LookupCombo*> lookups = form.findChildren<db::LookupCombo*>();
            // Pins the number of lookups found by the loop below; a lookup added to the form or
            // taken off it changes this figure.
            QCOMPARE(lookups.size(), 7);
            for (db::LookupCombo* lookup : lookups) {
                // The helper returns a description of what went wrong, empty on success, and
                // QVERIFY2 puts it in the test log.
                const QString wrong = kxtest::dropDownWithMouse(*lookup);
                QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
                // Closed again so that the next box can be opened with the mouse.
                lookup->hidePopup();
            }
            const QString wrong = kxtest::pickWithMouse(*form.PractitionerCombo, 1);
            QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
            QCOMPARE(form.PractitionerCombo->currentText(), QStringLiteral("Reed"));
            dialogs.expect(BoxKind::Message, created);
            post(form);
            form.reject();
        });
        dialogs.verifyDone();
        // The box shows the name Reed, while the client row stores that practitioner's number.
        QCOMPARE(p.value(QStringLiteral("select phynumber from patper where surname = 'Picked'")).toInt(), 62);
    }

    // A date of birth typed digit by digit fills the day, the month and the
    // year in turn, into the empty box and again after the box is cleared.
    void dateOfBirthTypedDigitByDigit()
    {
        ScriptedDialogs dialogs;
        Practice p;
        const QString created = p.accountMessage();
        addClient([&](TPatientDetails& form) {
            typeInto(form.SurnameEdit, QStringLiteral("Born"));
            QTest::mouseClick(form.DobEdit, Qt::LeftButton);
            // Eight digits and no slashes: 14, 03 and 1980 have to land in day, month and year by
            // themselves.
            QTest::keyClicks(form.DobEdit, QStringLiteral("14031980"));
            QCOMPARE(form.DobEdit->text(), QStringLiteral("14/03/1980"));
            QCOMPARE(client().field(QStringLiteral("DOB")).asDate(), QDate(1980, 3, 14));
            // The clear button is looked up by its type, as a child of the date box.
            QToolButton* clear = form.DobEdit->findChild<QToolButton*>();
            QVERIFY(clear);
            clear->click();
            // Clearing must give a null date at once, not an empty text waiting for the save.
            QVERIFY(client().field(QStringLiteral("DOB")).isNull());
            // The first digit goes into the emptied box on its own. The 29th of February exists in
            // leap years only, so 29/02 cannot be judged until 1984 is complete.
            QTest::keyClicks(form.DobEdit, QStringLiteral("2"));
            QTest::keyClicks(form.DobEdit, QStringLiteral("9021984"));
            QCOMPARE(form.DobEdit->text(), QStringLiteral("29/02/1984"));
            dialogs.expect(BoxKind::Message, created);
            post(form);
            form.reject();
        });
        dialogs.verifyDone();
        QCOMPARE(p.value(QStringLiteral("select dob from patper where surname = 'Born'")).toDate(), QDate(1984, 2, 29));
    }

    void clearButtonsWorkOnlyWhileAdding()
    {
        ScriptedDialogs dialogs;
        Practice p({QStringLiteral("insert into gp (docnumber, surname) values (11, 'Hart')"),
                    QStringLiteral("insert into cons (consnumber, surname) values (12, 'Moss')")});
        addClient([&](TPatientDetails& form) {
            typeInto(form.SurnameEdit, QStringLiteral("Linked"));
            QTest::keyClick(form.GPCombo, Qt::Key_Down);
            QTest::keyClick(form.ConsultantCombo, Qt::Key_Down);
            QCOMPARE(column("DOCNUMBER"), QStringLiteral("11"));
            // While the client is being added the button sets the column to null and empties the
            // box.
            form.ClearGPButton->click();
            QVERIFY(client().field(QStringLiteral("DOCNUMBER")).isNull());
            QCOMPARE(form.GPCombo->currentText(), QString());
            dialogs.expect(BoxKind::Message, QStringLiteral("Account number 1 created."));
            post(form);

            form.DBNavigator1->button(db::NavigatorButton::Edit)->click();
            QCOMPARE(client().state(), db::DatasetState::Edit);
            // The same kind of button does nothing once the client is saved and reopened for
            // editing: the number and the shown name both stay.
            form.ClearConsultantButton->click();
            QCOMPARE(column("CONSNUMBER"), QStringLiteral("12"));
            QCOMPARE(form.ConsultantCombo->currentText(), QStringLiteral("Moss"));
            // The question comes although no value has changed, since a dataset in Edit counts as
            // pending.
            closeWithoutSaving(form, dialogs);
        });
        dialogs.verifyDone();
        // coalesce() turns the cleared doctor into 0; a null would make the whole text null and
        // hide the consultant's 12.
        QCOMPARE(p.value(QStringLiteral("select coalesce(docnumber, 0) || ' ' || consnumber from patper")).toString(),
                 QStringLiteral("0 12"));
    }

    void questionCaptions()
    {
        ScriptedDialogs dialogs;
        Practice p;
        // Stored before the form exists, so the caption has to come from the settings. Label30 has
        // no stored value and shows its built-in caption.
        settings::UserSettings().writeString(QStringLiteral("Label31"), QStringLiteral("Asthma?"));
        TPatientDetails form(*mainform);
        form.show();
        // Called directly, so the captions do not depend on the window system really activating
        // the window.
        form.FormActivate();
        QCOMPARE(form.Label31->text(), QStringLiteral("Asthma?"));
        QCOMPARE(form.Label30->text(), QStringLiteral("Pacemaker?"));

        // The answers are used in the order of the double clicks: the first enters a text, the
        // second, std::nullopt, cancels the box.
        dialogs.expectInput(QStringLiteral("Enter label text here"), QStringLiteral("Diabetic?"))
            .expectInput(QStringLiteral("Enter label text here"), std::nullopt);
        QTest::mouseDClick(form.Label30, Qt::LeftButton);
        QTest::mouseDClick(form.Label34, Qt::LeftButton);
        dialogs.verifyDone();
        QCOMPARE(form.Label30->text(), QStringLiteral("Diabetic?"));
        QVERIFY(!form.Label30->font().bold());
        QCOMPARE(settings::UserSettings().readString(QStringLiteral("Label30")), QStringLiteral("Diabetic?"));
        QCOMPARE(form.Label34->text(), QStringLiteral("Regular sports activities"));
        // Cancelling must store nothing, otherwise the built-in caption would be fixed as if the
        // user had chosen it.
        QVERIFY(!settings::UserSettings().valueExists(QStringLiteral("Label34")));
        // Closing the form has the main window take up the new captions.
        form.reject();
        QCOMPARE(mainform->Label30->text(), QStringLiteral("Diabetic?"));
        QCOMPARE(mainform->Label31->text(), QStringLiteral("Asthma?"));
    }
};

// Supplies a main() that creates the application object widgets need. The class with Q_OBJECT is
// defined in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestPatientDetails)
#include "tst_patdetails.moc"
