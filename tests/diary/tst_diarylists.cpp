// The diary's lists on a small practice: the waiting list and its transfer
// to the clients, the days waited, the printed diary list and appointment
// card in the order the appointments come, the history, the statistics, the
// birthdays and the to-dos, and the quick entry seen by another diary.

#include "core/datamod.h"
#include "core/main.h"
#include "diary/appcard.h"
#include "diary/appentry.h"
#include "diary/apphistory.h"
#include "diary/birthdays.h"
#include "diary/commands.h"
#include "diary/demdiary.h"
#include "diary/diaryreport.h"
#include "diary/diarystats.h"
#include "diary/todolist.h"
#include "diary/waitinglist.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridprint.h"
#include "platform/report/report.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "support/modal_drivers.h"
#include "support/program_practice.h"
#include "support/scripted_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

using kxtest::ModalDrivers;
using kxtest::ScriptedDialogs;
using kxtest::TextMatch;
using ui::Answer;
using ui::BoxKind;

namespace {

// The literal in onMonday names the same day as SQL text, so the two must change together; the
// statistics and history tests also count on 5 and 11 March falling after it.
const QDate Monday(2024, 3, 4);

// Ann's Monday, John Smith (1001, with appointments to come) and Jane Smyth
// (1002, with none), a GP, and the practice's name and address.
const QStringList Seed = {
    QStringLiteral("update config set pracname = 'Kestrel Physio', pracadd1 = '1 High St', pracadd3 = 'Leeds', "
                   "pracpcode = 'LS1 1AA'"),
    QStringLiteral("insert into gp (docnumber, title, first, surname, practice) values (11, 'Dr', 'Ed', 'Hart', 'Elm Surgery')"),
    QStringLiteral("insert into resources (resourceid, caption, resorder, monvis, tuevis, wedvis, thuvis, frivis, satvis, "
                   "sunvis, daybegin, dayend) values (1, 'Ann', 1, '1', '1', '1', '1', '1', '1', '1', '08:00', '18:00')"),
    QStringLiteral("insert into resources (resourceid, caption, resorder, monvis) values (2, 'Bob', 2, '1')"),
    QStringLiteral("insert into patper (accnumber, title, first, surname, add1, postcode, tel1, dob) "
                   "values (1001, 'Mr', 'John', 'Smith', '2 Low Rd', 'LS2 2BB', '0123', '1980-02-29')"),
    QStringLiteral("insert into patper (accnumber, first, surname, dob) values (1002, 'Jane', 'Smyth', '1975-03-10')"),
    QStringLiteral("insert into patper (accnumber, first, surname) values (1003, 'No', 'Birthday')"),
};

// Appointments of a day in the order they were written, not the order they come.
QString appointment(int id, int resource, const QString& date, const QString& start, int account = 0,
                    const QString& colour = {})
{
    // The date goes into the SQL as it stands, so a caller passes either a quoted literal or an
    // expression such as current_date + 2, while the start is quoted here and serves as the end
    // time too. A null colour is stored as SQL null and an empty one as '', which the statistics
    // test relies on to have both kinds of row.
    return QStringLiteral("insert into diarytwo (activityid, resourceid, startdate, starttime, endtime, subject, "
                          "account, showtimeas) values (%1, %2, %3, '%4', '%4', 'Visit %1', %5, %6)")
        .arg(id)
        .arg(resource)
        .arg(date, start)
        .arg(account)
        .arg(colour.isNull() ? QStringLiteral("null") : QLatin1Char('\'') + colour + QLatin1Char('\''));
}

// Books with Ann (resource 1) for John Smith (1001), so the counts in the history tests follow
// directly from how many times this is called.
QString onMonday(int id, const QString& start, const QString& colour = {})
{
    return appointment(id, 1, QStringLiteral("'2024-03-04'"), start, 1001, colour);
}

// Joins the common rows and a test's own statements into one list, the common rows first so that
// the extra ones can refer to or alter them. Tests declare it ahead of their windows, so it is
// destroyed after them and the database outlives whatever still reads from it.
class ListsPractice : public testing::ProgramPractice {
public:
    explicit ListsPractice(const QStringList& more = {}) : ProgramPractice(Seed + more) {}
    int count(const QString& sql) { return value(sql).toInt(); }
};

// The texts a grid shows, row by row, in the given columns.
QStringList gridColumn(grid::DataGrid& grid, const QString& field)
{
    // The model may load its rows in batches and rowCount covers only those loaded, so the rest is
    // fetched first; without the loop a long list would be compared by its first batch alone.
    QStringList texts;
    while (grid.model().canFetchMore({}))
        grid.model().fetchMore({});
    const int column = grid.columnOf(field);
    // Reads the display text and not the stored value, so a flag stored as '1' comes back as the
    // "Yes" the user sees.
    for (int row = 0; row < grid.model().rowCount(); ++row)
        texts << grid.model().index(row, column).data().toString();
    return texts;
}

}  // namespace

// Each test builds its own practice, but the user settings outlive a test, so one that depends on
// a setting writes or deletes it first.
class TestDiaryLists : public QObject {
    Q_OBJECT

private slots:
    // A caller on the waiting list becomes a client, unless a client of the
    // same name exists and the user says no; the entry leaves the list into
    // the archive whenever the transfer was confirmed.
    void waitingListTransfer_data()
    {
        QTest::addColumn<QString>("first");
        // The first answer is for the transfer question and the second for the question about a
        // client of the same name; a list of one means that the second question is not scripted.
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("clientsOfTheName");  // afterwards
        QTest::addColumn<bool>("leavesTheList");
        QTest::newRow("new client") << "Ann" << QList<Answer>{Answer::Yes} << 1 << true;
        // The seeded John Smith differs from JOHN only in case, so this row needs a check for the
        // name that ignores case. The two clients afterwards are account 1001 and the new one.
        QTest::newRow("name taken, added anyway") << "JOHN" << QList<Answer>{Answer::Yes, Answer::Yes} << 2 << true;
        // The one client counted is 1001, who was there before. The entry still goes to the
        // archive, because the first question was answered with yes.
        QTest::newRow("name taken, not added") << "john" << QList<Answer>{Answer::Yes, Answer::No} << 1 << true;
        QTest::newRow("transfer declined") << "Ann" << QList<Answer>{Answer::No} << 0 << false;
    }
    void waitingListTransfer()
    {
        QFETCH(QString, first);
        QFETCH(QList<Answer>, answers);
        QFETCH(int, clientsOfTheName);
        QFETCH(bool, leavesTheList);
        // Ann Lee matches nobody in the seed, while any spelling of John becomes John Smith, who
        // is already a client.
        const QString surname = first.compare(QStringLiteral("Ann"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Lee")
                                                                                               : QStringLiteral("Smith");
        // A practice from before the client table had defaults.
        ListsPractice p({QStringLiteral("alter table PATPER alter ACTIVED drop default"),
                         QStringLiteral("alter table PATPER alter EPISODE drop default"),
                         QStringLiteral("insert into waitlist (waitnum, dat_, title, first, surname, add1, dob, tel1, "
                                        "diagnosis, docnumber, urgent) values (7, current_date - 40, 'Ms', '%1', '%2', "
                                        "'3 Oak Way', '1990-01-02', '0456', 'Sore knee', 11, '1')")
                             .arg(first, surname)});
        // Only the first name is compared without regard to case: "john" is looked up as JOHN,
        // which finds the seeded John as well as a client added as john.
        const QString ofTheName = QStringLiteral("select count(*) from patper where upper(first) = '%1' and surname = '%2'")
                                      .arg(first.toUpper(), surname);
        // Taken before the transfer, so that the checks at the end can tell a new client from one
        // who was already there: 0 for Ann Lee, 1 for John Smith.
        const int before = p.count(ofTheName);
        ScriptedDialogs dialogs;
        // Answers are queued ahead of TransferClick, in the order the questions come, because the
        // click asks them before it returns.
        dialogs.expectQuestion(QStringLiteral("Transfer Ms %1 %2 to the main database?\r(Please note, the transfer "
                                              "will add the client to the waiting list archive)")
                                   .arg(first, surname),
                               answers.at(0));
        if (answers.size() > 1)
            dialogs.expectQuestion(
                QStringLiteral("A client with the name %1 %2 already exists, add this client anyway?").arg(first, surname),
                answers.at(1));
        TfrmWaitingList window;
        window.TransferClick();
        // Nothing may be left in the queue: a transfer that overlooked the existing John Smith
        // would leave the second question unasked and be caught here.
        QCOMPARE(dialogs.pending(), 0);
        // The flag must be down again after each outcome, or it would carry over into the next
        // transfer from the same window.
        QVERIFY(!window.DupClients);
        QCOMPARE(p.count(ofTheName), clientsOfTheName);
        // The waiting list starts with one entry. Together with the archive count below, this
        // tells an entry that was moved from one that was copied or simply deleted.
        QCOMPARE(p.count(QStringLiteral("select count(*) from waitlist")), leavesTheList ? 0 : 1);
        QCOMPARE(p.count(QStringLiteral("select count(*) from waitlist2 where diagnosis = 'Sore knee'")), leavesTheList ? 1 : 0);
        QVERIFY(window.Data.WAITINGLIST.isOpen());
        // Only a row that gained a client is looked at: John added anyway goes from 1 to 2, while
        // John not added stays at 1 and skips this block.
        if (clientsOfTheName > before) {
            // Made as every other way of making a client makes one.
            const QString made = QStringLiteral("select %1 from patper where upper(first) = '%2' and surname = '%3' "
                                                "and accnumber <> 1001")
                                     .arg(QStringLiteral("%1"), first.toUpper(), surname);
            // The query text still has a %1 for the column, because arg with several arguments
            // substitutes in a single pass and put that marker back. The setup dropped the column
            // defaults of episode and actived, so these two values have to come from the transfer
            // itself.
            QCOMPARE(p.value(made.arg(QStringLiteral("episode"))).toInt(), 1);
            QCOMPARE(p.value(made.arg(QStringLiteral("actived"))).toString(), QStringLiteral("Active"));
            QCOMPARE(p.value(made.arg(QStringLiteral("notes"))).toString(), QStringLiteral("Sore knee"));
            // Registration is the day of the transfer, not the day 40 days ago on which the entry
            // joined the list.
            QCOMPARE(p.value(made.arg(QStringLiteral("reg"))).toDate(), QDate::currentDate());
            QCOMPARE(p.value(made.arg(QStringLiteral("docnumber"))).toInt(), 11);
            QCOMPARE(p.value(made.arg(QStringLiteral("dob"))).toDate(), QDate(1990, 1, 2));
            // Joining the two columns checks both at once; in SQL a null in either would make the
            // whole result null and fail the comparison.
            QCOMPARE(p.value(made.arg(QStringLiteral("add1 || tel1"))).toString(), QStringLiteral("3 Oak Way0456"));
        }
    }

    // The days waited sort as numbers; an entry waiting 30 days or more is
    // red; "Urgent" reads and takes "Yes" and "No".
    void waitingListDays()
    {
        // Restarting the sequence at 10 keeps its numbers clear of the hand-written 1 to 4 when an
        // entry is added further down.
        ListsPractice p({QStringLiteral("alter sequence GEN_WAITLIST restart with 10"),
                         QStringLiteral("insert into waitlist (waitnum, dat_, surname) values (1, current_date - 100, 'Long')"),
                         QStringLiteral("insert into waitlist (waitnum, dat_, surname) values (2, current_date - 5, 'Short')"),
                         QStringLiteral("insert into waitlist (waitnum, dat_, surname, urgent) values "
                                        "(3, current_date - 30, 'Month', '1')"),
                         QStringLiteral("insert into waitlist (waitnum, dat_, surname) values (4, current_date, 'New')")});
        ScriptedDialogs dialogs;
        TfrmWaitingList window;
        grid::DataGrid& grid = *window.Grid;
        // Sorted as text these would come as 0, 100, 30, 5. The rows were also written in another
        // order, so neither text order nor table order passes.
        QCOMPARE(gridColumn(grid, QStringLiteral("DAYSWAIT")), (QStringList{"0", "5", "30", "100"}));
        QCOMPARE(gridColumn(grid, QStringLiteral("URGENT")), (QStringList{"No", "No", "Yes", "No"}));
        // A row without a colour of its own yields a default brush, whose colour is black, so it
        // compares as not red without a special case.
        const auto background = [&](int row) {
            return grid.model().index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        // Rows are in order of days waited: row 1 has waited 5 days, row 2 exactly 30, which is
        // the limit itself, and row 3 has waited 100.
        QVERIFY(background(1) != QColor(Qt::red));
        QCOMPARE(background(2), QColor(Qt::red));
        QCOMPARE(background(3), QColor(Qt::red));
        // Printed in the same colours, under the page line.
        const report::Document printout = grid::gridReport(grid, window.PrintSetup())->prepare();
        QCOMPARE(printout.texts(0).mid(1, 2), (QStringList{"Waiting List", "Page 1 of 1"}));
        // Counts filled items on the first page. The expected 2 are the entries of 30 and 100
        // days, which means a red row is printed as one filled item and not as one for each cell.
        const auto redRows = std::count_if(printout.pages[0].items.begin(), printout.pages[0].items.end(),
                                           [](const report::Item& item) { return item.fill == QColor(Qt::red); });
        QCOMPARE(redRows, 2);

        db::Query& list = window.Data.WAITINGLIST;
        // The edit goes through the window's own dataset, and edit works on the current record, so
        // the cursor must be on entry 4 first.
        QVERIFY(list.locate(QStringLiteral("WAITNUM"), {4}));
        list.edit();
        list.field(QStringLiteral("URGENT")).setText(QStringLiteral("yes"));
        list.field(QStringLiteral("DIAGNOSIS")).setValue(QStringLiteral("Back"));
        QVERIFY(list.post());
        // Reopening the query would by itself lose the current record, so the entry number is read
        // again afterwards.
        QVERIFY(window.Data.CommitAndReopen());
        QCOMPARE(list.field(QStringLiteral("WAITNUM")).asInteger(), 4);  // back on the same entry
        QCOMPARE(p.value(QStringLiteral("select urgent || diagnosis from waitlist where waitnum = 4")).toString(),
                 QStringLiteral("0Back"));
        // A new entry starts today and not urgent; it keeps its place after the post.
        list.append();
        list.field(QStringLiteral("SURNAME")).setValue(QStringLiteral("Fresh"));
        QVERIFY(list.post());
        QVERIFY(window.Data.CommitAndReopen());
        // The test does not know the new entry's number, so the surname shows whether the cursor
        // came back to it.
        QCOMPARE(list.field(QStringLiteral("SURNAME")).asString(), QStringLiteral("Fresh"));
        // The text is the urgent flag followed by the days since the entry's date: "0" and 0 give
        // "00".
        QCOMPARE(p.value(QStringLiteral("select urgent || (current_date - dat_) from waitlist where surname = 'Fresh'"))
                     .toString(),
                 QStringLiteral("00"));
    }

    // The diary list prints a resource's day by the times its appointments
    // start, whatever way each time was written.
    void diaryListOrder_data()
    {
        // Both columns hold start times exactly as they stand in the table, and the report prints
        // them unchanged, so the same texts serve to find them on the page.
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        // Compared as text, "1:00:00 PM" would come before "9:05:00"; the order is right only if
        // the times are read as 13:00 and 9:05.
        QTest::newRow("afternoon after morning") << "9:05:00" << "1:00:00 PM";
        QTest::newRow("one digit hour") << "9:05:00 AM" << "10:00:00";
        QTest::newRow("stored against twelve-hour") << "11:30:00" << "12:15 PM";
        QTest::newRow("fraction of a second") << "08:00:00.0000" << "08:30:00";
        QTest::newRow("dots") << "17.45" << "18:00:00";
        // 12:00 AM is 00:00, so it comes half an hour before 00:30:00, although its text would
        // sort after it.
        QTest::newRow("midnight") << "12:00 AM" << "00:30:00";
        // A start that is no time goes to the end, even behind an appointment at 23:00.
        QTest::newRow("unreadable last") << "23:00:00" << "later on";
    }
    void diaryListOrder()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        // The later appointment is written first, so a list in the order of writing fails. Bob's
        // at 07:00 on the same day would show up if the report ignored the resource.
        ListsPractice p({onMonday(2, later), onMonday(1, earlier),
                         appointment(3, 2, QStringLiteral("'2024-03-04'"), QStringLiteral("07:00:00"))});
        ScriptedDialogs dialogs;
        TDiaryReport list(DataModule2->IBDatabase1);
        // Resource and date are set before Prepare, which builds the pages from them.
        list.ReportResourceId = 1;
        list.ReportDate = Monday;
        const QStringList texts = list.Prepare().allTexts();
        // The test for >= 0 is needed because a missing text has index -1, which would count as
        // coming before the other. If the later text is missing, the comparison fails by itself. A
        // failure prints the whole page's texts.
        QVERIFY2(texts.indexOf(earlier) >= 0 && texts.indexOf(earlier) < texts.indexOf(later), qPrintable(texts.join('|')));
        QVERIFY(!texts.contains(QStringLiteral("07:00:00")));  // Bob's
    }

    // A large notes area makes each appointment's band tall enough for every
    // line of its text; otherwise it keeps to one line.
    void diaryListNotesArea()
    {
        // The update has no condition, so both appointments get a subject of two lines, and "0123"
        // on the page can be counted as the second line.
        ListsPractice p({onMonday(1, QStringLiteral("09:00:00")), onMonday(2, QStringLiteral("10:00:00")),
                         QStringLiteral("update diarytwo set subject = '1001 John Smith' || ascii_char(10) || '0123'")});
        ScriptedDialogs dialogs;
        TDiaryReport list(DataModule2->IBDatabase1);
        list.ReportResourceId = 1;
        list.ReportDate = Monday;
        // Returns how often the second line was printed and how far apart the two appointments
        // start on the page. The distance between their times is the height of one band.
        const auto printed = [&](bool large) {
            list.LargeNotesArea = large;
            const report::Document document = list.Prepare();
            return std::pair(document.allTexts().count(QStringLiteral("0123")),
                             document.findText(QStringLiteral("10:00:00"))->item.rect.top() -
                                 document.findText(QStringLiteral("09:00:00"))->item.rect.top());
        };
        const auto [smallLines, smallStep] = printed(false);
        const auto [largeLines, largeStep] = printed(true);
        QCOMPARE(smallLines, 0);
        // One second line for each of the two appointments.
        QCOMPARE(largeLines, 2);
        // Comparing the two heights with each other keeps the check independent of font and page
        // measurements.
        QVERIFY2(largeStep > 4 * smallStep, qPrintable(QStringLiteral("%1 %2").arg(largeStep).arg(smallStep)));
    }

    // The card lists the client's appointments from today on in the order
    // they come, under the practice's and the client's addresses.
    void appointmentCard()
    {
        // Dates are relative to the database's current date because the card starts from today.
        // Appointments 2 and 3 share a day and are written in the wrong order, 4 was yesterday and
        // 5 belongs to another client, so 3, 2, 1 should remain.
        ListsPractice p({appointment(1, 1, QStringLiteral("current_date + 9"), QStringLiteral("09:00:00"), 1001),
                         appointment(2, 2, QStringLiteral("current_date + 2"), QStringLiteral("1:00:00 PM"), 1001),
                         appointment(3, 1, QStringLiteral("current_date + 2"), QStringLiteral("9:05:00"), 1001),
                         appointment(4, 1, QStringLiteral("current_date - 1"), QStringLiteral("08:00:00"), 1001),
                         appointment(5, 1, QStringLiteral("current_date + 1"), QStringLiteral("08:00:00"), 1002)});
        ScriptedDialogs dialogs;
        TfrmAppcard card(DataModule2->IBDatabase1);
        card.CardAccount = 1001;
        const QStringList texts = card.Prepare().texts(0);
        // This is the last column heading, so the lines start with the next text, three texts to a
        // line: date, time and resource.
        const int header = texts.indexOf(QStringLiteral("Clinician/Location"));
        QVERIFY(header > 0);
        const QString in2 = ui::formatDate(QDate::currentDate().addDays(2));
        const QString in9 = ui::formatDate(QDate::currentDate().addDays(9));
        QCOMPARE(texts.mid(header + 1, 9), (QStringList{in2, "9:05:00", "Ann", in2, "1:00:00 PM", "Bob", in9, "09:00:00", "Ann"}));
        // The seed leaves the second practice address line unset, and High St is followed directly
        // by Leeds: an unset line prints no text. The same holds for the client's address.
        QCOMPARE(texts.mid(0, 9), (QStringList{"Kestrel Physio", "1 High St", "Leeds", "LS1 1AA", "Mr John Smith",
                                               "2 Low Rd", "LS2 2BB",
                                               "Appointments have been made for you on the following dates and times.",
                                               "Date"}));
        QVERIFY(texts.last().startsWith(QStringLiteral("Printed on ") + ui::formatDate(QDate::currentDate()) + " at "));

        // Nothing to come: the addresses and no lines; no title: no blank before the name.
        card.CardAccount = 1003;
        // The same card object is prepared again, so lines of the previous client that were kept
        // would show up here.
        const QStringList none = card.Prepare().texts(0);
        QCOMPARE(none.mid(4, 1), QStringList{"No Birthday"});
        // The heading is the last text but one: only the line with the time of printing follows
        // it, so there are no appointment lines.
        QCOMPARE(none.indexOf(QStringLiteral("Clinician/Location")), none.size() - 2);
    }

    // The window is tried under two parents, a plain widget and a diary, because the parent
    // decides whether a date can be selected.
    void appointmentHistory()
    {
        ListsPractice p({onMonday(1, QStringLiteral("09:00:00")), onMonday(2, QStringLiteral("10:00:00")),
                         appointment(3, 1, QStringLiteral("'2024-03-11'"), QStringLiteral("09:00:00"), 1001)});
        ScriptedDialogs dialogs;
        // From the client search: nothing to select in a diary.
        {
            QWidget search;
            TfrmAppointmentHistory history(&search);
            history.HistoryAccount = 1001;
            // Called directly because the window is not shown here; the account has to be set
            // first, as the header and the rows follow from it.
            history.FormActivate();
            QCOMPARE(history.Header->text(), QStringLiteral("Appointment history for Mr John Smith"));
            QCOMPARE(history.Grid->footerText(QStringLiteral("ACTIVITYID")), QStringLiteral("Count is 3"));
            QVERIFY(!history.SelectDateButton->isEnabled());
            history.HistoryAccount = 1002;
            history.FormActivate();
            QCOMPARE(history.Header->text(), QStringLiteral("No appoinments have been found"));
            QVERIFY(!history.IBQuery1.isOpen());
        }
        // From the diary: the chosen appointment's day shows behind it.
        TWPDiary diary;
        // The diary lives on the stack, so it must not delete itself when closed.
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        // The diary starts a week before appointment 3, so showing 11 March afterwards proves that
        // it was moved.
        diary.monthcalendar1->setSelectedDate(Monday);
        TfrmAppointmentHistory history(&diary);
        history.HistoryAccount = 1001;
        history.show();
        QVERIFY(history.SelectDateButton->isEnabled());
        QVERIFY(history.IBQuery1.locate(QStringLiteral("ACTIVITYID"), {3}));
        history.SelectDateClick();
        QCOMPARE(diary.CalendarDate(), QDate(2024, 3, 11));
        // The planner tags its items with the activity number; finding 3 shows that the day's
        // appointments were loaded and not only the calendar changed.
        QVERIFY(diary.Planner1->model().findItemByTag(3));
        history.reject();
    }

    // The window is kept for the window it is opened from: each opening
    // shows its own client alone and a closed one holds nothing; opened from
    // another window it is made anew, doing what that window lets it.
    void appointmentHistoryKeptForItsOwner()
    {
        ListsPractice p({onMonday(1, QStringLiteral("09:00:00")), onMonday(2, QStringLiteral("10:00:00"))});
        ScriptedDialogs dialogs;
        ModalDrivers drivers;
        TfrmAppointmentHistory* shown = nullptr;
        QStringList seen;
        // Runs while the history window is open, notes what the user would see and closes it;
        // without the accept the call that opened the window would not return. The notes are
        // needed because the window is emptied once it is closed.
        drivers.on(QStringLiteral("TfrmAppointmentHistory"), [&](QDialog& d) {
            shown = static_cast<TfrmAppointmentHistory*>(&d);
            seen << QStringList{shown->Header->text(), shown->Grid->footerText(QStringLiteral("ACTIVITYID")),
                                shown->SelectDateButton->isEnabled() ? QStringLiteral("select") : QStringLiteral("-")}
                        .join(u'|');
            d.accept();
        });
        QWidget search;
        OpenAppointmentHistory(1001, &search);
        // A QPointer turns null when its object is deleted, which lets the test tell a window that
        // was kept from one that was replaced.
        const QPointer<TfrmAppointmentHistory> first = shown;
        QVERIFY(first->Header->text().isEmpty());
        QVERIFY(!first->IBQuery1.isOpen());
        OpenAppointmentHistory(1002, &search);
        // Same owner, same window: only the client shown has changed.
        QCOMPARE(shown, first.data());
        TWPDiary diary;
        diary.setAttribute(Qt::WA_DeleteOnClose, false);
        OpenAppointmentHistory(1001, &diary);
        // Opening from the diary must have deleted the window that belonged to the search.
        QVERIFY(!first);
        // One note for each opening, as header, count and button. The second has an empty count
        // because client 1002 has no appointments.
        QCOMPARE(seen, (QStringList{"Appointment history for Mr John Smith|Count is 2|-", "No appoinments have been found||-",
                                    "Appointment history for Mr John Smith|Count is 2|select"}));
    }

    void diaryStatistics()
    {
        // Appointment 3 has a null colour and 4 an empty one; 5 lies on the next day, outside the
        // range chosen below.
        ListsPractice p({onMonday(1, QStringLiteral("09:00:00"), QStringLiteral("clRed")),
                         onMonday(2, QStringLiteral("10:00:00"), QStringLiteral("clRed")),
                         onMonday(3, QStringLiteral("11:00:00")), onMonday(4, QStringLiteral("12:00:00"), QString("")),
                         appointment(5, 1, QStringLiteral("'2024-03-05'"), QStringLiteral("09:00:00"), 0, "clBlue")});
        ScriptedDialogs dialogs;
        TfrmDiaryStatistics statistics;
        // Start and end are the same day, so the four appointments are counted only if the range
        // includes both ends.
        statistics.StartDate->setDate(Monday);
        statistics.EndDate->setDate(Monday);
        statistics.FetchClick();
        // Null and empty colours fall into one row with no text, counted 2 below, instead of two
        // rows of 1.
        QCOMPARE(gridColumn(*statistics.Grid, QStringLiteral("SHOWTIMEAS")), (QStringList{"", "clRed"}));
        QCOMPARE(gridColumn(*statistics.Grid, QStringLiteral("APPOINTMENTS")), (QStringList{"2", "2"}));
        QCOMPARE(statistics.Grid->footerText(QStringLiteral("APPOINTMENTS")), QStringLiteral("4"));
        // Only the start moves, to 5 March, which leaves the end a day before it.
        statistics.StartDate->setDate(Monday.addDays(1));
        dialogs.expect(BoxKind::Info, "The start date is after the end date");
        statistics.FetchClick();
    }

    // A client born on 29 February is a February birthday; one without a
    // date of birth is nobody's; a month without birthdays lists nobody.
    void birthdays_data()
    {
        // The month is also the id of its button, 1 to 12 as QDate counts them.
        QTest::addColumn<int>("month");
        QTest::addColumn<QStringList>("surnames");
        QTest::newRow("leap day") << 2 << QStringList{"Smith"};
        QTest::newRow("March") << 3 << QStringList{"Smyth"};
        QTest::newRow("nobody") << 7 << QStringList{};
    }
    void birthdays()
    {
        QFETCH(int, month);
        QFETCH(QStringList, surnames);
        ListsPractice p;
        ScriptedDialogs dialogs;
        TfrmBirthdays window;
        // The window opens on the current month, before anything is chosen.
        QCOMPARE(window.Month->checkedId(), QDate::currentDate().month());
        window.Month->button(month)->click();
        QCOMPARE(gridColumn(*window.Grid, QStringLiteral("SURNAME")), surnames);
        QCOMPARE(window.Grid->footerText(QStringLiteral("DOB")), QStringLiteral("Count is %1").arg(surnames.size()));
        // A name that would put the export outside the documents folder is refused.
        dialogs.expectInput(TextMatch::startsWith(QStringLiteral("Enter file name here")), QStringLiteral("..\\birthdays"));
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("Please enter a file name without a folder")));
        window.ExportClick();
    }

    // The to-dos due by today, or every one in date order.
    void toDos()
    {
        // Written latest first, so that date order cannot come from the order in the table.
        ListsPractice p({QStringLiteral("insert into todo (todonum, datetotdo, whattodo) values (1, current_date + 3, 'Later')"),
                         QStringLiteral("insert into todo (todonum, datetotdo, whattodo) values (2, current_date, 'Today')"),
                         QStringLiteral("insert into todo (todonum, datetotdo, whattodo) values (3, current_date - 9, 'Late')")});
        ScriptedDialogs dialogs;
        // Written before the window is made, because the check box takes its state from the
        // setting at that point.
        settings::UserSettings().writeBool(QStringLiteral("showtodo"), false);
        Tshowtodaystodos todos;
        QVERIFY(!todos.ShowAtStartup->isChecked());
        // Today's and the overdue one; the to-do three days ahead is held back until all are asked
        // for.
        QCOMPARE(gridColumn(*todos.Grid, QStringLiteral("WHATTODO")).size(), 2);
        todos.ShowAll->setChecked(true);
        QCOMPARE(gridColumn(*todos.Grid, QStringLiteral("WHATTODO")), (QStringList{"Late", "Today", "Later"}));
        todos.ShowAtStartup->setChecked(true);
        // Read through a fresh settings object, which shows that ticking the box stored the choice
        // at once, with no closing of the window.
        QVERIFY(settings::UserSettings().readBool(QStringLiteral("showtodo")));
    }

    // A quick booking: written in the diary's own time form, and at once on
    // screen in this station's open diary and in another station's.
    void quickEntryIsSeenByEveryDiary()
    {
        ListsPractice p;
        ScriptedDialogs dialogs;
        settings::UserSettings key;
        // A slot of 30 minutes is what turns the start of 10:00 into a finish of 10:30 further
        // down.
        key.writeInt(QStringLiteral("Diary Interval"), 30);
        // Another station, listening under its own name.
        key.writeString(QStringLiteral("ComputerName"), QStringLiteral("ROOM2"));
        TWPDiary other(DataModule2->IBDatabase1);
        other.setAttribute(Qt::WA_DeleteOnClose, false);
        other.monthcalendar1->setSelectedDate(Monday);
        // This station, with its diary open on the same day.
        key.writeString(QStringLiteral("ComputerName"), QStringLiteral("DESK"));
        // A failing QVERIFY or QCOMPARE returns from the test at once; the guard still removes
        // both settings then, so later tests do not inherit them.
        const auto forget = qScopeGuard([] {
            settings::UserSettings().deleteValue(QStringLiteral("ComputerName"));
            settings::UserSettings().deleteValue(QStringLiteral("Diary Interval"));
        });
        // The commands are attached to the main window before the diary is opened through it, as
        // in the program, and the window is then found in DiaryWindow.
        diary::attachCommands(*mainform);
        diary::OpenDiary(*mainform);
        auto* own = qobject_cast<TWPDiary*>(mainform->DiaryWindow);
        QVERIFY(own);
        own->monthcalendar1->setSelectedDate(Monday);
        // Created after the day was chosen, so reloads caused by that choice are not counted.
        QSignalSpy ownReloads(own, &TWPDiary::reloaded);

        TfrmAppEntry entry;
        entry.AppointmentAccount = 1001;
        entry.AppointmentSubject = QStringLiteral("John Smith 0123");
        entry.Calendar->setSelectedDate(Monday);
        // Setting the start moves the finish along by the stored slot length, so the finish is not
        // set here.
        entry.StartTime->setTime(QTime(10, 0));
        QCOMPARE(entry.FinishTime->time(), QTime(10, 30));
        entry.SaveClick();
        QCOMPARE(entry.result(), int(QDialog::Accepted));
        const int id = entry.SavedActivityId;
        QCOMPARE(id, p.value(QStringLiteral("select max(activityid) from diarytwo")).toInt());
        // The table holds only this booking, so no condition is needed. The times are stored with
        // two-digit hours and with seconds; resource 1, icon 1 and clBlue come from the form, as
        // the test chose none of them.
        QCOMPARE(p.value(QStringLiteral("select account || '/' || resourceid || '/' || starttime || '/' || endtime || '/' "
                                        "|| iconindex || '/' || showtimeas || '/' || subject from diarytwo"))
                     .toString(),
                 QStringLiteral("1001/1/10:00:00/10:30:00/1/clBlue/John Smith 0123"));
        // Word of the booking reaches the diaries through the event loop, so the check is repeated
        // while events run until the item appears or the time runs out.
        QTRY_VERIFY(other.Planner1->model().findItemByTag(id));
        QCOMPARE(other.StatusText->text(), QStringLiteral("Appointment added by DESK"));
        QTRY_VERIFY(own->Planner1->model().findItemByTag(id));
        // At least one, since the number of reloads is not fixed.
        QVERIFY(ownReloads.count() >= 1);
        own->close();
    }

    // What the quick entry refuses keeps the form open with what was chosen.
    void quickEntryRefusals()
    {
        ListsPractice p;
        ScriptedDialogs dialogs;
        // Another test may have stored a slot length, and this one needs there to be none.
        settings::UserSettings().deleteValue(QStringLiteral("Diary Interval"));
        TfrmAppEntry entry;
        entry.AppointmentAccount = 1001;
        entry.Calendar->setSelectedDate(Monday);
        // No slot length stored: the finish follows the start, and that is no appointment.
        entry.StartTime->setTime(QTime(11, 15));
        QCOMPARE(entry.FinishTime->time(), QTime(11, 15));
        dialogs.expect(BoxKind::Info, "The finish time must be after the start time.");
        entry.SaveClick();
        // Equal times were refused above; now the finish lies 15 minutes before the start and gets
        // the same message.
        entry.FinishTime->setTime(QTime(11, 0));
        dialogs.expect(BoxKind::Info, "The finish time must be after the start time.");
        entry.SaveClick();
        // A save the database refuses leaves nothing behind.
        p.practice.exec(QStringLiteral("alter table diarytwo add constraint no_refused check (subject <> 'Refused')"));
        entry.AppointmentSubject = QStringLiteral("Refused");
        // The times are valid from here on, so the next refusal can only come from the constraint
        // on the subject.
        entry.FinishTime->setTime(QTime(12, 0));
        dialogs.expect(BoxKind::Info, TextMatch::startsWith(QStringLiteral("Operation violates CHECK constraint")));
        entry.SaveClick();
        // Still the value from before a dialog is accepted, so the refused save did not finish the
        // form, and neither a number nor a row was kept.
        QCOMPARE(entry.result(), 0);
        QCOMPARE(entry.SavedActivityId, 0);
        QCOMPARE(p.count(QStringLiteral("select count(*) from diarytwo")), 0);
        // The same form is saved again after the database error, which shows that the failed
        // attempt does not block the next one.
        entry.AppointmentSubject = QStringLiteral("John");
        entry.SaveClick();
        QCOMPARE(entry.result(), int(QDialog::Accepted));
        // The start of 11:15 was chosen before the three refusals and is still what gets stored.
        QCOMPARE(p.count(QStringLiteral("select count(*) from diarytwo where starttime = '11:15:00' and endtime = '12:00:00'")), 1);
    }
};

// Supplies the main function with a QApplication, which the windows need. The include after it
// brings in the moc output, required because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_MAIN(TestDiaryLists)
#include "tst_diarylists.moc"
