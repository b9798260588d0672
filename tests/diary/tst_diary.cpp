// The appointments diary on a temporary practice: loading a day and a week,
// booking by every path, the edits and the rows they leave, failed writes,
// and the set-up dialogs.

#include "billing/selecttreatment.h"
#include "diary/addresource.h"
#include "diary/colourselector.h"
#include "diary/demdiary.h"
#include "diary/diaryclient.h"
#include "diary/diaryopts.h"
#include "diary/diarysettings.h"
#include "diary/diarytime.h"
#include "diary/editlist.h"
#include "diary/restrictapt.h"
#include "diary/stcolors.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/db/navigator.h"
#include "platform/settings/inifile.h"
#include "platform/settings/settings.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QCalendarWidget>
#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

// Times of day are minutes since midnight throughout, so at(9, 30) is 570. The end of a day is
// at(24), 1440, one minute past the last that belongs to the day.
constexpr int at(int hour, int minute = 0) { return hour * 60 + minute; }

// The seeded rows spell this date and its neighbours out in SQL, so changing it here means
// changing them too. Monday.addDays(6) is Sunday 10 March, still in the same week.
const QDate Monday(2024, 3, 4);

// Ann works Monday to Friday, Bob every day, Cy on Saturdays only.
// Appointments on Monday: 1 (Ann, with notes and a type the diary never
// writes), 2 (Bob, odd time texts, no image), 3 (Cy). Blocked: Ann's lunch,
// Bob's course from Monday to Wednesday, Cy's holiday.
const QStringList Seed = {
    QStringLiteral("alter sequence ACTIVITYIDGEN restart with 100"),
    QStringLiteral("insert into resources (resourceid, caption, resource2, resorder, monvis, tuevis, wedvis, thuvis, "
                   "frivis, satvis, sunvis, daybegin, dayend, titlecolour) "
                   "values (1, 'Ann', 'Room 1', 1, '1', '1', '1', '1', '1', '0', '0', '08:00', '17:00', 65535)"),
    QStringLiteral("insert into resources (resourceid, caption, resorder, monvis, tuevis, wedvis, thuvis, frivis, "
                   "satvis, sunvis) values (2, 'Bob', 2, '1', '1', '1', '1', '1', '1', '1')"),
    QStringLiteral("insert into resources (resourceid, caption, resorder, monvis, satvis) values (3, 'Cy', 3, '0', '1')"),
    QStringLiteral("insert into patper (accnumber, first, surname, tel1, idcode) values (1001, 'John', 'Smith', '0123', 'X1')"),
    QStringLiteral("insert into patper (accnumber, first, surname) values (1002, 'Jane', 'Smyth')"),
    QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, enddate, starttime, endtime, subject, "
                   "account, showtimeas, iconindex, notes, activitytypename, backcolour) values (1, 1, '2024-03-04', "
                   "'2024-03-04', '09:00:00', '09:30:00', '  1001 John Smith ', 1001, 'clRed', 1, 'keep me', 'Appt', "
                   "8454143)"),
    QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime, subject) "
                   "values (2, 2, '2024-03-04', '10:00:00.0000', '10:30:00 AM', 'Staff meeting')"),
    QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime, subject) "
                   "values (3, 3, '2024-03-04', '09:00:00', '10:00:00', 'Not shown')"),
    QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime, subject) "
                   "values (4, 2, '2024-03-06', '2:00 PM', '3:00 PM', 'Wednesday')"),
    QStringLiteral("insert into resourceavailability (resnum, resource, thedate, enddate, starttime, endtime, reason) "
                   "values (11, 1, '2024-03-04', '2024-03-04', '12:00', '13:00', 'Lunch')"),
    QStringLiteral("insert into resourceavailability (resnum, resource, thedate, enddate, starttime, endtime, reason) "
                   "values (12, 2, '2024-03-04', '2024-03-06', '14:00', '11:00', 'Course')"),
    QStringLiteral("insert into resourceavailability (resnum, resource, thedate, enddate, starttime, endtime, reason) "
                   "values (13, 3, '2024-03-01', '2024-03-31', '00:00', '23:00', 'Holiday')"),
    QStringLiteral("insert into restrictapt (num, resource, caption, colour, days, starttime, endtime) "
                   "values (21, 1, 'Assessment', 255, 62, '09:00', '10:00')"),
    QStringLiteral("insert into restrictapt (num, resource, caption, colour, days, starttime, endtime) "
                   "values (22, 0, 'Any day', -1, 127, '08:00', '18:00')"),
    QStringLiteral("insert into restrictapt (num, resource, caption, colour, days, starttime, endtime) "
                   "values (23, 2, 'Bob only', 32768, 0, '08:00', '18:00')"),
};

// One call of the diary's AnnounceChange hook. The defaulted comparison lets a test compare the
// whole recorded list, and so its order and length, in a single check.
struct Announcement {
    DiaryChangeKind kind;
    int id;
    bool operator==(const Announcement&) const = default;
};

// The program connected to the seeded practice, with a diary window on
// Monday whose announcements are recorded.
class DiaryPractice : public testing::ProgramPractice {
public:
    // Owned here and deleted by the destructor. A test that deletes the window itself, or lets it
    // delete itself, must set this to null or it would be deleted twice.
    TWPDiary* diary = nullptr;
    QList<Announcement> announced;

    // The base class sets up the seeded practice before this body runs. The hook is installed
    // before any window exists, so nothing a window announces while it opens can be missed.
    explicit DiaryPractice(const QStringList& seed = Seed) : ProgramPractice(seed)
    {
        TWPDiary::AnnounceChange = [this](DiaryChangeKind kind, int id) { announced << Announcement{kind, id}; };
    }
    // The window goes first, while the base class and its practice still exist. Both hooks are
    // static and outlive the fixture: the first captures this object, so leaving it in place would
    // give the next test a dangling pointer. The popup hook is the one chooseFromMenu leaves
    // behind.
    ~DiaryPractice()
    {
        delete diary;
        TWPDiary::AnnounceChange = nullptr;
        TWPDiary::ExecPopup = nullptr;
    }

    // Makes a new window and overwrites the pointer to any earlier one, so a second call in a test
    // needs the first window deleted before it.
    TWPDiary& open(const QDate& date = Monday)
    {
        diary = new TWPDiary;
        // Closing must not destroy the window, because the destructor still deletes it through the
        // pointer.
        diary->setAttribute(Qt::WA_DeleteOnClose, false);
        diary->monthcalendar1->setSelectedDate(date);
        diary->resize(1200, 800);
        return *diary;
    }

    planner::PlannerModel& model() { return diary->Planner1->model(); }
    // Finds an item by its tag, which is the row's number in the database: ACTIVITYID for an
    // appointment, RESNUM for a blocked period. The seed keeps the two apart, 1 to 4 and 11 to 13,
    // so one lookup serves both. A missing item aborts the run, since there would be nothing to
    // return a reference to; idOf gives 0 instead and suits checks that an item is absent.
    const planner::Item& item(int tag)
    {
        const int id = model().findItemByTag(tag);
        if (!id)
            qFatal("no item with tag %d", tag);
        return *model().item(id);
    }
    int idOf(int tag) { return model().findItemByTag(tag); }
    QStringList captions()
    {
        QStringList list;
        for (int i = 0; i < model().columnCount(); ++i)
            list << model().column(i).caption;
        return list;
    }
    // One row of DIARYTWO as a map of the named columns.
    QVariantMap row(int activityId, const QStringList& columns)
    {
        // One query for each column. The column name is pasted into the text because SQL cannot
        // bind a name, while the number is bound. The keys keep the caller's spelling, so the
        // expected map must spell the columns the same way.
        QVariantMap values;
        for (const QString& column : columns)
            values[column] = value(QStringLiteral("select %1 from diarytwo where activityid = :id").arg(column),
                                   {{QStringLiteral("id"), activityId}});
        return values;
    }
    int count(const QString& sql) { return value(sql).toInt(); }
    void search(const QString& surname) { diary->SearchBox->setText(surname); }
    // Takes rows of the grid, not minutes, so callers convert with rowOf. Both ends are included:
    // the rows of 11:00 and 11:30 together book 11:00 to 12:00. The selected item is cleared first
    // so that only the cells count as the selection.
    void selectCells(int column, int first, int last)
    {
        model().setSelectedItem(0);
        model().setSelectedCells({column, first, last});
    }
    // The row of a time in the diary's grid.
    int rowOf(int minute) { return model().rowAt(minute); }
    // The newest appointment's number.
    int lastId() { return value(QStringLiteral("select max(activityid) from diarytwo")).toInt(); }
};

// Chooses the booking menu's entry whose text starts with `text`, checking it is enabled or not.
void chooseFromMenu(const QString& text, bool enabled = true)
{
    // The text and flag are captured by value because the hook runs long after this function has
    // returned. It stays installed until another call replaces it or the fixture goes, so several
    // right clicks in a row choose the same entry.
    TWPDiary::ExecPopup = [text, enabled](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions()) {
            if (action->text().startsWith(text)) {
                // qFail marks the test as failed but does not leave the function, so the return
                // below is still reached. A disabled entry gives null, as if the menu had been
                // dismissed, whether or not it was expected to be disabled.
                if (action->isEnabled() != enabled)
                    QTest::qFail(qPrintable(QStringLiteral("%1 enabled: %2").arg(text).arg(action->isEnabled())),
                                 __FILE__, __LINE__);
                return action->isEnabled() ? action : nullptr;
            }
        }
        QTest::qFail(qPrintable(QStringLiteral("no menu entry ") + text), __FILE__, __LINE__);
        return nullptr;
    };
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after. The tests of the window build their own practice, so rows written by one
// are not seen by the next.
class TestDiary : public QObject {
    Q_OBJECT

private slots:
    // The cases that are easy to get wrong are around twelve: 12:00 PM is 720 and 12:00 AM is 0,
    // while 1:15 pm adds twelve hours to give 795. 24:00:00 is a valid end of day, 1440, but 13:00
    // PM and 09:75 are refused rather than carried over.
    void timeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minute");  // -1: not a time
        QTest::newRow("stored") << "09:30:00" << at(9, 30);
        QTest::newRow("fraction of a second") << "09:30:00.0000" << at(9, 30);
        QTest::newRow("morning") << "9:05:00 AM" << at(9, 5);
        QTest::newRow("afternoon") << "1:15 pm" << at(13, 15);
        QTest::newRow("noon") << "12:00 PM" << at(12);
        QTest::newRow("midnight") << "12:00 AM" << 0;
        QTest::newRow("dots") << "17.45" << at(17, 45);
        QTest::newRow("end of day") << "24:00:00" << at(24);
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("words") << "ten past nine" << -1;
        QTest::newRow("minutes out of range") << "09:75" << -1;
        QTest::newRow("13 pm") << "13:00 PM" << -1;
    }
    void timeTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, minute);
        // The reader returns an empty optional for a text that is no time, and value_or turns that
        // into the table's -1.
        const auto read = diarytime::fromText(text);
        QCOMPARE(read.value_or(-1), minute);
        // Reading back what was written must give the same minute. The end of the day is left out
        // because 1440 is written as 23:59:59 and not as 24:00:00.
        if (read && *read < at(24))
            QCOMPARE(diarytime::fromText(diarytime::toText(*read)), read);
        QCOMPARE(diarytime::toText(at(9, 5)), QStringLiteral("09:05:00"));
        QCOMPARE(diarytime::toText(at(24)), QStringLiteral("23:59:59"));
    }

    void loadsADay()
    {
        DiaryPractice p;
        TWPDiary& diary = p.open();
        // Cy does not work on Mondays: neither her column nor her rows show.
        QCOMPARE(p.captions(), (QStringList{QStringLiteral("Ann\rRoom 1"), QStringLiteral("Bob\r")}));
        // The active range is held in rows, so Ann's hours of 08:00 and 17:00 go through rowOf
        // before they are compared.
        QCOMPARE(p.model().column(0).activeStart, p.rowOf(at(8)));
        QCOMPARE(p.model().column(0).activeEnd, p.rowOf(at(17)));
        // An id of 0 means that no item has the tag. 3 is Cy's appointment and 13 her holiday,
        // which covers this Monday.
        QVERIFY(!p.idOf(3));
        QVERIFY(!p.idOf(13));

        // The subject is stored with spaces around it and shown trimmed. The account number
        // travels with the item as its object, and the stored colour name clRed becomes the colour
        // of the track.
        const planner::Item& ann = p.item(1);
        QCOMPARE(ann.column, 0);
        QCOMPARE(std::pair(ann.start, ann.end), std::pair(at(9), at(9, 30)));
        QCOMPARE(ann.text, QStringLiteral("1001 John Smith"));
        QCOMPARE(ann.object.toInt(), 1001);
        QCOMPARE(ann.trackColour, QColor(Qt::red));
        QCOMPARE(ann.image, 1);
        // Times read whatever way they were written; no image shows image 2.
        const planner::Item& bob = p.item(2);
        QCOMPARE(bob.column, 1);
        QCOMPARE(std::pair(bob.start, bob.end), std::pair(at(10), at(10, 30)));
        QCOMPARE(bob.image, 2);
        // Bob's row has no SHOWTIMEAS, which must give an invalid colour rather than some default.
        QVERIFY(!bob.trackColour.isValid());

        // Ann's lunch in her column, Bob's three-day course in his header.
        const planner::Item& lunch = p.item(11);
        QCOMPARE(lunch.kind, int(DiaryItemKind::BlockedPeriod));
        QCOMPARE(std::tuple(lunch.column, lunch.start, lunch.end, lunch.inHeader), std::tuple(0, at(12), at(13), false));
        QCOMPARE(lunch.colour, QColor(Qt::red));
        // The grid must not let the user drag, stretch or retype a blocked period, because those
        // edits are written to appointments.
        QVERIFY(!lunch.movable && !lunch.sizable && !lunch.editable);
        // On its first day the course blocks from 14:00 on.
        QCOMPARE(std::tuple(p.item(12).column, p.item(12).inHeader, p.item(12).start, p.item(12).end),
                 std::tuple(1, true, at(14), at(24)));
        Q_UNUSED(diary);
    }

    void loadsAWeek()
    {
        DiaryPractice p;
        // Opening on the Sunday checks that the week runs from the Monday before it and not from
        // the day after.
        TWPDiary& diary = p.open(Monday.addDays(6));  // a Sunday: Bob alone works
        QCOMPARE(p.captions(), QStringList{QStringLiteral("Bob\r")});
        // The week belongs to one resource, so the resource is set before the view is switched.
        diary.SelectedResourceId = 2;
        diary.SelectedResourceCaption = QStringLiteral("Bob");
        diary.ViewList->setCurrentIndex(1);
        QVERIFY(diary.WeekView);
        QCOMPARE(diary.WeekMonday, Monday);
        QCOMPARE(p.model().columnCount(), 7);
        QVERIFY(p.model().column(6).caption.startsWith(QStringLiteral("Sun\r")));
        QCOMPARE(diary.Planner1->title(), QStringLiteral("Week Diary for Bob"));
        // In the week the columns are days instead of resources: appointment 2 on 4 March is in
        // column 0, and appointment 4 on 6 March, stored as 2:00 PM, is in column 2 at 840.
        QCOMPARE(std::pair(p.item(2).column, p.item(2).start), std::pair(0, at(10)));
        QCOMPARE(std::pair(p.item(4).column, p.item(4).start), std::pair(2, at(14)));
        // The course in each of its days: from 14:00 on Monday to 11:00 on Wednesday.
        QList<std::tuple<int, int, int>> course;
        // The course gives one item for each of its days, all with tag 12. A lookup by tag returns
        // a single id, so the whole model is walked instead.
        for (int id : p.model().itemIds()) {
            const planner::Item& it = *p.model().item(id);
            if (it.tag == 12)
                course << std::tuple(it.column, it.start, it.end);
        }
        // The start time applies to the first day only and the end time to the last, which is why
        // a course from 14:00 to 11:00 is not an error. The list is compared in order, so the
        // items must also come out by day.
        QCOMPARE(course, (QList<std::tuple<int, int, int>>{{0, at(14), at(24)}, {1, 0, at(24)}, {2, 0, at(11)}}));
    }

    void noResourcesGivesAHint()
    {
        DiaryPractice p(QStringList{});
        ScriptedDialogs dialogs;
        // At creation, and again for the day the diary is opened on.
        for (int i = 0; i < 2; ++i)
            dialogs.expect(BoxKind::Info, "Please click on \"Resources\", \"Add/Edit\" and add a new resource");
        TWPDiary& diary = p.open();
        // Page 1 of the stack holds the hint and page 0 the grid, as the check after the resource
        // is added confirms.
        QCOMPARE(diary.findChild<QStackedWidget*>(QStringLiteral("DiaryCentre"))->currentIndex(), 1);

        // A resource added from the hint's button makes the grid.
        ModalDrivers drivers;
        // The driver has to be registered before the click below, because the dialog is modal and
        // the click does not return until it has closed. The driver acts as the user while it is
        // open.
        drivers.on(QStringLiteral("TAddResource"), [](QDialog& d) {
            auto& editor = static_cast<TAddResource&>(d);
            editor.Pages->setCurrentIndex(0);
            editor.ResourceName->setText(QStringLiteral("Dee"));
            editor.Weekdays[5]->setChecked(false);  // Sat
            editor.Weekdays[6]->setChecked(false);  // Sun
            editor.SaveButton->click();
        });
        diary.AddEditResourcesClick();
        QCOMPARE(p.captions(), QStringList{QStringLiteral("Dee\r")});
        QCOMPARE(diary.findChild<QStackedWidget*>(QStringLiteral("DiaryCentre"))->currentIndex(), 0);
        // Joins the new row into one text so that a single comparison covers it. The unticked
        // Saturday and Sunday and the untouched Monday give 001, followed by the title colour and
        // the start of the day, neither of which the driver set.
        QCOMPARE(p.value(QStringLiteral("select satvis || sunvis || monvis || titlecolour || cast(daybegin as varchar(13)) "
                                        "from resources")).toString(),
                 QStringLiteral("001") + QString::number(colours::standardColours()[6].value) +
                     QStringLiteral("08:00:00.0000"));
    }

    void booksByEveryPath()
    {
        DiaryPractice p;
        TWPDiary& diary = p.open();
        ScriptedDialogs dialogs;
        // Finds John Smith and not Jane Smyth, whose surname does not contain these letters. The
        // client found here is the one booked by the double clicks and drops below.
        p.search(QStringLiteral("smi"));
        QCOMPARE(diary.ClientText(), QStringLiteral("1001 John Smith \n0123 \nID: X1"));

        // A double click on the search row books the selected cells.
        p.selectCells(1, p.rowOf(at(11)), p.rowOf(at(11, 30)));
        diary.PatSearchDblClick();
        // New numbers come from a sequence restarted at 100, above the seeded 1 to 4, so the
        // highest number is the booking just made.
        const int first = p.lastId();
        QCOMPARE(p.row(first, {"RESOURCEID", "STARTDATE", "SUBJECT", "ACCOUNT", "STARTTIME", "ENDTIME", "ICONINDEX",
                               "SHOWTIMEAS", "PRIVATE", "PERCENTCOMPLETE"}),
                 (QVariantMap{{"RESOURCEID", 2},
                              {"STARTDATE", Monday},
                              {"SUBJECT", "1001 John Smith \n0123 \nID: X1"},
                              {"ACCOUNT", 1001},
                              {"STARTTIME", "11:00:00"},
                              {"ENDTIME", "12:00:00"},
                              {"ICONINDEX", 1},
                              {"SHOWTIMEAS", QVariant()},
                              {"PRIVATE", 1},
                              {"PERCENTCOMPLETE", 100}}));
        QCOMPARE(p.item(first).image, 1);

        // A drop onto empty cells.
        p.selectCells(0, p.rowOf(at(15)), p.rowOf(at(15)));
        // Removes the telephone line from the text of the booking. The box stays unticked for the
        // rest of this test, as the same window is used to its end.
        diary.IncludeTelephone->setChecked(false);
        diary.DropClient(0);
        QCOMPARE(p.row(p.lastId(), {"SUBJECT", "ICONINDEX"}),
                 (QVariantMap{{"SUBJECT", "1001 John Smith \nID: X1"}, {"ICONINDEX", -1}}));

        // The booking menu: a type of Ann's in its hours gets its colour.
        p.selectCells(0, p.rowOf(at(9, 30)), p.rowOf(at(9, 30)));
        // The entry's text carries the type's own hours from the seed, 09:00 to 10:00, and not the
        // selected cells. The booking below still starts at the selected 09:30. The type's colour
        // 255 is stored by its name, clRed.
        chooseFromMenu(QStringLiteral("Assessment Start: 09:00:00 End: 10:00:00"));
        diary.Planner1RightClick({});
        QCOMPARE(p.row(p.lastId(), {"STARTTIME", "SHOWTIMEAS"}),
                 (QVariantMap{{"STARTTIME", "09:30:00"}, {"SHOWTIMEAS", "clRed"}}));
        // Outside its hours it is refused; a type for all resources of colour -1 books blue.
        p.selectCells(0, p.rowOf(at(8, 30)), p.rowOf(at(9)));
        // The menu hook still chooses Assessment. The cells of 08:30 and 09:00 start before its
        // first hour, so the message must appear. It is scripted before the click because the box
        // opens inside the call.
        dialogs.expect(BoxKind::Info, "The timeslots you have selected are outside the hours allowed for this appointment");
        diary.Planner1RightClick({});
        chooseFromMenu(QStringLiteral("Any day"));
        diary.Planner1RightClick({});
        QCOMPARE(p.row(p.lastId(), {"SHOWTIMEAS"}), (QVariantMap{{"SHOWTIMEAS", "clBlue"}}));
        // A type with no days is never offered; cells on a blocked period are refused.
        p.selectCells(1, p.rowOf(at(16)), p.rowOf(at(16)));
        // The entry is expected in the menu but disabled. The hook then returns null and the right
        // click books nothing, which the count of announcements at the end confirms.
        chooseFromMenu(QStringLiteral("Bob only"), false);
        diary.Planner1RightClick({});
        // 12:30 falls within Ann's lunch of 12:00 to 13:00, and 14:30 in Bob's column within the
        // first day of his course. One is tried by double click and the other by drop, so both
        // paths have to make the check.
        p.selectCells(0, p.rowOf(at(12, 30)), p.rowOf(at(12, 30)));
        dialogs.expect(BoxKind::Info, "The timeslots you have selected are blocked: Lunch");
        diary.PatSearchDblClick();
        p.selectCells(1, p.rowOf(at(14, 30)), p.rowOf(at(14, 30)));
        dialogs.expect(BoxKind::Info, "The timeslots you have selected are blocked: Course");
        diary.DropClient(0);

        // A new client added from the menu, booked in one step.
        p.selectCells(0, p.rowOf(at(16)), p.rowOf(at(16)));
        ModalDrivers drivers;
        drivers.on(QStringLiteral("Tfrmdiaryclient"), [](QDialog& d) {
            auto& form = static_cast<Tfrmdiaryclient&>(d);
            form.First->setText(QStringLiteral("Nia"));
            form.Surname->setText(QStringLiteral("Ross"));
            form.Tel->setText(QStringLiteral("555"));
            form.SaveButton->click();
        });
        chooseFromMenu(QStringLiteral("Add new client here"));
        diary.Planner1RightClick({});
        // The new client's number is given by the database, so it is read back by surname before
        // the booking can be compared with it. The subject holds only number and name, with no
        // telephone line although one was typed.
        const int account = p.value(QStringLiteral("select accnumber from patper where surname = 'Ross'")).toInt();
        QVERIFY(account > 0);
        QCOMPARE(p.row(p.lastId(), {"SUBJECT", "ACCOUNT"}),
                 (QVariantMap{{"SUBJECT", QStringLiteral("%1 Nia Ross").arg(account)}, {"ACCOUNT", account}}));

        // The grid's own insert: an empty item with no client.
        p.selectCells(1, p.rowOf(at(8)), p.rowOf(at(8)));
        // No client is attached even though the search still has one: the account is 0 and the
        // text is a prompt to be overwritten.
        diary.Planner1ItemInsert();
        QCOMPARE(p.row(p.lastId(), {"SUBJECT", "ACCOUNT", "ICONINDEX"}),
                 (QVariantMap{{"SUBJECT", "[Click To Enter Details Here]"}, {"ACCOUNT", 0}, {"ICONINDEX", 0}}));
        // The six are the double click, the drop, Assessment, Any day, the new client and the
        // grid's insert. The refusal for the hours, the disabled entry and the two blocked
        // bookings must not announce anything.
        QCOMPARE(p.announced.size(), 6);
        QVERIFY(std::all_of(p.announced.begin(), p.announced.end(),
                            [](const Announcement& a) { return a.kind == DiaryChangeKind::Added; }));
    }

    void editsWriteOnlyTheirColumns()
    {
        DiaryPractice p;
        TWPDiary& diary = p.open();
        ScriptedDialogs dialogs;
        // Columns that the edits below have no business changing. They are read once here and
        // compared again after a move, a stretch, a new colour and a new text.
        const QStringList kept = {"NOTES", "ENDDATE", "ACTIVITYTYPENAME", "BACKCOLOUR"};
        const QVariantMap untouched = p.row(1, kept);
        // Makes sure the snapshot holds real data, since two empty results would also compare
        // equal.
        QCOMPARE(untouched.value("NOTES").toString(), QStringLiteral("keep me"));
        // The item's id in the model is not its database number. It is taken once and used for all
        // the edits that follow, so it has to survive them.
        const int id = p.idOf(1);
        planner::PlannerModel& model = p.model();
        // Does what the grid does during a drag: the model already shows the new place by the time
        // the diary's handler is called. The item is copied, changed and set back whole.
        const auto place = [&](int column, int start, int end) {
            planner::Item it = *model.item(id);
            it.column = column;
            it.start = start;
            it.end = end;
            model.setItem(id, it);
        };

        // A declined move puts the item back and writes nothing.
        place(1, at(14), at(14, 30));
        dialogs.expectQuestion("Are you sure you wish to move this appointment?", Answer::No);
        // The handler is given the old column and times, because the model holds only the new ones
        // by now. They are what a declined move is put back to.
        diary.ItemMoved(id, 0, at(9), at(9, 30));
        QCOMPARE(std::pair(p.item(1).column, p.item(1).start), std::pair(0, at(9)));
        QVERIFY(p.announced.isEmpty());

        // A move to Bob's column.
        place(1, at(14), at(14, 30));
        dialogs.expectQuestion("Are you sure you wish to move this appointment?", Answer::Yes);
        diary.ItemMoved(id, 0, at(9), at(9, 30));
        QCOMPARE(p.row(1, {"RESOURCEID", "STARTTIME", "ENDTIME"}),
                 (QVariantMap{{"RESOURCEID", 2}, {"STARTTIME", "14:00:00"}, {"ENDTIME", "14:30:00"}}));
        // A stretch, a new colour and a new text.
        place(1, at(14), at(15, 15));
        // Stretching asks no question, unlike a move. As there, the arguments are the times before
        // the change; the new end, 15:15, is read from the model.
        diary.ItemSized(id, at(14), at(14, 30));
        // The colour list acts on the selected item, so the appointment must be selected before a
        // colour is chosen.
        model.setSelectedItem(id);
        diary.ColourListChange(colours::standardColours()[2].value);  // clGreen
        planner::Item it = *model.item(id);
        it.text = QStringLiteral("Bring X-rays");
        model.setItem(id, it);
        dialogs.expectQuestion("Save changes to this appointment?", Answer::Yes);
        diary.ItemEditStarted(id);
        diary.ItemEditEnded(id, true);
        // The times written by the stretch, the colour and the text are checked together. A new
        // text that is not blank leaves the account in place, here still 1001.
        QCOMPARE(p.row(1, {"ENDTIME", "SHOWTIMEAS", "SUBJECT", "ACCOUNT", "ICONINDEX"}),
                 (QVariantMap{{"ENDTIME", "15:15:00"},
                              {"SHOWTIMEAS", "clGreen"},
                              {"SUBJECT", "Bring X-rays"},
                              {"ACCOUNT", 1001},
                              {"ICONINDEX", 1}}));
        QCOMPARE(p.row(1, kept), untouched);
        // Four updates, one each for the move, the stretch, the colour and the text. The declined
        // move at the start adds none.
        QCOMPARE(p.announced, (QList<Announcement>(4, {DiaryChangeKind::Updated, 1})));

        // Emptying the text lets go of the client.
        it = *model.item(id);
        it.text = QStringLiteral("  ");
        model.setItem(id, it);
        dialogs.expectQuestion("Save changes to this appointment?", Answer::Yes);
        // This save is the fifth announcement, which is why the check on the deletions starts at
        // index 5.
        diary.ItemEditEnded(id, true);
        QCOMPARE(p.row(1, {"ACCOUNT"}), (QVariantMap{{"ACCOUNT", 0}}));

        // Deleting: the appointment's row; a blocked period's own row and no appointment.
        dialogs.expectQuestion("Are you sure you wish to remove this appointment?", Answer::Yes);
        diary.ItemDelete(p.idOf(2));
        QCOMPARE(p.count(QStringLiteral("select count(*) from diarytwo where activityid = 2")), 0);
        // The lunch has no row in DIARYTWO. The diary must tell from the item's kind which table
        // to delete from.
        const int lunch = p.idOf(11);
        dialogs.expectQuestion("Are you sure you wish to remove this appointment?", Answer::Yes);
        diary.ItemDelete(lunch);
        QCOMPARE(p.count(QStringLiteral("select count(*) from resourceavailability where resnum = 11")), 0);
        // Four appointments were seeded and only number 2 has been deleted, so three must be left
        // after the lunch is removed.
        QCOMPARE(p.count(QStringLiteral("select count(*) from diarytwo")), 3);
        QCOMPARE(p.announced.mid(5), (QList<Announcement>{{DiaryChangeKind::Deleted, 2}, {DiaryChangeKind::BlockedPeriodDeleted, 11}}));
    }

    void failedWritesReloadAndAnnounceNothing()
    {
        DiaryPractice p;
        TWPDiary& diary = p.open();
        ScriptedDialogs dialogs;
        // Another station removes the appointment while it is moved here.
        p.practice.exec(QStringLiteral("delete from diarytwo where activityid = 1"));
        // The row is already gone from the database but the window has not reloaded, so the item
        // can still be found and moved.
        const int id = p.idOf(1);
        planner::Item it = *p.model().item(id);
        it.start = at(11);
        it.end = at(11, 30);
        p.model().setItem(id, it);
        dialogs.expectQuestion("Are you sure you wish to move this appointment?", Answer::Yes);
        dialogs.expect(BoxKind::Message,
                       "This appointment is no longer in the diary: it has been removed at another station.");
        diary.ItemMoved(id, 0, at(9), at(9, 30));
        // The reload comes through the event loop after the handler has returned, so the check is
        // retried until the item has gone. Bob's appointment must be back after it, which shows a
        // reload and not just an emptied grid.
        QTRY_VERIFY(!p.idOf(1));
        QVERIFY(p.idOf(2));
        QVERIFY(p.announced.isEmpty());

        // A text edit that finds its item gone stops after its message.
        const int bob = p.idOf(2);
        // Item 2 is still in the model, but with nothing selected the edit is treated as one whose
        // item was lost in a reload. The user is asked first and told afterwards, so both boxes
        // are scripted in that order.
        p.model().setSelectedItem(0);
        dialogs.expectQuestion("Save changes to this appointment?", Answer::Yes);
        dialogs.expect(BoxKind::Info,
                       "The network has updated the appointments, please re-enter your changes and resave them.");
        diary.ItemEditEnded(bob, true);
        QVERIFY(p.announced.isEmpty());

        // A blocked period is never written as an appointment.
        const int lunch = p.idOf(11);
        it = *p.model().item(lunch);
        it.start = at(9);
        p.model().setItem(lunch, it);
        // No box is scripted, since the change must be dropped without a question or a message,
        // and without an announcement.
        diary.ItemSized(lunch, at(12), at(13));
        QVERIFY(p.announced.isEmpty());
    }

    // A treatment given from an appointment marks it at once: one update of
    // its image, announced; a window left without one writes nothing.
    void giveTreatMarksTheAppointment()
    {
        DiaryPractice p;
        TWPDiary& diary = p.open();
        p.model().setSelectedItem(p.idOf(1));
        ModalDrivers drivers;
        // Captured by reference, so the one driver plays both visits: no treatment given on the
        // first and one given on the second.
        bool give = false;
        drivers.on(QStringLiteral("TSelectTreatment"), [&give](QDialog& d) {
            // TreatmentGiven is a global flag that the diary looks at once the window has closed.
            // The window is rejected both times, so it is the flag and not the dialog's result
            // that marks the appointment.
            TreatmentGiven = give;
            d.reject();
        });
        diary.GiveTreatClick();
        QCOMPARE(p.row(1, {"ICONINDEX"}), (QVariantMap{{"ICONINDEX", 1}}));
        give = true;
        diary.GiveTreatClick();
        // The window must have opened twice, otherwise the unchanged image after the first click
        // would prove nothing.
        QCOMPARE(drivers.shown().size(), 2);
        // The subject keeps its surrounding spaces although the grid shows it trimmed. Writing the
        // whole item back would have lost them, so this shows that only the image was written.
        QCOMPARE(p.row(1, {"ICONINDEX", "NOTES", "SUBJECT"}),
                 (QVariantMap{{"ICONINDEX", 5}, {"NOTES", "keep me"}, {"SUBJECT", "  1001 John Smith "}}));
        QCOMPARE(p.item(1).image, 5);
        QCOMPARE(p.announced, (QList<Announcement>{{DiaryChangeKind::Updated, 1}}));
    }

    // An appointment whose client was removed at another station opens no
    // window for the client who happens to be current.
    void aRemovedClientsAppointmentLeavesTheCurrentClient()
    {
        DiaryPractice p;
        TWPDiary& diary = p.open();
        // Makes a client current who has nothing to do with the appointment. A diary that ignored
        // the failed lookup of 1001 would open its windows for 1002.
        p.makeCurrent(1002);
        p.practice.exec(QStringLiteral("delete from patper where accnumber = 1001"));
        p.model().setSelectedItem(p.idOf(1));
        ModalDrivers drivers;
        // No window should open. The driver is there so that one opening by mistake would be
        // closed and recorded instead of leaving the test waiting.
        drivers.on(QStringLiteral("TSelectTreatment"), [](QDialog& d) { d.reject(); });
        diary.GiveTreatClick();
        QVERIFY(drivers.shown().isEmpty());
        ScriptedDialogs dialogs;
        dialogs.expect(BoxKind::Info, "This appointment does not belong to a patient");
        diary.PersonalDetailsClick();
        // The failed lookup must also leave the current client where it was.
        QCOMPARE(DataModule2->Patient_search.field(QStringLiteral("ACCNUMBER")).asInteger(), 1002);
        QVERIFY(p.announced.isEmpty());
    }

    void setUpDialogs()
    {
        // The colour captions, kept beside the program: the first three named.
        QTemporaryDir home;
        // Points the program at a temporary folder for its ini file, so the captions written below
        // do not touch the real one. This has to happen before the diary window is made.
        qputenv("KESTRIX_HOME", home.path().toUtf8());
        // Runs on every way out, including the early return of a failed check, so later tests do
        // not look for a folder that has been removed.
        const auto restoreHome = qScopeGuard([] { qputenv("KESTRIX_HOME", QByteArray(KX_PROGRAM_DIR)); });
        settings::IniFile seeded(home.filePath(QStringLiteral("kestrixp.ini")));
        for (int i = 1; i <= 3; ++i)
            seeded.writeString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item%1").arg(i), QStringLiteral("Kind %1").arg(i));
        // An empty entry ends the list, so reading gives the three names before it and nothing for
        // the fourth.
        seeded.writeString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item4"), QString());
        seeded.save();
        QCOMPARE(colourcaptions::read(), (QStringList{"Kind 1", "Kind 2", "Kind 3"}));

        DiaryPractice p;
        TWPDiary& diary = p.open();
        // The names in the file come first and the standard ones fill the rest, so index 2 is Kind
        // 3 and index 3 falls back to Olive.
        QCOMPARE(diary.ColourList->itemText(2), QStringLiteral("Kind 3"));
        QCOMPARE(diary.ColourList->itemText(3), QStringLiteral("Olive"));
        ScriptedDialogs dialogs;
        ModalDrivers drivers;

        // Restricted types: the ticked days make DAYS, "Apply to all" makes RESOURCE 0.
        drivers.on(QStringLiteral("TfrmRestrictApt"), [](QDialog& d) {
            auto& editor = static_cast<TfrmRestrictApt&>(d);
            editor.RestrictApts.append();
            editor.RestrictApts.field(QStringLiteral("CAPTION")).setValue(QStringLiteral("Weekend"));
            editor.DaysAllowed->item(5)->setCheckState(Qt::Checked);  // Saturday
            editor.DaysAllowed->item(6)->setCheckState(Qt::Checked);  // Sunday
            editor.TimeStart->setTime(QTime(10, 0));
            editor.TimeFinish->setTime(QTime(12, 30));
            editor.ApplyToAll->setChecked(true);
            // A failed check inside a driver leaves only the driver, not the test. The dialog
            // would then not be accepted from here.
            QVERIFY(editor.RestrictApts.post());
            editor.accept();
        });
        diary.RestrictedAppointmentsClick();
        // Each day is one bit of DAYS. Saturday and Sunday are the two ends of the seven, 1 + 64 =
        // 65, which leaves 62 in the seed for Monday to Friday and 127 for the whole week. No
        // colour was chosen, so the row holds blue.
        QCOMPARE(p.value(QStringLiteral("select days || '/' || resource || '/' || colour || '/' || "
                                        "cast(endtime as varchar(13)) from restrictapt where caption = 'Weekend'")),
                 QVariant(QStringLiteral("65/0/%1/12:30:00.0000").arg(colours::clBlue)));

        // The resource grid: an edit left unposted is kept when the dialog
        // closes; a delete names the resource's appointments still to come.
        p.practice.exec(QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime) "
                                       "values (50, 3, current_date + 7, '09:00:00', '09:30:00')"));
        // From here on the drivers run inside this function and use its dialogs and practice, so
        // they capture by reference.
        drivers.on(QStringLiteral("TAddResource"), [&](QDialog& d) {
            auto& editor = static_cast<TAddResource&>(d);
            QVERIFY(editor.Resources.locate(QStringLiteral("RESOURCEID"), {2}));
            editor.Resources.edit();
            editor.Resources.field(QStringLiteral("RESOURCE2")).setValue(QStringLiteral("Gym"));
            editor.accept();
        });
        diary.AddEditResourcesClick();
        QCOMPARE(p.value(QStringLiteral("select resource2 from resources where resourceid = 2")).toString(),
                 QStringLiteral("Gym"));
        drivers.on(QStringLiteral("TAddResource"), [&](QDialog& d) {
            auto& editor = static_cast<TAddResource&>(d);
            QVERIFY(editor.Resources.locate(QStringLiteral("RESOURCEID"), {3}));
            // The one appointment is number 50, a week from whatever day the test runs. Cy's
            // seeded appointment in March 2024 is in the past and must not be counted.
            dialogs.expectQuestion("Delete the resource \"Cy\"?\rIt has 1 appointment from today on, which will "
                                   "no longer show in the diary.",
                                   Answer::No);
            // The question opens inside this click and is answered No, so the resource must still
            // be there afterwards.
            editor.DBNavigator1->button(db::NavigatorButton::Delete)->click();
            editor.accept();
        });
        diary.AddEditResourcesClick();
        QCOMPARE(p.count(QStringLiteral("select count(*) from resources where resourceid = 3")), 1);
        // A new resource the database refuses: its message, and the dialog
        // stays open with what was typed until a save succeeds.
        p.practice.exec(QStringLiteral("alter sequence resourceid_gen restart with 10"));
        p.practice.exec(QStringLiteral("alter table resources add constraint no_refused check (caption <> 'Refused')"));
        drivers.on(QStringLiteral("TAddResource"), [&](QDialog& d) {
            auto& editor = static_cast<TAddResource&>(d);
            editor.Pages->setCurrentIndex(0);
            editor.ResourceName->setText(QStringLiteral("Refused"));
            // Only the start of the message is matched, because the rest of the text comes from
            // the database.
            dialogs.expect(BoxKind::Message, TextMatch::startsWith(QStringLiteral("Operation violates CHECK constraint")));
            editor.SaveButton->click();
            // Rejected is also the result of a dialog that has not finished, so this shows that
            // the failed save did not accept it. The second save, in the same dialog, does.
            QCOMPARE(editor.result(), int(QDialog::Rejected));
            QCOMPARE(editor.ResourceName->text(), QStringLiteral("Refused"));
            editor.ResourceName->setText(QStringLiteral("Dee"));
            editor.SaveButton->click();
            QCOMPARE(editor.result(), int(QDialog::Accepted));
        });
        diary.AddEditResourcesClick();
        QCOMPARE(p.count(QStringLiteral("select count(*) from resources where caption = 'Refused'")), 0);
        QCOMPARE(p.count(QStringLiteral("select count(*) from resources where caption = 'Dee'")), 1);

        // The options dialog: 15-minute slots from 08:00 to 18:00.
        drivers.on(QStringLiteral("TfrmDiaryOpts"), [](QDialog& d) {
            auto& options = static_cast<TfrmDiaryOpts&>(d);
            options.SessionLength->setValue(15);
            options.ClinicStart->setTime(QTime(8, 0));
            options.ClinicFinish->setTime(QTime(18, 0));
            options.ShowFooter->setChecked(false);
            options.accept();
        });
        diary.DiaryOptionsClick();
        const settings::UserSettings key;
        // Start and end are stored as counts of slots from midnight and so depend on the slot
        // length: 480 / 15 = 32 for 08:00 and 1080 / 15 = 72 for 18:00.
        QCOMPARE(key.readInt(QStringLiteral("DiaryStart")), 32);
        QCOMPARE(key.readInt(QStringLiteral("DiaryEnd")), 72);
        QCOMPARE(key.readInt(QStringLiteral("Diary Interval")), 15);
        QCOMPARE(key.readBool(QStringLiteral("Showfooter"), true), false);
        // The open window has to take up the new options at once, with its first row now at 08:00.
        QCOMPARE(p.model().rowStart(0), at(8));
        QVERIFY(p.idOf(1));  // reloaded in the new slots

        // A blank caption is refused; the others are kept, sixteen and an empty seventeenth.
        drivers.on(QStringLiteral("Tfrmcolourselector"), [&](QDialog& d) {
            auto& editor = static_cast<Tfrmcolourselector&>(d);
            // The editor shows all sixteen captions although the file names only three, with
            // standard names in the remaining rows.
            QCOMPARE(editor.EditListBox1->count(), 16);
            QCOMPARE(editor.EditListBox1->item(3)->text(), QStringLiteral("Olive"));
            // A blank caption is refused; another is kept.
            editor.EditListBox1->EditRow(0);
            editor.EditListBox1->Editor()->clear();
            dialogs.expect(BoxKind::Info, "You cannot have blank entries");
            editor.EditListBox1->EndEdit(true);
            // The refused edit leaves the old caption in the row instead of a blank one.
            QCOMPARE(editor.EditListBox1->item(0)->text(), QStringLiteral("Kind 1"));
            editor.EditListBox1->EditRow(3);
            editor.EditListBox1->Editor()->setText(QStringLiteral("Follow-up"));
            // Ends the edit with the Return key, the way a user would, while the blank caption
            // above was ended by calling EndEdit.
            QTest::keyClick(editor.EditListBox1->Editor(), Qt::Key_Return);
            editor.accept();
        });
        diary.ColourEditorClick();
        // Read from the disk again, so the checks see what the dialog saved. Item16 was never in
        // the seeded file, so its presence shows that the full list is written.
        const settings::IniFile written(home.filePath(QStringLiteral("kestrixp.ini")));
        QCOMPARE(written.readString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item4")), QStringLiteral("Follow-up"));
        QCOMPARE(written.readString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item16")), QStringLiteral("White"));
        // The empty seventeenth entry ends the list for the reader. Reading alone cannot tell an
        // empty entry from a missing one, hence the check that it exists and the default of a
        // question mark below.
        QVERIFY(written.valueExists(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item17")));
        QCOMPARE(written.readString(QStringLiteral("DIARYCOLOURS"), QStringLiteral("Item17"), QStringLiteral("?")),
                 QString());
        QCOMPARE(diary.ColourList->itemText(3), QStringLiteral("Follow-up"));
    }

    // A file without usable captions must give an empty list and not an error. In the last row the
    // section and key are in lower case and are still found, and Item3 is lost because the empty
    // Item2 ends the list before it.
    void colourCaptionsSurviveDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("missing") << QByteArray() << QStringList{};
        QTest::newRow("empty") << QByteArray("\n") << QStringList{};
        QTest::newRow("another section") << QByteArray("[OTHER]\nItem1=Kind\n") << QStringList{};
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe[DIARY\x01\nItem1") << QStringList{};
        QTest::newRow("gap ends the list")
            << QByteArray("[diarycolours]\nitem1=New\nItem2=\nItem3=Late\n") << QStringList{"New"};
    }
    void colourCaptionsSurviveDamagedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, captions);
        QTemporaryDir home;
        qputenv("KESTRIX_HOME", home.path().toUtf8());
        const auto restoreHome = qScopeGuard([] { qputenv("KESTRIX_HOME", QByteArray(KX_PROGRAM_DIR)); });
        // With no content the file is not created at all, which is the missing case. The row named
        // empty has a file holding just a line break.
        if (!content.isEmpty()) {
            QFile file(home.filePath(QStringLiteral("kestrixp.ini")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, which flushes it before the captions
            // are read.
            file.write(content);
        }
        QCOMPARE(colourcaptions::read(), captions);
    }

    // The first window changes its settings and is destroyed. The second is built from nothing but
    // what was saved, so a setting kept only in the window would show up here as lost.
    void settingsSurviveClosing()
    {
        DiaryPractice p;
        {
            TWPDiary& diary = p.open();
            diary.CaptionTimeText->trigger();
            diary.Hour12->trigger();
            diary.Planner1->setColumnWidth(150);
            // Sent by hand after the width is set, so that the window hears of the change as it
            // would from the grid.
            emit diary.Planner1->columnWidthChanged(150);
            diary.close();
            // Closing only hides the window, as open has turned off deletion on close. The pointer
            // is then cleared so that the fixture does not delete it again.
            delete p.diary;
            p.diary = nullptr;
        }
        TWPDiary& again = p.open();
        QCOMPARE(again.ItemCaptionType, planner::CaptionType::TimeText);
        QVERIFY(!again.Planner1->model().use24HourClock());
        QCOMPARE(again.Planner1->rowHeight(), 30);
        QCOMPARE(again.Planner1->columnWidthSetting(), 150);
        QCOMPARE(p.item(1).captionText, QStringLiteral("1001 John Smith"));

        // Logging out closes the diary: its items belong to that practice.
        again.setAttribute(Qt::WA_DeleteOnClose, true);
        // A QPointer becomes null when its object is destroyed, so it can be asked about the
        // window after it has gone.
        const QPointer<TWPDiary> open = &again;
        // The window will now delete itself on closing, so the fixture has to give up its pointer
        // before the practice is closed.
        p.diary = nullptr;
        DataModule2->IBDatabase1.close();
        // Deletion on close is carried out later by the event loop, so the check is retried until
        // the pointer is null.
        QTRY_VERIFY(!open);
    }
};

// Supplies the main function with the application object that widgets need. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestDiary)
#include "tst_diary.moc"
