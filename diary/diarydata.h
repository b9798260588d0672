#pragma once

// What the diary window reads and writes: the resources, a day of every
// shown resource or a week of one, the blocked periods, the restricted
// appointment types, and the appointments it books, changes and removes.
// Plain of widgets, so each rule is tested on a practice without a window.

#include "diary/plannermodel.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// One diary resource (a column of the day view).
struct TResourceList {
    int ResourceId = 0;
    QString Caption;
    QString SecondCaption;
    int ListIndex = 0;
    bool Visible = false;  // works on the weekday of the date loaded for
    int TitleColour = 0;
    std::optional<int> DayBegin;  // minutes since midnight
    std::optional<int> DayEnd;
};

// What an item of the planner stands for.
enum class DiaryItemKind { Appointment = 0, BlockedPeriod = 1 };

// A restricted appointment type as the booking menu offers it.
struct RestrictedType {
    int Num = 0;
    QString Caption;
    int Days = 0;  // Sunday 1, Monday 2, ... Saturday 64
    int Start = 0;
    int End = 0;
    int Colour = 0;  // as stored; -1 shows as blue
    int Resource = 0;

    // Whether the type may be booked on a date's weekday.
    bool allowedOn(const QDate& date) const;
    // Whether a booking from `start` to `end` lies within its hours.
    bool fits(int start, int end) const { return start >= Start && end <= End; }
    // The colour a booking of this type gets.
    int bookingColour() const;
};

// The bit of a date's weekday in a type's DAYS (Sunday 1 .. Saturday 64).
int WeekdayBit(const QDate& date);
// The Monday of the week holding `date` (a Sunday belongs to the week
// that began the Monday before).
QDate MondayOf(const QDate& date);

// What the diary writes of one appointment.
struct AppointmentValues {
    int ActivityId = 0;
    int ResourceId = 0;
    QDate StartDate;
    QString Subject;
    int Account = 0;
    int Start = 0;  // minutes since midnight
    int End = 0;
    int IconIndex = 0;
    QString ShowTimeAs;  // a standard colour's identifier, or empty (null)
};

// The columns an update writes: only those the change concerns, so that a
// move leaves the notes, type, colour and everything else of the row alone.
enum AppointmentColumns {
    PlaceColumns = 1,   // RESOURCEID, STARTDATE, STARTTIME, ENDTIME
    TimeColumns = 2,    // STARTTIME, ENDTIME
    SubjectColumn = 4,  // SUBJECT
    AccountColumn = 8,  // ACCOUNT
    IconColumn = 16,    // ICONINDEX
    ColourColumn = 32,  // SHOWTIMEAS
};

// An appointment that is no longer in the diary (removed at another station).
class AppointmentGone : public std::runtime_error {
public:
    AppointmentGone() : std::runtime_error("appointment gone") {}
};

class DiaryData {
public:
    explicit DiaryData(db::Connection& connection);
    ~DiaryData();
    DiaryData(const DiaryData&) = delete;
    DiaryData& operator=(const DiaryData&) = delete;

    db::Connection& connection() const { return connection_; }

    // ---- reading
    // Every resource in RESORDER order, visible when it works on `date`'s
    // weekday. Throws a database error.
    std::vector<TResourceList> LoadResources(const QDate& date);
    // The appointments of `date` in the model's columns (matched by the
    // RESOURCEID each column carries) and the blocked periods of the shown
    // resources; a period running over several days sits in the header.
    // An error on one row is reported and the load goes on.
    void LoadDay(planner::PlannerModel& model, const QDate& date, planner::CaptionType captionType,
                 const std::function<void(const QString&)>& report);
    // One resource's week from `monday`, a column a day, with its blocked
    // periods in every day they cover.
    void LoadWeek(planner::PlannerModel& model, const QDate& monday, int resourceId,
                  planner::CaptionType captionType, const std::function<void(const QString&)>& report);
    // The types bookable in a resource's column (its own and those of all
    // resources), in the order they come.
    std::vector<RestrictedType> RestrictedTypes(int resourceId);
    // The account of an appointment as stored now (0 for none or no row).
    int FetchPatAccount(int activityId);

    // ---- writing: each in its own transaction, committed, or rolled back
    // and thrown on.
    // Takes the number from ACTIVITYIDGEN into values.ActivityId and inserts.
    void InsertAppointment(AppointmentValues& values);
    // Writes the `columns` of the row; throws AppointmentGone when no row
    // has that number.
    void UpdateAppointment(const AppointmentValues& values, int columns);
    void DeleteAppointment(int activityId);
    void DeleteAvailability(int resnum);
    // Stores a resource's VISIBLE flag.
    void SetResourceVisible(const TResourceList& resource, bool visible);

    // The diary's client search: clients whose surname starts with `prefix`
    // (without regard to case).
    db::Query PatSearch;
    void SearchClients(const QString& prefix);

    // The columns of the day view for the visible resources, their active
    // rows from each resource's day begin to its day end.
    static QList<planner::Column> ResourceColumns(const std::vector<TResourceList>& resources,
                                                  const planner::PlannerModel& model);
    // The seven day columns of the week from `monday`.
    static QList<planner::Column> WeekColumns(const QDate& monday);

private:
    // Runs `work` in UpdateTransaction and commits; rolls back and throws on.
    void write(const std::function<void()>& work);
    // Opens `appointments` and adds each row in its column (none: skipped).
    void addAppointments(planner::PlannerModel& model, db::Query& appointments, planner::CaptionType captionType,
                         const std::function<int(const db::Query&)>& columnOf,
                         const std::function<void(const QString&)>& report);
    void addBlockedPeriods(db::Query& periods, const std::function<void(db::Query&)>& place,
                           const std::function<void(const QString&)>& report);

    db::Connection& connection_;
    db::Transaction ReadTransaction;
    db::Transaction UpdateTransaction;
    db::Transaction searchtransaction;
    db::Query tblresources;
    db::Query tblactivities;
    db::Query weekactivities;
    db::Query DSAVAILABILITY;
    db::Query weekavailability;
    db::Query RestrictApts;
    db::Query activityid;
    db::Query addappointment;
    db::Query DeleteAppointmentQuery;
    db::Query DELETEAvailability;
    db::Query modifyresource;
    db::Query fetchaccount;
};
