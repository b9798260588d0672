/*
 * Shows the shared consultant list in a grid and hands back the CONSNUMBER of the row left
 * current. The choice is kept nowhere until "Close" is pressed: CloseClick then reads the current
 * row of DataModule2's GetCons, the same query the grid shows, and PickConsultant returns the
 * number once the modal run ends.
 */
#include "clients/selectcons.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TSelect_Cons::TSelect_Cons(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSelect_Cons"));
    setWindowTitle(QStringLiteral("Consultants"));
    resize(600, 400);
    db::Query& consultants = DataModule2->GetCons;
    try {
        // A list that is already open is used as it stands. If opening fails, the message is shown
        // and the window still appears, with nothing to pick.
        if (!consultants.isOpen())
            consultants.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    Grid = new grid::DataGrid;
    UsePlainRowColours(*Grid);
    Grid->setDataset(&consultants);
    if (consultants.isOpen())
        ShowColumns(*Grid, {{"TITLE", "Title"}, {"FIRST", "First"}, {"SURNAME", "Surname"}, {"PRACTICE", "Practice"},
                            {"ADD1", "Address 1"}, {"POSTCODE", "Post code"}});
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &TSelect_Cons::CloseClick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Click the Consultant required then click Close")));
    layout->addWidget(Grid, 1);
    layout->addWidget(CloseButton, 0, Qt::AlignRight);
}

void TSelect_Cons::CloseClick()
{
    const db::Query& consultants = DataModule2->GetCons;
    // A closed list or one without a current row leaves SelectedConsultant at 0, the answer for no
    // consultant.
    if (consultants.isOpen() && consultants.currentRow() >= 0)
        SelectedConsultant = int(consultants.field(QStringLiteral("CONSNUMBER")).asInteger());
    accept();
}

int PickConsultant()
{
    TSelect_Cons picker;
    ui::execModal(picker);
    return picker.SelectedConsultant;
}
