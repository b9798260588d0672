/*
 * Gives a treatment from the tariff, or an item from stock, to the current client or to the
 * account and episode preset for the diary. Both lists and the giver share the window's
 * transaction, so each save ends it and closes the lists, which are then reopened on their rows.
 * LastGrid remembers which grid the user last picked in and decides what Save gives. FormOpen and
 * FormClose bracket one use of the window, while FormShow fills in what depends on the client. On
 * closing after a successful save, a dormant client can be marked as active.
 */
#include "billing/selecttreatment.h"

#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/lookupcombo.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keptwindow.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString TariffGridKey = QStringLiteral("selecttreatmenttreatment");
const QString ShowItemsValue = QStringLiteral("Show Items");
const QString IgnoreHealthCoValue = QStringLiteral("Ignore Health Co");

// The shared client dataset; its current row is the client this window works on, so whoever opens
// the window must leave it on the right one.
db::Query& client() { return DataModule2->Patient_search; }

// A counter: a caption and its value, white bold on black.
QLabel* counter(QHBoxLayout* row, const QString& caption)
{
    auto* value = new QLabel(QStringLiteral("0"));
    for (QLabel* label : {new QLabel(caption), value}) {
        label->setStyleSheet(QStringLiteral("background: black; color: white; font-weight: bold; padding: 2px 4px;"));
        row->addWidget(label);
    }
    return value;
}

// Reads on the window's transaction; a failure is shown and rolls it back.
void readLists(db::Transaction& transaction, const std::function<void()>& read)
{
    // Dismissing the scope after a good read leaves the transaction running under the open lists;
    // it ends later, with a save or in FormClose.
    db::TransactionScope scope(transaction);
    try {
        transaction.ensureStarted();
        read();
        scope.dismiss();
    } catch (const std::exception& e) {
        scope.fail(e);
    }
}

}  // namespace

// FormOpen comes last because it sets values in the widgets made by setupUi and opens the queries
// prepared by setupQueries, whose hooks write to the grids.
TSelectTreatment::TSelectTreatment(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1),
      IBQuery3(DataModule2->IBDatabase1, &IBTransaction1),
      giver_(DataModule2->IBDatabase1, IBTransaction1)
{
    setupQueries();
    setupUi();
    FormOpen();
}

// The tick boxes can still be read here, as child widgets are destroyed only later, by the base
// class.
TSelectTreatment::~TSelectTreatment()
{
    DataModule2->getitems.close();
    DataModule2->GetTreatments.close();
    saveTicks();
}

// Puts the window into its starting state: no pick, no practitioner chosen, both counters at 0 and
// today's date. It also clears the payer and diary values, so an opener has to set them after this
// has run.
void TSelectTreatment::FormOpen()
{
    TreatmentGiven = false;
    HasGroup = HasHealthCo = HasContract = FromDiary = false;
    TreatAccount = TreatEpisode = 0;
    LastGrid.clear();
    physio_ = {};
    treatmentsGiven_ = itemsGiven_ = 0;
    TreatmentsGiven->setText(QStringLiteral("0"));
    ItemsGiven->setText(QStringLiteral("0"));
    TreatmentDate->setDate(QDate::currentDate());
    // The query needs its parameter before openLists; 0 lists the tariff rows whose HEALTHCO is 0.
    IBQuery1.setParam(QStringLiteral("num"), 0);
    openLists();
    const settings::UserSettings current;
    ShowItemsBox->setChecked(current.readBool(ShowItemsValue, true));
    CheckBox4->setChecked(current.readBool(IgnoreHealthCoValue, false));
    VatRate->setCurrentIndex(0);
}

// Ends one use of the window. TreatmentGiven is left alone here, so it can still be read after the
// window has closed.
void TSelectTreatment::FormClose()
{
    DataModule2->getitems.close();
    DataModule2->GetTreatments.close();
    saveTicks();
    // Ends as a freed window's transaction does, which closes the lists.
    if (IBTransaction1.active())
        IBTransaction1.commit();
    // A new window opens on the lists' first rows.
    IBQuery1.setKeptKey(QVariant());
    IBQuery3.setKeptKey(QVariant());
    PhysioLookup->setKey(QVariant());
    HealthCoChooser->clear();
    // This fires SearchItemsChange, which ignores an empty text and so moves nothing.
    SearchItems->clear();
    for (QCheckBox* box : {GroupBox, HealthCoBox, ContractBox})
        box->setChecked(false);
}

// Also called from the destructor, which an exception must not leave, so a failure is only logged.
void TSelectTreatment::saveTicks()
{
    try {
        settings::UserSettings current;
        current.writeBool(ShowItemsValue, ShowItemsBox->isChecked());
        current.writeBool(IgnoreHealthCoValue, CheckBox4->isChecked());
    } catch (const std::exception& e) {
        qWarning("the treatment window's settings were not saved: %s", e.what());
    }
}

void TSelectTreatment::setupQueries()
{
    IBQuery1.setSQL(QStringLiteral(
        "select code, sitecode, line, charge, treatnum, healthco from treat where healthco = :num order by line"));
    // The key by which a reopened list finds its row again. The re-order check after a save relies
    // on this for the items, as it reads the row the list comes back on.
    IBQuery1.setKeepRowKey(QStringLiteral("TREATNUM"));
    IBQuery3.setKeepRowKey(QStringLiteral("ITEMNUM"));
    IBQuery1.afterOpen = [this](db::Query& q) {
        ShowColumns(*TariffGrid, {{"CODE", "Code"}, {"SITECODE", "Site ID"}, {"LINE", "Event"}, {"CHARGE", "Charge"}});
        q.field(QStringLiteral("CHARGE")).setCurrency(true);
    };
    IBQuery3.setSQL(QStringLiteral("select prodcode, sitecode, reorderlev, line, charge, numinstock, itemnum "
                                   "from item order by line"));
    IBQuery3.afterOpen = [this](db::Query& q) {
        ShowColumns(*ItemsGrid, {{"PRODCODE", "Code"}, {"SITECODE", "Site ID"}, {"REORDERLEV", "Reorder level"},
                                 {"LINE", "Item"}, {"CHARGE", "Charge"}, {"NUMINSTOCK", "In stock"}});
        q.field(QStringLiteral("CHARGE")).setCurrency(true);
    };
}

void TSelectTreatment::setupUi()
{
    setObjectName(QStringLiteral("SelectTreatment"));
    setWindowTitle(QStringLiteral("Please select an event"));
    resize(1000, 600);

    PhysioLookup = new db::LookupCombo;
    PhysioLookup->setLookup(&DataModule2->GetPhysios, QStringLiteral("PHYNUMBER"),
                            {QStringLiteral("TITLE"), QStringLiteral("FIRST"), QStringLiteral("SURNAME")},
                            {QStringLiteral("TITLE"), QStringLiteral("FIRST"), QStringLiteral("SURNAME")});
    PhysioLookup->setPlaceholderText(QStringLiteral("Select Practitioner"));
    PhysioLookup->setMinimumWidth(200);
    // Holds only a choice made in this window; while it is null, requestFrom falls back on the
    // client's own practitioner.
    connect(PhysioLookup, &db::LookupCombo::keyChosen, this, [this](const QVariant& key) { physio_ = key; });

    TreatmentDate = new db::DateEdit;
    TreatmentDate->setDate(QDate::currentDate());
    auto* today = new QToolButton;
    today->setText(QStringLiteral("Today"));
    connect(today, &QToolButton::clicked, this, [this] { TreatmentDate->setDate(QDate::currentDate()); });

    HealthCoChooser = new QComboBox;
    HealthCoChooser->setToolTip(QStringLiteral("This is the Health Company assigned to the Patient"));
    // The activated signal comes only from the user, so filling the box or setting its index in
    // code does not read the tariff again.
    connect(HealthCoChooser, &QComboBox::activated, this, &TSelectTreatment::HealthCoChosen);

    GroupBox = new QCheckBox(QStringLiteral("Mark as group?"));
    HealthCoBox = new QCheckBox(QStringLiteral("Mark as Health Company?"));
    ContractBox = new QCheckBox(QStringLiteral("Mark as contract?"));
    CheckBox4 = new QCheckBox(QStringLiteral("Ignore \"Mark as Health Company\""));
    ShowItemsBox = new QCheckBox(QStringLiteral("Show items?"));
    auto* showAll = new QPushButton(QStringLiteral("Show all treatments"));
    connect(showAll, &QPushButton::clicked, this, &TSelectTreatment::ShowAllTreatments);
    auto* vatCaption = new QLabel(QStringLiteral("VAT Rate"));
    vatCaption->installEventFilter(this);
    VatRate = new QComboBox;
    // A rate that is not in the list can be typed; requestFrom reads the text, not the index.
    VatRate->setEditable(true);
    VatRate->addItems(VatRates());

    auto* top = new QHBoxLayout;
    top->addWidget(PhysioLookup);
    top->addWidget(TreatmentDate);
    top->addWidget(today);
    top->addWidget(HealthCoChooser, 1);
    auto* boxes = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{GroupBox, HealthCoBox, ContractBox, CheckBox4, ShowItemsBox})
        boxes->addWidget(w);
    boxes->addStretch();
    auto* counters = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{showAll, vatCaption, VatRate})
        counters->addWidget(w);
    counters->addStretch();
    TreatmentsGiven = counter(counters, QStringLiteral("Treatments given:"));
    ItemsGiven = counter(counters, QStringLiteral("Items given:"));

    // Without a main window the rows fall back to black text, with white as the first of the
    // colours.
    const GridColours colours = mainform ? mainform->gridColours() : GridColours{Qt::white, {}, {}, {}, Qt::black};
    const grid::RowColours plain{colours.privateRow, colours.text};
    TariffGrid = new grid::DataGrid;
    // The key must be set before restoreLayout, which looks the saved layout up by it.
    TariffGrid->setLayoutKey(settings::UserSettings().subKey(TariffGridKey));
    TariffGrid->restoreLayout();
    ItemsGrid = new grid::DataGrid;
    for (grid::DataGrid* g : {TariffGrid, ItemsGrid})
        g->setRowColours([plain](const grid::GridRow&) { return plain; });
    TariffGrid->setDataset(&IBQuery1);
    ItemsGrid->setDataset(&IBQuery3);
    TariffGrid->sortBy(QStringLiteral("LINE"), Qt::AscendingOrder);
    // The grid the user last picked a row in is the one Save gives from.
    const auto picked = [this](grid::DataGrid* g, const QString& name) {
        // Both signals are needed: pressed reports the mouse, while activated also reports a row
        // chosen with the keyboard.
        connect(&g->view(), &QTableView::pressed, this, [this, name] { LastGrid = name; });
        connect(&g->view(), &QTableView::activated, this, [this, name] { LastGrid = name; });
    };
    picked(TariffGrid, QStringLiteral("DB1"));
    picked(ItemsGrid, QStringLiteral("DB2"));
    splitter_ = new QSplitter;
    splitter_->addWidget(TariffGrid);
    splitter_->addWidget(ItemsGrid);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    connect(ShowItemsBox, &QCheckBox::toggled, ItemsGrid, &QWidget::setVisible);

    SaveButton = new QPushButton(QStringLiteral("Save"));
    SaveButton->setDefault(true);
    connect(SaveButton, &QPushButton::clicked, this, &TSelectTreatment::SaveClick);
    SearchItems = new QLineEdit;
    connect(SearchItems, &QLineEdit::textChanged, this, &TSelectTreatment::SearchItemsChange);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SaveButton);
    bottom->addWidget(new QLabel(QStringLiteral("Search Items")));
    bottom->addWidget(SearchItems);
    bottom->addStretch();
    bottom->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(boxes);
    layout->addLayout(counters);
    layout->addWidget(splitter_, 1);
    layout->addLayout(bottom);
}

void TSelectTreatment::openLists()
{
    readLists(IBTransaction1, [this] {
        IBQuery1.open();
        IBQuery3.open();
    });
}

bool TSelectTreatment::eventFilter(QObject* watched, QEvent* event)
{
    // A click on the caption "VAT Rate" saves, as the Save button does.
    if (event->type() == QEvent::MouseButtonRelease && qobject_cast<QLabel*>(watched)) {
        SaveClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSelectTreatment::showEvent(QShowEvent* event)
{
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored, and must not run FormShow again, as that would reset the user's ticks. hideEvent
    // clears shown_, so the next real showing does run it.
    QDialog::showEvent(event);
    // Once the window is up, so that its messages show over it.
    if (!event->spontaneous() && !shown_) {
        shown_ = true;
        QTimer::singleShot(0, this, &TSelectTreatment::FormShow);
    }
}

void TSelectTreatment::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        shown_ = false;
}

// Each time the window becomes active again the pick is forgotten, so after a visit to another
// window Save refuses until a row is picked anew.
bool TSelectTreatment::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QDialog::event(event);
}

// Fills in what depends on the client and the payers. It runs from the event loop after showEvent,
// so the payer flags set before the modal call are already in place.
void TSelectTreatment::FormShow()
{
    bool several = false;
    // InitialTicks also reports through its second argument whether several destinations are
    // possible; the user is then asked to choose.
    const DestinationTicks ticks = InitialTicks(Payers(), several);
    GroupBox->setChecked(ticks.group);
    HealthCoBox->setChecked(ticks.healthCo);
    ContractBox->setChecked(ticks.contract);
    if (several)
        ui::dialogs().info(QStringLiteral(
            "This patient has multiple treatment destinations\rPlease select the correct destination for the "
            "treatment otherwise leave blank\rif the treatment is private"));
    placePractitioner();
    fillHealthCoChooser();
    LastGrid.clear();
}

void TSelectTreatment::FormActivate() { LastGrid.clear(); }

// Shows the client's own practitioner in the lookup. If the client dataset is closed, PHYNUMBER is
// null or the number is not in the list, the user is told and the lookup is left as it is.
void TSelectTreatment::placePractitioner()
{
    // The shared list is read again after each commit when its table
    // changed, not at each showing: it is opened only when closed.
    db::Query& physios = DataModule2->GetPhysios;
    try {
        physios.open();
        physios.first();
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
        return;
    }
    const QVariant own = client().isOpen() ? client().field(QStringLiteral("PHYNUMBER")).value() : QVariant();
    if (own.isNull() || !physios.locate(QStringLiteral("PHYNUMBER"), {own})) {
        ui::dialogs().message(QStringLiteral("No practitioner is assigned to this patient"));
        return;
    }
    PhysioLookup->setKey(own);
}

// Each entry carries the number that reopenTariff will filter on. For a client with company 12 the
// entries carry 0 and 12, and choosing the second lists the rows whose HEALTHCO is 12. If the
// company's name is not found or the read fails, only the first entry is there.
void TSelectTreatment::fillHealthCoChooser()
{
    HealthCoChooser->clear();
    const QVariant company = client().isOpen() ? client().field(QStringLiteral("COMNUMBER")).value() : QVariant();
    if (company.isNull()) {
        HealthCoChooser->addItem(QStringLiteral("No Health Company Assigned"), 0);
        return;
    }
    HealthCoChooser->addItem(QStringLiteral("Click to show Health Co. treatments"), 0);
    // The company's name from the shared list of companies, read again
    // after each commit when its table changed.
    try {
        db::Query& companies = DataModule2->GetHealthCos;
        companies.open();
        const QVariant name = companies.lookup(QStringLiteral("COMNUMBER"), {company}, QStringLiteral("NAME"));
        if (!name.isNull())
            HealthCoChooser->addItem(name.toString(), company);
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
    HealthCoChooser->setCurrentIndex(0);
}

// The new parameter takes effect only with the reopen, so both happen in one read.
void TSelectTreatment::reopenTariff(int healthCo)
{
    readLists(IBTransaction1, [this, healthCo] {
        IBQuery1.setParam(QStringLiteral("num"), healthCo);
        IBQuery1.reopen();
    });
}

void TSelectTreatment::HealthCoChosen(int index) { reopenTariff(HealthCoChooser->itemData(index).toInt()); }

// Goes back to the rows with HEALTHCO 0 and sets the chooser to match; setting the index in code
// does not trigger a second read.
void TSelectTreatment::ShowAllTreatments()
{
    reopenTariff(0);
    HealthCoChooser->setCurrentIndex(0);
}

// Moves the item list to a row whose LINE matches in part, whatever the case. This does not set
// LastGrid, so the row found must still be clicked or activated before Save will give it.
void TSelectTreatment::SearchItemsChange(const QString& text)
{
    if (IBQuery3.isOpen() && !text.isEmpty())
        IBQuery3.locate(QStringLiteral("LINE"), {text}, db::LocateCaseInsensitive | db::LocatePartialKey);
}

// Runs every check before anything is written: the date, a picked row, ticks that do not conflict,
// then the row itself. Each refusal shows a message and leaves the counters and the lists as they
// were.
void TSelectTreatment::SaveClick()
{
    if (!TreatmentDate->date().isValid()) {
        ui::dialogs().message(QStringLiteral("Invalid treatment date"));
        return;
    }
    if (LastGrid.isEmpty()) {
        ui::dialogs().message(QStringLiteral("No treatment or item has been selected"));
        return;
    }
    const DestinationTicks ticks{GroupBox->isChecked(), HealthCoBox->isChecked(), ContractBox->isChecked(),
                                 CheckBox4->isChecked()};
    if (const QString refusal = DestinationConflict(ticks); !refusal.isEmpty()) {
        ui::dialogs().info(refusal);
        return;
    }
    // Any name other than DB1 is taken as the item grid; an empty one was refused above. An empty
    // result means the user has already been told why.
    std::optional<GiveTreatmentRequest> request = LastGrid == QLatin1String("DB1") ? treatmentRequest() : itemRequest();
    if (!request)
        return;
    request->destination = DestinationOf(Payers(), ticks);
    if (give(*request)) {
        // Only itemRequest fills in the item, so a null item marks a treatment. The reference
        // raises the matching member, so the first treatment given turns its label from 0 to 1.
        QLabel* shown = request->item.isNull() ? TreatmentsGiven : ItemsGiven;
        int& count = request->item.isNull() ? treatmentsGiven_ : itemsGiven_;
        shown->setText(QString::number(++count));
        // Must follow give, which has read the items again, so the stock compared is the count
        // after this save.
        if (!request->item.isNull())
            reportReorderLevel();
    }
}

// Refuses when the list is closed or empty, or when the row has no LINE; only then may requestFrom
// read the row.
std::optional<GiveTreatmentRequest> TSelectTreatment::treatmentRequest()
{
    if (!IBQuery1.isOpen() || IBQuery1.isEmpty() || IBQuery1.field(QStringLiteral("LINE")).isNull()) {
        ui::dialogs().warning(QStringLiteral("Cannot add an empty treatment"));
        return std::nullopt;
    }
    return requestFrom(IBQuery1);
}

std::optional<GiveTreatmentRequest> TSelectTreatment::itemRequest()
{
    if (!IBQuery3.isOpen() || IBQuery3.isEmpty() || IBQuery3.field(QStringLiteral("LINE")).isNull()) {
        ui::dialogs().warning(QStringLiteral("Cannot add an empty item"));
        return std::nullopt;
    }
    // The count shown; the write checks it again, as another station may
    // have taken the last unit since.
    if (IBQuery3.field(QStringLiteral("NUMINSTOCK")).asInteger() <= 0) {
        ui::dialogs().warning(OutOfStock().what());
        return std::nullopt;
    }
    GiveTreatmentRequest request = requestFrom(IBQuery3);
    // This number is what makes the request an item; requestFrom fills in only what both kinds
    // have in common.
    request.item = IBQuery3.field(QStringLiteral("ITEMNUM")).value();
    return request;
}

// Builds the part shared by treatments and items. The list must stand on a valid row, which both
// callers check first. With FromDiary set, account and episode come from the preset values,
// otherwise from the client's current row.
GiveTreatmentRequest TSelectTreatment::requestFrom(const db::Query& list)
{
    GiveTreatmentRequest request;
    request.account = FromDiary ? TreatAccount : int(client().field(QStringLiteral("ACCNUMBER")).asInteger());
    request.episode = FromDiary ? QVariant(TreatEpisode) : client().field(QStringLiteral("EPISODE")).value();
    // For a client with practitioner 3, a choice of 5 in the lookup gives 5, and no choice gives
    // 3.
    request.physio = physio_.isNull() ? client().field(QStringLiteral("PHYNUMBER")).value() : physio_;
    request.line = list.field(QStringLiteral("LINE")).asString();
    request.charge = Money::fromVariant(list.field(QStringLiteral("CHARGE")).value());
    request.siteCode = list.field(QStringLiteral("SITECODE")).value();
    request.date = TreatmentDate->date();
    request.vatRate = VatRateOf(VatRate->currentText());
    return request;
}

// Returns true only if Give came back without an exception. A shortage of stock is shown as a
// warning, other failures as errors. The lists are reopened in every case, so the user can go on
// saving.
bool TSelectTreatment::give(const GiveTreatmentRequest& request)
{
    bool given = false;
    try {
        giver_.Give(request);
        // Stays set even if a later save fails, because done asks about a dormant client when at
        // least one save has succeeded.
        TreatmentGiven = true;
        given = true;
    } catch (const OutOfStock& e) {
        ui::dialogs().warning(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    // The commit or the rollback closed the lists; each comes back on its row.
    reopenLists();
    return given;
}

void TSelectTreatment::reopenLists()
{
    readLists(IBTransaction1, [this] {
        IBQuery1.reopen();
        IBQuery3.reopen();
    });
}

// Reads the row that the reopened list came back on. The message appears at the level as well as
// below it: with a level of 5 it shows for a stock of 5 or 4 but not 6. An item without a level
// never triggers it.
void TSelectTreatment::reportReorderLevel()
{
    if (!IBQuery3.isOpen() || IBQuery3.isEmpty())
        return;
    const db::Field& level = IBQuery3.field(QStringLiteral("REORDERLEV"));
    if (!level.isNull() && level.asInteger() >= IBQuery3.field(QStringLiteral("NUMINSTOCK")).asInteger())
        ui::dialogs().info(QStringLiteral("This item has reached its re-order level"));
}

// The question about a dormant client comes while the window is still open. FormClose follows the
// base call and ends the window's transaction, which the client update does not use.
void TSelectTreatment::done(int result)
{
    if (TreatmentGiven)
        activateClient();
    QDialog::done(result);
    FormClose();
}

// Works on the data module's transaction, not the window's. The question is asked only for a
// client marked Dormant, but the shared queries are closed and the lookups reopened whatever the
// answer.
void TSelectTreatment::activateClient()
{
    db::runInTransaction(
        DataModule2->IBTransaction1,
        [] {
            if (client().isOpen() && !client().isEmpty() &&
                client().field(QStringLiteral("ACTIVED")).asString() == QLatin1String("Dormant") &&
                ui::dialogs().question(QStringLiteral("This patient is currently marked as dormant. You have given a "
                                                      "treatment to their account\rDo you wish to mark this patient "
                                                      "as now active?")) == ui::Answer::Yes) {
                // A row already being edited is not put into edit again; the post then also saves
                // the changes pending on it.
                if (client().state() == db::DatasetState::Browse)
                    client().edit();
                client().field(QStringLiteral("ACTIVED")).setValue(QStringLiteral("Active"));
                client().post();
            }
            DataModule2->CloseAllQueries();
        },
        [] { DataModule2->ReopenLookups(); });
}

// The window is held in a function-local static, created at the first call and kept between calls,
// so state must be reset through FormOpen and FormClose instead of relying on a new object.
TSelectTreatment& TreatmentWindow()
{
    static ui::KeptWindow<TSelectTreatment> kept;
    return kept.open(mainform);
}

// Shows the window for the current client. The flags are set only after the window has been
// fetched, because FormOpen clears them, and before the modal call, because FormShow works out the
// ticks once the window is up. FromDiary is not set here, so account and episode are taken from
// the client dataset.
void GiveTreatment(const ClientPayers& payers)
{
    TSelectTreatment& window = TreatmentWindow();
    window.HasGroup = payers.HasGroup;
    window.HasHealthCo = payers.HasHealthCo;
    window.HasContract = payers.HasContract;
    ui::execModal(window);
}
