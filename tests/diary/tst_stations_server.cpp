// Two stations on one practice through the Firebird server on loopback: each
// diary on its own connection and under its own computer name, both listening
// on this process's change port, as two computers of a practice would. A
// booking, a move and a delete on one are seen on the other.

#include "diary/demdiary.h"
#include "diary/diarynet.h"
#include "platform/settings/settings.h"
#include "support/scripted_dialogs.h"
#include "support/temp_practice.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using kxtest::ScriptedDialogs;
using ui::Answer;

namespace {

const QDate Monday(2024, 3, 4);
constexpr int at(int hour, int minute = 0) { return hour * 60 + minute; }

struct Station {
    std::unique_ptr<db::Connection> connection;
    std::unique_ptr<TWPDiary> diary;
    int reloads = 0;

    Station(const QString& path, const QString& computer)
    {
        connection = testing::openThroughServer(path);
        settings::UserSettings().writeString(QStringLiteral("ComputerName"), computer);
        diary = std::make_unique<TWPDiary>(*connection);
        diary->setAttribute(Qt::WA_DeleteOnClose, false);
        diary->monthcalendar1->setSelectedDate(Monday);
        QObject::connect(diary.get(), &TWPDiary::reloaded, [this] { ++reloads; });
    }
    ~Station()
    {
        diary.reset();
        connection->close();
    }
    planner::PlannerModel& model() { return diary->Planner1->model(); }
    QString status() const { return diary->StatusText->text(); }
    // The appointment's column and start on screen; (-1, -1) when not shown.
    std::pair<int, int> place(int activityId)
    {
        const planner::Item* it = model().item(model().findItemByTag(activityId));
        return it ? std::pair(it->column, it->start) : std::pair(-1, -1);
    }
    int book(int column, int minute)
    {
        model().setSelectedItem(0);
        model().setSelectedCells({column, model().rowAt(minute), model().rowAt(minute)});
        const int before = model().itemCount();
        diary->Planner1ItemInsert();
        if (model().itemCount() != before + 1)
            return 0;
        const std::vector<int> ids = model().itemIds();
        return model().item(*std::max_element(ids.begin(), ids.end()))->tag;
    }
};

}  // namespace

class TestStations : public QObject {
    Q_OBJECT

    std::unique_ptr<testing::TempPractice> practice;

private slots:
    void init()
    {
        practice = std::make_unique<testing::TempPractice>();
        practice->exec(QStringLiteral("insert into config (yearstart, ver) values (current_date, '2.4.0.4')"));
        for (const char* sql :
             {"insert into resources (resourceid, caption, resorder, monvis, daybegin, dayend) "
              "values (1, 'Ann', 1, '1', '08:00', '17:00')",
              "insert into resources (resourceid, caption, resorder, monvis, daybegin, dayend) "
              "values (2, 'Bob', 2, '1', '08:00', '17:00')"})
            practice->exec(QString::fromLatin1(sql));
        // The engine in this process and the server cannot share the file.
        practice->connection().close();
    }
    void cleanup()
    {
        settings::UserSettings().deleteValue(QStringLiteral("ComputerName"));
        practice.reset();
    }

    void stationsReloadEachOther()
    {
        ScriptedDialogs dialogs;
        Station a(practice->path(), QStringLiteral("RECEPTION"));
        Station b(practice->path(), QStringLiteral("ROOM2"));
        QVERIFY(a.diary->Network->ChangeSocketListening && b.diary->Network->ChangeSocketListening);

        // A booking on A shows on B, with the notice.
        const int booked = a.book(0, at(9));
        QVERIFY(booked > 0);
        QTRY_COMPARE(b.place(booked), std::pair(0, at(9)));
        QCOMPARE(b.status(), QStringLiteral("Appointment added by RECEPTION"));
        // A station ignores its own broadcast.
        QTest::qWait(100);
        QCOMPARE(a.reloads, 0);

        // A move to Bob's column at 10:00.
        const int id = a.model().findItemByTag(booked);
        planner::Item moved = *a.model().item(id);
        const int oldColumn = moved.column, oldStart = moved.start, oldEnd = moved.end;
        moved.column = 1;
        moved.start = at(10);
        moved.end = at(10, 30);
        a.model().setItem(id, moved);
        dialogs.expectQuestion("Are you sure you wish to move this appointment?", Answer::Yes);
        a.diary->ItemMoved(id, oldColumn, oldStart, oldEnd);
        QTRY_COMPARE(b.place(booked), std::pair(1, at(10)));
        QCOMPARE(b.status(), QStringLiteral("Appointment %1 updated by RECEPTION").arg(booked));

        // A delete.
        dialogs.expectQuestion("Are you sure you wish to remove this appointment?", Answer::Yes);
        a.diary->ItemDelete(id);
        QTRY_COMPARE(b.place(booked), std::pair(-1, -1));
        QCOMPARE(b.status(), QStringLiteral("Appointment deleted by RECEPTION"));

        // And the other way round.
        const int fromB = b.book(1, at(14));
        QVERIFY(fromB > 0);
        QTRY_COMPARE(a.place(fromB), std::pair(1, at(14)));
        QCOMPARE(a.status(), QStringLiteral("Appointment added by ROOM2"));

        // A change written outside any diary window of a third computer.
        {
            auto c = testing::openThroughServer(practice->path());
            db::Transaction t(*c);
            db::Query insert(*c, &t);
            insert.setSQL(QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime, "
                                         "subject) values (900, 2, '2024-03-04', '16:00:00', '16:30:00', 'Quick')"));
            insert.execSQL();
            t.commit();
            c->close();
        }
        settings::UserSettings().writeString(QStringLiteral("ComputerName"), QStringLiteral("OFFICE"));
        DiaryNetwork::SendOnce(QStringLiteral("server:/elsewhere/") + practice->path().section(u'/', -1), 2, 900);
        QTRY_COMPARE(a.place(900), std::pair(1, at(16)));
        QTRY_COMPARE(b.place(900), std::pair(1, at(16)));
        QCOMPARE(b.status(), QStringLiteral("Appointment added by OFFICE"));
        QCOMPARE(dialogs.pending(), 0);
    }
};

QTEST_MAIN(TestStations)
#include "tst_stations_server.moc"
