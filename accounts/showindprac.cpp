/*
 * Lists the practitioners in a grid and opens a report for the row chosen. The constructor builds
 * the window and opens the query; PreviewClick reads the current row and hands its number to a new
 * report.
 */
#include "accounts/showindprac.h"

#include "accounts/individualpractionertreatments.h"
#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The transaction is a member ahead of the query, which is given its address.
TSelectphsyio::TSelectphsyio(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), Practitioners(DataModule2->IBDatabase1, &IBTransaction1)
{
    setWindowTitle(QStringLiteral("Select Practitioner"));
    resize(640, 420);
    IBTransaction1.setReadOnly(true);
    Practitioners.setSQL(QStringLiteral("select * from physio order by surname"));
    PractitionerGrid = new grid::DataGrid;
    PractitionerGrid->setDataset(&Practitioners);
    UsePlainRowColours(*PractitionerGrid);
    // Set before open() below, so that the columns are chosen when the data arrives.
    Practitioners.afterOpen = [this](db::Query&) {
        ShowColumns(*PractitionerGrid, {{"PHYNUMBER", "Number"}, {"TITLE", "Title"}, {"FIRST", "First"},
                                        {"SURNAME", "Surname"}, {"ADD1", "Add 1"}, {"ADD2", "Add 2"},
                                        {"ADD3", "Add 3"}, {"ADD4", "Add 4"}});
    };
    auto* preview = new QPushButton(QStringLiteral("Preview"));
    preview->setDefault(true);
    connect(preview, &QPushButton::clicked, this, &TSelectphsyio::PreviewClick);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(preview);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select Practitioner then click Preview")));
    layout->addWidget(PractitionerGrid, 1);
    layout->addLayout(buttons);
    // A failed open is shown and the dialog still appears, with the query closed.
    try {
        Practitioners.open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

TSelectphsyio::~TSelectphsyio() = default;

void TSelectphsyio::PreviewClick()
{
    // Covers both a query that failed to open and a list with no current row; without it there
    // would be no number to read.
    if (!Practitioners.isOpen() || Practitioners.currentRow() < 0) {
        ui::dialogs().info(QStringLiteral("Please select a practitioner first"));
        return;
    }
    TsingleTreatsbyPrac report(DataModule2->IBDatabase1);
    report.Practitioner = int(Practitioners.field(QStringLiteral("PHYNUMBER")).asInteger());
    report.Preview(this);
}
