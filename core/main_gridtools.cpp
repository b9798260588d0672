// The main window's grid tools: saved grid filters, the grids' own menu
// (expand, collapse, export, columns) and the grid that last had the focus.

#include "core/main.h"

#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/gridfiltereditor.h"
#include "core/gridfilters.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>

namespace {

// The saved filters are open only while they are read or written.
void closeFilters()
{
    // Errors are told here and not thrown on: the callers run this from a scope guard, and an
    // exception leaving a guard's destructor would end the program.
    try {
        Datamodule3->gridfilters.close();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

}  // namespace

// The numbers are stored with the saved filters as GRIDID, and the menu, the preview buttons and
// the double clicks use them too. Renumbering a grid would hand its stored filters to another one.
// An id outside 1 to 11 gives null, which callers must test unless they pass a fixed id.
grid::DataGrid* Tmainform::GridById(int id) const
{
    switch (id) {
    case 1:
        return EventsGrid;
    case 2:
        return InvoiceGrid;
    case 3:
        return PaymentsGrid;
    case 4:
        return EventListingGrid;
    case 5:
        return InvoiceListingGrid;
    case 6:
        return PaymentListingGrid;
    case 7:
        return StatsGrid;
    case 8:
        return ContactsGrid;
    case 9:
        return OutcomeGrid;
    case 10:
        return PersonalStatsGrid;
    case 11:
        return OcpppGrid;
    default:
        return nullptr;
    }
}

// Each of the eleven grids tells which it is when it gets the focus, and has
// the grids' menu.
void Tmainform::setupGridTools()
{
    // The grids must be built before this runs, since the loop below takes the view of each one it
    // looks up.
    GridPopupMenu = new QMenu(this);
    const std::pair<const char*, void (Tmainform::*)()> items[] = {
        {"Expand", &Tmainform::Expand1Click},
        {"Collapse", &Tmainform::Collapse1Click},
        {"Export To Microsoft Excel...", &Tmainform::ExportToMicrosoftExcel1Click},
        {"Export to Text File", &Tmainform::ExporttoTextFile1Click},
        {"Customize Columns", &Tmainform::CustomizeColumns1Click}};
    for (const auto& [caption, handler] : items)
        connect(GridPopupMenu->addAction(QLatin1String(caption)), &QAction::triggered, this, handler);
    for (const GridIdentity& identity : gridIdentities()) {
        grid::DataGrid* grid = GridById(identity.id);
        // The key is the inner view and not the grid around it, because the view is the object
        // gridFocused is told about.
        gridIds_[&grid->view()] = identity.id;
        QTableView& view = grid->view();
        view.setContextMenuPolicy(Qt::CustomContextMenu);
        connect(&view, &QWidget::customContextMenuRequested, this, [this, grid, &view](const QPoint& pos) {
            // The focus is moved before the menu opens, so that ActiveGrid finds this grid when an
            // item is chosen. popupGrid_ covers the case where the focus could not be moved.
            view.setFocus(Qt::PopupFocusReason);
            popupGrid_ = grid;
            // A scroll area such as a table view reports the position in its viewport's
            // coordinates, so the viewport maps it. Mapping with the view itself would shift the
            // menu by the size of the headers.
            GridPopupMenu->popup(view.viewport()->mapToGlobal(pos));
        });
    }
}

// When anything but a known grid view is passed, the old id stays. A grid clicked earlier
// therefore still counts as selected after the focus has gone to a menu or a button, which is what
// saving a filter relies on.
void Tmainform::gridFocused(QObject* watched)
{
    const auto found = gridIds_.find(watched);
    if (found != gridIds_.end())
        CurrentGridId = found->second;
}

// The grid with the focus, else the one whose menu was opened last (the
// focus goes to a grid as its menu opens, unless the window is not active).
grid::DataGrid* Tmainform::ActiveGrid() const
{
    // The focus is normally on a grid's inner view or on a cell editor within it, so the search
    // climbs through the parents until it meets the grid.
    for (QWidget* control = QApplication::focusWidget(); control; control = control->parentWidget()) {
        if (auto* grid = qobject_cast<grid::DataGrid*>(control))
            return grid;
    }
    // Null until a grid's menu has been opened, which is why the handlers below test the result.
    return popupGrid_;
}

void Tmainform::Expand1Click()
{
    if (grid::DataGrid* grid = ActiveGrid())
        grid->setAllExpanded(true);
}

void Tmainform::Collapse1Click()
{
    if (grid::DataGrid* grid = ActiveGrid())
        grid->setAllExpanded(false);
}

void Tmainform::ExportToMicrosoftExcel1Click()
{
    if (grid::DataGrid* grid = ActiveGrid())
        grid::exportGridAsked(*grid, grid::ExportFormat::Spreadsheet);
}

void Tmainform::ExporttoTextFile1Click()
{
    if (grid::DataGrid* grid = ActiveGrid())
        grid::exportGridAsked(*grid, grid::ExportFormat::Text);
}

void Tmainform::CustomizeColumns1Click()
{
    if (grid::DataGrid* grid = ActiveGrid())
        grid->toggleColumnChooser();
}

// ---------------------------------------------------------------- saved grid filters

// "Load grid filter..." lists the saved filters between "Save current grid
// filter..." and the editor.
void Tmainform::buildGridFilterMenu()
{
    LoadGridFilter1 = new QMenu(QStringLiteral("Load grid filter..."), this);
    // The menu actions must already be registered under their handler names here, because the new
    // submenu is placed in front of this one.
    QAction* before = actionsByHandler_[QStringLiteral("Deleteagridfilter1Click")];
    GridFilters1->insertMenu(before, LoadGridFilter1);
    // Stays disabled until FillGridFilterMenu has found at least one saved filter.
    LoadGridFilter1->menuAction()->setEnabled(false);
}

// Rebuilds the submenu from the table. It starts out empty and disabled, so a failure or an empty
// table leaves nothing that can be chosen.
void Tmainform::FillGridFilterMenu()
{
    db::Query& filters = Datamodule3->gridfilters;
    LoadGridFilter1->clear();
    LoadGridFilter1->menuAction()->setEnabled(false);
    // Runs on every way out, the early return and the exception included. It also closes the table
    // for Savecurrentgridfilter1Click, which calls this method with the table still open.
    const auto close = qScopeGuard(closeFilters);
    try {
        if (!filters.isOpen())
            filters.open();
        if (filters.isEmpty())
            return;
        for (filters.first(); !filters.eof(); filters.next()) {
            const int id = int(filters.field(QStringLiteral("GRIDID")).asInteger());
            const QString caption = filterMenuCaption(id, filters.field(QStringLiteral("FILTERNAME")).asString());
            // A single ampersand would be taken as a shortcut mark and vanish from the caption:
            // "Smith & Co" has to be passed as "Smith && Co".
            QAction* item = LoadGridFilter1->addAction(QString(caption).replace(u'&', QLatin1String("&&")));
            // The number is copied into the handler, since the table is closed again long before
            // the item is clicked.
            const QVariant number = filters.field(QStringLiteral("FILTERNUM")).value();
            connect(item, &QAction::triggered, this, [this, number] { LoadGridFilter(number.toInt()); });
        }
        // Reached only after the whole list has been read; an error halfway leaves the submenu
        // disabled.
        LoadGridFilter1->menuAction()->setEnabled(true);
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

// Stores the present layout of the last focused grid as a new row, then rebuilds the load menu so
// that the new filter can be chosen at once.
void Tmainform::Savecurrentgridfilter1Click()
{
    grid::DataGrid* grid = GridById(CurrentGridId);
    if (!grid) {
        ui::dialogs().info(QStringLiteral("You have not selected a grid, please click anywhere on the grid you wish to save"));
        return;
    }
    QString title;
    if (!InputTextQuery(QStringLiteral("Save grid filter.."), saveFilterPrompt(CurrentGridId), title)) {
        FillGridFilterMenu();
        return;
    }
    // The prompt takes at most the 100 characters a title holds.
    if (title.isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please re-try but his time enter a title"));
        return;
    }
    db::Query& filters = Datamodule3->gridfilters;
    try {
        if (!filters.isOpen())
            filters.open();
        db::Field& snapshot = filters.field(QStringLiteral("FILTERBIN"));
        if (!filters.canModify() || snapshot.type() != db::FieldType::Blob)
            return;
        // The new row has to exist before the values are set, or they would go to the row that was
        // current.
        filters.append();
        snapshot.setValue(grid->currentLayout().toBytes());
        filters.field(QStringLiteral("FILTERNAME")).setValue(title);
        filters.field(QStringLiteral("GRIDID")).setValue(CurrentGridId);
        if (filters.post())
            ui::dialogs().info(QStringLiteral("Filter saved successfully"));
    } catch (const std::exception& e) {
        // Drops the half filled row, so that it is not left pending when the menu is read again
        // below.
        filters.cancel();
        ui::dialogs().info(ExceptionMessage(e));
    }
    FillGridFilterMenu();
}

// Checks everything that can refuse the filter before it touches the grid: the row, the user's
// access, the snapshot and the page. The layout is applied last, so a refused filter leaves the
// grid as it was.
void Tmainform::LoadGridFilter(int filterNumber)
{
    db::Query& filters = Datamodule3->gridfilters;
    const auto close = qScopeGuard(closeFilters);
    try {
        if (!filters.isOpen())
            filters.open();
        // The filter may have been deleted since the menu was filled; then nothing happens.
        if (!filters.locate(QStringLiteral("FILTERNUM"), {filterNumber}))
            return;
        const int id = int(filters.field(QStringLiteral("GRIDID")).asInteger());
        const QString refusal =
            filterLoadRefusal(id, commandState().clientCurrent, [this](int right) { return HasUserRight(right); });
        // An empty text means that the filter may be loaded; otherwise the text is the reason to
        // show.
        if (!refusal.isEmpty()) {
            ui::dialogs().info(refusal);
            return;
        }
        const db::Field& snapshot = filters.field(QStringLiteral("FILTERBIN"));
        grid::DataGrid* grid = GridById(id);
        if (!grid || !filters.canModify() || snapshot.type() != db::FieldType::Blob)
            return;
        const std::optional<grid::ColumnLayout> layout = readFilterSnapshot(snapshot.asBytes(), id);
        if (!layout) {
            ui::dialogs().warning(QLatin1String(UnreadableFilterText));
            return;
        }
        // The identity can be used without a test, because an id without a grid has already
        // returned above.
        PageControl1->setCurrentIndex(gridIdentity(id)->page);
        if (currentPage() != gridIdentity(id)->page)
            return;  // the page refused itself, and said why
        setUpdatesEnabled(false);
        // Painting comes back even if applying the layout throws. The guard ends with the try
        // block, so the window is drawing again before the error message appears.
        const auto paint = qScopeGuard([this] { setUpdatesEnabled(true); });
        grid->applySnapshot(*layout);
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void Tmainform::Deleteagridfilter1Click()
{
    TfrmGridFilterEditor editor(this);
    ui::execModal(editor);
}

void Tmainform::Removeallactivegridfilters1Click()
{
    if (ui::dialogs().question(QStringLiteral("You have selected to reset all the grids\rOkay to continue?")) !=
        ui::Answer::Yes)
        return;
    // The search goes through all levels below the window, so it also reaches grids that have no
    // number in GridById.
    for (grid::DataGrid* grid : findChildren<grid::DataGrid*>())
        grid->clearFilter();
    ui::dialogs().info(QStringLiteral("All grids have been reset"));
}
