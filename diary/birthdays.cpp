/*
 * Shows the clients born in one month, whatever the year, and exports that list. The month buttons
 * carry the month number as their id, which goes unchanged through MonthClick into the query's
 * parameter; opening the query captions the grid. The constructor picks the current month, so the
 * list is read before the dialog is shown, and done() ends the read transaction when it closes.
 */
#include "diary/birthdays.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/ui/dialogs.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

TfrmBirthdays::TfrmBirthdays(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    // A client without a DOB matches no month, because extract then gives null. ACCNUMBER is read
    // but is not among the captions set below.
    IBQuery1.setSQL(QStringLiteral("select DOB, TITLE, FIRST, SURNAME, ADD1, ADD2, ADD3, ADD4, POSTCODE, ACCNUMBER "
                                   "from PATPER where extract(month from DOB) = :MO"));
    IBQuery1.afterOpen = [this](db::Query&) {
        ShowColumns(*Grid, {{"DOB", "DOB"},
                            {"TITLE", "Title"},
                            {"FIRST", "First"},
                            {"SURNAME", "Surname"},
                            {"ADD1", "Address 1"},
                            {"ADD2", "Address 2"},
                            {"ADD3", "Address 3"},
                            {"ADD4", "Address 4"},
                            {"POSTCODE", "Postcode"}});
    };
    setupUi();
    // Checking a button from code does not emit idClicked, so the list is read by a call of its
    // own. Both steps need the buttons and the grid that setupUi() makes.
    const int month = QDate::currentDate().month();
    Month->button(month)->setChecked(true);
    MonthClick(month);
}

TfrmBirthdays::~TfrmBirthdays() { IBQuery1.afterOpen = nullptr; }

void TfrmBirthdays::setupUi()
{
    setObjectName(QStringLiteral("frmBirthdays"));
    setWindowTitle(QStringLiteral("Kestrix birthday list"));
    resize(900, 560);
    auto* months = new QGroupBox(QStringLiteral("Month"));
    auto* monthGrid = new QGridLayout(months);
    Month = new QButtonGroup(this);
    constexpr int Columns = 6;
    for (int month = 1; month <= 12; ++month) {
        auto* button = new QRadioButton(QLocale(QLocale::English).standaloneMonthName(month));
        Month->addButton(button, month);
        // Two rows of six: January (1) lands at row 0, column 0, July (7) at row 1, column 0, and
        // December (12) at row 1, column 5.
        monthGrid->addWidget(button, (month - 1) / Columns, (month - 1) % Columns);
    }
    connect(Month, &QButtonGroup::idClicked, this, &TfrmBirthdays::MonthClick);
    Grid = new grid::DataGrid;
    Grid->setSummary(QStringLiteral("DOB"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    UsePlainRowColours(*Grid);
    Grid->setDataset(&IBQuery1);
    ExportButton = new QToolButton;
    ExportButton->setText(QStringLiteral("XL"));
    ExportButton->setToolTip(QStringLiteral("Export the list of patient's to an Excel spreadsheet"));
    connect(ExportButton, &QToolButton::clicked, this, &TfrmBirthdays::ExportClick);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select the month you wish to retrieve birthdays for.")));
    layout->addWidget(months);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
}

// A failure is shown and not thrown on, so the constructor, which calls this too, still finishes.
void TfrmBirthdays::MonthClick(int month)
{
    try {
        IBTransaction1.ensureStarted();
        IBQuery1.setParam(QStringLiteral("MO"), month);
        IBQuery1.isOpen() ? IBQuery1.reopen() : IBQuery1.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmBirthdays::ExportClick()
{
    if (!IBQuery1.isOpen()) {
        ui::dialogs().info(QStringLiteral("There is no list to export: please choose a month first."));
        return;
    }
    grid::exportGridAsked(*Grid, grid::ExportFormat::Spreadsheet, QStringLiteral("January_birthdays"));
}

void TfrmBirthdays::done(int result)
{
    // accept() from Close and reject() from Escape both end in done(), so the transaction is
    // committed either way.
    db::commitAndReopen(IBTransaction1);
    QDialog::done(result);
}
