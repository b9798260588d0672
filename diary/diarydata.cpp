/*
 * Reads the diary's tables into planner items and columns, and writes appointment changes back. A
 * load opens a query, turns each row into an item and adds it to the model at the column worked
 * out for it, while every write runs through write() as one transaction. Items carry the keys the
 * writes need: tag is the ACTIVITYID or RESNUM, and object the account of an appointment. Day
 * columns carry the RESOURCEID in object, so the model must have its columns before a day is
 * loaded. Times are handled as minutes of the day.
 */
#include "diary/diarydata.h"

#include "diary/diarytime.h"
#include "diary/stcolors.h"

#include <QLocale>
#include <QScopeGuard>

namespace {

// The columns the planner needs of an appointment.
const QString AppointmentColumnsRead = QStringLiteral(
    "select ACTIVITYID, RESOURCEID, STARTDATE, STARTTIME, ENDTIME, ICONINDEX, SUBJECT, ACCOUNT, SHOWTIMEAS from DIARYTWO ");

// SUBJECT holds at most this many characters.
constexpr int SubjectLength = 257;

// Runs a function over every row of an open dataset; an error on one row is
// reported and the next row follows.
void forEachRow(db::Query& query, const std::function<void(db::Query&)>& each,
                const std::function<void(const QString&)>& report)
{
    for (query.first(); !query.eof(); query.next()) {
        // Only the work on the row is guarded. An error from first or next ends the loop and goes
        // to the caller: addBlockedPeriods reports it, addAppointments lets it pass on.
        try {
            each(query);
        } catch (const std::exception& e) {
            report(QString::fromUtf8(e.what()));
        }
    }
}

int intOf(const db::Query& row, const char* name, int fallback = 0)
{
    const db::Field& field = row.field(QLatin1String(name));
    return field.isNull() ? fallback : int(field.asInteger());
}

// Keeps "no time" apart from midnight, so a caller can read a missing start as 0 and a missing end
// as the end of the day.
std::optional<int> minutesOf(const db::Query& row, const char* name)
{
    const db::Field& field = row.field(QLatin1String(name));
    if (field.isNull())
        return std::nullopt;
    return diarytime::fromTime(field.asTime());
}

// A blocked period as a red item that can only be deleted, holding the part
// of `day` it covers: from its start time on its first day to its end time
// on its last.
planner::Item blockedItem(const db::Query& row, int column, const QDate& day, const QDate& from, const QDate& to)
{
    planner::Item it;
    it.kind = int(DiaryItemKind::BlockedPeriod);
    // RESNUM is what DeleteAvailability takes. An appointment's tag is an ACTIVITYID instead, so
    // check kind before using a tag as a key.
    it.tag = intOf(row, "RESNUM");
    it.column = column;
    it.colour = Qt::red;
    it.captionType = planner::CaptionType::None;
    it.captionText = QStringLiteral("Here and there");
    it.text = row.field(QStringLiteral("REASON")).asString();
    it.movable = it.sizable = it.editable = false;
    // A period from the 3rd at 14:00 to the 5th at 10:00 gives 840 to the day's end on the 3rd,
    // the whole day on the 4th, and 0 to 600 on the 5th. A missing time counts as the start or end
    // of the day.
    it.start = day == from ? minutesOf(row, "STARTTIME").value_or(0) : 0;
    it.end = day == to ? minutesOf(row, "ENDTIME").value_or(diarytime::MinutesPerDay) : diarytime::MinutesPerDay;
    return it;
}

// The fields of an appointment row, found once for a whole load.
struct AppointmentFields {
    // Holds references, not values: it must be built after the query is opened and used only while
    // it stays open. Reading through them gives the row the query stands on.
    explicit AppointmentFields(const db::Query& rows)
        : id(rows.field(QStringLiteral("ACTIVITYID"))),
          start(rows.field(QStringLiteral("STARTTIME"))),
          end(rows.field(QStringLiteral("ENDTIME"))),
          icon(rows.field(QStringLiteral("ICONINDEX"))),
          subject(rows.field(QStringLiteral("SUBJECT"))),
          account(rows.field(QStringLiteral("ACCOUNT"))),
          colour(rows.field(QStringLiteral("SHOWTIMEAS")))
    {
    }
    const db::Field &id, &start, &end, &icon, &subject, &account, &colour;
};

int intOf(const db::Field& field, int fallback = 0) { return field.isNull() ? fallback : int(field.asInteger()); }

// The current row of an appointment as the planner shows it.
planner::Item appointmentItem(const AppointmentFields& row, int column, planner::CaptionType captionType,
                              const planner::PlannerModel& model)
{
    planner::Item it;
    it.kind = int(DiaryItemKind::Appointment);
    it.tag = intOf(row.id);
    it.column = column;
    // A time that cannot be read puts the item at the top of the day, one
    // slot long, where it can be seen and mended.
    it.start = diarytime::fromText(row.start.asString()).value_or(model.rowStart(0));
    // Counts from the start just settled, so a good start with an unreadable end still shows: 540
    // with an interval of 15 ends at 555.
    it.end = diarytime::fromText(row.end.asString()).value_or(it.start + model.interval());
    it.image = intOf(row.icon, 2);
    it.captionType = captionType;
    it.text = row.subject.asString().trimmed();
    // The other caption types leave captionText empty.
    if (captionType == planner::CaptionType::Text || captionType == planner::CaptionType::TimeText)
        it.captionText = it.text;
    it.object = intOf(row.account);
    // An identifier that matches no standard colour leaves the item's default track colour.
    if (const auto colour = colours::standardByIdentifier(row.colour.asString()))
        it.trackColour = colours::toQColor(*colour);
    return it;
}

}  // namespace

bool RestrictedType::allowedOn(const QDate& date) const { return (Days & WeekdayBit(date)) != 0; }

// -1 is what RestrictedTypes stores when COLOUR is null.
int RestrictedType::bookingColour() const { return Colour == -1 ? colours::clBlue : Colour; }

// Sunday is bit 1, Monday 2, Tuesday 4, up to Saturday 64, so Monday to Friday together make 62.
// Qt counts Sunday as 7, hence its own case.
int WeekdayBit(const QDate& date)
{
    const int day = date.dayOfWeek();  // Monday 1 .. Sunday 7
    return day == 7 ? 1 : 1 << day;
}

// Weeks run Monday to Sunday: a Wednesday (3) goes back 2 days and a Sunday (7) goes back 6, to
// the Monday before it.
QDate MondayOf(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

// Three transactions share the work: one for loads and look-ups, one for the writes and the
// generator, and one for the client search, whose result stays open between searches.
DiaryData::DiaryData(db::Connection& connection)
    : PatSearch(connection, &searchtransaction),
      connection_(connection),
      ReadTransaction(connection),
      UpdateTransaction(connection),
      searchtransaction(connection),
      tblresources(connection, &ReadTransaction),
      tblactivities(connection, &ReadTransaction),
      weekactivities(connection, &ReadTransaction),
      DSAVAILABILITY(connection, &ReadTransaction),
      weekavailability(connection, &ReadTransaction),
      RestrictApts(connection, &ReadTransaction),
      activityid(connection, &UpdateTransaction),
      addappointment(connection, &UpdateTransaction),
      DeleteAppointmentQuery(connection, &UpdateTransaction),
      DELETEAvailability(connection, &UpdateTransaction),
      modifyresource(connection, &UpdateTransaction),
      fetchaccount(connection, &ReadTransaction)
{
    // Reading never holds the shared transaction: committing that one would
    // close the main window's current client and lists. The diary's own is
    // read-only and read committed, so it sees every commit and can stay
    // open from one load to the next.
    for (db::Transaction* t : {&ReadTransaction, &searchtransaction})
        t->setReadOnly(true);
    tblresources.setSQL(QStringLiteral("select * from RESOURCES order by RESORDER"));
    // Both ends are included, so LoadDay passes the same date twice to get one day.
    tblactivities.setSQL(AppointmentColumnsRead + QStringLiteral("where STARTDATE between :DATE1 and :DATE2"));
    weekactivities.setSQL(AppointmentColumnsRead +
                          QStringLiteral("where RESOURCEID = :RESOURCE and STARTDATE between :DATE1 and :DATE2"));
    DSAVAILABILITY.setSQL(QStringLiteral("select * from RESOURCEAVAILABILITY where :DATE1 between THEDATE and ENDDATE"));
    // An overlap test: the period begins by Sunday and ends no earlier than Monday. It also finds
    // periods that began before the week or run on past it.
    weekavailability.setSQL(QStringLiteral(
        "select * from RESOURCEAVAILABILITY where RESOURCE = :RESOURCE and THEDATE <= :SUNDAY and ENDDATE >= :MONDAY"));
    // Rows with RESOURCE 0 come back for every resource, mixed with the resource's own in NUM
    // order.
    RestrictApts.setSQL(
        QStringLiteral("select * from RESTRICTAPT where RESOURCE = :RESOURCEID or RESOURCE = 0 order by NUM"));
    activityid.setSQL(QStringLiteral("select gen_id(ACTIVITYIDGEN, 1) from RDB$DATABASE"));
    addappointment.setSQL(QStringLiteral(
        "insert into DIARYTWO (ACTIVITYID, RESOURCEID, STARTDATE, SUBJECT, ACCOUNT, PRIVATE, PERCENTCOMPLETE, "
        "STARTTIME, ENDTIME, ICONINDEX, REMINDER, DONE, SHOWTIMEAS) values (:ACTIVITYID, :RESOURCEID, :STARTDATE, "
        ":SUBJECT, :ACCOUNT, 1, 100, :STARTTIME, :ENDTIME, :ICONINDEX, 0, 0, :SHOWTIMEAS)"));
    DeleteAppointmentQuery.setSQL(QStringLiteral("delete from DIARYTWO where ACTIVITYID = :ACTIVITYID"));
    DELETEAvailability.setSQL(QStringLiteral("delete from RESOURCEAVAILABILITY where RESNUM = :RESNUM"));
    modifyresource.setSQL(QStringLiteral("update RESOURCES set VISIBLE = :VISIBLE where RESOURCEID = :RESOURCE"));
    fetchaccount.setSQL(QStringLiteral("select ACCOUNT from DIARYTWO where ACTIVITYID = :ACTIVITYID"));
    PatSearch.setSQL(QStringLiteral("select ACCNUMBER, TITLE, FIRST, MIDDLE, SURNAME, ADD1, TEL1, IDCODE from PATPER "
                                    "where upper(SURNAME) starting with :SUR order by upper(SURNAME)"));
}

DiaryData::~DiaryData() = default;

// ---------------------------------------------------------------- reading

std::vector<TResourceList> DiaryData::LoadResources(const QDate& date)
{
    // Visibility is kept per weekday, so the list must be loaded again when the date changes. The
    // date must be valid: dayOfWeek is 0 for an invalid one, which would index before the array.
    static const char* const weekdays[] = {"MONVIS", "TUEVIS", "WEDVIS", "THUVIS", "FRIVIS", "SATVIS", "SUNVIS"};
    const QString visibleColumn = QLatin1String(weekdays[date.dayOfWeek() - 1]);
    std::vector<TResourceList> resources;
    try {
        tblresources.open();
        for (tblresources.first(); !tblresources.eof(); tblresources.next()) {
            TResourceList r;
            r.ResourceId = intOf(tblresources, "RESOURCEID");
            r.Caption = tblresources.field(QStringLiteral("CAPTION")).asString();
            r.SecondCaption = tblresources.field(QStringLiteral("RESOURCE2")).asString();
            // Taken before push_back, so it equals the entry's place in the returned vector,
            // hidden resources included.
            r.ListIndex = int(resources.size());
            r.Visible = tblresources.field(visibleColumn).asString() == QLatin1String("1");
            r.TitleColour = intOf(tblresources, "TITLECOLOUR", colours::clWhite);
            r.DayBegin = minutesOf(tblresources, "DAYBEGIN");
            r.DayEnd = minutesOf(tblresources, "DAYEND");
            resources.push_back(r);
        }
    } catch (...) {
        // Closed on failure too, so the next load does not start with the dataset still open.
        tblresources.close();
        throw;
    }
    tblresources.close();
    return resources;
}

void DiaryData::LoadDay(planner::PlannerModel& model, const QDate& date, planner::CaptionType captionType,
                        const std::function<void(const QString&)>& report)
{
    // Nothing here clears the model: items are added to those it already holds, so the caller
    // empties it first. The guard ends the update even when reading the appointments throws.
    model.beginUpdate();
    const auto release = qScopeGuard([&] { model.endUpdate(); });
    tblactivities.setParam(QStringLiteral("DATE1"), date);
    tblactivities.setParam(QStringLiteral("DATE2"), date);
    // Appointments of resources not shown this day stay off the grid.
    addAppointments(model, tblactivities, captionType,
                    [&](const db::Query& row) { return model.columnOfObject(intOf(row, "RESOURCEID")); }, report);

    DSAVAILABILITY.setParam(QStringLiteral("DATE1"), date);
    addBlockedPeriods(
        DSAVAILABILITY,
        [&](db::Query& row) {
            // Negative means the resource has no column this day; its blocked periods are left out
            // like its appointments.
            const int column = model.columnOfObject(intOf(row, "RESOURCE"));
            if (column < 0)
                return;
            const QDate from = row.field(QStringLiteral("THEDATE")).asDate();
            const QDate to = row.field(QStringLiteral("ENDDATE")).asDate();
            planner::Item it = blockedItem(row, column, date, from, to);
            // A period of several days sits in the header.
            it.inHeader = from < to;
            model.addItem(it);
        },
        report);
}

void DiaryData::LoadWeek(planner::PlannerModel& model, const QDate& monday, int resourceId,
                         planner::CaptionType captionType, const std::function<void(const QString&)>& report)
{
    model.beginUpdate();
    const auto release = qScopeGuard([&] { model.endUpdate(); });
    const QDate sunday = monday.addDays(6);
    weekactivities.setParam(QStringLiteral("RESOURCE"), resourceId);
    weekactivities.setParam(QStringLiteral("DATE1"), monday);
    weekactivities.setParam(QStringLiteral("DATE2"), sunday);
    // The column is the number of days from Monday, so a Thursday lands in column 3. This relies
    // on the seven columns WeekColumns builds for the same Monday.
    addAppointments(
        model, weekactivities, captionType,
        [&](const db::Query& row) { return int(monday.daysTo(row.field(QStringLiteral("STARTDATE")).asDate())); },
        report);

    // Each blocked period in every day of the week it covers, from its start
    // time on its first day to its end time on its last.
    weekavailability.setParam(QStringLiteral("RESOURCE"), resourceId);
    weekavailability.setParam(QStringLiteral("MONDAY"), monday);
    weekavailability.setParam(QStringLiteral("SUNDAY"), sunday);
    addBlockedPeriods(
        weekavailability,
        [&](db::Query& row) {
            const QDate from = row.field(QStringLiteral("THEDATE")).asDate();
            const QDate to = row.field(QStringLiteral("ENDDATE")).asDate();
            if (!from.isValid() || !to.isValid())
                return;
            // Clipped to the week: a period from the Friday before to this Wednesday fills columns
            // 0 to 2. blockedItem still gets the unclipped from and to, so that Monday starts at
            // midnight and not at Friday's start time.
            for (QDate day = std::max(from, monday); day <= std::min(to, sunday); day = day.addDays(1))
                model.addItem(blockedItem(row, int(monday.daysTo(day)), day, from, to));
        },
        report);
}

void DiaryData::addAppointments(planner::PlannerModel& model, db::Query& appointments,
                                planner::CaptionType captionType, const std::function<int(const db::Query&)>& columnOf,
                                const std::function<void(const QString&)>& report)
{
    appointments.open();
    // Built once here, after open, so the fields are not looked up by name again for every row.
    const AppointmentFields fields(appointments);
    forEachRow(
        appointments,
        [&](db::Query& row) {
            // The one place that decides what is shown: a column below 0 or past the last drops
            // the appointment without a report.
            const int column = columnOf(row);
            if (column >= 0 && column < model.columnCount())
                model.addItem(appointmentItem(fields, column, captionType, model));
        },
        report);
    appointments.close();
}

void DiaryData::addBlockedPeriods(db::Query& periods, const std::function<void(db::Query&)>& place,
                                  const std::function<void(const QString&)>& report)
{
    // A failure here is told and the diary goes on without the periods.
    try {
        periods.open();
        forEachRow(periods, place, report);
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    }
    // Reached after success and failure alike. Items placed before an error stay in the model.
    periods.close();
}

std::vector<RestrictedType> DiaryData::RestrictedTypes(int resourceId)
{
    std::vector<RestrictedType> types;
    RestrictApts.setParam(QStringLiteral("RESOURCEID"), resourceId);
    RestrictApts.open();
    for (RestrictApts.first(); !RestrictApts.eof(); RestrictApts.next()) {
        RestrictedType t;
        t.Num = intOf(RestrictApts, "NUM");
        t.Caption = RestrictApts.field(QStringLiteral("CAPTION")).asString();
        t.Days = intOf(RestrictApts, "DAYS");
        // A type without times applies to the whole day.
        t.Start = minutesOf(RestrictApts, "STARTTIME").value_or(0);
        t.End = minutesOf(RestrictApts, "ENDTIME").value_or(diarytime::MinutesPerDay);
        t.Colour = intOf(RestrictApts, "COLOUR", -1);
        t.Resource = intOf(RestrictApts, "RESOURCE");
        types.push_back(t);
    }
    RestrictApts.close();
    return types;
}

int DiaryData::FetchPatAccount(int activityId)
{
    fetchaccount.setParam(QStringLiteral("ACTIVITYID"), activityId);
    fetchaccount.open();
    // 0 stands both for an appointment that no longer exists and for one without an account;
    // callers cannot tell the two apart.
    const int account = fetchaccount.isEmpty() ? 0 : intOf(fetchaccount, "ACCOUNT");
    fetchaccount.close();
    return account;
}

void DiaryData::SearchClients(const QString& prefix)
{
    // The query compares against upper(SURNAME), so the prefix has to be upper case as well. The
    // result is left open for the caller to read.
    PatSearch.setParam(QStringLiteral("SUR"), prefix.toUpper());
    if (PatSearch.isOpen())
        PatSearch.reopen();
    else
        PatSearch.open();
}

// ---------------------------------------------------------------- writing

void DiaryData::write(const std::function<void()>& work)
{
    db::TransactionScope scope(UpdateTransaction);  // a failure rolls back and is thrown on
    work();
    // Reached only when work returns, so a throw inside it, such as AppointmentGone, undoes what
    // it had executed.
    scope.commit();
}

namespace {

// Serves both the full insert and the partial updates. The subject is trimmed before it is cut to
// SubjectLength, so outer spaces do not use up room. Times are written as text, the form
// appointmentItem reads back, and an empty ShowTimeAs goes as an empty QVariant, not an empty
// string.
void setAppointmentParams(db::Query& q, const AppointmentValues& v)
{
    // Each statement names only the columns it writes.
    const QStringList names = q.paramNames();
    const auto set = [&](const char* name, const QVariant& value) {
        if (names.contains(QLatin1String(name)))
            q.setParam(QLatin1String(name), value);
    };
    set("ACTIVITYID", v.ActivityId);
    set("RESOURCEID", v.ResourceId);
    set("STARTDATE", v.StartDate);
    set("SUBJECT", v.Subject.trimmed().left(SubjectLength));
    set("ACCOUNT", v.Account);
    set("STARTTIME", diarytime::toText(v.Start));
    set("ENDTIME", diarytime::toText(v.End));
    set("ICONINDEX", v.IconIndex);
    set("SHOWTIMEAS", v.ShowTimeAs.isEmpty() ? QVariant() : QVariant(v.ShowTimeAs));
}

}  // namespace

// Fills values.ActivityId, which is how the caller learns the new key. The number is drawn before
// the insert, so after a failure values holds an id that has no row.
void DiaryData::InsertAppointment(AppointmentValues& values)
{
    write([&] {
        activityid.open();
        values.ActivityId = int(activityid.fieldAt(0).asInteger());
        activityid.close();
        setAppointmentParams(addappointment, values);
        addappointment.execSQL();
    });
}

// columns is a set of flags, and only the columns they name are written, so another station's
// change to the rest of the row survives. PlaceColumns with IconColumn, for example, writes
// RESOURCEID, STARTDATE, STARTTIME, ENDTIME and ICONINDEX.
void DiaryData::UpdateAppointment(const AppointmentValues& values, int columns)
{
    QStringList sets;
    if (columns & PlaceColumns)
        sets << QStringLiteral("RESOURCEID = :RESOURCEID") << QStringLiteral("STARTDATE = :STARTDATE");
    // A change of place writes the times as well. Testing both flags at once keeps the pair from
    // being listed twice when both are set.
    if (columns & (PlaceColumns | TimeColumns))
        sets << QStringLiteral("STARTTIME = :STARTTIME") << QStringLiteral("ENDTIME = :ENDTIME");
    if (columns & SubjectColumn)
        sets << QStringLiteral("SUBJECT = :SUBJECT");
    if (columns & AccountColumn)
        sets << QStringLiteral("ACCOUNT = :ACCOUNT");
    if (columns & IconColumn)
        sets << QStringLiteral("ICONINDEX = :ICONINDEX");
    if (columns & ColourColumn)
        sets << QStringLiteral("SHOWTIMEAS = :SHOWTIMEAS");
    // Without a flag there is no valid statement to build, so nothing is written and a vanished
    // appointment goes unnoticed.
    if (sets.isEmpty())
        return;
    // Built for each call because its text depends on the flags.
    db::Query modifyappointment(connection_, &UpdateTransaction);
    modifyappointment.setSQL(QStringLiteral("update DIARYTWO set ") + sets.join(QStringLiteral(", ")) +
                             QStringLiteral(" where ACTIVITYID = :ACTIVITYID"));
    write([&] {
        setAppointmentParams(modifyappointment, values);
        modifyappointment.execSQL();
        // No row matched, so the appointment has been deleted in the meantime. An update of
        // nothing is no error to the database; the throw is what tells the caller.
        if (modifyappointment.rowsAffected() == 0)
            throw AppointmentGone();
    });
}

// Unlike an update, deleting a row that is already gone passes quietly, since the outcome is the
// same.
void DiaryData::DeleteAppointment(int activityId)
{
    write([&] {
        DeleteAppointmentQuery.setParam(QStringLiteral("ACTIVITYID"), activityId);
        DeleteAppointmentQuery.execSQL();
    });
}

// One row can stand behind several items of the week view, one for each day covered, so deleting
// it removes the period from all its days.
void DiaryData::DeleteAvailability(int resnum)
{
    write([&] {
        DELETEAvailability.setParam(QStringLiteral("RESNUM"), resnum);
        DELETEAvailability.execSQL();
    });
}

void DiaryData::SetResourceVisible(const TResourceList& resource, bool visible)
{
    write([&] {
        modifyresource.setParam(QStringLiteral("RESOURCE"), resource.ResourceId);
        modifyresource.setParam(QStringLiteral("VISIBLE"), visible ? QStringLiteral("1") : QStringLiteral("0"));
        modifyresource.execSQL();
    });
}

// ---------------------------------------------------------------- columns

QList<planner::Column> DiaryData::ResourceColumns(const std::vector<TResourceList>& resources,
                                                  const planner::PlannerModel& model)
{
    QList<planner::Column> columns;
    for (const TResourceList& r : resources) {
        // Hidden resources take no column, so a column number is not a ListIndex: with the second
        // of three hidden, the third is column 1 but has ListIndex 2. Go from column to resource
        // through object.
        if (!r.Visible)
            continue;
        planner::Column c;
        c.caption = r.Caption + QLatin1Char('\r') + r.SecondCaption;
        c.object = r.ResourceId;
        c.activeColour = Qt::white;
        // Working hours are marked only when both ends are known. slotRow turns minutes into rows
        // of this model, so its time scale must be set before the columns are built.
        if (r.DayBegin && r.DayEnd) {
            c.activeStart = model.slotRow(*r.DayBegin);
            c.activeEnd = model.slotRow(*r.DayEnd);
        }
        columns << c;
    }
    return columns;
}

QList<planner::Column> DiaryData::WeekColumns(const QDate& monday)
{
    static const char* const names[] = {"Mon", "Tues", "Wed", "Thur", "Fri", "Sat", "Sun"};
    QList<planner::Column> columns;
    // Column i is Monday plus i days, the same rule LoadWeek places items by. No object is set, as
    // every column belongs to the one resource being shown.
    for (int i = 0; i < 7; ++i) {
        const QDate day = monday.addDays(i);
        planner::Column c;
        c.caption = QLatin1String(names[day.dayOfWeek() - 1]) + QLatin1Char('\r') +
                    QLocale().toString(day, QLocale::ShortFormat);
        c.activeColour = colours::toQColor(colours::clSilver);
        columns << c;
    }
    return columns;
}
