// The four clinical reports of an episode and their selector, opened from
// the case notes: what each prints of a small episode, the classification
// answers, treatment pictures, and an episode without a case history.

#include "clients/admissionreport.h"
#include "clients/classificationreport.h"
#include "clients/commands.h"
#include "clients/dischargereport.h"
#include "clients/frmpatientnotes.h"
#include "clients/reportselector.h"
#include "clients/treatmentreport.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/picture/storedpicture.h"
#include "platform/report/output.h"
#include "platform/report/previewwindow.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using ui::BoxKind;

namespace {

// Mrs Ann Hale (7), episode 2: a case history treated by Dr Ada Lane, two
// treatments, the first with a note and a picture. Episode 3 has neither a
// case history nor treatments.
class Practice : public testing::ProgramPractice {
public:
    // Seeds the episode, then attaches the commands and makes client 7 current, as the case notes
    // need both. The case holds one answer of each sort: chronic '1', recurrent '0' and trauma '-'
    // for unanswered. Treatment 11 belongs to episode 1 and must stay out of the reports of
    // episode 2.
    Practice()
        : ProgramPractice({
              QStringLiteral("update config set pracname = 'Riverside Physiotherapy'"),
              QStringLiteral("insert into physio (phynumber, title, first, surname, qualificat) values (1, 'Dr', 'Ada', 'Lane', 'MCSP')"),
              QStringLiteral("insert into patper (accnumber, title, first, surname, episode) values (7, 'Mrs', 'Ann', 'Hale', 2)"),
              QStringLiteral("insert into cases (caseid, accnumber, episode, consid, caseref, refsource, refer_ref, refdate, "
                             "admdate, reason, diagnosis, diagcode, timepres, tpunit, cause, bodysite, admitpain, chronic, "
                             "recurrent, trauma, preexist, disdate, dispain, patresult, conresult, disstatus, reviewdate) "
                             "values (100, 7, 2, 1, 'K-2', 'Riverside surgery', 'RS/114', '2024-02-20', '2024-03-01', "
                             "'Pain climbing stairs', 'Patellar tendinopathy', 'M76.5', 3, 'weeks', 'Running', 'Left knee', 6, "
                             "'1', '0', '-', 'Asthma', '2024-03-15', 2, 'Much better', 'Improved', 'Discharged', '2024-06-01')"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line, phynumber) "
                             "values (21, 7, 2, '2024-03-01', 'Assessment', 1)"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line, phynumber) "
                             "values (22, 7, 2, '2024-03-15', 'Follow-up', 1)"),
              QStringLiteral("insert into pattreat (treatnum, accnumber, episode, dat_, line) values (11, 7, 1, '2023-05-01', 'Old')"),
          })
    {
        clients::attachCommands(*mainform);
        makeCurrent(7);
        QImage drawn(96, 48, QImage::Format_RGB32);  // 25.4 by 12.7 mm
        // A new QImage has undefined pixels until it is filled.
        drawn.fill(Qt::white);
        // The note is stored as RTF, while the report is expected to print its plain text, without
        // the control words or the closing paragraph mark.
        storeDocuments(21, "{\\rtf1 Knee swollen, ice advised.\\par}", picture::storePicture(drawn, 8));
    }
    // Binds the values instead of writing them into the SQL, so the backslashes of the RTF and the
    // raw picture bytes arrive unchanged. It inserts and does not update: treatment 21 has its row
    // from the constructor, and a test may add one for 22.
    void storeDocuments(int treatnum, const QByteArray& soap, const QByteArray& picture)
    {
        exec(QStringLiteral("insert into treatmentdocs (treatnum, soap, picture) values (:t, :s, :p)"),
             {{QStringLiteral("t"), treatnum}, {QStringLiteral("s"), soap}, {QStringLiteral("p"), picture}});
    }
};

// Prepares a report without its selector or a preview. Report can be any class built on the
// database that has Account, Episode and Prepare(). Account and episode are set before Prepare(),
// and the document is returned by value, so it outlives the report.
template <class Report>
report::Document prepared(int episode = 2)
{
    Report r(DataModule2->IBDatabase1);
    r.Account = 7;
    r.Episode = episode;
    return r.Prepare();
}

// The text printed right after `caption` (its value on the same line).
QString valueOf(const QStringList& texts, const QString& caption)
{
    // The first occurrence of the caption counts. A caption that is missing or last gives a text
    // such as "<no Episode:>", so a failed comparison names it. Where a value is blank and prints
    // nothing, the result is the next caption.
    const qsizetype at = texts.indexOf(caption);
    return at >= 0 && at + 1 < texts.size() ? texts[at + 1] : QStringLiteral("<no %1>").arg(caption);
}

int pictures(const report::Document& document)
{
    int count = 0;
    for (const report::Page& page : document.pages) {
        // The comparison adds 1 for a picture and 0 for any other item, over all pages.
        for (const report::Item& item : page.items)
            count += item.kind == report::Item::Kind::Picture;
    }
    return count;
}

}  // namespace

// Three ways lead to a report here: prepared() for its content, the selector on its own, and the
// case notes with their "Reports" button. Most checks read the document's texts in printing order,
// where a caption is followed by its value.
class TestClinicalReports : public QObject {
    Q_OBJECT

    std::unique_ptr<Practice> program;

private slots:
    // Runs before every test and every data row, so a changed answer or an added picture never
    // reaches the next one.
    void init() { program = std::make_unique<Practice>(); }
    void cleanup() { program.reset(); }

    void admission()
    {
        const QStringList t = prepared<Tfrmadmissionreport>().allTexts();
        // These four texts open the report in this order; the tests of the other reports look for
        // their title at the same index 2.
        QCOMPARE(t.mid(0, 4), (QStringList{QStringLiteral("Riverside Physiotherapy"),
                                           QStringLiteral("Private and Confidential Physiotherapy Report"),
                                           QStringLiteral("Admission Report"), QStringLiteral("Client: Mrs Ann Hale Account: 7")}));
        QCOMPARE(valueOf(t, QStringLiteral("Episode:")), QStringLiteral("2"));
        QCOMPARE(valueOf(t, QStringLiteral("Case reference:")), QStringLiteral("K-2"));
        QCOMPARE(valueOf(t, QStringLiteral("Referral:")), QStringLiteral("Riverside surgery"));
        QCOMPARE(valueOf(t, QStringLiteral("Referred by:")), QStringLiteral("RS/114"));
        // First name, surname and qualification, without the title: the stored "Dr" is not printed
        // here.
        QCOMPARE(valueOf(t, QStringLiteral("Practitioner:")), QStringLiteral("Ada Lane MCSP"));
        QCOMPARE(valueOf(t, QStringLiteral("Reason:")), QStringLiteral("Pain climbing stairs"));
        QCOMPARE(valueOf(t, QStringLiteral("Diagnosis:")), QStringLiteral("Patellar tendinopathy"));
        QVERIFY(t.last().startsWith(QStringLiteral("Signature Date: ....")));
    }

    void classificationAnswers_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("printed");
        // Only "0" and "1" are answers. The dash, the empty string and null all print nothing, so
        // a question left open is not reported as "Acute".
        QTest::newRow("0") << QVariant(QStringLiteral("0")) << QStringLiteral("Acute");
        QTest::newRow("1") << QVariant(QStringLiteral("1")) << QStringLiteral("Chronic");
        QTest::newRow("unanswered") << QVariant(QStringLiteral("-")) << QString();
        QTest::newRow("empty") << QVariant(QStringLiteral("")) << QString();
        QTest::newRow("null") << QVariant() << QString();
    }
    void classificationAnswers()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, printed);
        // Changes just this answer; the other two keep their seeded values and are checked below.
        program->exec(QStringLiteral("update cases set chronic = :c where caseid = 100"), {{QStringLiteral("c"), stored}});
        const QStringList t = prepared<TfrmClassification>().allTexts();
        QCOMPARE(t.at(2), QStringLiteral("Classification Report"));
        const qsizetype at = t.indexOf(QStringLiteral("Acute/Chronic"));
        // The practice name comes first, so the caption can't be at index 0.
        QVERIFY(at > 0);
        // A blank answer may print no item at all, and the next text is then the following
        // caption. For a stored "-", finding "1st/Recurrent" here is read as an empty answer.
        QCOMPARE(t.at(at + 1) == QStringLiteral("1st/Recurrent") ? QString() : t.at(at + 1), printed);
        // The fixture's other two answers: "0" and the unanswered "-".
        QCOMPARE(valueOf(t, QStringLiteral("1st/Recurrent")), QStringLiteral("First"));
        // The caption that follows shows that nothing was printed for the unanswered question.
        QCOMPARE(valueOf(t, QStringLiteral("Spontaneous/Traumatic")), QStringLiteral("Pre-existing conditions"));
        QCOMPARE(valueOf(t, QStringLiteral("Time Present:")), QStringLiteral("3 weeks"));
        // Captions are matched exactly, including the two spaces in this one.
        QCOMPARE(valueOf(t, QStringLiteral("Injury  Cause:")), QStringLiteral("Running"));
        QCOMPARE(valueOf(t, QStringLiteral("Pre-existing conditions")), QStringLiteral("Asthma"));
    }

    void treatmentsWithNotesAndPictures()
    {
        // Treatment 22 gets a picture that is no picture: said once, no band.
        program->storeDocuments(22, QByteArray(), QByteArray("not a deflate stream at all"));
        ScriptedDialogs dialogs;
        // Expected before the report is prepared, because Prepare() itself shows the message. Only
        // its start is compared.
        dialogs.expect(BoxKind::Info, kxtest::TextMatch::startsWith(QStringLiteral("The picture of the treatment of ")));
        const report::Document d = prepared<Tfrmtreatmentreport>();
        const QStringList t = d.allTexts();
        QCOMPARE(t.at(2), QStringLiteral("Treatment report and notes"));
        QCOMPARE(t.at(3), QStringLiteral("Client: Mrs Ann Hale Account: 7"));
        QVERIFY(t.contains(QStringLiteral("Episode 2")));
        // The practitioner stands right after the treatment's line, with no caption between them.
        QCOMPARE(valueOf(t, QStringLiteral("Assessment")), QStringLiteral("Ada Lane MCSP"));
        QCOMPARE(valueOf(t, QStringLiteral("Note")), QStringLiteral("Knee swollen, ice advised."));
        // By date: 1 March comes before 15 March.
        QVERIFY(t.indexOf(QStringLiteral("Assessment")) < t.indexOf(QStringLiteral("Follow-up")));
        QVERIFY(!t.contains(QStringLiteral("Old")));  // another episode's
        // Both treatments have picture data, but just one can be drawn, so the caption must not
        // appear for the other.
        QCOMPARE(t.count(QStringLiteral("Picture")), 1);
        QCOMPARE(pictures(d), 1);
        // As tall as the bitmap: 48 pixels at 96 to the inch.
        const auto picture = std::find_if(d.pages[0].items.begin(), d.pages[0].items.end(),
                                          [](const report::Item& i) { return i.kind == report::Item::Kind::Picture; });
        // 48 / 96 * 25.4 is 12.7 mm. Multiplying by ten and rounding gives 127, which compares to
        // a tenth of a millimetre.
        QCOMPARE(qRound(picture->rect.height() * 10), 127);
    }

    void discharge()
    {
        const QStringList t = prepared<Tfrmdischargereport>().allTexts();
        QCOMPARE(t.at(2), QStringLiteral("Discharge Report"));
        QCOMPARE(valueOf(t, QStringLiteral("Pain scale at discharge")), QStringLiteral("2"));
        QCOMPARE(valueOf(t, QStringLiteral("Patient")), QStringLiteral("Much better"));
        // On this report the caption precedes the practitioner's view of the result, not a name as
        // on the admission report.
        QCOMPARE(valueOf(t, QStringLiteral("Practitioner:")), QStringLiteral("Improved"));
        // Treatments 21 and 22 count; number 11 is of episode 1.
        QCOMPARE(valueOf(t, QStringLiteral("Number of appointments")), QStringLiteral("2"));
        QCOMPARE(valueOf(t, QStringLiteral("Discharge status")), QStringLiteral("Discharged"));
    }

    // From the case notes' "Reports": each ticked report in turn for the
    // case's episode; an episode without a case history prints its
    // treatments (none: the title alone) and says so for the other three.
    void selectorFromTheCaseNotes_data()
    {
        QTest::addColumn<int>("episode");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<QStringList>("printed");
        // The order matters: the titles are compared as a sequence, in the order the selector
        // produces them.
        const QStringList all{QStringLiteral("Admission Report"), QStringLiteral("Classification Report"),
                              QStringLiteral("Treatment report and notes"), QStringLiteral("Discharge Report")};
        QTest::newRow("screen") << 2 << false << all;
        QTest::newRow("printer") << 2 << true << all;
        QTest::newRow("no case history") << 3 << false << QStringList{QStringLiteral("Treatment report and notes")};
    }
    void selectorFromTheCaseNotes()
    {
        QFETCH(int, episode);
        QFETCH(bool, printer);
        QFETCH(QStringList, printed);
        // Printer and preview both add their titles to this one list, so the same expectation
        // serves either destination.
        QStringList seen;
        QStringList lastTexts;
        // The handler takes the place of real printing. It holds references to local variables, so
        // the previous one is put back before they go out of scope.
        report::PrintHandler previous = report::setPrintHandler([&](const report::Document& d, const QString&) {
            seen << d.title;
        });
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        drivers.on(QStringLiteral("report::PreviewWindow"), [&](QDialog& d) {
            const report::Document& document = static_cast<report::PreviewWindow&>(d).document();
            seen << document.title;
            lastTexts = document.allTexts();
            // Closing the preview lets the selector go on to the next report.
            d.reject();
        });
        drivers.on(QStringLiteral("TfrmReportSelector"), [&](QDialog& d) {
            auto& selector = static_cast<TfrmReportSelector&>(d);
            // Account and episode must have been handed over by the case notes; the driver sets
            // neither.
            QCOMPARE(selector.Account, 7);
            QCOMPARE(selector.Episode, episode);
            selector.PrinterRadio->setChecked(printer);
            // No box is ticked here, so all four reports must be ticked from the start. The call
            // returns after the last one.
            selector.PrintClick();
            d.reject();
        });
        // This path uses the selector without opening it, so its driver above does not run and the
        // "printer" column has no effect.
        if (episode == 3) {
            // Asked for directly: the case notes offer "Reports" only on a case.
            for (const char* name : {"Admission", "Classification", "Discharge"})
                dialogs.expect(BoxKind::Info, QStringLiteral("There is no case history for episode 3 of this client, so "
                                                             "there is no %1 Report to print")
                                                  .arg(QLatin1String(name)));
            TfrmReportSelector selector;
            selector.Account = 7;
            selector.Episode = 3;
            selector.PrintClick();
        } else {
            TPatientNotes notes;
            notes.show();
            QCoreApplication::processEvents();
            // The episode is found by its stored number, not by its place in the list.
            notes.EpisodeList->setCurrentIndex(notes.EpisodeList->findData(2));
            // Called directly because setCurrentIndex() signals nothing when that entry is already
            // the current one.
            notes.EpisodeListChange();
            QVERIFY(notes.ReportsButton->isEnabled());
            // Opens the selector and returns once its driver has printed and closed it.
            notes.ReportsClick();
            // The selector comes first; in the screen row the previews are shown after it.
            QCOMPARE(drivers.shown().first(), QStringLiteral("TfrmReportSelector"));
            notes.reject();
        }
        report::setPrintHandler(previous);
        QCOMPARE(seen, printed);
        if (episode == 3)
            QVERIFY(!lastTexts.contains(QStringLiteral("Date")));  // the title alone, no treatment columns
    }
};

QTEST_MAIN(TestClinicalReports)
#include "tst_clinicalreports.moc"
