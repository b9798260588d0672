// The end of the user's session: the signals that bring it, the database
// engine that must not act on them itself, and the answers nobody gives.

#include "platform/db/connection.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/sessionend.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QDialog>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using kxtest::ScriptedDialogs;
using ui::Answer;
using ui::Buttons;

class TestSessionEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // As the program does: before the engine is first used.
        ui::SessionEndSignals::install();
        db::handleEngineSignalsWith(&ui::SessionEndSignals::raise);
    }

    // The engine takes SIGINT and SIGTERM once a practice is open; it must
    // pass them on and keep the practice open for the program to close.
    void signalsReachTheProgramAndLeaveThePracticeOpen_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalsReachTheProgramAndLeaveThePracticeOpen()
    {
        QFETCH(int, signal);
        testing::TempPractice practice;
        QCOMPARE(testing::valueOf(practice.connection(), QStringLiteral("select count(*) from patper")).toInt(), 0);
        QSignalSpy requested(&ui::SessionEndSignals::install(), &ui::SessionEndSignals::requested);
        std::raise(signal);
        QVERIFY(requested.wait(5000));
        QTest::qWait(300);  // the engine's own handling runs on a thread of its own
        QCOMPARE(testing::valueOf(practice.connection(), QStringLiteral("select count(*) from patper")).toInt(), 0);
    }

    void nobodyAnswersWhileTheSessionEnds()
    {
        ScriptedDialogs dialogs;  // any box reaching it fails the test
        ui::setSessionEnding(true);
        const auto attended = qScopeGuard([] { ui::setSessionEnding(false); });
        ui::Dialogs& unattended = ui::dialogs();
        QCOMPARE(unattended.question(QStringLiteral("Delete?")), Answer::No);
        QCOMPARE(unattended.question(QStringLiteral("Save changes?"), Buttons::YesNoCancel), Answer::No);
        QCOMPARE(unattended.question(QStringLiteral("Go on?"), Buttons::YesCancel), Answer::Cancel);
        unattended.warning(QStringLiteral("Not shown"));
        QVERIFY(!unattended.inputText(QStringLiteral("Name"), QStringLiteral("Name:")).accepted);
        QVERIFY(unattended.openFile(QStringLiteral("Open"), QDir::tempPath()).isEmpty());
        QDialog window;
        QCOMPARE(ui::execModal(window), int(QDialog::Rejected));
        QVERIFY(!window.isVisible());

        ui::setSessionEnding(false);
        QCOMPARE(&ui::dialogs(), static_cast<ui::Dialogs*>(&dialogs));
        QVERIFY(dialogs.boxes().isEmpty());
    }
};

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
