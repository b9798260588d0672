/*
 * Runs the dialog calls of the ui namespace with nobody at the screen. A ScriptedDialogs answers
 * boxes, questions, prompts and choosers from a list of expectations, while a ModalDrivers
 * operates the forms that execModal shows; both must be set up before the call under test. Where a
 * complaint is the wanted outcome, its failure handler points at a Failures collector, so the
 * message can be compared instead of failing the test. Unmet expectations are reported when the
 * script goes out of scope, hence the inner blocks. The last tests install Qt's own boxes and work
 * them from a timer.
 */
#include "support/modal_drivers.h"
#include "support/scripted_dialogs.h"

#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;
using ui::Buttons;

using Script = std::function<void(ScriptedDialogs&)>;
using Flow = std::function<void()>;
using Driver = ModalDrivers::Driver;
// QTest::addColumn and QFETCH pass cells through Qt's meta-type system, so these function types
// are declared to it before the first table uses them.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(Flow)
Q_DECLARE_METATYPE(Driver)

// A window as the program builds them: named by its class, with a field.
class TTestForm : public QDialog {
    Q_OBJECT
public:
    // Edit1 already exists here because member initializers run before the constructor body.
    // Adding it to the layout makes the form its parent, so the form deletes it.
    TTestForm()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Edit1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        layout->addWidget(buttons);
        // The button box only emits signals. Without these two connections a click on OK or Cancel
        // would leave the dialog open.
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    }
    // Public so that a driver, which receives the window as a plain QDialog, can type into it
    // after a cast.
    QLineEdit* Edit1 = new QLineEdit;
};

namespace {

// Collects what the scripted dialogs or drivers would have failed the test with.
struct Failures {
    QStringList messages;
    // The returned function captures this, so the collector must outlive whatever holds the
    // handler. Tests therefore declare Failures ahead of the dialogs or drivers, which are then
    // destroyed first.
    kxtest::FailureHandler handler()
    {
        return [this](const QString& message) { messages << message; };
    }
};

// Contains a bare carriage return on purpose: the script has to compare and record the text
// unconverted.
const QString kWizardQuestion =
    QStringLiteral("You have selected the directory /srv/letters\rto store your letters, update Kestrix settings now?");

}  // namespace

// QtTest runs a slot once for each row filled in by the slot of the same name ending in _data. All
// tests share the object behind ui::dialogs(), so a test that alters or replaces it puts the old
// state back.
class tst_Dialogs : public QObject {
    Q_OBJECT

private slots:
    void displayText_data();
    void displayText();
    void recordsEveryBoxAndAnswers();
    void scriptChecksEachBox_data();
    void scriptChecksEachBox();
    void unexpectedBoxFailsWithCautiousAnswer_data();
    void unexpectedBoxFailsWithCautiousAnswer();
    void unmetExpectationFails();
    void boxWithoutScriptFails();

    void execModalRunsDriver_data();
    void execModalRunsDriver();
    void execModalWithoutDriverFails();
    void driverLeavingWindowOpenFails();
    void busyCursorNests();
    void messageBoxesShowPlainText();
    void enterPressesTheDefaultAnswer_data();
    void enterPressesTheDefaultAnswer();
};

// A lone CR and a CR LF pair each become one line feed, and breaks are never merged: the three CRs
// of "a\r\rb\r" give three line feeds, including the one at the end.
void tst_Dialogs::displayText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("carriage returns") << "Please check\rthat you\rare in" << "Please check\nthat you\nare in";
    QTest::newRow("CR LF is one break") << "a\r\nb" << "a\nb";
    QTest::newRow("line feed stays") << "a\nb" << "a\nb";
    QTest::newRow("empty lines kept") << "a\r\rb\r" << "a\n\nb\n";
}

void tst_Dialogs::displayText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ui::displayText(text), shown);
}

void tst_Dialogs::recordsEveryBoxAndAnswers()
{
    ScriptedDialogs script;
    // Expectations are used up in the order written here. The second question names no buttons,
    // which leaves them unchecked by the script; they are compared through the recorded box
    // further down.
    script.expect(BoxKind::Message, "Please Log In First")
        .expectQuestion(kWizardQuestion, Answer::Yes, Buttons::YesNo)
        .expectQuestion("Save changes?", Answer::Cancel)
        .expectInput("Please enter practice name here", QStringLiteral("Demo"))
        .expectInput("Enter the initials of episode practitioner", std::nullopt)
        .expect(BoxKind::Info, TextMatch::startsWith("Error in Form Destroy "))
        .expectChooser(BoxKind::OpenFile, QStringLiteral("/data/Demo.GDB"))
        .expectChooser(BoxKind::ChooseFolder, QString());

    ui::Dialogs& dialogs = ui::dialogs();
    dialogs.message(QStringLiteral("Please Log In First"));
    QCOMPARE(dialogs.question(kWizardQuestion), Answer::Yes);
    QCOMPARE(dialogs.question(QStringLiteral("Save changes?"), Buttons::YesNoCancel), Answer::Cancel);
    // The script matches a prompt by its second argument, the label, not by the caption passed
    // first. The caption is still recorded and checked later.
    const ui::TextInput name = dialogs.inputText(QStringLiteral("Enter name for practice"),
                                                 QStringLiteral("Please enter practice name here"));
    QVERIFY(name.accepted);
    QCOMPARE(name.text, QStringLiteral("Demo"));
    const ui::TextInput initials =
        dialogs.inputText(QStringLiteral("Practitioner Initials"),
                          QStringLiteral("Enter the initials of episode practitioner"), QStringLiteral("Enter Initials Here"));
    // An expected input of std::nullopt plays the user cancelling: accepted is false and the text
    // falls back to the initial value.
    QVERIFY(!initials.accepted);
    QCOMPARE(initials.text, QStringLiteral("Enter Initials Here"));
    dialogs.info(QStringLiteral("Error in Form Destroy lock conflict"), QStringLiteral("Kestrix"));
    QCOMPARE(dialogs.openFile(QStringLiteral("Browse for practice"), QStringLiteral("/data"),
                              QStringLiteral("Kestrix files|*.GDB")),
             QStringLiteral("/data/Demo.GDB"));
    // An empty path is what a chooser returns when it is cancelled.
    QCOMPARE(dialogs.chooseFolder(QStringLiteral("Letters folder"), QStringLiteral("/srv")), QString());

    QCOMPARE(script.pending(), 0);
    // Answered boxes stay in the record, so details that the expectations did not mention can be
    // checked afterwards.
    const QList<ui::Box>& boxes = script.boxes();
    QCOMPARE(boxes.size(), 8);
    QCOMPARE(boxes[1].text, kWizardQuestion);  // exactly, the "\r" included
    QCOMPARE(boxes[2].buttons, Buttons::YesNoCancel);
    QCOMPARE(boxes[3].caption, QStringLiteral("Enter name for practice"));
    QCOMPARE(boxes[4].initial, QStringLiteral("Enter Initials Here"));
    QCOMPARE(boxes[5].caption, QStringLiteral("Kestrix"));
    QCOMPARE(boxes[5].text, QStringLiteral("Error in Form Destroy lock conflict"));
    QCOMPARE(boxes[6].text, QStringLiteral("Browse for practice"));
    QCOMPARE(boxes[6].initial, QStringLiteral("/data"));
    QCOMPARE(boxes[6].filter, QStringLiteral("Kestrix files|*.GDB"));
}

void tst_Dialogs::scriptChecksEachBox_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<Flow>("flow");
    QTest::addColumn<bool>("accepted");

    // The lambda copies only the pointer and runs after this function has returned. That works
    // because the callers pass string literals, which live as long as the program.
    const auto info = [](const char* text) { return Flow([=] { ui::dialogs().info(QString::fromUtf8(text)); }); };
    const auto yesNo = [](const char* text) { return Flow([=] { ui::dialogs().question(QString::fromUtf8(text)); }); };

    QTest::newRow("same text") << Script([](ScriptedDialogs& s) { s.expect(BoxKind::Info, "Backup now?"); })
                               << info("Backup now?") << true;
    // Matching does no line-break conversion, although both texts would look the same on screen.
    QTest::newRow("line feed for carriage return")
        << Script([](ScriptedDialogs& s) { s.expect(BoxKind::Info, "first\rsecond"); }) << info("first\nsecond")
        << false;
    // A plain text must match to the last character; only TextMatch::startsWith allows for a
    // varying end.
    QTest::newRow("trailing blank missing")
        << Script([](ScriptedDialogs& s) { s.expect(BoxKind::Info, "Account number "); }) << info("Account number")
        << false;
    QTest::newRow("prefix") << Script([](ScriptedDialogs& s) {
        s.expect(BoxKind::Info, TextMatch::startsWith("Data has been saved to "));
    }) << info("Data has been saved to /home/x/a.XLS") << true;
    QTest::newRow("prefix not matching") << Script([](ScriptedDialogs& s) {
        s.expect(BoxKind::Info, TextMatch::startsWith("Data has been saved to "));
    }) << info("Data was saved") << false;
    QTest::newRow("other kind") << Script([](ScriptedDialogs& s) { s.expect(BoxKind::Warning, "Backup now?"); })
                                << info("Backup now?") << false;
    // A Yes/No question has no Cancel button, so a script that answers Cancel describes something
    // a user could not do.
    QTest::newRow("answer not among the buttons")
        << Script([](ScriptedDialogs& s) { s.expectQuestion("Backup now?", Answer::Cancel); }) << yesNo("Backup now?")
        << false;
    QTest::newRow("other buttons than expected")
        << Script([](ScriptedDialogs& s) { s.expectQuestion("Backup now?", Answer::Yes, Buttons::YesNoCancel); })
        << yesNo("Backup now?") << false;
    // Both boxes do appear, but "second" arrives while "first" is the next expectation, and that
    // alone must be reported.
    QTest::newRow("boxes out of order") << Script([](ScriptedDialogs& s) {
        s.expect(BoxKind::Info, "first").expect(BoxKind::Info, "second");
    }) << Flow([] {
        ui::dialogs().info(QStringLiteral("second"));
        ui::dialogs().info(QStringLiteral("first"));
    }) << false;
}

void tst_Dialogs::scriptChecksEachBox()
{
    QFETCH(Script, script);
    QFETCH(Flow, flow);
    QFETCH(bool, accepted);

    Failures failures;
    {
        // The inner block ends the script before the messages are examined, so complaints about
        // expectations left over are counted too.
        ScriptedDialogs dialogs;
        dialogs.setFailureHandler(failures.handler());
        script(dialogs);
        flow();
        // Checked for accepted rows only, since a rejected box may leave its expectation pending.
        if (accepted)
            QCOMPARE(dialogs.pending(), 0);
    }
    QCOMPARE(failures.messages.isEmpty(), accepted);
}

// The expected answer is the one that does least: No for Yes/No, Cancel where there is such a
// button, and for prompts and choosers a cancelled result. A QCOMPARE inside a flow returns from
// that lambda only, so the message is still compared afterwards.
void tst_Dialogs::unexpectedBoxFailsWithCautiousAnswer_data()
{
    QTest::addColumn<Flow>("flow");
    QTest::addColumn<QString>("failure");

    QTest::newRow("information") << Flow([] { ui::dialogs().info(QStringLiteral("Please Log In First")); })
                                 << "Unexpected information box \"Please Log In First\"";
    QTest::newRow("Yes/No answered No") << Flow([] {
        QCOMPARE(ui::dialogs().question(QStringLiteral("Delete?")), Answer::No);
    }) << "Unexpected question \"Delete?\"";
    QTest::newRow("Yes/No/Cancel answered Cancel") << Flow([] {
        QCOMPARE(ui::dialogs().question(QStringLiteral("Save?"), Buttons::YesNoCancel), Answer::Cancel);
    }) << "Unexpected question \"Save?\"";
    QTest::newRow("prompt cancelled") << Flow([] {
        const ui::TextInput input = ui::dialogs().inputText(QStringLiteral("c"), QStringLiteral("Name?"), QStringLiteral("x"));
        QVERIFY(!input.accepted);
        QCOMPARE(input.text, QStringLiteral("x"));
    }) << "Unexpected text prompt \"Name?\"";
    QTest::newRow("save chooser cancelled") << Flow([] {
        QCOMPARE(ui::dialogs().saveFile(QStringLiteral("Export"), QStringLiteral("/tmp")), QString());
    }) << "Unexpected save-file chooser \"Export\"";
}

void tst_Dialogs::unexpectedBoxFailsWithCautiousAnswer()
{
    QFETCH(Flow, flow);
    QFETCH(QString, failure);

    Failures failures;
    ScriptedDialogs dialogs;
    dialogs.setFailureHandler(failures.handler());
    flow();
    // Comparing the whole list also proves that one unexpected box gives exactly one message.
    QCOMPARE(failures.messages, QStringList{failure});
}

void tst_Dialogs::unmetExpectationFails()
{
    Failures failures;
    {
        ScriptedDialogs dialogs;
        dialogs.setFailureHandler(failures.handler());
        // No box is shown at all. The complaint comes when the script is destroyed at the end of
        // this block, so the comparison has to stand after it.
        dialogs.expectQuestion("Backup now?", Answer::Yes);
    }
    QCOMPARE(failures.messages, QStringList{"Expected question \"Backup now?\", which never showed"});
}

// The test process starts with a script that expects nothing.
void tst_Dialogs::boxWithoutScriptFails()
{
    // The cast gives null if another kind of Dialogs is installed, and the check below then ends
    // the test before the pointer is used.
    auto* strict = dynamic_cast<ScriptedDialogs*>(&ui::dialogs());
    QVERIFY(strict);
    Failures failures;
    strict->setFailureHandler(failures.handler());
    ui::dialogs().warning(QStringLiteral("Please perform all updates on the server computer"));
    // Restored before the comparison, because a failing QCOMPARE returns at once. The script
    // outlives this test, and its handler would otherwise keep pointing at the local collector.
    strict->setFailureHandler(kxtest::failTest);
    QCOMPARE(failures.messages,
             QStringList{"Unexpected warning box \"Please perform all updates on the server computer\""});
}

void tst_Dialogs::execModalRunsDriver_data()
{
    QTest::addColumn<Driver>("driver");
    QTest::addColumn<int>("result");

    QTest::newRow("OK clicked") << Driver([](QDialog& window) {
        // The cast is unchecked; it holds because the driver is registered for TTestForm and the
        // test opens no other form.
        auto& form = static_cast<TTestForm&>(window);
        form.Edit1->setText(QStringLiteral("typed"));
        form.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }) << int(QDialog::Accepted);
    QTest::newRow("rejected") << Driver([](QDialog& window) { window.reject(); }) << int(QDialog::Rejected);
    // A code other than Accepted or Rejected shows that execModal passes on the dialog's own
    // result unchanged.
    QTest::newRow("own code") << Driver([](QDialog& window) { window.done(7); }) << 7;
}

void tst_Dialogs::execModalRunsDriver()
{
    QFETCH(Driver, driver);
    QFETCH(int, result);

    ModalDrivers drivers;
    // Drivers are found by class name. Q_OBJECT in the form gives its meta-object the name
    // TTestForm; without it the name would be QDialog.
    drivers.on(QStringLiteral("TTestForm"), driver);
    TTestForm form;
    QCOMPARE(ui::execModal(form), result);
    QVERIFY(!form.isVisible());
    QCOMPARE(drivers.shown(), QStringList{"TTestForm"});
    if (result == QDialog::Accepted)
        QCOMPARE(form.Edit1->text(), QStringLiteral("typed"));
}

void tst_Dialogs::execModalWithoutDriverFails()
{
    Failures failures;
    ModalDrivers drivers;
    drivers.setFailureHandler(failures.handler());
    // This driver would accept the window, so the Rejected result below shows that a driver for
    // another class is not used as a substitute.
    drivers.on(QStringLiteral("TOtherForm"), [](QDialog& window) { window.accept(); });

    TTestForm form;
    QCOMPARE(ui::execModal(form), int(QDialog::Rejected));
    QCOMPARE(failures.messages, QStringList{"No modal driver registered for window class TTestForm"});
}

void tst_Dialogs::driverLeavingWindowOpenFails()
{
    Failures failures;
    ModalDrivers drivers;
    drivers.setFailureHandler(failures.handler());
    // The driver returns without closing the form. execModal must then close it as rejected and
    // report it, as nobody is there to end the wait.
    drivers.on(QStringLiteral("TTestForm"), [](QDialog&) {});

    TTestForm form;
    QCOMPARE(ui::execModal(form), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
    QCOMPARE(failures.messages, QStringList{"The driver of TTestForm left the window open"});
}

void tst_Dialogs::busyCursorNests()
{
    QVERIFY(!QGuiApplication::overrideCursor());
    {
        ui::BusyCursor outer;
        {
            ui::BusyCursor inner;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        // overrideCursor() returns null when none is set, so it is tested before use. The end of
        // the inner object may undo only its own level, leaving the outer wait cursor in place.
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    QVERIFY(!QGuiApplication::overrideCursor());
}

void tst_Dialogs::messageBoxesShowPlainText()
{
    // Texts come from users, files and other computers: markup is shown as
    // it was typed, never rendered (nor does it fetch anything).
    const QString text = QStringLiteral("<b>Call</b> <img src=\"/etc/passwd\">");
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    // Queued before the box opens because message() blocks in its own event loop, which is where
    // the timer fires.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        format = box->textFormat();
        // The label returns its source text whether or not it renders markup, so this match proves
        // only that the text arrived unaltered. The separate format check proves that it is shown
        // as plain text.
        for (const QLabel* label : box->findChildren<QLabel*>()) {
            if (label->text() == text)
                shown = label->text();
        }
        box->accept();
    });
    ui::Dialogs* previous = ui::setDialogs(nullptr);  // Qt's own boxes
    ui::dialogs().message(text);
    // Put back before the comparisons, which return on failure and would leave later tests with
    // real boxes waiting for a click.
    ui::setDialogs(previous);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, text);
}

void tst_Dialogs::enterPressesTheDefaultAnswer_data()
{
    QTest::addColumn<bool>("defaultNo");
    QTest::addColumn<ui::Answer>("answer");
    QTest::newRow("question") << false << ui::Answer::Yes;
    QTest::newRow("question whose default is No") << true << ui::Answer::No;
}

void tst_Dialogs::enterPressesTheDefaultAnswer()
{
    QFETCH(bool, defaultNo);
    QFETCH(ui::Answer, answer);
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        // The key goes to the box and not to a button, so the dialog itself picks its default
        // button.
        QTest::keyClick(box, Qt::Key_Return);
    });
    ui::Dialogs* previous = ui::setDialogs(nullptr);  // Qt's own boxes
    const QString text = QStringLiteral("Invoice it again?");
    const ui::Answer given = defaultNo ? ui::dialogs().questionDefaultNo(text) : ui::dialogs().question(text);
    ui::setDialogs(previous);
    QCOMPARE(given, answer);
}

// Supplies a main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT classes are defined in this source file.
QTEST_MAIN(tst_Dialogs)
#include "tst_dialogs.moc"
