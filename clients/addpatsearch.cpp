/*
 * Runs one query for a given first name and surname in a transaction of its own and shows the rows
 * in a grid. The constructor sets the SQL and then builds the widgets, which attach the grid to
 * the query and hang a caption handler on it; nothing is listed until Open supplies both names.
 * Another call of Open replaces the previous rows.
 */
#include "clients/addpatsearch.h"

#include "core/datamod.h"
#include "core/main.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TAddPatientSearch::TAddPatientSearch(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      pataddgetnames(DataModule2->IBDatabase1, &IBTransaction1)
{
    setAttribute(Qt::WA_DeleteOnClose);
    pataddgetnames.setSQL(QStringLiteral(
        "select accnumber, first, middle, surname, DOB, add1 from patper where "
        "first = :first and surname = :surname order by accnumber"));
    setupUi();
}

// The handler captures this dialog and reaches its grid, so it is taken off before the members and
// child widgets go.
TAddPatientSearch::~TAddPatientSearch() { pataddgetnames.afterOpen = nullptr; }

void TAddPatientSearch::setupUi()
{
    setObjectName(QStringLiteral("AddPatientSearch"));
    setWindowTitle(QStringLiteral("Clients already found..."));
    Panel1 = new QLabel(QStringLiteral("Close this screen to continue editing..."));
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameShape(QFrame::Panel);
    DBGrid1 = new grid::DataGrid;
    DBGrid1->setDataset(&pataddgetnames);
    DBGrid1->sortBy(QStringLiteral("SURNAME"), Qt::AscendingOrder);
    DBGrid1->view().horizontalHeader()->setStretchLastSection(true);
    if (mainform) {
        const GridColours colours = mainform->gridColours();
        const grid::RowColours plain{colours.privateRow, colours.text};
        DBGrid1->setRowColours([plain](const grid::GridRow&) { return plain; });
    }
    // Runs after every open, as the fields are taken from the opened query. DOB is not in the
    // table and keeps the caption it has.
    pataddgetnames.afterOpen = [this](db::Query& q) {
        const std::pair<const char*, const char*> labels[] = {
            {"ACCNUMBER", "Account"}, {"FIRST", "First"}, {"MIDDLE", "Middle"},
            {"SURNAME", "Surname"},   {"ADD1", "Address 1"}};
        for (const auto& [name, label] : labels)
            q.field(QLatin1String(name)).setDisplayLabel(QLatin1String(label));
        DBGrid1->model().refreshColumns();
    };
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    resize(600, 220);
}

void TAddPatientSearch::Open(const QString& first, const QString& surname)
{
    // Closed first so that the open below runs with the new names.
    pataddgetnames.close();
    pataddgetnames.setParam(QStringLiteral("first"), first);
    pataddgetnames.setParam(QStringLiteral("surname"), surname);
    pataddgetnames.open();
}
