// One diary on the network: what it makes of other stations' change records
// (the filter, the status bar, reloads held and paced, bad datagrams and their
// log lines), its ports taken by another program, and the messaging window.
// The other stations are sockets of the test; everything stays on 127.0.0.0/8.

#include "diary/demdiary.h"
#include "diary/diarynet.h"
#include "diary/messenger.h"
#include "platform/net/datagrams.h"
#include "platform/net/getlaninfo.h"
#include "platform/settings/settings.h"
#include "support/program_folder.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QCalendarWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::BoxKind;

namespace {

// The seeded appointment is dated this same day, so the diary opened on it has one booking at
// 09:00 for Ann.
const QDate Monday(2024, 3, 4);
const QString PracticeFile = QStringLiteral("practice.gdb");  // the temporary practice's

// The sequence restarts well above the seeded number 1, so an appointment booked later gets a
// higher number. book() and the port test both rely on that order.
const QStringList Seed = {
    QStringLiteral("alter sequence ACTIVITYIDGEN restart with 100"),
    QStringLiteral("insert into resources (resourceid, caption, resorder, monvis, daybegin, dayend) "
                   "values (1, 'Ann', 1, '1', '08:00', '17:00')"),
    QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime, subject) "
                   "values (1, 1, '2024-03-04', '09:00:00', '09:30:00', 'Staff meeting')"),
};

// The value is narrowed to 16 bits, the range of a UDP port. Ports are read from the settings at
// the time of use, so the sockets here and the diary work from the same settings.
quint16 setting(const char* name) { return quint16(settings::UserSettings().readInt(QLatin1String(name))); }
quint16 changePort() { return setting("DiaryChangePort"); }
quint16 messagePort() { return setting("DiaryMessagePort"); }

// Encodes a record as another station would put it on the wire. By the offsets used in the rows
// below, the sender takes bytes 0 to 15 and the file name bytes 16 to 271. The full record is 280
// bytes, since 279 is reported as too short and 281 as too long.
QByteArray changeRecord(const QString& sender, const QString& file, int kind, int id)
{
    net::DiaryChangeRecord record;
    record.SenderComputer = sender;
    record.DatabaseFile = file;
    // One byte on the wire, so a kind such as 200 still passes through unchanged and can test the
    // unknown case.
    record.ChangeKind = std::uint8_t(kind);
    record.AppointmentId = id;
    return net::encodeDiaryChange(record);
}

// The program on a one-resource practice with this station named STATIONA,
// and its diary on Monday.
class Station : public testing::ProgramPractice {
public:
    // Declared before the diary, so the folder outlives it and a line logged while the diary
    // closes still has somewhere to go.
    testing::ProgramFolder folder;  // NETWORKERROR.LOG lands here
    std::unique_ptr<TWPDiary> diary;
    int reloads = 0;

    // Constructs no diary. A test can still place settings, hooks or a blocking socket before it
    // calls open().
    Station() : ProgramPractice(Seed)
    {
        // This name is how the diary tells its own broadcasts from those of others, so it has to
        // stand before open().
        settings::UserSettings().writeString(QStringLiteral("ComputerName"), QStringLiteral("STATIONA"));
        // The list of heard stations is shared by the whole process; without this, a station heard
        // in one test would show up in the next.
        TGetLanInfo::ForgetStations();
    }
    ~Station()
    {
        // The diary goes first, while the settings and hooks it was opened with are still in
        // place. What follows is process-wide and would otherwise leak into the next test or data
        // row.
        diary.reset();
        settings::UserSettings().deleteValue(QStringLiteral("ComputerName"));
        settings::UserSettings().deleteValue(QStringLiteral("LanComputers"));
        TWPDiary::OpenMessenger = nullptr;
        TGetLanInfo::LookUpHost = nullptr;
    }

    // Must run before status(), settle() or book(), which use the diary pointer unchecked.
    TWPDiary& open()
    {
        diary = std::make_unique<TWPDiary>();
        // The unique_ptr owns the diary. If closing also deleted it, the pointer would be left
        // dangling and the object deleted twice.
        diary->setAttribute(Qt::WA_DeleteOnClose, false);
        diary->monthcalendar1->setSelectedDate(Monday);
        // Connected after the date is set, so reloads already done by then are not counted. The
        // lambda holds this station's address, which is sound because the destructor destroys the
        // diary before the counter goes.
        QObject::connect(diary.get(), &TWPDiary::reloaded, [this] { ++reloads; });
        return *diary;
    }
    QString status() const { return diary->StatusText->text(); }
    // Gives an empty list when the log cannot be opened, so a test that expects no lines passes
    // when no log was written. The line end after the last entry adds no empty entry.
    QStringList logLines() const
    {
        QFile log(folder.filePath(QStringLiteral("NETWORKERROR.LOG")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Waits until the diary has read every datagram sent to it and run what
    // that asked for at once.
    void settle()
    {
        // Spins the event loop until the socket is drained. On a timeout the macro leaves settle()
        // alone, with the failure recorded, and the calling test runs on.
        QTRY_VERIFY(!diary->Network->ChangeSocket->hasPendingDatagrams());
        // Reading a datagram may queue further work, and that work may queue more; several passes
        // let such a chain finish before the caller checks the result.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // Books an appointment at 11:00 in Ann's column; its new number.
    int book()
    {
        planner::PlannerModel& model = diary->Planner1->model();
        // Item number 0 means no item, so the insert starts from the selected cell and not from an
        // appointment.
        model.setSelectedItem(0);
        // Column 0 with the same first and last row selects one slot. The row comes from 660
        // minutes after midnight, so the helper does not depend on the interval or first hour
        // shown.
        model.setSelectedCells({0, model.rowAt(11 * 60), model.rowAt(11 * 60)});
        diary->Planner1ItemInsert();
        // Finds the new number as the highest one. If nothing was inserted, this returns the
        // seeded 1, which is why the caller checks for more than 1.
        return value(QStringLiteral("select max(activityid) from diarytwo")).toInt();
    }
};

// Another station: a socket sending to the diary's change port.
void sendChange(const QByteArray& datagram, const QHostAddress& from = QHostAddress(QHostAddress::LocalHost))
{
    // The bound address is what the diary sees as the origin of the datagram, and port 0 lets the
    // system pick a free port. A failed check here ends this helper, not the test that called it.
    QUdpSocket other;
    QVERIFY(other.bind(from, 0));
    QCOMPARE(other.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), changePort()), datagram.size());
}

}  // namespace

// In these tests the ScriptedDialogs object is created before the Station and so destroyed after
// it. A box raised while the diary closes still meets the script instead of blocking the run.
class TestDiaryNet : public QObject {
    Q_OBJECT

private slots:
    void receiveFilter_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("reloads");
        QTest::addColumn<QString>("status");  // empty: unchanged

        // Of the kinds that have a text, 0 is an update, 1 a deletion, 2 an addition and 4 a
        // deleted blocked period. The update is the one whose text names the appointment number.
        QTest::newRow("added elsewhere") << changeRecord("ROOM2", PracticeFile, 2, 7) << true
                                         << "Appointment added by ROOM2";
        QTest::newRow("updated elsewhere") << changeRecord("ROOM2", PracticeFile, 0, 1234) << true
                                           << "Appointment 1234 updated by ROOM2";
        QTest::newRow("deleted elsewhere") << changeRecord("ROOM2", PracticeFile, 1, 9) << true
                                           << "Appointment deleted by ROOM2";
        QTest::newRow("blocked period deleted elsewhere") << changeRecord("ROOM2", PracticeFile, 4, 11) << true
                                                          << "Blocked period deleted by ROOM2";
        QTest::newRow("file name in other letters") << changeRecord("ROOM2", "PRACTICE.GDB", 2, 7) << true
                                                    << "Appointment added by ROOM2";
        // Kinds without a text, here 3 and 200, still cause a reload but leave the status bar
        // alone.
        QTest::newRow("nothing sent yet") << changeRecord("ROOM2", PracticeFile, 3, 0) << true << "";
        QTest::newRow("unknown kind") << changeRecord("ROOM2", PracticeFile, 200, 5) << true << "";
        QTest::newRow("markup in a name is text") << changeRecord("<b>X</b>", PracticeFile, 2, 7) << true
                                                  << "Appointment added by <b>X</b>";
        // Sixteen characters fill the sender field and leave no room for a terminating zero. The
        // decoder has to stop at the field's end, or the file name would run into the sender's
        // name.
        QTest::newRow("sender of 16 characters") << changeRecord("", PracticeFile, 2, 7).replace(0, 16, "0123456789ABCDEF")
                                                 << true << "Appointment added by 0123456789ABCDEF";
        // The lower-case name still counts as STATIONA, so the comparison with the own name
        // ignores case.
        QTest::newRow("own broadcast") << changeRecord("stationa", PracticeFile, 2, 7) << false << "";
        QTest::newRow("other practice") << changeRecord("ROOM2", "other.gdb", 2, 7) << false << "";
        // The name field is filled to its last byte with no terminator. Such a name matches no
        // open practice, so the record is dropped without a reload or a log line.
        QTest::newRow("file name of 256 bytes")
            << changeRecord("ROOM2", "", 2, 7).replace(16, 256, QByteArray(256, 'p')) << false << "";
    }
    void receiveFilter()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, reloads);
        QFETCH(QString, status);

        ScriptedDialogs dialogs;
        Station station;
        TWPDiary& diary = station.open();
        // Without this check, the rows that expect no reload would also pass on a diary that hears
        // nothing at all.
        QVERIFY(diary.NetworkPresent && diary.Network->ChangeSocketListening);
        // A known text tells an untouched status bar from one that was set to something empty.
        diary.StatusText->setText(QStringLiteral("before"));
        sendChange(datagram);
        station.settle();
        QCOMPARE(station.reloads, reloads ? 1 : 0);
        QCOMPARE(station.status(), status.isEmpty() ? QStringLiteral("before") : status);
        // Sender names come from the network, so the label must show them as plain text, whatever
        // they contain.
        QCOMPARE(diary.StatusText->textFormat(), Qt::PlainText);
        // A record that is filtered out is normal traffic and leaves no trace in the log.
        QVERIFY(station.logLines().isEmpty());
    }

    void badDatagramsAreLogged_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("line");
        // The two sizes lie one byte either side of the 280-byte record, so a wrong length by a
        // single byte is enough to be refused. 10040 is the Windows socket error for a message too
        // long.
        QTest::newRow("279 bytes") << 279 << "Insufficient data was received from the host. Error 0 ";
        QTest::newRow("281 bytes") << 281 << "Network Error  10040 ";
        QTest::newRow("empty") << 0
                               << "The remote computer network connection has been closed while data was in transit. "
                                  "Error 0 ";
    }
    void badDatagramsAreLogged()
    {
        QFETCH(int, size);
        QFETCH(QString, line);
        ScriptedDialogs dialogs;
        Station station;
        TWPDiary& diary = station.open();
        diary.StatusText->setText(QStringLiteral("before"));
        QByteArray datagram = changeRecord("ROOM2", PracticeFile, 2, 7);
        // Starts from a record that would be accepted, then cuts it or pads it with x. The length
        // is therefore the one reason for refusal.
        datagram.resize(size, 'x');
        sendChange(datagram);
        QTRY_COMPARE(station.logLines().size(), 1);
        // The log line may come before other queued work; settling gives a mistaken reload the
        // chance to show.
        station.settle();
        QVERIFY2(station.logLines().first().startsWith(line), qPrintable(station.logLines().first()));
        QCOMPARE(station.reloads, 0);
        QCOMPARE(station.status(), QStringLiteral("before"));
    }

    void anUnwritableLogIsToldOnce()
    {
        ScriptedDialogs dialogs;
        Station station;
        // A folder of that name makes opening the log for writing fail. It is made before the
        // diary opens.
        QVERIFY(QDir(station.folder.path()).mkdir(QStringLiteral("NETWORKERROR.LOG")));  // not a file
        TWPDiary& diary = station.open();
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("Error in BroadcastNetworkMessage ")));
        // Three failures in a row must raise one box, not three.
        for (int i = 0; i < 3; ++i)
            sendChange(QByteArray(279, 'x'));
        station.settle();
        QCOMPARE(dialogs.pending(), 0);
        // Counts the boxes shown, so it also catches a repeat that pending() would not reveal.
        QCOMPARE(dialogs.boxes().size(), 1);
        // The diary goes on hearing changes.
        sendChange(changeRecord("ROOM2", PracticeFile, 2, 7));
        station.settle();
        QCOMPARE(station.reloads, 1);
        Q_UNUSED(diary);
    }

    void reloadsWaitForTheHoldAndComeOnce()
    {
        ScriptedDialogs dialogs;
        Station station;
        TWPDiary& diary = station.open();
        {
            // The hold lasts until the end of this block; its release is what lets the waiting
            // reload run.
            const TWPDiary::ReloadHold editing(diary);
            for (int id : {1, 2, 3})
                sendChange(changeRecord("ROOM2", PracticeFile, 0, id));
            station.settle();
            // Leaves time for a reload that a timer might start in spite of the hold.
            QTest::qWait(50);
            QCOMPARE(station.reloads, 0);
            QVERIFY(diary.ReloadPending);
            // The hold stops reloads, not news: the status bar follows the latest record at once.
            QCOMPARE(station.status(), QStringLiteral("Appointment 3 updated by ROOM2"));
        }
        // This stops waiting at the first reload. A second one arriving late would be caught by
        // the next count, which still expects 1.
        QTRY_COMPARE(station.reloads, 1);
        QVERIFY(!diary.ReloadPending);

        // A minimised diary reloads when it comes back, and not before.
        diary.setWindowState(Qt::WindowMinimized);
        sendChange(changeRecord("ROOM2", PracticeFile, 2, 4));
        station.settle();
        // Longer than the pacing gap, so it is the minimised window that holds the reload and not
        // the pacing.
        QTest::qWait(OtherStationsReloadGap + 100);
        QCOMPARE(station.reloads, 1);
        diary.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(station.reloads, 2);
    }

    void aBurstCostsAReloadOrTwo()
    {
        ScriptedDialogs dialogs;
        Station station;
        TWPDiary& diary = station.open();
        // The diary's event loop must keep turning meanwhile.
        QElapsedTimer clock;
        qint64 lastTick = 0, longestStall = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            // The longest time between two ticks shows how long the event loop was blocked. With a
            // tick due every 5 ms, anything far above that is work done in one go.
            longestStall = std::max(longestStall, clock.elapsed() - lastTick);
            lastTick = clock.elapsed();
        });
        clock.start();
        ticker.start(5);

        // A thousand changes in a second, in ten waves of a hundred.
        QUdpSocket other;
        for (int wave = 0; wave < 10; ++wave) {
            for (int i = 0; i < 100; ++i) {
                const QByteArray record = changeRecord("ROOM2", PracticeFile, 0, wave * 100 + i);
                other.writeDatagram(record, QHostAddress(QHostAddress::LocalHost), changePort());
            }
            // The wait also runs the event loop, so the diary reads one wave while the next is
            // still to come.
            QTest::qWait(100);
        }
        // Lets a reload postponed by the pacing arrive before the count is taken.
        QTest::qWait(OtherStationsReloadGap + 200);
        QVERIFY2(station.reloads >= 1 && station.reloads <= 3, qPrintable(QString::number(station.reloads)));
        QVERIFY2(longestStall < 500, qPrintable(QString::number(longestStall)));
        // The number is left unchecked, because UDP may drop datagrams in a burst and the last one
        // read need not be 999.
        QVERIFY(station.status().endsWith(QStringLiteral(" updated by ROOM2")));
        Q_UNUSED(diary);
    }

    void portsTakenByAnotherProgram_data()
    {
        QTest::addColumn<bool>("changePortTaken");
        QTest::newRow("change port") << true;
        QTest::newRow("message port") << false;
    }
    void portsTakenByAnotherProgram()
    {
        QFETCH(bool, changePortTaken);
        ScriptedDialogs dialogs;
        Station station;
        // Another program holds the port without sharing it.
        const quint16 taken = changePortTaken ? changePort() : messagePort();
        QUdpSocket holder;
        // Bound before the diary opens, so it is the diary whose bind fails. The change port is
        // taken on every IPv4 address, the message port on the loopback address alone.
        QVERIFY(holder.bind(changePortTaken ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost),
                            taken, QAbstractSocket::DontShareAddress));
        // What this station broadcasts, heard as another station would.
        QUdpSocket listener;
        // When the change port is taken, the socket holding it is also the one that hears the
        // broadcasts. Otherwise a second socket listens there, sharing the port with the diary.
        QUdpSocket& hears = changePortTaken ? holder : listener;
        if (!changePortTaken)
            QVERIFY(listener.bind(QHostAddress(QHostAddress::AnyIPv4), changePort(), QAbstractSocket::ShareAddress));

        TWPDiary& diary = station.open();
        // The two sockets are independent: losing one port must leave the other listening, and one
        // failure gives one log line.
        QCOMPARE(diary.Network->ChangeSocketListening, !changePortTaken);
        QCOMPARE(diary.Network->MessageSocketListening, changePortTaken);
        QCOMPARE(station.logLines().size(), 1);
        // 10048 is the Windows socket error for an address already in use.
        QVERIFY2(station.logLines().first().startsWith(QStringLiteral("BIND ERROR NUMBER 10048 PORT %1 ").arg(taken)),
                 qPrintable(station.logLines().first()));
        QVERIFY(station.status().contains(QString::number(taken)));

        // The diary still books, and the other stations still hear of it.
        const int id = station.book();
        QVERIFY(id > 1);
        QTRY_VERIFY(hears.hasPendingDatagrams());
        QByteArray datagram(int(hears.pendingDatagramSize()), '\0');
        // This takes the first datagram heard, so opening the diary must not have broadcast
        // anything ahead of the booking.
        hears.readDatagram(datagram.data(), datagram.size());
        const auto record = net::decodeDiaryChange(datagram);
        // Has to come before the fields are read, since a datagram that does not decode gives no
        // record to look into.
        QVERIFY(record);
        QCOMPARE(record->SenderComputer, QStringLiteral("STATIONA"));
        QCOMPARE(record->DatabaseFile, PracticeFile);
        QCOMPARE(int(record->ChangeKind), 2);
        QCOMPARE(record->AppointmentId, id);
    }

    void messages()
    {
        ScriptedDialogs dialogs;
        Station station;
        TWPDiary::OpenMessenger = [] {};
        // This computer, the diary itself (on 127.0.0.1), a probe that reads
        // the raw datagrams, and a name nobody can find.
        settings::UserSettings().writeString(QStringLiteral("LanComputers"),
                                             QStringLiteral("STATIONA=127.0.0.9; SELF=127.0.0.1, PROBE=127.0.0.2;NOWHERE"));
        // Answers host name lookups inside the test, so NOWHERE, the entry without an address,
        // fails at once and no real name service is asked.
        TGetLanInfo::LookUpHost = [](const QString&) {
            QHostInfo none;
            none.setError(QHostInfo::HostNotFound);
            return none;
        };
        QUdpSocket probe;
        // The same port as the diary's, on another loopback address, so both sockets can be bound
        // together.
        QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.2")), messagePort()));
        TWPDiary& diary = station.open();
        QVERIFY(diary.Send1->isEnabled());
        // A diary heard on the network is listed with the address it came from.
        sendChange(changeRecord("ROOM9", "other.gdb", 2, 1), QHostAddress(QStringLiteral("127.0.0.5")));
        // The station must be known before the messaging window is built. Its record names another
        // practice, so it causes no reload, yet its sender is still remembered.
        station.settle();

        TfrmMessenger messenger;
        QCOMPARE(messenger.windowTitle(), QStringLiteral("Kestrix Messaging Centre"));
        // The configured names come first in their own order, then those heard. This station is
        // left out of the list, and its entry supplies the local address instead.
        QCOMPARE(messenger.GetLanInfo1.ComputerNames,
                 (QStringList{QStringLiteral("SELF"), QStringLiteral("PROBE"), QStringLiteral("NOWHERE"),
                              QStringLiteral("ROOM9")}));
        QCOMPARE(messenger.GetLanInfo1.LocalIPAddress, QStringLiteral("127.0.0.9"));
        QCOMPARE(messenger.GetLanInfo1.GetIPAddress(QStringLiteral("ROOM9")), QStringLiteral("127.0.0.5"));
        QVERIFY(!messenger.SendButton->isEnabled());

        // The text goes in first, because the button depends on it and not on a chosen computer. A
        // name missing from the list gives a null item, which chooses nobody.
        const auto send = [&](const QString& computer, const QString& text) {
            messenger.MessageMemo->setPlainText(text);
            QVERIFY(messenger.SendButton->isEnabled());
            messenger.ComputerList->setCurrentItem(messenger.ComputerList->findItems(computer, Qt::MatchExactly).value(0));
            messenger.SendClick();
        };
        // Waits up to two seconds and returns an empty array if nothing comes, so the size checks
        // below fail clearly.
        const auto received = [&] {
            QByteArray datagram;
            if (probe.waitForReadyRead(2000)) {
                datagram.resize(int(probe.pendingDatagramSize()));
                probe.readDatagram(datagram.data(), datagram.size());
            }
            return datagram;
        };

        // A long message, then a short one: nothing of the first goes along.
        send(QStringLiteral("PROBE"), QString(1100, u'L'));
        QCOMPARE(messenger.MessageMemo->toPlainText(), QString());
        const QByteArray first = received();
        // A message datagram has a fixed size of 1025 bytes whatever the text. Of the 1100
        // letters, 1024 are sent and the rest is cut off.
        QCOMPARE(first.size(), 1025);
        QCOMPARE(first.left(1024), QByteArray(1024, 'L'));
        send(QStringLiteral("PROBE"), QStringLiteral("Tea?\nNow"));
        const QByteArray second = received();
        QCOMPARE(second.size(), 1025);
        // Line ends go out as CR LF, and one more closes the message: 4 + 2 + 3 + 2 makes 11
        // bytes.
        QCOMPARE(second.left(11), QByteArray("Tea?\r\nNow\r\n"));
        // The remaining 1014 bytes must be zero. Letters left over from the long message would
        // show up here.
        QCOMPARE(second.mid(11), QByteArray(1025 - 11, '\0'));

        // To the diary: shown after a beep in a plain box, markup as text.
        dialogs.expect(BoxKind::Message, "<b>Call</b> reception\r\n");
        send(QStringLiteral("SELF"), QStringLiteral("<b>Call</b> reception"));
        QTRY_COMPARE(dialogs.pending(), 0);

        // No computer chosen; a computer nobody can find keeps the message.
        messenger.ComputerList->clearSelection();
        messenger.MessageMemo->setPlainText(QStringLiteral("Hello"));
        dialogs.expect(BoxKind::Info, "Please select a computer to send the message to");
        // The box is raised by the click itself, with text present and no computer selected.
        messenger.SendClick();
        dialogs.expect(BoxKind::Message, "NOWHERE: The computer could not be found on the network.");
        send(QStringLiteral("NOWHERE"), QStringLiteral("Hello"));
        // A failed send leaves the text in place to be tried again, whereas the successful send
        // above emptied the field.
        QCOMPARE(messenger.MessageMemo->toPlainText(), QStringLiteral("Hello"));
        QCOMPARE(dialogs.pending(), 0);
        QVERIFY(!probe.hasPendingDatagrams());
    }
};

// Supplies the application object that the widgets need. The moc file is included below because
// the test class is declared in this source file.
QTEST_MAIN(TestDiaryNet)
#include "tst_diarynet.moc"
