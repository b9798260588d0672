// Where the practitioner payments, the statistics and the charts are opened from.

#include "accounts/commands.h"

#include "accounts/casestats.h"
#include "accounts/chartform.h"
#include "accounts/datepicker.h"
#include "accounts/dateselect.h"
#include "accounts/patientregistrations.h"
#include "accounts/periodstatistics.h"
#include "accounts/practionertreatments.h"
#include "accounts/practitionerpayments.h"
#include "accounts/qritemsrep.h"
#include "accounts/showindprac.h"
#include "accounts/statsform.h"
#include "accounts/yearlystatistics.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCursor>
#include <QMenu>

namespace accounts {

namespace {

// The window lives on the stack: execModal returns once it is closed, and it is then destroyed, so
// each opening starts with a fresh window.
template <class Window>
void openWindow(Tmainform& main)
{
    Window window(&main);
    ui::execModal(window);
}

// The window is made under the busy cursor; it is back to normal once shown.
template <class Window>
void openWindowBusy(Tmainform& main)
{
    // Held in an optional so that the busy cursor can be ended before execModal. As a plain local
    // it would last until the window was closed.
    std::optional<ui::BusyCursor> busy(std::in_place);
    Window window(&main);
    busy.reset();
    ui::execModal(window);
}

// Works for a report that is built from a connection and has StartDate, EndDate and Preview. The
// dates must be set before Preview, which gets nothing else to tell it the period.
template <class Report>
void previewPeriod(Tmainform& main, const std::pair<QDate, QDate>& period)
{
    Report report(DataModule2->IBDatabase1);
    report.StartDate = period.first;
    report.EndDate = period.second;
    report.Preview(&main);
}

void attachStatistics(Tmainform& main)
{
    main.SetCommandAction(QStringLiteral("TodaysStatisticsClick"), [&main] { openWindow<Tstatsform>(main); });
    main.SetCommandAction(QStringLiteral("PeriodStatisticsClick"), [&main] { openWindow<Tperiodstatisticsform>(main); });
    main.SetCommandAction(QStringLiteral("Charts1Click"), [&main] { openWindow<TfrmChartForm>(main); });
    main.SetCommandAction(QStringLiteral("CaseHistoryStats1Click"), [&main] { openWindowBusy<Tfrmcasestats>(main); });
    main.SetCommandAction(QStringLiteral("Registrationsbyreferral1Click"), [&main] {
        if (const auto period = TfrmDatePicker::choosePeriod(&main))
            previewPeriod<TfrmPatientRegistrations>(main, *period);
    });
    // Cancel in the date range cancels the report too.
    main.SetCommandAction(QStringLiteral("Yearlystatistics1Click"), [&main] {
        if (const auto period = TfrmDatePicker::choosePeriod(&main))
            previewPeriod<TfrmYearlyStatistics>(main, *period);
    });
    main.SetCommandAction(QStringLiteral("ItemUsageReportClick"), [&main] {
        const auto period = TfrmDatePicker::choosePeriod(&main);
        if (!period)
            return;
        // Asked only once a period has been chosen, so Cancel ends the command without this
        // question. Yes turns the margins off; with another answer they are shown.
        const bool removeMargin =
            ui::dialogs().question(QStringLiteral("Remove profit margin from print out?")) == ui::Answer::Yes;
        // Does the steps of previewPeriod by hand because ShowMargins must also be set before the
        // preview.
        TfrmQRItemsRep report(DataModule2->IBDatabase1);
        report.StartDate = period->first;
        report.EndDate = period->second;
        report.ShowMargins = !removeMargin;
        report.Preview(&main);
    });
}

void attachPractitioners(Tmainform& main)
{
    main.SetCommandAction(QStringLiteral("PractitionerPayments1Click"),
                          [&main] { openWindowBusy<TfrmPractitionerPayments>(main); });
    main.SetCommandAction(QStringLiteral("SelectedDatePractitionerTreatmentsClick"),
                          [&main] { openWindow<TDateSelector>(main); });
    // "Practitioner Treatments": a menu beside the mouse pointer.
    auto* menu = new QMenu(&main);
    // The menu is a child of the main window and lives as long as it does, so the action below can
    // keep the bare pointer and show the same menu each time.
    menu->setObjectName(QStringLiteral("PractitionerTreatmentsMenu"));
    menu->addAction(QStringLiteral("All practitioners"), &main, [&main] {
        TTreatsbyPrac report(DataModule2->IBDatabase1);
        report.Preview(&main);
    });
    menu->addAction(QStringLiteral("Select a practitioner"), &main, [&main] { openWindow<TSelectphsyio>(main); });
    // popup returns at once, without waiting for a choice, so the menu could not be a local
    // variable here. The offset puts it 30 pixels to the right of the pointer.
    main.SetCommandAction(QStringLiteral("PractitionerTreatmentsClick"),
                          [menu] { menu->popup(QCursor::pos() + QPoint(30, 0)); });
}

}  // namespace

// The actions keep a reference to `main` and run long after this function has returned, so `main`
// must outlive them.
void attachCommands(Tmainform& main)
{
    attachPractitioners(main);
    attachStatistics(main);
}

}  // namespace accounts
