/*
 * Counts the appointments between two dates by their colour name and shows the counts with their
 * total in a grid. The constructor prepares the query and builds the widgets, but nothing is read
 * until the fetch button is pressed. Each fetch binds the dates and opens the query again in the
 * same read-only transaction, and the hook after opening sets up the grid's columns. Closing the
 * dialog commits that transaction.
 */
#include "diary/diarystats.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmDiaryStatistics::TfrmDiaryStatistics(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    // An appointment without a colour name counts under an empty one, whether
    // its name is null or empty.
    IBQuery1.setSQL(QStringLiteral("select coalesce(SHOWTIMEAS, '') as SHOWTIMEAS, count(*) as APPOINTMENTS "
                                   "from DIARYTWO where STARTDATE between :DATE1 and :DATE2 "
                                   "group by 1 order by 1"));
    // The hook uses Grid, which setupUi() creates, so the query must not be opened before
    // setupUi() has run.
    IBQuery1.afterOpen = [this](db::Query&) {
        ShowColumns(*Grid, {{"SHOWTIMEAS", "Appoint. type"}, {"APPOINTMENTS", "Count"}});
    };
    setupUi();
}

// The hook captures this dialog, so it is removed before the members and the child widgets are
// torn down.
TfrmDiaryStatistics::~TfrmDiaryStatistics() { IBQuery1.afterOpen = nullptr; }

void TfrmDiaryStatistics::setupUi()
{
    setObjectName(QStringLiteral("frmDiaryStatistics"));
    setWindowTitle(QStringLiteral("Diary Statistics"));
    resize(420, 460);
    // Both dates start at today, so a fetch without any change counts today's appointments.
    StartDate = new QDateEdit(QDate::currentDate());
    EndDate = new QDateEdit(QDate::currentDate());
    for (QDateEdit* edit : {StartDate, EndDate})
        edit->setCalendarPopup(true);
    FetchButton = new QPushButton(QStringLiteral("Fetch data"));
    connect(FetchButton, &QPushButton::clicked, this, &TfrmDiaryStatistics::FetchClick);
    auto* dates = new QFormLayout;
    dates->addRow(QStringLiteral("Start date:"), StartDate);
    dates->addRow(QStringLiteral("End date:"), EndDate);
    Grid = new grid::DataGrid;
    // The footer adds up the counts of the groups, which gives the number of appointments in the
    // whole period.
    Grid->setSummary(QStringLiteral("APPOINTMENTS"), grid::SummaryKind::Sum, QStringLiteral("0"));
    UsePlainRowColours(*Grid);
    Grid->setDataset(&IBQuery1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter the start and end date for statistics")));
    layout->addLayout(dates);
    layout->addWidget(FetchButton, 0, Qt::AlignLeft);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
}

void TfrmDiaryStatistics::FetchClick()
{
    // With the dates reversed, "between" would match no row and the grid would just be empty, so
    // the user is told instead. Equal dates are accepted and count one day.
    if (StartDate->date() > EndDate->date()) {
        ui::dialogs().info(QStringLiteral("The start date is after the end date"));
        return;
    }
    try {
        IBTransaction1.ensureStarted();
        IBQuery1.setParam(QStringLiteral("DATE1"), StartDate->date());
        IBQuery1.setParam(QStringLiteral("DATE2"), EndDate->date());
        // A query still open from an earlier fetch has to be run again to take up the new dates.
        // An error from any step here is shown and the dialog stays open for another try.
        IBQuery1.isOpen() ? IBQuery1.reopen() : IBQuery1.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

// Close, Escape and the window's close button all end here, so the transaction is committed
// whichever way the dialog is left.
void TfrmDiaryStatistics::done(int result)
{
    db::commitAndReopen(IBTransaction1);
    QDialog::done(result);
}
