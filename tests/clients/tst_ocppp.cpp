// The outcome measurement form: what it composes and checks, how it fills
// and saves, its two printed forms, and the command that opens it.

#include "clients/commands.h"
#include "clients/ocppp.h"
#include "clients/ocpppentry.h"
#include "clients/ocppprep.h"
#include "clients/ocppprep2.h"
#include "core/commands.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/report/output.h"
#include "platform/ui/dates.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using namespace Qt::StringLiterals;

namespace {

// Client 7, Ann Hale, with GP 3: episode 1 has two treatments and a
// diagnosis coded 12.5; episode 2 has neither.
class Practice : public testing::ProgramPractice {
public:
    // The extra statements are appended to the common ones, so they can change or delete rows that
    // those have inserted, as the test without outcome options does.
    explicit Practice(const QStringList& extra = {})
        : ProgramPractice(QStringList{
              u"update config set pracname = 'Riverside Physio'"_s,
              u"insert into gp (docnumber, title, first, surname) values (3, 'Dr', 'Joan', 'Hart')"_s,
              u"insert into patper (accnumber, title, first, surname, dob, add1, add2, postcode, docnumber, episode) "
              "values (7, 'Mrs', 'Ann', 'Hale', '1970-05-01', '1 Elm Road', 'Leeds', 'LS1 1AA', 3, 2)"_s,
              u"insert into pattreat (treatnum, accnumber, episode, dat_, line, charge) "
              "values (1, 7, 1, '2024-01-10', 'Assessment', 30.10)"_s,
              u"insert into pattreat (treatnum, accnumber, episode, dat_, line, charge) "
              "values (2, 7, 1, '2024-02-14', 'Follow-up', 20.20)"_s,
              u"insert into pattreat (treatnum, accnumber, episode, dat_, line, charge) "
              "values (3, 7, 0, '2023-12-01', 'Sale', 5)"_s,
              u"insert into occodes (occodenum, treat_code, long_desc) values (1, 12.5, 'Shoulder')"_s,
              u"insert into occodes (occodenum, treat_code, long_desc) values (2, 3, 'Back')"_s,
              u"insert into patdiag (diagnumber, accnumber, episode, diagnosis, code) "
              "values (1, 7, 1, 'Frozen shoulder', '12.5')"_s,
              u"insert into outopts (options, caption, ocppp, outcome, discharge) values (1, '1 Resolved', '1', '1', '0')"_s,
              u"insert into outopts (options, caption, ocppp, outcome, discharge) values (2, 'A Discharged', '1', '0', '1')"_s,
          } + extra)
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
    }
    int rows() { return value(u"select count(*) from ocppp"_s).toInt(); }
    // There is no where clause, so the result is meaningful only while the table holds a single
    // saved form.
    QVariant stored(const QString& column) { return value(u"select "_s + column + u" from ocppp"_s); }
};

// The form for `episode`, shown; the boxes of its filling are expected by the caller.
struct Form {
    Tocpppform w;
    explicit Form(int episode)
    {
        // The episode is set before show(), because showing the window starts the filling.
        // Processing the pending events lets that finish, so a test can read the fields as soon as
        // the constructor returns.
        w.OcpppEpisode = episode;
        w.show();
        QCoreApplication::processEvents();
    }
    // Hiding avoids the print and save questions that reject() asks, so a test that leaves the
    // form open needs no script for them.
    ~Form() { w.hide(); }
};

// A form as filled for episode 1, ready to save.
OcpppEntry goodEntry()
{
    // Dates, count and cost are text, as typed in the form. They agree with the seeded treatments
    // of episode 1: two of them, on 10 January and 14 February, costing 30.10 + 20.20 = 50.30.
    OcpppEntry e;
    e.client.account = 7;
    e.formDate = QDate(2024, 3, 1);
    e.diagCode = 12.5;
    e.firstDate = u"10/01/2024"_s;
    e.lastDate = u"14/02/2024"_s;
    e.treatments = u"2"_s;
    e.outcomeIndicator = u"1 Resolved"_s;
    e.dischargeStatus = u"A Discharged"_s;
    e.cost = u"50.30"_s;
    return e;
}

using Change = void (*)(OcpppEntry&, QString& initials);

}  // namespace

// The macro lets the function pointer travel in a test data column. It has to stand at global
// scope, so it comes after the unnamed namespace has been closed.
Q_DECLARE_METATYPE(Change)

class TestOcppp : public QObject {
    Q_OBJECT

private slots:
    // The reference source, the stored modality and the insurer, from the
    // boxes ticked (bit i: the group's box i) and the memo.
    void composition_data()
    {
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("modality");
        QTest::addColumn<QString>("memo");
        QTest::addColumn<int>("insurer");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("storedModality");
        QTest::addColumn<QString>("storedInsurer");
        QTest::addColumn<QString>("printedInsurer");
        // Each memo line is followed by one space, so "Ice" and "Rest" become "Ice Rest " with a
        // space at the end. With no insurer ticked, the stored text is the first five letters of
        // the printed "Unavailable".
        QTest::newRow("nothing ticked, two memo lines")
            << 0 << 0 << u"Ice\nRest"_s << 0 << u"Unavailable"_s << u"Ice Rest "_s << u"Unava"_s << u"Unavailable"_s;
        // The mask 0b1001 ticks boxes 0 and 3, and the source is that of box 3. The insurer mask
        // 0b11001 ticks boxes 0, 3 and 4, and box 4 gives OTHER.
        QTest::newRow("the last box ticked wins")
            << 0b1001 << 0 << QString() << 0b11001 << u"Self"_s << QString() << u"OTHER"_s << u"OTHER"_s;
        // Modality boxes 0 and 7 are ticked and the memo says "Ice", yet the expected text holds
        // only the two box names: ticked boxes take the place of the memo.
        QTest::newRow("patient recommendation, boxes before memo")
            << 0b10 << 0b10000001 << u"Ice"_s << 0 << u"Patient Recommendation"_s << u"Assessment Advice "_s
            << u"Unava"_s << u"Unavailable"_s;
        // The line break at the end of the memo adds no second space: "Ice\n" gives "Ice ".
        // Insurer box 1 is the case where the stored and printed names differ by more than length.
        QTest::newRow("PPP is kept as NPP, printed as PPP")
            << 0b1000000 << 0 << u"Ice\n"_s << 0b10 << u"Consultant"_s << u"Ice "_s << u"NPP"_s << u"PPP"_s;
    }
    void composition()
    {
        QFETCH(int, reference);
        QFETCH(int, modality);
        QFETCH(QString, memo);
        QFETCH(int, insurer);
        OcpppEntry e;
        // Every box is written, not just the ticked ones, so the result depends on the mask alone.
        // The generic parameter lets one lambda serve all three groups.
        const auto tick = [](auto& boxes, int bits) {
            for (size_t i = 0; i < boxes.size(); ++i)
                boxes[i] = bits & (1 << i);
        };
        tick(e.reference, reference);
        tick(e.modality, modality);
        tick(e.insurer, insurer);
        e.otherModality = memo;
        // QTEST compares with the named column of the current row, which is why the four expected
        // texts are not fetched above.
        QTEST(ocppp::ReferenceSource(e), "source");
        QTEST(ocppp::TreatmentModality(e), "storedModality");
        QTEST(ocppp::StoredInsurer(e), "storedInsurer");
        QTEST(ocppp::PrintedInsurer(e), "printedInsurer");
    }

    // Each bad field stops the save with its message and field; a good
    // form gives the row.
    void checks_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        // The field is passed as an int because the column is declared as int; checks() casts the
        // reported field in the same way before comparing.
        const auto row = [](const char* name, Change change, const QString& message, OcpppField field) {
            QTest::newRow(name) << change << message << int(field);
        };
        // A null QVariant means that codes exist but none is chosen. The reset() in the next row
        // leaves no value at all, meaning an empty list, and that case has a message of its own.
        row("no code chosen", [](OcpppEntry& e, QString&) { e.diagCode = QVariant(); },
            u"Treatment code is incorrect"_s, OcpppField::DiagCode);
        row("no code to choose", [](OcpppEntry& e, QString&) { e.diagCode.reset(); },
            u"There is no Diag Code to choose: add one in the OCPPP Codes editor"_s, OcpppField::DiagCode);
        row("no such date", [](OcpppEntry& e, QString&) { e.firstDate = u"31/02/2024"_s; },
            u"First treatment date is incorrect"_s, OcpppField::FirstDate);
        // The good entry starts on 10/01/2024, so this last date is one day too early. Both dates
        // are valid by themselves; only their order is wrong.
        row("dates out of order", [](OcpppEntry& e, QString&) { e.lastDate = u"09/01/2024"_s; },
            u"Last treatment date is before the first treatment date"_s, OcpppField::LastDate);
        row("count below 0", [](OcpppEntry& e, QString&) { e.treatments = u"-1"_s; },
            u"Number of treatments is incorrect"_s, OcpppField::Treatments);
        row("cost", [](OcpppEntry& e, QString&) { e.cost = u"12.3.4"_s; }, u"Treatment cost is incorrect"_s,
            OcpppField::Cost);
        row("time taken", [](OcpppEntry& e, QString&) { e.timeTaken = u"half"_s; }, u"Time taken is incorrect"_s,
            OcpppField::TimeTaken);
        // Qt converts the text "inf" to a double without an error, so a successful conversion is
        // not enough for this field: the value must be finite too.
        row("time taken without end", [](OcpppEntry& e, QString&) { e.timeTaken = u"inf"_s; },
            u"Time taken is incorrect"_s, OcpppField::TimeTaken);
        // Unlike the cost, the session time must be a whole number, so a well-formed 1.5 is
        // refused.
        row("session", [](OcpppEntry& e, QString&) { e.averageSession = u"1.5"_s; },
            u"Average session time is incorrect"_s, OcpppField::AverageSession);
        row("no O/I to choose", [](OcpppEntry& e, QString&) { e.outcomeIndicator.reset(); },
            u"There is no O/I code to choose: add one in the Outcome Measurements Editor"_s,
            OcpppField::OutcomeIndicator);
        // The stored outcome code is the number at the start of the caption, 1 for "1 Resolved",
        // so a caption without one cannot be saved.
        row("O/I without a number", [](OcpppEntry& e, QString&) { e.outcomeIndicator = u"Resolved"_s; },
            u"The O/I code must begin with a number"_s, OcpppField::OutcomeIndicator);
        row("no D/S to choose", [](OcpppEntry& e, QString&) { e.dischargeStatus.reset(); },
            u"There is no D/S code to choose: add one in the Outcome Measurements Editor"_s,
            OcpppField::DischargeStatus);
        row("long diagnosis filled in", [](OcpppEntry& e, QString&) { e.clinicalDiagnosis = QString(61, u'd'); },
            u"Clinical Diagnosis may be at most 60 characters long"_s, OcpppField::ClinicalDiagnosis);
        // The memo has exactly 254 characters and is still refused. The limit applies to the
        // composed text, where the space after the memo line makes 255.
        row("long modality", [](OcpppEntry& e, QString&) { e.otherModality = QString(254, u'm'); },
            u"Treatment Modality may be at most 254 characters long"_s, OcpppField::Modality);
        row("long initials", [](OcpppEntry&, QString& initials) { initials = u"ABCDEFGHIJK"_s; },
            u"The practitioner's initials may be at most 10 characters long"_s, OcpppField::Initials);
        // The empty message marks the row that must be accepted. Its field is only a filler, since
        // checks() returns before comparing it.
        row("good", [](OcpppEntry&, QString&) {}, QString(), OcpppField::DiagCode);
    }
    void checks()
    {
        QFETCH(Change, change);
        QFETCH(QString, message);
        // Each row spoils one thing in an otherwise good entry, so the message can only come from
        // that change. The initials are separate because StoredRow takes them beside the entry.
        OcpppEntry e = goodEntry();
        QString initials = u"AL"_s;
        change(e, initials);
        // The result is either the row to write or the first problem found, never both.
        const auto row = ocppp::StoredRow(e, initials);
        if (message.isEmpty()) {
            // If the good entry were refused, std::get would throw here and the test would not
            // pass.
            const QVariantMap values = std::get<QVariantMap>(row);
            // Both codes are the leading part of the chosen captions: 1 from "1 Resolved" and A
            // from "A Discharged".
            QCOMPARE(values.value(u"OUTICODE"_s).toInt(), 1);
            QCOMPARE(values.value(u"DISCODE"_s).toString(), u"A"_s);
            QCOMPARE(values.value(u"DATEFIRST"_s).toDate(), QDate(2024, 1, 10));
            QCOMPARE(values.value(u"TREATCOST"_s).toDouble(), 50.3);
            QCOMPARE(values.value(u"SENT"_s).toString(), u"0"_s);
            return;
        }
        const OcpppProblem* problem = std::get_if<OcpppProblem>(&row);
        // The pointer is null when a row came back instead of a problem, so this has to precede
        // the comparisons that dereference it.
        QVERIFY(problem);
        QCOMPARE(problem->message, message);
        QTEST(int(problem->field), "field");
    }

    // Filled from the episode once: what the user types afterwards stays
    // when the window is activated again.
    void filledOnceFromTheEpisode()
    {
        // The practice is declared before the form in these tests, so the form is destroyed first,
        // while the database it uses still exists.
        Practice p;
        Form f(1);
        // The client also has a sale of 1 December 2023 outside any episode. If it were counted,
        // the first date would be earlier, the count 3 and the cost 55.30.
        QCOMPARE(f.w.FirstDate->text(), ui::formatDate(QDate(2024, 1, 10)));
        QCOMPARE(f.w.LastDate->text(), ui::formatDate(QDate(2024, 2, 14)));
        QCOMPARE(f.w.Treatments->text(), u"2"_s);
        QCOMPARE(f.w.Cost->text(), u"50.30"_s);
        // The diagnosis holds its code as the text '12.5' and the code table as a number; the form
        // has to match the two to select the entry.
        QCOMPARE(f.w.DiagCode->currentData().toDouble(), 12.5);
        QCOMPARE(f.w.ClinicalDiagnosis->text(), u"Frozen shoulder"_s);
        QCOMPARE(f.w.DOBEdit->text(), ui::formatDate(QDate(1970, 5, 1)));
        // The typed values differ from the filled ones, 45.00 against 50.30, so a second filling
        // would show.
        f.w.Cost->setText(u"45.00"_s);
        f.w.ClinicalDiagnosis->setText(u"Adhesive capsulitis"_s);
        f.w.hide();
        f.w.show();
        // The activation is sent by hand because the test cannot count on the window system to
        // deliver one. Events that it posts in turn are processed before the fields are read.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&f.w, &activate);
        QCoreApplication::processEvents();
        QCOMPARE(f.w.Cost->text(), u"45.00"_s);
        QCOMPARE(f.w.ClinicalDiagnosis->text(), u"Adhesive capsulitis"_s);
    }

    // An episode without treatments or diagnosis: no dates shown or stored.
    void anEpisodeWithoutTreatmentsStoresNoDates()
    {
        Practice p;
        ScriptedDialogs boxes;
        // The box has to be scripted before the form is built, because the filling inside the
        // constructor raises it when the episode has no diagnosis code.
        boxes.expect(BoxKind::Info, "Code not found, please re-select code ");
        Form f(2);
        boxes.verifyDone();
        QCOMPARE(f.w.FirstDate->text(), QString());
        QCOMPARE(f.w.LastDate->text(), QString());
        QCOMPARE(f.w.Treatments->text(), u"0"_s);
        QCOMPARE(f.w.OutcomeIndicator->currentText(), u"1 Resolved"_s);
        // These are the steps of closing, in order: offer to print, offer to save, ask for the
        // initials, confirm. Refusing to print does not stop the save.
        boxes.expectQuestion("This form has not been printed, print form now?", Answer::No)
            .expectQuestion("Would you like to save this information to the OCPPP database?", Answer::Yes,
                            ui::Buttons::YesNoCancel)
            .expectInput("Enter the initials of episode practitioner", u"AL"_s)
            .expect(BoxKind::Info, "Data has been saved");
        f.w.reject();
        boxes.verifyDone();
        QCOMPARE(f.w.result(), int(QDialog::Rejected));
        QCOMPARE(p.rows(), 1);
        // The empty date fields must reach the table as nulls, not as some default date, while the
        // number of treatments is stored as a real 0.
        QVERIFY(p.stored(u"datefirst"_s).isNull());
        QVERIFY(p.stored(u"datelast"_s).isNull());
        QCOMPARE(p.stored(u"numoftreat"_s).toInt(), 0);
        QCOMPARE(p.stored(u"insuredby"_s).toString(), u"Unava"_s);
        QCOMPARE(p.stored(u"reference"_s).toString(), u"Unavailable"_s);
        QCOMPARE(p.stored(u"phyinitial"_s).toString(), u"AL"_s);
        QCOMPARE(p.stored(u"diagcode"_s).toDouble(), 3.0);  // the first code by description
    }

    // A check or the database refusing the save: the window stays with
    // what was typed, and the next close saves it.
    void aFailedSaveKeepsTheWindow_data()
    {
        QTest::addColumn<bool>("databaseRefuses");
        QTest::newRow("a field") << false;
        QTest::newRow("the database") << true;
    }
    void aFailedSaveKeepsTheWindow()
    {
        QFETCH(bool, databaseRefuses);
        // The trigger refuses only the area Knee. The same database can therefore reject the first
        // save and accept the second, once the area has been changed to Shoulder. In the other row
        // it is present but never fires.
        Practice p({u"create exception NO_OCPPP 'The practice refuses this form'"_s,
                    u"create trigger no_ocppp for ocppp before insert as begin "
                    "if (new.area = 'Knee') then exception NO_OCPPP; end"_s});
        Form f(1);
        f.w.Area->setText(databaseRefuses ? u"Knee"_s : u"Shoulder"_s);
        f.w.Cost->setText(databaseRefuses ? u"50.30"_s : u"fifty"_s);
        ScriptedDialogs boxes;
        // The fields are checked only after the initials have been given, so these three boxes
        // appear even when the cost is wrong from the start.
        boxes.expectQuestion(TextMatch::startsWith(u"This form has not been printed"_s), Answer::No)
            .expectQuestion(TextMatch::startsWith(u"Would you like to save"_s), Answer::Yes)
            .expectInput(TextMatch::any(), u"AL"_s);
        // A refusal by the database comes as an information box with the database's own text, a
        // refusal by a field check as an error box with a fixed message.
        if (databaseRefuses)
            boxes.expect(BoxKind::Info, TextMatch::any());
        else
            boxes.expect(BoxKind::Error, "Treatment cost is incorrect");
        f.w.reject();
        boxes.verifyDone();
        if (databaseRefuses)
            QVERIFY(boxes.boxes().last().text.contains(u"The practice refuses this form"_s));
        QVERIFY(f.w.isVisible());
        QCOMPARE(p.rows(), 0);
        QCOMPARE(f.w.Area->text(), databaseRefuses ? u"Knee"_s : u"Shoulder"_s);
        // Only a field check knows which field is at fault, so only then is the focus tested.
        // focusWidget() remembers the chosen child even when the window itself is not active.
        if (!databaseRefuses)
            QCOMPARE(f.w.focusWidget(), static_cast<QWidget*>(f.w.Cost));

        f.w.Area->setText(u"Shoulder"_s);
        f.w.Cost->setText(u"50.30"_s);
        // The second close asks everything again from the start, including the offer to print,
        // because nothing was printed the first time.
        boxes.expectQuestion(TextMatch::any(), Answer::No)
            .expectQuestion(TextMatch::any(), Answer::Yes)
            .expectInput(TextMatch::any(), u"AL"_s)
            .expect(BoxKind::Info, "Data has been saved");
        f.w.reject();
        boxes.verifyDone();
        QVERIFY(!f.w.isVisible());
        QCOMPARE(p.rows(), 1);
        QCOMPARE(p.stored(u"area"_s).toString(), u"Shoulder"_s);
        QCOMPARE(p.stored(u"treatcost"_s).toDouble(), 50.3);
    }

    // No outcome options: the save says so and writes nothing; accepting
    // the default initials writes nothing either.
    void nothingIsWrittenWithoutOptionsOrInitials()
    {
        // This runs after the common statements and removes both outcome options they have
        // inserted, so the form's list is empty.
        Practice p({u"delete from outopts"_s});
        Form f(1);
        QCOMPARE(f.w.OutcomeIndicator->count(), 0);
        ScriptedDialogs boxes;
        // The script covers two closes. The first four boxes end with the O/I error and leave the
        // window open. The last four end at the initials, before the O/I check is reached, so the
        // window can close although there are still no options.
        boxes.expectQuestion(TextMatch::any(), Answer::No)
            .expectQuestion(TextMatch::any(), Answer::Yes)
            .expectInput(TextMatch::any(), u"AL"_s)
            .expect(BoxKind::Error, TextMatch::startsWith(u"There is no O/I code to choose"_s))
            .expectQuestion(TextMatch::any(), Answer::No)
            .expectQuestion(TextMatch::any(), Answer::Yes)
            .expectInput(TextMatch::any(), std::nullopt)
            .expect(BoxKind::Info, "Kestrix has not saved this data");
        f.w.reject();
        QVERIFY(f.w.isVisible());
        f.w.reject();
        boxes.verifyDone();
        QVERIFY(!f.w.isVisible());
        QCOMPARE(p.rows(), 0);
    }

    // Printing the practice copy marks the form printed; a preview does not.
    void onlyPrintingMarksTheFormPrinted()
    {
        Practice p;
        Form f(1);
        ModalDrivers drivers;
        // The preview is dismissed as soon as it appears, so PreviewClick() can return and the
        // printed mark can be read.
        drivers.on(u"report::PreviewWindow"_s, [](QDialog& d) { d.reject(); });
        f.w.PreviewClick();
        QVERIFY(!f.w.Printed());
        int printed = 0;
        // The handler replaces real printing with a counter. It refers to a local variable, so the
        // previous handler must be back before this function ends.
        const report::PrintHandler previous =
            report::setPrintHandler([&](const report::Document&, const QString&) { ++printed; });
        ScriptedDialogs boxes;
        // Printing is accepted and saving declined, so the initials are never asked for and the
        // table stays empty.
        boxes.expectQuestion("This form has not been printed, print form now?", Answer::Yes)
            .expectQuestion(TextMatch::any(), Answer::No);
        f.w.reject();
        // The handler is restored before the comparisons, because a failing one returns from the
        // function at once.
        report::setPrintHandler(previous);
        QCOMPARE(printed, 1);
        QVERIFY(f.w.Printed());
        QCOMPARE(p.rows(), 0);
    }

    // The two printed forms: the practice's name on both, the cost on the
    // practice copy only, the client's address and GP on the discharge report.
    void printedForms()
    {
        Practice p;
        Form f(1);
        f.w.InsurerBoxes[1]->setChecked(true);  // PPP
        f.w.ModalityBoxes[0]->setChecked(true);
        f.w.OtherModality->setPlainText(u"Ice"_s);
        TOutMeasForm copy(DataModule2->IBDatabase1);
        // The entry is taken from the form after the boxes above have been set, and the report
        // works from that entry and not from the form itself.
        copy.Entry = f.w.Entry();
        const QStringList practice = copy.Prepare().allTexts();
        // The list is searched for whole texts, so each string must match a printed item exactly,
        // including the space after "Assessment".
        for (const QString& text : {u"Riverside Physio"_s, u"OCPPP Outcome Measurements"_s, u"Practice Copy"_s,
                                    u"Ann Hale  Account: 7"_s, u"Frozen shoulder"_s, u"12.50"_s, u"Assessment "_s,
                                    u"PPP"_s, u"Total Cost Of Treatment:"_s, u"Therapists Signature:"_s,
                                    u"Created By Kestrix"_s})
            QVERIFY2(practice.contains(text), qPrintable(text));
        // The same ticked box is stored as NPP, so this shows that the report uses the printed
        // name and not the stored one.
        QVERIFY(!practice.contains(u"NPP"_s));

        TOutMeasForm2 discharge(DataModule2->IBDatabase1);
        discharge.Entry = f.w.Entry();
        const QStringList report = discharge.Prepare().allTexts();
        for (const QString& text : {u"Riverside Physio"_s, u"Discharge/Interim Report"_s, u"Dr Joan Hart"_s,
                                    u"Insured By:"_s, u"PPP"_s})
            QVERIFY2(report.contains(text), qPrintable(text));
        // The address block, line by line under the name.
        qsizetype at = report.indexOf(u"Ann Hale"_s);
        for (const QString& line : {u"1 Elm Road"_s, u"Leeds"_s, u"LS1 1AA"_s}) {
            // A missing line gives -1, which is never greater than the position before it. The
            // test for at >= 0 is needed for the name itself: were it missing, any position found
            // for the street would be greater than -1.
            const qsizetype next = report.indexOf(line);
            QVERIFY2(at >= 0 && next > at, qPrintable(line));
            at = next;
        }
        QVERIFY(!report.contains(u"Total Cost Of Treatment:"_s));
    }

    // The side bar's command: refused on a line without an episode,
    // otherwise the form for the line's episode.
    void theCommandNeedsALineWithAnEpisode()
    {
        Practice p;
        db::Query& lines = Datamodule3->treatmentquery;
        // The query is closed before its parameter is changed and then opened again, so that it
        // lists the lines of client 7.
        lines.close();
        lines.setParam(u"account"_s, 7);
        lines.open();
        // Treatment 3 is the sale stored with episode 0, which the command treats as having no
        // episode.
        QVERIFY(lines.locate(u"TREATNUM"_s, {3}));
        const Command* command = mainform->command(u"OcpppFormClick"_s);
        // The command is available even on this line; the refusal comes as a box when it is run.
        QVERIFY(command && command->available());
        {
            // The inner block ends this script before the next run, whose driver sets up a script
            // of its own.
            ScriptedDialogs boxes;
            boxes.expect(BoxKind::Info, "Please click on a patients event with an assigned episode number");
            command->run();
        }
        // Treatment 2 belongs to episode 1, while the client's own record says episode 2. The form
        // must therefore take its episode from the selected line and not from the client.
        QVERIFY(lines.locate(u"TREATNUM"_s, {2}));
        ModalDrivers drivers;
        drivers.on(u"Tocpppform"_s, [](QDialog& d) {
            QCOMPARE(static_cast<Tocpppform&>(d).OcpppEpisode, 1);
            // The count of 2 shows that the form has already been filled by the time the driver
            // sees it.
            QCOMPARE(static_cast<Tocpppform&>(d).Treatments->text(), u"2"_s);
            // The script is made inside the driver because the two questions appear while the form
            // is still open. Declining both lets it close without printing or saving.
            ScriptedDialogs boxes;
            boxes.expectQuestion(TextMatch::any(), Answer::No).expectQuestion(TextMatch::any(), Answer::No);
            d.reject();
        });
        command->run();
        QCOMPARE(drivers.shown(), QStringList{u"Tocpppform"_s});
    }
};

QTEST_MAIN(TestOcppp)
#include "tst_ocppp.moc"
