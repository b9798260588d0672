/*
 * Shows treatments and stock items in two editable grids, with the list of health companies behind
 * a lookup, all three queries on one transaction. A post or delete goes into that transaction and
 * sets pending_. The navigators then commit and reopen the lists, and closing the window settles
 * what is left. The current treatment's HEALTHCO ties the check box and the lookup together: 0
 * means the standard list, another number a company.
 */
#include "billing/treatmentsitems.h"

#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/gridprint.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// HEALTHCO is written back although the grid gives it no column: the check box and the lookup
// change it. TREATNUM stays out because it is the key that finds the row.
const QStringList TreatColumns = {QStringLiteral("CHARGE"), QStringLiteral("LINE"), QStringLiteral("HEALTHCO"),
                                  QStringLiteral("CODE"), QStringLiteral("SITECODE")};
// PRACACCNUM, VATCODE and FORSALE are written back too, though the grid shows no column for them.
// STOCKVALUE must stay out: it is calculated and the select does not read it from the table.
const QStringList ItemColumns = {
    QStringLiteral("CHARGE"),     QStringLiteral("SUPPCHARGE"), QStringLiteral("PRACACCNUM"),
    QStringLiteral("LINE"),       QStringLiteral("VATCODE"),    QStringLiteral("VATAMOUNT"),
    QStringLiteral("NUMINSTOCK"), QStringLiteral("REORDERLEV"), QStringLiteral("PRODCODE"),
    QStringLiteral("FORSALE"),    QStringLiteral("SITECODE")};

Money money(const db::Query& q, const char* column) { return Money::fromVariant(q.field(QLatin1String(column)).value()); }

// Exports the grid to a spreadsheet in the documents folder.
QToolButton* exportButton(grid::DataGrid* grid, const QString& hint)
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("XL"));
    button->setToolTip(hint);
    // The grid is the context of the connection, so the handler goes when the grid does and cannot
    // use a dangling pointer.
    QObject::connect(button, &QToolButton::clicked, grid,
                     [grid] { grid::exportGridAsked(*grid, grid::ExportFormat::Spreadsheet); });
    return button;
}

// Previews the grid's printout on A4 with 12.7 mm margins.
QToolButton* printButton(grid::DataGrid* grid, const QString& hint, bool shrinkToPageWidth)
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("Print"));
    button->setToolTip(hint);
    // The hint serves twice, as the button's tooltip and as the title of the printout. The
    // captures are copies because the click comes long after this function has returned.
    QObject::connect(button, &QToolButton::clicked, grid, [grid, hint, shrinkToPageWidth] {
        grid::GridPrintSetup setup;
        setup.shrinkToPageWidth = shrinkToPageWidth;
        setup.title = hint;
        grid::previewGrid(*grid, setup);
    });
    return button;
}

}  // namespace

// The VAT is an amount for one unit, so it is added before multiplying: 3 in stock at 10.00 with
// 2.00 VAT gives 12.00 * 3 = 36.00. No stock gives zero.
Money StockValue(qint64 inStock, Money supplierCharge, Money vat) { return (supplierCharge + vat) * inStock; }

TTreatmentsItems::TTreatmentsItems(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      treatments(DataModule2->IBDatabase1, &IBTransaction1),
      items(DataModule2->IBDatabase1, &IBTransaction1),
      gethealth(DataModule2->IBDatabase1, &IBTransaction1)
{
    setupQueries();
    setupUi();
    // Opening comes last because the afterOpen and afterScroll handlers use the grids, the check
    // box and the lookup, which are null until setupUi() has run.
    openLists();
}

TTreatmentsItems::~TTreatmentsItems()
{
    // The queries are members and are destroyed before the child widgets. With the handlers gone,
    // a late scroll or open cannot call back into a window that is being taken down.
    for (db::Query* list : {&treatments, &items, &gethealth}) {
        list->afterScroll = nullptr;
        list->afterOpen = nullptr;
    }
}

void TTreatmentsItems::setupQueries()
{
    treatments.setSQL(QStringLiteral("select code, line, charge, sitecode, treatnum, healthco from treat "));
    db::applyUpdateSql(treatments, db::updateSqlFor(QStringLiteral("TREAT"), QStringLiteral("TREATNUM"), TreatColumns,
                                                    TreatColumns));
    items.setSQL(QStringLiteral("select prodcode, sitecode, line, charge, suppcharge, vatamount, numinstock, reorderlev, "
                                "itemnum, pracaccnum, vatcode, forsale from item "));
    db::applyUpdateSql(items, db::updateSqlFor(QStringLiteral("ITEM"), QStringLiteral("ITEMNUM"), ItemColumns, ItemColumns));
    items.addCalculatedField(QStringLiteral("STOCKVALUE"), db::FieldType::Float);
    // Works from the row's own stock, supplier charge and VAT, so the value follows them and the
    // items grid can total it like a stored column.
    items.onCalcFields = [](db::Query& q) {
        q.field(QStringLiteral("STOCKVALUE"))
            .setValue(StockValue(q.field(QStringLiteral("NUMINSTOCK")).asInteger(), money(q, "SUPPCHARGE"),
                                 money(q, "VATAMOUNT"))
                          .toVariant());
    };
    gethealth.setSQL(QStringLiteral("select * from healthco order by name"));
    // The key by which a reopened list finds the row it was on; without it the user could lose
    // their place after each commit.
    treatments.setKeepRowKey(QStringLiteral("TREATNUM"));
    items.setKeepRowKey(QStringLiteral("ITEMNUM"));

    // A commit or rollback ends the shared transaction, so whichever list opens first has to start
    // it again for the others.
    for (db::Query* list : {&treatments, &items, &gethealth})
        list->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // Only the two editable lists count as pending work. done() relies on this flag to know that
    // there is something to ask about.
    for (db::Query* list : {&treatments, &items}) {
        list->afterPost = [this](db::Query&) { pending_ = true; };
        list->afterDelete = [this](db::Query&) { pending_ = true; };
    }
    // A new treatment begins on the standard list, with 0 rather than null as its company.
    treatments.onNewRecord = [](db::Query& q) { q.field(QStringLiteral("HEALTHCO")).setValue(0); };
    // The check box has the last word: if it is ticked while the row still holds company 7, the
    // row is saved with 0.
    treatments.beforePost = [this](db::Query& q) {
        if (StandardList->isChecked())
            q.field(QStringLiteral("HEALTHCO")).setValue(0);
    };
    treatments.afterScroll = [this](db::Query&) { treatmentRowChanged(); };
    // Runs on each opening, also after a commit. The row's controls are set here as well, so that
    // an empty list leaves the box ticked and the lookup hidden.
    treatments.afterOpen = [this](db::Query& q) {
        ShowColumns(*TreatmentsGrid, {{"CODE", "Code"}, {"LINE", "Treatment"}, {"CHARGE", "Charge"}, {"SITECODE", "Site Code"}});
        q.field(QStringLiteral("CHARGE")).setCurrency(true);
        treatmentRowChanged();
    };
    items.afterOpen = [this](db::Query& q) {
        ShowColumns(*ItemsGrid,
                    {{"PRODCODE", "Code"}, {"SITECODE", "Site Code"}, {"LINE", "Item"}, {"CHARGE", "Charge"},
                     {"SUPPCHARGE", "Supplier Charge"}, {"VATAMOUNT", "Vat amount"}, {"NUMINSTOCK", "In stock"},
                     {"REORDERLEV", "Reorder level"}, {"STOCKVALUE", "Value"}});
        for (const char* name : {"CHARGE", "SUPPCHARGE", "VATAMOUNT", "STOCKVALUE"})
            q.field(QLatin1String(name)).setCurrency(true);
    };
}

void TTreatmentsItems::setupUi()
{
    setObjectName(QStringLiteral("TreatmentsItems"));
    setWindowTitle(QStringLiteral("Kestrix Treatments and Items Editor"));
    resize(1100, 700);
    setWindowState(windowState() | Qt::WindowMaximized);

    // The window can be built without a main form; its rows are then white with black text.
    const GridColours colours = mainform ? mainform->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    const grid::RowColours plain{colours.privateRow, colours.text};
    const auto makeGrid = [plain](db::Query* list, const QString& layoutKey) {
        auto* grid = new grid::DataGrid;
        // The key has to be set before restoreLayout(), which reads the saved layout from it. Each
        // grid has its own key, so the two layouts do not overwrite each other.
        grid->setLayoutKey(settings::UserSettings().subKey(layoutKey));
        grid->restoreLayout();
        grid->setEditable(true);
        // A new row, however it is added, is typed into from its first column.
        grid->setRowInsertion(true);
        grid->setRowColours([plain](const grid::GridRow&) { return plain; });
        grid->setDataset(list);
        return grid;
    };
    TreatmentsGrid = makeGrid(&treatments, QStringLiteral("treatmenteditor"));
    // Neither select has an "order by"; the treatments get their order here, after the saved
    // layout has been restored.
    TreatmentsGrid->sortBy(QStringLiteral("CHARGE"), Qt::AscendingOrder);
    ItemsGrid = makeGrid(&items, QStringLiteral("itemeditor"));
    ItemsGrid->setSummary(QStringLiteral("STOCKVALUE"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));

    using B = db::NavigatorButton;
    TreatmentsNavigator = new db::Navigator;
    TreatmentsNavigator->setDataset(&treatments);
    // Runs once the button has done its work, so a posted or deleted row is already in the
    // transaction and is committed with it. Refresh commits as well here, whereas the items'
    // navigator below leaves it out.
    TreatmentsNavigator->afterClick = [this](db::Navigator&, B button) {
        if (button == B::Delete || button == B::Post || button == B::Refresh)
            commitAndReopen();
    };
    ItemsNavigator = new db::Navigator;
    ItemsNavigator->setDataset(&items);
    ItemsNavigator->afterClick = [this](db::Navigator&, B button) {
        if (button == B::Delete || button == B::Post)
            commitAndReopen();
    };

    StandardList = new QCheckBox(QStringLiteral("Standard List"));
    // Uses clicked, not toggled: treatmentRowChanged() calls setChecked() on scrolling, and that
    // must not be taken for the user changing the row.
    connect(StandardList, &QCheckBox::clicked, this, &TTreatmentsItems::StandardListClick);
    HealthCoLookup = new db::LookupCombo;
    HealthCoLookup->setMinimumWidth(200);
    // The list shows NAME but yields COMNUMBER. Through the binding below, picking company 4 puts
    // 4 in the current treatment's HEALTHCO.
    HealthCoLookup->setLookup(&gethealth, QStringLiteral("COMNUMBER"), {QStringLiteral("NAME")}, {QStringLiteral("NAME")});
    db::bindField(&treatments, QStringLiteral("HEALTHCO"), HealthCoLookup);

    auto* treatmentBar = new QHBoxLayout;
    treatmentBar->addWidget(TreatmentsNavigator);
    treatmentBar->addWidget(StandardList);
    treatmentBar->addWidget(HealthCoLookup, 1);
    treatmentBar->addWidget(printButton(TreatmentsGrid, QStringLiteral("Print the treatments"), false));
    treatmentBar->addWidget(exportButton(TreatmentsGrid, QStringLiteral("Export Treatment Data To Excel")));
    auto* itemBar = new QHBoxLayout;
    itemBar->addWidget(ItemsNavigator);
    itemBar->addStretch();
    // Shrunk to the page width, unlike the treatments' printout: nine columns are shown here
    // against four there.
    itemBar->addWidget(printButton(ItemsGrid, QStringLiteral("Print the items"), true));
    itemBar->addWidget(exportButton(ItemsGrid, QStringLiteral("Export Item Data To Excel")));

    auto* upper = new QWidget;
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->addLayout(treatmentBar);
    upperLayout->addWidget(TreatmentsGrid, 1);
    auto* lower = new QWidget;
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->addLayout(itemBar);
    lowerLayout->addWidget(ItemsGrid, 1);
    auto* splitter = new QSplitter(Qt::Vertical);
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    // The widgets above were made without a parent. Through the layouts and the splitter they
    // become descendants of this dialog, which deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Add_treatment.htm"));
}

void TTreatmentsItems::openLists()
{
    try {
        // The companies open first, so that the lookup has its names when the first treatment is
        // shown. An error skips the lists still to be opened, but the window stays usable enough
        // to be closed.
        gethealth.open();
        treatments.open();
        items.open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void TTreatmentsItems::treatmentRowChanged()
{
    // The order of the tests matters: the field is read only when there is a row. HEALTHCO 0 ticks
    // the box and hides the lookup, 3 clears it and shows the lookup.
    const bool standard = !treatments.isOpen() || treatments.isEmpty() ||
                          treatments.field(QStringLiteral("HEALTHCO")).asInteger() == 0;
    StandardList->setChecked(standard);
    HealthCoLookup->setVisible(!standard);
}

void TTreatmentsItems::StandardListClick()
{
    const bool standard = StandardList->isChecked();
    HealthCoLookup->setVisible(!standard);
    // Unticking only brings up the lookup; HEALTHCO keeps its value until a company is picked
    // there.
    if (!standard || !treatments.isOpen() || treatments.isEmpty())
        return;
    db::Field& company = treatments.field(QStringLiteral("HEALTHCO"));
    if (company.asInteger() >= 1) {
        // A row already being edited or inserted takes the value as it is; only a row in Browse
        // has to be put into edit first. The change is not posted here, so the user can still
        // cancel it.
        if (treatments.state() == db::DatasetState::Browse)
            treatments.edit();
        company.setValue(0);
    }
}

void TTreatmentsItems::commitAndReopen()
{
    // The flag is cleared before the lists reopen, so a failed reopening does not make done() ask
    // about rows that are already settled.
    db::commitAndReopen(IBTransaction1, [this] {
        pending_ = false;  // committed, or rolled back after the failure was shown
        reopenLists();
    });
}

void TTreatmentsItems::reopenLists()
{
    try {
        // The companies again come before the treatments that look them up. The first failure ends
        // the loop, and it is caught here so that it does not escape into the commit's callback.
        for (db::Query* list : {&gethealth, &treatments, &items})
            list->reopen();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void TTreatmentsItems::done(int result)
{
    try {
        // Posting an open edit sets pending_ through afterPost, so this loop has to run before the
        // flag is tested below.
        for (db::Query* list : {&treatments, &items}) {
            if (list->isOpen())
                list->checkBrowseMode();
        }
    } catch (const std::exception& e) {
        // The edit is kept for the user to mend or cancel.
        ui::dialogs().error(ExceptionMessage(e));
        // Leaving before QDialog::done() keeps the window open.
        return;
    }
    if (pending_) {
        if (ui::dialogs().question(QStringLiteral("There are updates pending, commit changes?")) == ui::Answer::Yes)
            db::commitAndReopen(IBTransaction1);
        else
            db::TransactionScope discarded(IBTransaction1);  // rolls back as it goes
        pending_ = false;
    }
    QDialog::done(result);
}

void EditTreatmentsAndItems()
{
    TTreatmentsItems window;
    ui::execModal(window);
    // By now done() has dealt with the window's transaction, so the lookups are reopened on
    // settled data. This happens even if nothing was changed.
    DataModule2->ReopenLookups();
}
