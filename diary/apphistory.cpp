/*
 * Lists one client's appointments in a modal dialog and, when the dialog's owner is a diary, can
 * move that diary to the day of the chosen row. OpenAppointmentHistory sets the account on a kept
 * window and runs it; showing it reads the appointments through FormActivate, and later
 * activations read them again. readOnShow_ keeps the activation that comes with showing from
 * reading a second time. Closing goes through done(), which ends the transaction and clears the
 * heading, so the same window can serve another client.
 */
#include "diary/apphistory.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keptwindow.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The cast leaves diary_ null for an owner that is not a diary, and the date button then stays
// disabled.
TfrmAppointmentHistory::TfrmAppointmentHistory(QWidget* owner)
    : QDialog(owner),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1),
      diary_(qobject_cast<TWPDiary*>(owner))
{
    IBTransaction1.setReadOnly(true);
    // The left join keeps appointments whose account has no PATPER row; their name columns are
    // then null.
    IBQuery1.setSQL(QStringLiteral(
        "select d.ACTIVITYID, d.STARTDATE, d.STARTTIME, d.ENDTIME, d.SUBJECT, p.TITLE, p.FIRST, p.SURNAME "
        "from DIARYTWO d left join PATPER p on p.ACCNUMBER = d.ACCOUNT where d.ACCOUNT = :APPNUM"));
    // Grid is looked up when the query opens, not here, so this may be set before setupUi() as
    // long as nothing opens the query in between.
    IBQuery1.afterOpen = [this](db::Query&) {
        ShowColumns(*Grid, {{"ACTIVITYID", "Appointment"},
                            {"STARTDATE", "Date"},
                            {"STARTTIME", "Start Time"},
                            {"ENDTIME", "End Time"},
                            {"SUBJECT", "Notes"}});
    };
    setupUi();
}

// The handler reaches Grid through this, so it is taken off before the members and child widgets
// go.
TfrmAppointmentHistory::~TfrmAppointmentHistory() { IBQuery1.afterOpen = nullptr; }

void TfrmAppointmentHistory::setupUi()
{
    setObjectName(QStringLiteral("frmAppointmentHistory"));
    setWindowTitle(QStringLiteral("Kestrix Appointment History"));
    resize(760, 480);
    Header = new QLabel;
    QFont bold = Header->font();
    bold.setBold(true);
    Header->setFont(bold);
    Grid = new grid::DataGrid;
    Grid->setSummary(QStringLiteral("ACTIVITYID"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    Grid->setPreviewField(QStringLiteral("SUBJECT"));
    UsePlainRowColours(*Grid);
    Grid->setLayoutKey(settings::UserSettings().subKey(QStringLiteral("appointmenthistory")));
    Grid->restoreLayout();
    Grid->setDataset(&IBQuery1);
    SelectDateButton = new QPushButton(QStringLiteral("Clck to select this date in the Diary."));
    connect(SelectDateButton, &QPushButton::clicked, this, &TfrmAppointmentHistory::SelectDateClick);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(SelectDateButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Header);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Find_an_appointment.htm"));
}

// The account goes back to 0 here, so the caller has to set it afterwards, as
// OpenAppointmentHistory does.
void TfrmAppointmentHistory::FormOpen()
{
    HistoryAccount = 0;
    readOnShow_ = false;
}

void TfrmAppointmentHistory::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    SelectDateButton->setEnabled(bool(diary_));
    FormActivate();
    // The activation that follows the showing reads nothing more.
    readOnShow_ = true;
}

bool TfrmAppointmentHistory::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The first activation after showing only uses up the flag; the next one finds it false
        // and reads again.
        if (readOnShow_)
            readOnShow_ = false;
        else
            FormActivate();
    }
    return QDialog::event(event);
}

void TfrmAppointmentHistory::FormActivate()
{
    try {
        IBTransaction1.ensureStarted();
        IBQuery1.setParam(QStringLiteral("APPNUM"), HistoryAccount);
        IBQuery1.isOpen() ? IBQuery1.reopen() : IBQuery1.open();
        // One client's appointments are read whole: the footer counts them
        // from the rows, not with a second statement.
        IBQuery1.recordCount();
        if (IBQuery1.isEmpty()) {
            Header->setText(QStringLiteral("No appoinments have been found"));
            QApplication::beep();
            IBQuery1.close();
        } else {
            IBQuery1.first();
            const auto text = [this](const char* column) { return IBQuery1.field(QLatin1String(column)).asString(); };
            Header->setText(QStringLiteral("Appointment history for ") + text("TITLE") + QLatin1Char(' ') +
                            text("FIRST") + QLatin1Char(' ') + text("SURNAME"));
            Grid->view().selectRow(0);
        }
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Runs after a failure too, so the button follows what the query holds now and not what it
    // held before.
    SelectDateButton->setEnabled(diary_ && IBQuery1.isOpen() && !IBQuery1.isEmpty());
}

void TfrmAppointmentHistory::SelectDateClick()
{
    if (!diary_ || !IBQuery1.isOpen() || IBQuery1.isEmpty())
        return;
    const QDate date = IBQuery1.field(QStringLiteral("STARTDATE")).asDate();
    // An appointment without a date gives an invalid QDate, and the diary stays where it is.
    if (!date.isValid())
        return;
    {
        // Setting the date would make the calendar signal a selection; it is silenced so that the
        // diary is moved once, by CalendarClick below.
        const QSignalBlocker quiet(diary_->monthcalendar1);
        diary_->monthcalendar1->setSelectedDate(date);
    }
    diary_->CalendarClick(date);
}

// The commit closes the list; nothing of this client stays for the next
// opening of the kept window, and another owner's window made meanwhile
// finds the columns as the user left them.
void TfrmAppointmentHistory::done(int result)
{
    db::commitAndReopen(IBTransaction1);
    Header->clear();
    // A layout that cannot be written is only logged, so the dialog still closes.
    try {
        Grid->saveLayout();
    } catch (const settings::SettingsError& e) {
        qWarning() << "the grid layout could not be saved:" << e.message();
    }
    QDialog::done(result);
}

void OpenAppointmentHistory(int account, QWidget* owner)
{
    static ui::KeptWindow<TfrmAppointmentHistory> kept;
    TfrmAppointmentHistory& history = kept.open(owner);
    history.HistoryAccount = account;
    ui::execModal(history);
}
