/*
 * Books a single diary appointment for a given account from a small dialog. AppointmentEntryData
 * holds the queries and the rules for times and refusals; TfrmAppEntry holds the widgets and turns
 * them into a QuickAppointment through Appointment(). Changing the practitioner or date reloads
 * the grid of times already taken, and changing the start time proposes a new finish. Saving runs
 * Refusal, then Save, then announces the change and accepts the dialog. Times are handled as
 * minutes of the day and turned into the diary's text form when stored.
 */
#include "diary/appentry.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "diary/diarytime.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The last minute that still belongs to the same day, 23:59, as an appointment has one STARTDATE
// and can't run past midnight.
constexpr int LastMinute = diarytime::MinutesPerDay - 1;
constexpr int SubjectLength = 257;

}  // namespace

// ---------------------------------------------------------------- data

AppointmentEntryData::AppointmentEntryData(db::Connection& connection)
    : ResourceTrans(connection),
      TakenTrans(connection),
      InsertTrans(connection),
      resources(connection, &ResourceTrans),
      taken(connection, &TakenTrans),
      addappointment(connection, &InsertTrans)
{
    // InsertTrans stays writable. With a transaction for each query, committing an insert leaves
    // the grid's reading of taken alone.
    for (db::Transaction* reading : {&ResourceTrans, &TakenTrans})
        reading->setReadOnly(true);
    resources.setSQL(QStringLiteral("select CAPTION, RESOURCEID from RESOURCES order by RESORDER"));
    taken.setSQL(QStringLiteral(
        "select ACTIVITYID, STARTTIME, ENDTIME from DIARYTWO where RESOURCEID = :RES and STARTDATE = :THEDATE"));
    // The diary's own time form, so that every reader takes the times alike;
    // the number comes back for the other stations.
    addappointment.setSQL(QStringLiteral(
        "insert into DIARYTWO (ACCOUNT, RESOURCEID, STARTTIME, ENDTIME, STARTDATE, SUBJECT, ICONINDEX, SHOWTIMEAS) "
        "values (:ACCOUNT, :RESOURCEID, :STARTTIME, :ENDTIME, :STARTDATE, :SUBJECT, 1, 'clBlue') "
        "returning ACTIVITYID"));
}

// The user's diary interval in minutes, or 0 when the settings key or the value is absent. The
// clamp keeps a negative or huge setting from giving a finish before the start or overflowing the
// sum in ProposedFinish.
int AppointmentEntryData::SlotLength()
{
    const settings::UserSettings key;
    if (!key.keyExists())
        return 0;
    return std::clamp(key.readInt(QStringLiteral("Diary Interval"), 0), 0, LastMinute);
}

// With a slot of 15, a start of 540 (09:00) gives 555 (09:15), while 1430 (23:50) would give 1445
// and is held at 1439 (23:59).
int AppointmentEntryData::ProposedFinish(int start, int slotLength) { return std::min(start + slotLength, LastMinute); }

// Returns the message for the first rule broken, or an empty string when the appointment may be
// saved. Equal times are refused, so the form's opening state of 09:00 to 09:00 can't be saved as
// it stands.
QString AppointmentEntryData::Refusal(const QuickAppointment& appointment)
{
    if (appointment.ResourceId <= 0)
        return QStringLiteral("Please choose the practitioner the appointment is with.");
    if (!appointment.StartDate.isValid())
        return QStringLiteral("Please choose the date of the appointment.");
    if (appointment.End <= appointment.Start)
        return QStringLiteral("The finish time must be after the start time.");
    return {};
}

void AppointmentEntryData::OpenTaken(int resourceId, const QDate& date)
{
    TakenTrans.ensureStarted();
    taken.setParam(QStringLiteral("RES"), resourceId);
    taken.setParam(QStringLiteral("THEDATE"), date);
    // An open query still shows the rows of the previous practitioner or date, so it has to be run
    // again for the new parameters to count.
    taken.isOpen() ? taken.reopen() : taken.open();
}

int AppointmentEntryData::Save(const QuickAppointment& appointment)
{
    db::TransactionScope scope(InsertTrans);  // a failure rolls back
    addappointment.setParam(QStringLiteral("ACCOUNT"), appointment.Account);
    addappointment.setParam(QStringLiteral("RESOURCEID"), appointment.ResourceId);
    addappointment.setParam(QStringLiteral("STARTTIME"), diarytime::toText(appointment.Start));
    addappointment.setParam(QStringLiteral("ENDTIME"), diarytime::toText(appointment.End));
    addappointment.setParam(QStringLiteral("STARTDATE"), appointment.StartDate);
    // A longer subject is cut to its first 257 characters and saved without a message.
    addappointment.setParam(QStringLiteral("SUBJECT"), appointment.Subject.left(SubjectLength));
    addappointment.execSQL();
    // Read before the commit, so an exception here also leaves the scope uncommitted and no row is
    // stored.
    const int activityId = int(addappointment.field(QStringLiteral("ACTIVITYID")).asInteger());
    scope.commit();
    return activityId;
}

// ---------------------------------------------------------------- the form

TfrmAppEntry::TfrmAppEntry(QWidget* parent) : QDialog(parent), Data(DataModule2->IBDatabase1)
{
    // The callback uses TakenGrid, so taken must not be opened before setupUi has created the
    // grid.
    Data.taken.afterOpen = [this](db::Query&) {
        ShowColumns(*TakenGrid, {{"STARTTIME", "Start time"}, {"ENDTIME", "End time"}});
    };
    setupUi();
    // The calendar is already connected to ShowTaken, but the practitioner list is still empty, so
    // a signal raised here finds no resource and opens nothing.
    Calendar->setSelectedDate(QDate::currentDate());
    SlotLength = AppointmentEntryData::SlotLength();
    // Comes last because it makes the first ShowTaken call, which needs the selected date.
    openResources();
}

// The callback captures this and reaches the grid, so it is detached before the members and
// widgets go.
TfrmAppEntry::~TfrmAppEntry() { Data.taken.afterOpen = nullptr; }

void TfrmAppEntry::setupUi()
{
    setObjectName(QStringLiteral("frmAppEntry"));
    setWindowTitle(QStringLiteral("Kestrix Appointment Entry Form"));
    Calendar = new QCalendarWidget;
    Calendar->setGridVisible(true);
    Practitioner = new QComboBox;
    Practitioner->setMinimumContentsLength(20);
    StartTime = new QTimeEdit(QTime(9, 0));
    FinishTime = new QTimeEdit(QTime(9, 0));
    for (QTimeEdit* edit : {StartTime, FinishTime})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    TakenGrid = new grid::DataGrid;
    TakenGrid->setSummary(QStringLiteral("STARTTIME"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    UsePlainRowColours(*TakenGrid);
    TakenGrid->setDataset(&Data.taken);
    SaveButton = new QPushButton(QStringLiteral("Save"));
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));

    auto* dateBox = new QGroupBox(QStringLiteral("Proposed appointment date"));
    (new QVBoxLayout(dateBox))->addWidget(Calendar);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Practitioner"), Practitioner);
    form->addRow(QStringLiteral("Start Time?"), StartTime);
    form->addRow(QStringLiteral("Finish Time?"), FinishTime);
    auto* takenBox = new QGroupBox(QStringLiteral("Practitioner appointments taken"));
    (new QVBoxLayout(takenBox))->addWidget(TakenGrid);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(takenBox, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(dateBox);
    body->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Connected once all the widgets exist, since the slots read several of them. The finish time
    // has no slot: the user may alter it freely, but a later change of start replaces it.
    connect(Practitioner, &QComboBox::currentIndexChanged, this, &TfrmAppEntry::ShowTaken);
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TfrmAppEntry::ShowTaken);
    connect(StartTime, &QTimeEdit::timeChanged, this, &TfrmAppEntry::StartTimeChange);
    connect(SaveButton, &QPushButton::clicked, this, &TfrmAppEntry::SaveClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmAppEntry::openResources()
{
    try {
        Data.ResourceTrans.ensureStarted();
        Data.resources.open();
        // Adding the first item to an empty combo box selects it and would run ShowTaken in the
        // middle of the loop. The blocker lasts to the end of the try block, and the call below it
        // loads the grid once instead.
        const QSignalBlocker quiet(Practitioner);
        for (Data.resources.first(); !Data.resources.eof(); Data.resources.next())
            Practitioner->addItem(Data.resources.field(QStringLiteral("CAPTION")).asString(),
                                  int(Data.resources.field(QStringLiteral("RESOURCEID")).asInteger()));
        Data.resources.close();
        db::commitAndReopen(Data.ResourceTrans);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // After an error the dialog still opens. With no practitioners listed the grid stays unloaded
    // and Save is answered by the first message in Refusal.
    if (Practitioner->count() > 0)
        ShowTaken();
}

QuickAppointment TfrmAppEntry::Appointment() const
{
    QuickAppointment appointment;
    appointment.Account = AppointmentAccount;
    // With nothing selected currentData() is an invalid variant and toInt() gives 0, which
    // ShowTaken and Refusal both treat as no practitioner.
    appointment.ResourceId = Practitioner->currentData().toInt();
    appointment.StartDate = Calendar->selectedDate();
    appointment.Start = diarytime::fromTime(StartTime->time());
    appointment.End = diarytime::fromTime(FinishTime->time());
    appointment.Subject = AppointmentSubject;
    return appointment;
}

void TfrmAppEntry::ShowTaken()
{
    const QuickAppointment appointment = Appointment();
    if (appointment.ResourceId <= 0)
        return;
    try {
        Data.OpenTaken(appointment.ResourceId, appointment.StartDate);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmAppEntry::StartTimeChange()
{
    // With a slot length of 0 the proposed finish equals the start, so the user has to set a later
    // one before saving.
    const int finish = AppointmentEntryData::ProposedFinish(diarytime::fromTime(StartTime->time()), SlotLength);
    FinishTime->setTime(diarytime::toTime(finish));
}

void TfrmAppEntry::SaveClick()
{
    // A refusal or a database error leaves the dialog open with its entries, so the user can
    // correct them and try again. The announcement follows Save because the row must be committed
    // before other diaries can read it.
    const QuickAppointment appointment = Appointment();
    const QString refusal = AppointmentEntryData::Refusal(appointment);
    if (!refusal.isEmpty()) {
        ui::dialogs().info(refusal);
        return;
    }
    try {
        SavedActivityId = Data.Save(appointment);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
        return;
    }
    // Every open diary, this station's too, shows it now, so that nobody
    // books the slot again unawares.
    if (TDataModule2::AnnounceDiaryChange)
        TDataModule2::AnnounceDiaryChange(2, SavedActivityId);
    // Reached only after a successful Save, so an accepted dialog means SavedActivityId holds the
    // new row's number.
    accept();
}

void OpenAppointmentEntry(int account, const QString& subject, QWidget* parent)
{
    // The constructor's first lookup needs just the practitioner and date, so the account and
    // subject can be set after it, but they must be in place before the dialog runs.
    TfrmAppEntry entry(parent);
    entry.AppointmentAccount = account;
    entry.AppointmentSubject = subject;
    ui::execModal(entry);
}
