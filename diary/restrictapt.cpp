/*
 * Edits the RESTRICTAPT rows one type at a time: a grid and navigator for the captions, separate
 * controls for days, hours, colour and resource. The query's events drive it. showType copies the
 * current row into the controls, and changedByUser compares the controls with the row and puts the
 * row into edit when they differ. The day, colour and resource choices reach the row in
 * beforePost, and afterPost commits and reopens the list. The flag showing_ keeps showType's own
 * changes to the controls from counting as the user's.
 */
#include "diary/restrictapt.h"

#include "core/datamod.h"
#include "diary/stcolors.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// "Monday" .. "Sunday" with their bits in DAYS.
const std::pair<const char*, int> Days[] = {{"Monday", 2},   {"Tuesday", 4},   {"Wednesday", 8}, {"Thursday", 16},
                                            {"Friday", 32},  {"Saturday", 64}, {"Sunday", 1}};

}  // namespace

TfrmRestrictApt::TfrmRestrictApt(QWidget* parent)
    : QDialog(parent),
      RestrictTrans(DataModule2->IBDatabase1),
      ResourceTrans(DataModule2->IBDatabase1),
      RestrictApts(DataModule2->IBDatabase1, &RestrictTrans),
      ResourcesQuery(DataModule2->IBDatabase1, &ResourceTrans)
{
    // The resources are just read here, on a transaction of their own, so committing a changed
    // type does not involve their list.
    ResourceTrans.setReadOnly(true);
    // The order matters: the controls bind to the queries, and the query events touch the
    // controls, so both must be in place before anything is opened.
    setupQueries();
    setupUi();
    try {
        RestrictApts.open();
        ResourcesQuery.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Run once more now that the resource list can be open too, since showType finds the type's
    // resource there only when it is.
    showType();
}

TfrmRestrictApt::~TfrmRestrictApt() = default;

void TfrmRestrictApt::setupQueries()
{
    RestrictApts.setSQL(QStringLiteral("select * from RESTRICTAPT order by NUM"));
    const QStringList written = {QStringLiteral("CAPTION"), QStringLiteral("DAYS"),     QStringLiteral("STARTTIME"),
                                 QStringLiteral("ENDTIME"), QStringLiteral("RESOURCE"), QStringLiteral("COLOUR")};
    // NUM is the key that identifies the row and is not among the written columns.
    db::applyUpdateSql(RestrictApts,
                       db::updateSqlFor(QStringLiteral("RESTRICTAPT"), QStringLiteral("NUM"), written, written));
    // The list is closed and opened again after each commit; NUM tells which type to return to.
    RestrictApts.setKeepRowKey(QStringLiteral("NUM"));
    RestrictApts.afterOpen = [](db::Query& q) {
        q.field(QStringLiteral("CAPTION")).setDisplayLabel(QStringLiteral("Caption"));
    };
    // Outside Browse the controls may hold choices not yet posted, and showType would overwrite
    // them with the row's old values.
    RestrictApts.afterScroll = [this](db::Query& q) {
        if (q.state() == db::DatasetState::Browse)
            showType();
    };
    // A new type starts with no days, for all resources (0), with no colour of its own (-1, shown
    // as blue) and with hours that pass the check in beforePost.
    RestrictApts.onNewRecord = [](db::Query& q) {
        q.field(QStringLiteral("DAYS")).setValue(0);
        q.field(QStringLiteral("RESOURCE")).setValue(0);
        q.field(QStringLiteral("COLOUR")).setValue(-1);
        q.field(QStringLiteral("STARTTIME")).setValue(QTime(8, 0));
        q.field(QStringLiteral("ENDTIME")).setValue(QTime(17, 0));
    };
    RestrictApts.beforePost = [this](db::Query& q) { beforePost(q); };
    RestrictApts.afterPost = [this](db::Query&) { afterPost(); };
    // A delete needs the same commit and reopening as a post.
    RestrictApts.afterDelete = [this](db::Query&) { afterPost(); };
    RestrictApts.afterInsert = [this](db::Query&) { showType(); };
    // Cancelling restores the row's fields but not the unbound controls, so they are filled from
    // the row again.
    RestrictApts.afterCancel = [this](db::Query&) { showType(); };
    RestrictApts.onPostError = [](db::Query&, const db::Error& error) {
        ui::dialogs().info(error.userText());
        throw db::Abort();
    };
    ResourcesQuery.setSQL(QStringLiteral("select RESOURCEID, CAPTION, RESOURCE2 from RESOURCES order by RESORDER"));
    ResourcesQuery.afterOpen = [](db::Query& q) {
        q.field(QStringLiteral("CAPTION")).setDisplayLabel(QStringLiteral("Resource"));
        q.field(QStringLiteral("RESOURCE2")).setDisplayLabel(QStringLiteral("Sub line"));
    };
    // Moving to another resource counts as a change to the type, unless showType made the move
    // itself.
    ResourcesQuery.afterScroll = [this](db::Query&) { changedByUser(); };
}

void TfrmRestrictApt::setupUi()
{
    setObjectName(QStringLiteral("frmRestrictApt"));
    setWindowTitle(QStringLiteral("Kestrix Restricted Appointments Editor"));
    resize(820, 520);

    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&RestrictApts);
    TypeGrid = new grid::DataGrid;
    TypeGrid->setDataset(&RestrictApts);
    TypeGrid->setEditable(true);
    for (const char* hidden : {"NUM", "RESOURCE", "COLOUR", "DAYS", "STARTTIME", "ENDTIME"})
        TypeGrid->setColumnHidden(QLatin1String(hidden), true);
    TypeGrid->setSummary(QStringLiteral("CAPTION"), grid::SummaryKind::Count, QStringLiteral("0 types"));
    auto* captionBox = new QGroupBox(QStringLiteral("Appointment Caption"));
    auto* captionLayout = new QVBoxLayout(captionBox);
    captionLayout->addWidget(DBNavigator1);
    captionLayout->addWidget(TypeGrid);

    DaysAllowed = new QListWidget;
    // Each list item carries its own bit, so reading and showing the days does not depend on the
    // order of the rows.
    for (const auto& [day, bit] : Days) {
        auto* item = new QListWidgetItem(QString::fromLatin1(day), DaysAllowed);
        item->setData(Qt::UserRole, bit);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the items are filled, because setting their check states emits itemChanged
    // as well.
    connect(DaysAllowed, &QListWidget::itemChanged, this, [this] { changedByUser(); });
    auto* daysBox = new QGroupBox(QStringLiteral("Days allowed"));
    (new QVBoxLayout(daysBox))->addWidget(DaysAllowed);

    TimeStart = new QTimeEdit;
    TimeFinish = new QTimeEdit;
    for (QTimeEdit* edit : {TimeStart, TimeFinish})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // The two times are bound straight to their fields, so they need neither showType nor
    // changedByUser, and beforePost reads them from the row.
    db::bindField(&RestrictApts, QStringLiteral("STARTTIME"), TimeStart);
    db::bindField(&RestrictApts, QStringLiteral("ENDTIME"), TimeFinish);
    auto* timeBox = new QGroupBox(QStringLiteral("Time start/finish"));
    auto* timeLayout = new QHBoxLayout(timeBox);
    timeLayout->addWidget(TimeStart);
    timeLayout->addWidget(TimeFinish);

    AppointmentColour = new TSTColorsList;
    connect(AppointmentColour, &TSTColorsList::colorClicked, this, [this] { changedByUser(); });
    auto* colourBox = new QGroupBox(QStringLiteral("Appointment colour"));
    (new QVBoxLayout(colourBox))->addWidget(AppointmentColour);

    ApplyToAll = new QCheckBox(QStringLiteral("Apply to all"));
    ApplyToAll->setChecked(true);
    // clicked comes from the user and not from setChecked, so showType can set the box without
    // raising it.
    connect(ApplyToAll, &QCheckBox::clicked, this, [this] { changedByUser(); });
    ResourceGrid = new grid::DataGrid;
    ResourceGrid->setDataset(&ResourcesQuery);
    ResourceGrid->setColumnHidden(QStringLiteral("RESOURCEID"), true);
    auto* resourceBox = new QGroupBox(QStringLiteral("Select Resource"));
    auto* resourceLayout = new QVBoxLayout(resourceBox);
    resourceLayout->addWidget(ApplyToAll);
    resourceLayout->addWidget(ResourceGrid);

    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* middle = new QVBoxLayout;
    middle->addWidget(daysBox);
    middle->addWidget(timeBox);
    auto* columns = new QHBoxLayout;
    columns->addWidget(captionBox, 2);
    columns->addLayout(middle, 1);
    columns->addWidget(colourBox, 1);
    columns->addWidget(resourceBox, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

int TfrmRestrictApt::TickedDays() const
{
    // Each bit occurs once in the list, so adding equals combining them: Monday and Wednesday
    // ticked give 2 + 8 = 10.
    int days = 0;
    for (int i = 0; i < DaysAllowed->count(); ++i) {
        if (DaysAllowed->item(i)->checkState() == Qt::Checked)
            days += DaysAllowed->item(i)->data(Qt::UserRole).toInt();
    }
    return days;
}

void TfrmRestrictApt::showType()
{
    // Setting ticks, colour and resource below raises the same signals as a user's choice;
    // changedByUser returns at once while this is set. The old value comes back on every way out,
    // the early return included.
    const QScopedValueRollback<bool> quiet(showing_, true);
    const bool any = RestrictApts.isOpen() && !RestrictApts.isEmpty();
    const int days = any ? int(RestrictApts.field(QStringLiteral("DAYS")).asInteger()) : 0;
    for (int i = 0; i < DaysAllowed->count(); ++i) {
        QListWidgetItem* item = DaysAllowed->item(i);
        // With DAYS at 10, Monday (10 & 2) is ticked and Tuesday (10 & 4 = 0) is not.
        item->setCheckState((days & item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
    // Without a current type the days are cleared, while the colour and resource controls stay as
    // they were.
    if (!any)
        return;
    const db::Field& colour = RestrictApts.field(QStringLiteral("COLOUR"));
    const int value = colour.isNull() ? -1 : int(colour.asInteger());
    // setColorSelected emits colorClicked even when called from code, which is one of the signals
    // showing_ has to silence.
    AppointmentColour->setColorSelected(value == -1 ? colours::clBlue : value);
    const int resource = int(RestrictApts.field(QStringLiteral("RESOURCE")).asInteger());
    // RESOURCE 0 means the type is for all resources; the resource grid then keeps its current
    // row.
    ApplyToAll->setChecked(resource == 0);
    if (resource != 0 && ResourcesQuery.isOpen())
        ResourcesQuery.locate(QStringLiteral("RESOURCEID"), {resource});
}

void TfrmRestrictApt::changedByUser()
{
    if (showing_ || !RestrictApts.isOpen() || RestrictApts.isEmpty())
        return;
    // A row already in edit or insert needs nothing more, as beforePost reads the controls when it
    // is saved.
    if (RestrictApts.state() != db::DatasetState::Browse)
        return;
    // Choosing a resource while the type is for all resources changes nothing.
    const int resource = int(RestrictApts.field(QStringLiteral("RESOURCE")).asInteger());
    // With no resource to choose from this is 0, the same number that stands for all resources.
    const int chosen = ResourcesQuery.isOpen() && !ResourcesQuery.isEmpty()
                           ? int(ResourcesQuery.field(QStringLiteral("RESOURCEID")).asInteger())
                           : 0;
    const int colour = int(RestrictApts.field(QStringLiteral("COLOUR")).asInteger());
    // Signals also come when nothing differs, such as a click on the colour already chosen, so the
    // controls are compared with the row to avoid a needless edit. The colour test maps -1 to blue
    // just as showType does.
    const bool changed = TickedDays() != int(RestrictApts.field(QStringLiteral("DAYS")).asInteger()) ||
                         AppointmentColour->ColorSelected() != (colour == -1 ? colours::clBlue : colour) ||
                         ApplyToAll->isChecked() != (resource == 0) ||
                         (!ApplyToAll->isChecked() && chosen != resource);
    // This just opens the row for editing; the new values stay in the controls until beforePost.
    if (changed)
        RestrictApts.edit();
}

void TfrmRestrictApt::beforePost(db::Query& types)
{
    // Checked before any field is written, so a refused post leaves days, resource and colour in
    // the row untouched. Equal times are refused too: 09:00 to 09:00 fails.
    if (types.field(QStringLiteral("STARTTIME")).isNull() || types.field(QStringLiteral("ENDTIME")).isNull() ||
        types.field(QStringLiteral("ENDTIME")).asTime() <= types.field(QStringLiteral("STARTTIME")).asTime()) {
        ui::dialogs().info(QStringLiteral("The finish time must be after the start time."));
        throw db::Abort();
    }
    types.field(QStringLiteral("DAYS")).setValue(TickedDays());
    // With the resource list closed or empty there is no row to take a RESOURCEID from, so the
    // type is stored for all resources.
    const bool all = ApplyToAll->isChecked() || !ResourcesQuery.isOpen() || ResourcesQuery.isEmpty();
    types.field(QStringLiteral("RESOURCE"))
        .setValue(all ? 0 : ResourcesQuery.field(QStringLiteral("RESOURCEID")).asInteger());
    // A type with -1 was shown as blue, so saving it stores the number of that blue and the -1 is
    // gone.
    types.field(QStringLiteral("COLOUR")).setValue(AppointmentColour->ColorSelected());
}

void TfrmRestrictApt::afterPost()
{
    // Committing closes the list; it opens again on the same type.
    db::commitAndReopen(RestrictTrans, [this] {
        // Both steps run after the commit, so the controls are filled from the row as it was
        // stored.
        RestrictApts.open();
        showType();
    });
}

// accept, reject and closing the window all end up here, so the question about unsaved changes
// cannot be bypassed by the way the dialog is closed.
void TfrmRestrictApt::done(int result)
{
    if (RestrictApts.state() != db::DatasetState::Browse && RestrictApts.state() != db::DatasetState::Inactive) {
        if (ui::dialogs().question(QStringLiteral("Save pending changes?")) == ui::Answer::Yes) {
            // If the post does not succeed, the dialog stays open and the row keeps its pending
            // changes for the user to correct.
            if (!RestrictApts.post())
                return;
        } else {
            // Any answer other than Yes drops the changes, and the dialog then closes.
            RestrictApts.cancel();
        }
    }
    QDialog::done(result);
}
