#pragma once

// Quick appointment entry: one appointment for a known client booked without
// the diary. The user picks a day, a resource and the times, sees what the
// resource already has that day, and saves; every open diary then shows it.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDate>
#include <QDialog>
#include <QString>

class QCalendarWidget;
class QComboBox;
class QPushButton;
class QTimeEdit;
namespace grid {
class DataGrid;
}

// One appointment as the entry form books it.
struct QuickAppointment {
    int Account = 0;
    int ResourceId = 0;  // 0: none chosen
    QDate StartDate;
    int Start = 0;  // minutes since midnight
    int End = 0;
    QString Subject;
};

// What the entry form reads and writes, without its widgets.
class AppointmentEntryData {
public:
    explicit AppointmentEntryData(db::Connection& connection);

    db::Transaction ResourceTrans;
    db::Transaction TakenTrans;
    db::Transaction InsertTrans;
    db::Query resources;  // CAPTION, RESOURCEID
    db::Query taken;      // the resource's appointments of the day
    db::Query addappointment;

    // The slot length in minutes: the setting "Diary Interval", 0 without one.
    static int SlotLength();
    // The finish proposed for a start: the start plus the slot length, at
    // most the last minute of the day.
    static int ProposedFinish(int start, int slotLength);
    // Why an appointment cannot be saved; empty when it can.
    static QString Refusal(const QuickAppointment& appointment);

    void OpenTaken(int resourceId, const QDate& date);
    // Inserts the appointment and commits; its new number. A failure rolls
    // back and is thrown on.
    int Save(const QuickAppointment& appointment);
};

class TfrmAppEntry : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAppEntry(QWidget* parent = nullptr);
    ~TfrmAppEntry() override;

    // Inputs, set between creation and showing.
    int AppointmentAccount = 0;
    QString AppointmentSubject;

    AppointmentEntryData Data;
    int SlotLength = 0;
    // The appointment saved (0 until one is).
    int SavedActivityId = 0;

    QCalendarWidget* Calendar = nullptr;  // "Proposed appointment date"
    QComboBox* Practitioner = nullptr;
    QTimeEdit* StartTime = nullptr;   // "Start Time?"
    QTimeEdit* FinishTime = nullptr;  // "Finish Time?"
    grid::DataGrid* TakenGrid = nullptr;  // "Practitioner appointments taken"
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

    // The appointment as the form stands.
    QuickAppointment Appointment() const;
    void ShowTaken();
    void StartTimeChange();
    // Saves and closes; a refusal or a failed save keeps the form open.
    void SaveClick();

private:
    void setupUi();
    void openResources();
};

// Opens the entry form for a client, modally.
void OpenAppointmentEntry(int account, const QString& subject, QWidget* parent = nullptr);
