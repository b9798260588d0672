// Where the diary's lists are opened from: the main window's commands, the
// diary's own buttons and menus, the client windows' buttons, and the to-do
// list offered after login.

#include "diary/commands.h"

#include "clients/patdetails.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/appcard.h"
#include "diary/appentry.h"
#include "diary/apphistory.h"
#include "diary/birthdays.h"
#include "diary/daylist.h"
#include "diary/demdiary.h"
#include "diary/diaryreport.h"
#include "diary/diarystats.h"
#include "diary/todolist.h"
#include "diary/waitinglist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>

namespace diary {

namespace {

// The window lives on the stack for the length of the modal run and is destroyed on return, so
// nothing may hold on to it afterwards. Window needs a constructor that takes the parent widget.
template <class Window>
void openModal(QWidget* parent)
{
    Window window(parent);
    ui::execModal(window);
}

// The personal page's "Add new appointment", for the current client.
void AddNewAppointment(Tmainform& main)
{
    db::Query& client = DataModule2->Patient_search;
    // An open query without rows has no current client either. Both cases leave the account at 0,
    // which the test below turns into the warning.
    const bool current = client.isOpen() && !client.isEmpty();
    const int account = current ? int(client.field(QStringLiteral("ACCNUMBER")).asInteger()) : 0;
    if (account < 1) {
        ui::dialogs().warning(QStringLiteral("Please search for a patient first"));
        return;
    }
    // Reads from the same current row as the account number, so it belongs after the check above.
    const auto text = [&](const char* column) { return client.field(QLatin1String(column)).asString(); };
    OpenAppointmentEntry(account, text("FIRST") + QLatin1Char(' ') + text("SURNAME") + QLatin1Char(' ') + text("TEL1"),
                         &main);
}

}  // namespace

// The commands keep a reference to the main window, so it must outlive them.
void attachListCommands(Tmainform& main)
{
    main.SetCommandAction(QStringLiteral("Showwaitinglist1Click"), [&main] { openModal<TfrmWaitingList>(&main); });
    main.SetCommandAction(QStringLiteral("BirthdayList1Click"), [&main] { openModal<TfrmBirthdays>(&main); });
    main.SetCommandAction(QStringLiteral("ToolButton34Click"), [&main] { ShowDayList(main); });
    main.SetCommandAction(QStringLiteral("ToolButton26Click"), [&main] { OpenToDoList(&main); });
    // The same list as the button above, through a hook that can be called without a command.
    main.ShowTodaysToDos = [&main] { OpenToDoList(&main); };
    main.SetCommandAction(QStringLiteral("AddNewAppointmentClick"), [&main] { AddNewAppointment(main); });
    // The hooks on the other windows are static and know no instance. Their parent is therefore
    // looked up at the moment of the call: whichever window is active then.
    TPatientDetails::OpenAppEntry = [](int account, const QString& subject) {
        OpenAppointmentEntry(account, subject, QApplication::activeWindow());
    };
    TWPDiary::OpenAppointmentHistory = [](int account, QWidget* owner) { OpenAppointmentHistory(account, owner); };
    TWPDiary::PreviewAppointmentCard = [](int account) { PreviewAppointmentCard(account, QApplication::activeWindow()); };
    TWPDiary::PreviewDiaryList = [](int resourceId, const QDate& date) {
        PreviewDiaryList(resourceId, date, QApplication::activeWindow());
    };
    TWPDiary::OpenDiaryStatistics = [] { openModal<TfrmDiaryStatistics>(QApplication::activeWindow()); };
}

}  // namespace diary
