// The main window's practice listing and statistics pages.

#include "core/main.h"

#include "core/clientpages.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/settings/settings.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a grid without a parent; the page layout it is added to later takes ownership. With an
// empty layoutKey no stored layout is read, as for the OCPPP grid, which is given a name instead.
grid::DataGrid* listingGrid(const QString& layoutKey, const QString& name = {})
{
    auto* grid = new grid::DataGrid;
    if (!name.isEmpty())
        grid->setGridName(name);
    if (!layoutKey.isEmpty()) {
        // The key has to be set before restoreLayout, which has no other way to know where the
        // layout is kept.
        grid->setLayoutKey(settings::UserSettings().subKey(layoutKey));
        grid->restoreLayout();
    }
    grid->setGroupPanelVisible(true);
    return grid;
}

QPushButton* previewButton(Tmainform* window, int gridId)
{
    auto* button = new QPushButton(QStringLiteral("Preview"));
    // The id is captured by value and must be the grid's number in GridById. The window is the
    // connection's context, so the handler cannot run after the window is gone.
    QObject::connect(button, &QPushButton::clicked, window, [window, gridId] { window->PreviewListing(gridId); });
    return button;
}

// What each listing page shows of its options, as the pages caption them.
struct ListingTexts {
    const char* today;
    const char* ranged;
    const char* descending;
};

ListingTexts textsOf(Listing listing)
{
    // The default case serves the events listing. The texts are string literals, so the pointers
    // stay valid after the return.
    switch (listing) {
    case Listing::Invoices:
        return {"Day", "Date ranged", "Show descending"};
    case Listing::Payments:
        return {"Today", "Date ranged", "Descending"};
    default:
        return {"Today", "Date Ranged", "Show descending"};
    }
}

void setFooters(grid::DataGrid& grid, const std::initializer_list<std::tuple<const char*, grid::SummaryKind, const char*>>& footers)
{
    for (const auto& [field, kind, format] : footers)
        grid.setSummary(QLatin1String(field), kind, QLatin1String(format));
}

}  // namespace

// Builds the options and buttons of one listing and returns them on a page without its grid, which
// the caller adds below. The controls are kept in ListingPanels, where FetchListing and
// closeListings find them.
QWidget* Tmainform::buildListingPage(Listing listing, int gridId)
{
    const ListingTexts texts = textsOf(listing);
    ListingControls controls;
    auto* options = new QGroupBox(QStringLiteral("Options"));
    auto* optionRow = new QHBoxLayout(options);
    controls.options = new QButtonGroup(options);
    const QStringList items = {QStringLiteral("None"),  QLatin1String(texts.today), QStringLiteral("Week"),
                               QStringLiteral("Month"), QStringLiteral("Year"),     QLatin1String(texts.ranged)};
    // The button's index is cast to a Period when it is read, so the order of the items must match
    // that type. "None" is 0 and checked at first, and the date range is 5; moving an item would
    // fetch the wrong period.
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i]);
        item->setChecked(i == 0);
        controls.options->addButton(item, i);
        optionRow->addWidget(item);
    }
    controls.from = new QDateEdit(QDate::currentDate());
    controls.to = new QDateEdit(QDate::currentDate());
    // Both dates start disabled, in keeping with "None" being the option checked at first.
    for (QDateEdit* edit : {controls.from, controls.to}) {
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(ui::shortDateFormat());
        edit->setEnabled(false);
    }
    // Choosing an option only enables the dates of "Date ranged".
    connect(controls.options, &QButtonGroup::idClicked, this, [controls](int id) {
        // The handler holds its own copy of the control pointers, as the local structure is gone
        // by the time an option is clicked.
        const bool ranged = Period(id) == Period::DateRanged;
        controls.from->setEnabled(ranged);
        controls.to->setEnabled(ranged);
    });
    controls.descending = new QCheckBox(QLatin1String(texts.descending));
    auto* fetch = new QPushButton(QStringLiteral("Fetch Data"));
    connect(fetch, &QPushButton::clicked, this, [this, listing] { FetchListing(listing); });
    controls.total = new QLabel;
    controls.total->setMinimumWidth(110);
    // Stores a copy, so it must come after the last control is made; a pointer set later would be
    // missing from the panel.
    ListingPanels[listing] = controls;

    // The options above, the dates, fetch, preview and total below them,
    // so that the page fits a narrow screen.
    auto* bar = new QHBoxLayout;
    bar->addWidget(controls.from);
    bar->addWidget(controls.to);
    bar->addWidget(controls.descending);
    bar->addWidget(fetch);
    bar->addWidget(previewButton(this, gridId));
    bar->addWidget(new QLabel(QStringLiteral("Total:")));
    bar->addWidget(controls.total);
    bar->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(options);
    top->addStretch();
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addLayout(bar);
    return page;
}

// Fills pages that already exist, picking each from the list by its page constant, so the list
// must be long enough for the highest one. The grids get no rows here; attachListings connects
// them to their datasets.
void Tmainform::buildStatisticsPages(const QList<QWidget*>& pages)
{
    EventListingGrid = listingGrid(QStringLiteral("treatments"));
    InvoiceListingGrid = listingGrid(QStringLiteral("invoicelisting"));
    PaymentListingGrid = listingGrid(QStringLiteral("payments"));
    // The numbers must agree with GridById, because the preview button of each page looks its grid
    // up by them.
    const std::tuple<Listing, int, grid::DataGrid*> listings[] = {{Listing::Events, 4, EventListingGrid},
                                                                  {Listing::Invoices, 5, InvoiceListingGrid},
                                                                  {Listing::Payments, 6, PaymentListingGrid}};
    const int listingPages[] = {EventListingPage, InvoiceListingPage, PaymentListingPage};
    for (size_t i = 0; i < 3; ++i) {
        const auto& [listing, id, grid] = listings[i];
        QWidget* content = buildListingPage(listing, id);
        // The cast holds because buildListingPage gives its page a vertical layout. The stretch of
        // 1 lets the grid take the height that the options leave over.
        static_cast<QVBoxLayout*>(content->layout())->addWidget(grid, 1);
        // The margins of this outer layout are set to zero so that they do not add to those of the
        // content inside.
        auto* pageLayout = new QVBoxLayout(pages[listingPages[i]]);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(content);
    }
    using K = grid::SummaryKind;
    for (const char* flag : {"ISGROUPTREAT", "ISHEALTHTREAT", "ISCONTRACTTREAT"})
        EventListingGrid->setYesNoColumn(QLatin1String(flag));
    setFooters(*EventListingGrid, {{"ACCNUMBER", K::Count, "Count is 0"}, {"CHARGE", K::Sum, "Sum is 0.00"},
                                   {"VAT", K::Sum, "sum = 0.00"}});
    for (const char* flag : {"ISGROUPINV", "ISHEALTHINV", "ISCONTRACTINV", "WRITTENOFF"})
        InvoiceListingGrid->setYesNoColumn(QLatin1String(flag));
    setFooters(*InvoiceListingGrid, {{"INVNUMBER", K::Count, "Count is 0"}, {"INVOICETOTAL", K::Sum, "Sum is 0.00"},
                                     {"PARTPAID", K::Sum, "Sum is 0.00"}, {"WRITTENOFFAMOUNT", K::Sum, "Sum = 0.00"},
                                     {"CONTRACTAMOUNT", K::Sum, "sum = 0.00"}});
    setFooters(*PaymentListingGrid, {{"PAYNUMBER", K::Count, "Count is 0"}, {"PAYAMOUNT", K::Sum, "Sum is 0.00"},
                                     {"PAYOVER", K::Sum, "Sum is 0.00"}});

    // Diagnostic statistics.
    StatsGrid = listingGrid(QStringLiteral("stats"));
    setFooters(*StatsGrid, {{"DIAGDATE", K::Count, "Count is 0"}});
    auto* statsLayout = new QVBoxLayout(pages[DiagnosticStatsPage]);
    // Without the left alignment the button would be stretched across the whole page.
    statsLayout->addWidget(previewButton(this, 7), 0, Qt::AlignLeft);
    statsLayout->addWidget(StatsGrid, 1);

    // Episode outcomes: a row's discharge status is changed in the grid, and
    // rows are deleted.
    OutcomeGrid = listingGrid(QStringLiteral("episodelisting"));
    setFooters(*OutcomeGrid, {{"ACCNUMBER", K::Count, "count = 0"}});
    OutcomeGrid->setEditable(true);
    // The grid as a whole is editable, so the columns that must not change are locked one by one.
    // A column added to the query later can be edited unless it is listed here.
    for (const char* shown : {"OUTNUM", "ACCNUMBER", "EPISODE", "DIAGDATE", "CODE", "HOMECODE", "DIAGNOSIS",
                              "OUTCOMECAPTION", "DISCHARGECAPTION", "FIRST", "SURNAME", "HEALTHNAME", "GRNAME",
                              "CONTACTS", "CHARGED"})
        OutcomeGrid->setColumnReadOnly(QLatin1String(shown), true);
    OutcomeNavigator = new db::Navigator;
    using B = db::NavigatorButton;
    OutcomeNavigator->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Edit, B::Post, B::Cancel, B::Refresh});
    auto* outcomeBar = new QHBoxLayout;
    outcomeBar->addWidget(OutcomeNavigator);
    outcomeBar->addWidget(previewButton(this, 9));
    outcomeBar->addStretch();
    auto* outcomeLayout = new QVBoxLayout(pages[OutcomeStatsPage]);
    outcomeLayout->addLayout(outcomeBar);
    outcomeLayout->addWidget(OutcomeGrid, 1);

    // Personal statistics: every client, the notes as a preview line.
    PersonalStatsGrid = listingGrid(QStringLiteral("patlist"));
    PersonalStatsGrid->setMultiSelect(true);
    PersonalStatsGrid->setKeyField(QStringLiteral("ACCNUMBER"));
    setFooters(*PersonalStatsGrid, {{"ACCNUMBER", K::Count, "Count is 0"}, {"TREATVALUE", K::Sum, "Sum is 0.00"},
                                    {"TITLE", K::Selected, "0 selected patient(s)"}});
    PersonalStatsGrid->setFooterColour(QStringLiteral("TITLE"), Qt::white);
    PersonalStatsGrid->setGroupSummary(QStringLiteral("TITLE"), K::Rows, QStringLiteral("Patient Count = 0"));
    // Belongs to this page alone; PreviewListing reads it for grid 10 and for no other.
    OnlyPrintSelected = new QCheckBox(QStringLiteral("Only print selected rows?"));
    auto* notes = new QPushButton(QStringLiteral("Toggle notes preview"));
    notes->setCheckable(true);
    // Switching the button off passes an empty field name in place of NOTES, so no field is left
    // to preview.
    connect(notes, &QPushButton::toggled, this,
            [this](bool on) { PersonalStatsGrid->setPreviewField(on ? QStringLiteral("NOTES") : QString()); });
    auto* personalBar = new QToolBar;
    personalBar->addWidget(previewButton(this, 10));
    personalBar->addWidget(OnlyPrintSelected);
    personalBar->addWidget(pageButton(QStringLiteral("page|Personal Stats|Click to Email the selected patient")));
    personalBar->addWidget(notes);
    auto* personalLayout = new QVBoxLayout(pages[PersonalStatsPage]);
    personalLayout->addWidget(personalBar);
    personalLayout->addWidget(PersonalStatsGrid, 1);

    // OCPPP results, edited in place.
    OcpppGrid = listingGrid(QString(), QStringLiteral("ocppp"));
    OcpppGrid->setEditable(true);
    // The row's number stays locked while the other columns can be edited.
    OcpppGrid->setColumnReadOnly(QStringLiteral("OCPPPNUM"), true);
    OcpppNavigator = new db::Navigator;
    OcpppNavigator->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Post, B::Cancel, B::Refresh});
    auto* ocpppBar = new QHBoxLayout;
    ocpppBar->addWidget(OcpppNavigator);
    ocpppBar->addWidget(previewButton(this, 11));
    ocpppBar->addStretch();
    auto* ocpppLayout = new QVBoxLayout(pages[OcpppPage]);
    ocpppLayout->addLayout(ocpppBar);
    ocpppLayout->addWidget(OcpppGrid, 1);

    // Comes last because all four grids must exist by now. The id is captured by value, so each
    // handler keeps its own. The diagnostic, outcome and OCPPP grids are left out: a double click
    // there selects no client.
    for (int id : {4, 5, 6, 10})
        connect(&GridById(id)->view(), &QAbstractItemView::doubleClicked, this, [this, id] { ListingDoubleClick(id); });
}

// The datasets, once the data modules exist.
void Tmainform::attachListings()
{
    // The listings must exist before the grids and navigators are pointed at their queries. Until
    // then Listings is null, which showStatistics and closeListings test for.
    Listings = std::make_unique<PracticeListings>(DataModule2->IBDatabase1, DataModule2->IBTransaction1);
    EventListingGrid->setDataset(&Listings->Treatmentlisting);
    InvoiceListingGrid->setDataset(&Listings->invoices);
    PaymentListingGrid->setDataset(&Listings->payments);
    StatsGrid->setDataset(&Listings->STATS);
    OutcomeGrid->setDataset(&Listings->outcomestats);
    OutcomeNavigator->setDataset(&Listings->outcomestats);
    PersonalStatsGrid->setDataset(&Listings->patlisting);
    OcpppGrid->setDataset(&Listings->ocpppforms);
    OcpppNavigator->setDataset(&Listings->ocpppforms);

    // Each change of an outcome or OCPPP row is kept as soon as it is
    // posted; one the database refuses is shown (by whoever posted it), then
    // taken back with the transaction and the rows read again.
    const std::pair<db::Query*, db::Transaction*> edited[] = {{&Listings->outcomestats, &Listings->outcometrans},
                                                              {&Listings->ocpppforms, &Listings->ocppptrans}};
    // The handlers outlive this loop, so they take copies of the two pointers and not references
    // to the loop's variables.
    for (const auto& [rows, transaction] : edited) {
        // The transaction comes first, since the previous one has ended by commit or rollback when
        // the rows are read again.
        const auto reopen = [rows = rows, transaction = transaction] {
            transaction->ensureStarted();
            rows->open();
        };
        const auto commitLater = [rows = rows, transaction = transaction, reopen](db::Query&) {
            // The zero timer lets the post or delete finish before the rows are closed and read
            // again; doing so inside the query's own callback would pull the rows away from the
            // code still working on them. With the query as context, a waiting call is dropped if
            // the query is destroyed.
            QTimer::singleShot(0, rows, [transaction, reopen] { db::commitAndReopen(*transaction, reopen); });
        };
        rows->afterPost = commitLater;
        rows->afterDelete = commitLater;
        const auto undoLater = [rows = rows, transaction = transaction, reopen](db::Query&, const db::Error&) {
            // Waits for the event loop too, so that the code which tried the change can first
            // report the error.
            QTimer::singleShot(0, rows, [rows, transaction, reopen] {
                // The pending edit is dropped first, then the transaction is rolled back, then the
                // rows are read. Reading before the rollback would still work inside the failed
                // transaction.
                rows->cancel();
                if (transaction->active())
                    transaction->rollback();
                // An exception must not escape into Qt's event loop, which called this handler, so
                // it is shown here.
                try {
                    reopen();
                } catch (const std::exception& e) {
                    ui::dialogs().info(ExceptionMessage(e));
                }
            });
        };
        rows->onPostError = undoLater;
        rows->onDeleteError = undoLater;
    }
}

// Works in two steps with separate error handling: the rows first, then their total. User input is
// held back while the rows are painted in between, so a second click on the fetch button cannot
// start this method again halfway.
void Tmainform::FetchListing(Listing listing)
{
    const ListingControls& controls = ListingPanels[listing];
    const auto period = Period(controls.options->checkedId());
    // Equal dates pass and give a range of one day. The dates are compared for the ranged option
    // only, since with the others the two fields are disabled and may hold anything.
    if (period == Period::DateRanged && controls.from->date() > controls.to->date()) {
        ui::dialogs().info(QStringLiteral("The first date of the range is after its last date"));
        return;
    }
    const ui::BusyCursor busy;
    try {
        // A false result means that there is no total to read, so the label is emptied and does
        // not keep the figure of an earlier fetch.
        if (!Listings->fetch(listing, period, controls.from->date(), controls.to->date(), controls.descending->isChecked())) {
            controls.total->clear();
            return;
        }
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
        return;
    }
    // The first screen of rows shows while the total is read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // If the total fails, the rows already fetched stay on view and just the label is emptied.
    try {
        controls.total->setText(Listings->readTotal(listing).toString());
    } catch (const std::exception& e) {
        controls.total->clear();
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void Tmainform::PreviewListing(int id)
{
    grid::DataGrid* grid = GridById(id);
    db::Query* rows = grid ? grid->dataset() : nullptr;
    // The dataset can hold rows while the grid's filter hides them all, so both are tested. With
    // 20 rows fetched and none passing the filter, there is nothing to print either.
    const bool none = !rows || !rows->isOpen() || rows->isEmpty() ||
                      (grid->shapedRows() && grid->shapedRows()->filteredRows().empty());
    if (none) {
        ui::dialogs().info(QStringLiteral("No records to print"));
        return;
    }
    grid::GridPrintSetup setup;
    setup.page.orientation = QPageLayout::Landscape;
    setup.shrinkToPageWidth = true;
    // The practice name heads the three listings, grids 4 to 6; the other grids are printed
    // without this title.
    if (id >= 4 && id <= 6)
        setup.title = PracticeName;
    // The id is tested first, so the checkbox on the personal page has no effect on the other
    // previews.
    setup.selectedOnly = id == 10 && OnlyPrintSelected->isChecked();
    grid::previewGrid(*grid, setup);
}

// Makes the client of the current row the window's current client. Grids 4, 5, 6 and 10 are
// connected to it; group and contract invoices are turned away before the client query is touched.
void Tmainform::ListingDoubleClick(int id)
{
    db::Query* rows = GridById(id)->dataset();
    if (!rows || !rows->isOpen() || rows->isEmpty())
        return;
    const auto flag = [rows](const char* name) { return rows->field(QLatin1String(name)).asString() == QLatin1String("1"); };
    // The id is tested before the flag, because these two fields are read from the invoice listing
    // and need not exist in the other datasets.
    if (id == 5 && flag("ISGROUPINV")) {
        ui::dialogs().info(QStringLiteral("Group invoice, please go to the Groups tab"));
        return;
    }
    if (id == 5 && flag("ISCONTRACTINV")) {
        ui::dialogs().info(QStringLiteral("Contract invoice, please go to the Contracts menu option"));
        return;
    }
    db::Query& client = DataModule2->Patient_search;
    // The client query is shared with the rest of the window and is about to be closed, so the
    // present account is kept in order to bring it back if the new one is not a client.
    const bool clientBefore = client.isOpen() && !client.isEmpty();
    const QVariant before = clientBefore ? client.field(QStringLiteral("ACCNUMBER")).value() : QVariant();
    try {
        const QVariant account = rows->field(QStringLiteral("ACCNUMBER")).value();
        // The order matters: the query is closed, set up to search by account, given its parameter
        // and then opened. Setting the parameter before UseClientByAccount would not be certain to
        // reach the statement that is opened.
        client.close();
        DataModule2->UseClientByAccount();
        client.setParam(QStringLiteral("account"), account);
        client.open();
        // Suppose client 120 is current and the payment belongs to account 900, which no client
        // has. The query opens empty, is closed, and is opened again with 120, so the window keeps
        // its client.
        if (id == 6 && client.isEmpty()) {
            // The payment is a group's: the client current before stays so,
            // and with none before none is.
            client.close();
            if (clientBefore) {
                client.setParam(QStringLiteral("account"), before);
                client.open();
            }
            ui::dialogs().info(QStringLiteral(
                "This account is not a patient, it may be a group. Please check\rthe groups tab to verify this"));
            return;
        }
        ShowSelectedPatient();
        // The balance is checked when coming from the three listings, but not from the personal
        // statistics.
        if (id != 10)
            CheckPatientBalance();
        const auto text = [&client](const char* name) { return client.field(QLatin1String(name)).asString(); };
        ShowWaitNotice(QStringLiteral("Selecting information for ") + text("TITLE") + u' ' + text("FIRST") + u' ' +
                           text("SURNAME"),
                       true);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// Opens the datasets of the statistics page shown and closes those of the
// others, committing their transactions.
void Tmainform::showStatistics(int page)
{
    // A page can be shown before attachListings has run; there is nothing to open or close then.
    if (!Listings)
        return;
    // Called once for each statistics dataset, and true for one of them at most, so moving to any
    // other page closes them all. Errors on opening are shown and not passed on, so the calls that
    // follow still run.
    const auto show = [](bool shown, db::Query& rows, db::Transaction& transaction, bool warn) {
        if (!shown) {
            // The rows are closed before the commit, and no reopen function is passed, so the
            // dataset stays closed while its page is hidden.
            rows.close();
            if (transaction.active())
                db::commitAndReopen(transaction);
            return;
        }
        try {
            transaction.ensureStarted();
            rows.open();
        } catch (const std::exception& e) {
            if (warn)
                ui::dialogs().warning(ExceptionMessage(e));
            else
                ui::dialogs().info(ExceptionMessage(e));
        }
    };
    show(page == DiagnosticStatsPage, Listings->STATS, Listings->IBTransaction2, true);
    show(page == OutcomeStatsPage, Listings->outcomestats, Listings->outcometrans, true);
    if (page == OcpppPage) {
        // Has to come before the dataset is opened below. If it fails, the message is shown and
        // the opening is still tried.
        try {
            Listings->prepareOcppp();
        } catch (const std::exception& e) {
            ui::dialogs().info(ExceptionMessage(e));
        }
    }
    show(page == OcpppPage, Listings->ocpppforms, Listings->ocppptrans, false);
    show(page == PersonalStatsPage, Listings->patlisting, Listings->IBTransaction3, true);
    // The open state is tested because a failed opening has been reported but not thrown. The
    // captions are read each time the page is shown, so a changed one appears on the next visit.
    if (page == PersonalStatsPage && Listings->patlisting.isOpen()) {
        // The client form's own captions of its four questions.
        const settings::UserSettings key;
        const std::pair<const char*, const char*> questions[] = {
            {"HOBBY", "label30"}, {"ETHNIC", "label31"}, {"SMOKING", "label32"}, {"DRINKING", "label33"}};
        for (const auto& [column, value] : questions) {
            const QString caption = key.readString(QLatin1String(value));
            db::Field* field = Listings->patlisting.findField(QLatin1String(column));
            // A column that the query lacks is passed over, and an empty setting leaves the
            // column's present label.
            if (field && !caption.isEmpty())
                field->setDisplayLabel(caption);
        }
        // Asks the header to repaint, so that the new captions do not wait for some other redraw.
        PersonalStatsGrid->view().horizontalHeader()->viewport()->update();
    }
}

// A listing's datasets close when another page is shown.
void Tmainform::closeListings(int page)
{
    if (!Listings)
        return;
    const std::pair<int, Listing> pages[] = {{EventListingPage, Listing::Events},
                                             {InvoiceListingPage, Listing::Invoices},
                                             {PaymentListingPage, Listing::Payments}};
    // On the invoice page the events and payments are closed while the invoices stay open; on a
    // page that is no listing, all three are closed. Coming back to a closed listing shows no rows
    // until they are fetched again.
    for (const auto& [listingPage, listing] : pages) {
        if (page != listingPage) {
            Listings->listing(listing).close();
            Listings->total(listing).close();
            // The label is emptied along with the rows, so that no total stands over an empty
            // grid.
            ListingPanels[listing].total->clear();
        }
    }
}
