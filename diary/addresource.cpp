/*
 * Lets the user add diary resources on one page and change, recolour or delete them in a grid on
 * the other. Both pages share ResourceTrans: SaveClick() inserts and commits by itself, while grid
 * changes go through commitGrid(), which commits and opens the rows again. Opening the grid page
 * loads the rows, and leaving it commits and closes them, so no grid rows are open while a
 * resource is being added. Closing the dialog in whatever way passes through done(), which commits
 * the grid first. Colours are picked from the same ColourGrid on the add page and in the pop-up.
 */
#include "diary/addresource.h"

#include "core/datamod.h"
#include "core/main.h"
#include "diary/stcolors.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridview.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Monday first, in the same order as the check boxes in Weekdays: SaveClick() pairs the two by
// index.
const char* const WeekdayColumns[] = {"MONVIS", "TUEVIS", "WEDVIS", "THUVIS", "FRIVIS", "SATVIS", "SUNVIS"};

// The grid's "Change..." cells look like buttons; its "Colour" cells show
// the row's caption colour.
class ResourceCellDelegate : public QStyledItemDelegate {
public:
    ResourceCellDelegate(db::Query& rows, bool button, QObject* parent)
        : QStyledItemDelegate(parent), rows_(rows), button_(button)
    {
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The button is only painted; the click itself is handled by the view's clicked signal,
        // connected in buildModifyPage().
        if (button_) {
            QStyleOptionButton look;
            look.rect = option.rect.adjusted(1, 1, -1, -1);
            look.text = QStringLiteral("Change...");
            look.state = QStyle::State_Enabled | QStyle::State_Raised;
            option.widget->style()->drawControl(QStyle::CE_PushButton, &look, painter, option.widget);
            return;
        }
        // The colour is read from the hidden TITLECOLOUR column of the painted row, not of the
        // current row. Without a field or a value, the cell keeps the plain background.
        const db::Field* colour = rows_.findField(QStringLiteral("TITLECOLOUR"));
        const QVariant value = colour ? rows_.valueAt(index.row(), colour->index()) : QVariant();
        painter->fillRect(option.rect.adjusted(1, 1, -1, -1),
                          value.isNull() ? option.palette.base().color() : colours::toQColor(value.toInt()));
    }
    // Without an editor nothing can be typed into these cells, which hold no data of their own.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    db::Query& rows_;
    bool button_;
};

}  // namespace

// ---------------------------------------------------------------- the colour grid

ColourGrid::ColourGrid(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this))
{
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    const auto& table = colours::standardColours();
    for (int i = 0; i < int(table.size()); ++i) {
        auto* button = new QPushButton;
        button->setCheckable(true);
        button->setFixedSize(24, 24);
        // The tip leaves out the first two characters of the identifier.
        button->setToolTip(QString::fromLatin1(table[size_t(i)].identifier).mid(2));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid gray; }"
                                             "QPushButton:checked { border: 3px solid black; }")
                                  .arg(colours::toQColor(table[size_t(i)].value).name()));
        // The button's id is its index in the colour table, which is how a click or the checked
        // button leads back to a colour value.
        group_->addButton(button, i);
        // Eight buttons to a row: index 10 lands in row 1, column 2.
        layout->addWidget(button, i / 8, i % 8);
    }
    group_->setExclusive(true);
    // idClicked comes from the user's clicks alone, so setColour() can preselect a button without
    // emitting chosen().
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int id) { emit chosen(colours::standardColours().at(size_t(id)).value); });
}

int ColourGrid::colour() const
{
    // checkedId() is -1 while no button is checked, and the caller gets -1 too.
    const int id = group_->checkedId();
    return id < 0 ? -1 : colours::standardColours().at(size_t(id)).value;
}

// A colour that is not in the table leaves the selection as it was. If the table holds a value
// twice, the later button ends up checked, because the group is exclusive.
void ColourGrid::setColour(int colour)
{
    const auto& table = colours::standardColours();
    for (int i = 0; i < int(table.size()); ++i) {
        if (table[size_t(i)].value == colour)
            group_->button(i)->setChecked(true);
    }
}

// The cast holds because the constructor puts nothing but QPushButtons in the group; an index
// outside the table gives null.
QPushButton* ColourGrid::button(int index) const { return static_cast<QPushButton*>(group_->button(index)); }

// One click on a colour is the whole dialogue: the value is stored before accept(), so the caller
// can read it as soon as the dialog returns. As a pop-up it closes when the user clicks elsewhere,
// which counts as rejected.
TPickColour::TPickColour(QWidget* parent) : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PickColour"));
    Colours = new ColourGrid;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->addWidget(Colours);
    connect(Colours, &ColourGrid::chosen, this, [this](int colour) {
        PickedColour = colour;
        accept();
    });
}

// ---------------------------------------------------------------- the editor

TAddResource::TAddResource(QWidget* parent)
    : QDialog(parent),
      ResourceTrans(DataModule2->IBDatabase1),
      addresource(DataModule2->IBDatabase1, &ResourceTrans),
      Resources(DataModule2->IBDatabase1, &ResourceTrans),
      futureappointments(DataModule2->IBDatabase1, &ResourceTrans)
{
    // The new resource goes last in the order: if the highest RESORDER is 4 it gets 5, and in an
    // empty table coalesce makes it 1. RESOURCEID is not supplied here.
    addresource.setSQL(QStringLiteral(
        "insert into RESOURCES (CAPTION, TITLECOLOUR, DAYBEGIN, DAYEND, RESOURCE2, MONVIS, TUEVIS, WEDVIS, THUVIS, "
        "FRIVIS, SATVIS, SUNVIS, RESORDER) values (:CAPTION, :TITLECOLOUR, :DAYBEGIN, :DAYEND, :RESOURCE2, :MONVIS, "
        ":TUEVIS, :WEDVIS, :THUVIS, :FRIVIS, :SATVIS, :SUNVIS, "
        "(select coalesce(max(RESORDER), 0) + 1 from RESOURCES))"));
    Resources.setSQL(QStringLiteral(
        "select RESOURCEID, CAPTION, RESOURCE2, TITLECOLOUR, DAYBEGIN, DAYEND, MONVIS, TUEVIS, WEDVIS, THUVIS, "
        "FRIVIS, SATVIS, SUNVIS, RESORDER from RESOURCES order by RESOURCEID"));
    // The columns the grid writes back. The key RESOURCEID is left out, and so are the two
    // calculated columns added below, which do not exist in the table.
    const QStringList written = {QStringLiteral("CAPTION"), QStringLiteral("RESOURCE2"), QStringLiteral("TITLECOLOUR"),
                                 QStringLiteral("DAYBEGIN"), QStringLiteral("DAYEND"),  QStringLiteral("MONVIS"),
                                 QStringLiteral("TUEVIS"),  QStringLiteral("WEDVIS"),    QStringLiteral("THUVIS"),
                                 QStringLiteral("FRIVIS"),  QStringLiteral("SATVIS"),    QStringLiteral("SUNVIS"),
                                 QStringLiteral("RESORDER")};
    db::applyUpdateSql(Resources, db::updateSqlFor(QStringLiteral("RESOURCES"), QStringLiteral("RESOURCEID"), written,
                                                   written));
    Resources.setKeepRowKey(QStringLiteral("RESOURCEID"));
    // CHANGE and COLOUR carry no values; they give the grid two columns for ResourceCellDelegate
    // to paint.
    Resources.addCalculatedField(QStringLiteral("CHANGE"), db::FieldType::String, 10);
    Resources.addCalculatedField(QStringLiteral("COLOUR"), db::FieldType::String, 10);
    // The labels are set from the hook that runs after each opening, when the fields of the query
    // can be found by name.
    Resources.afterOpen = [](db::Query& q) {
        const std::pair<const char*, const char*> labels[] = {
            {"CAPTION", "Resource"}, {"RESOURCE2", "Sub line"}, {"CHANGE", "Change..."}, {"COLOUR", "Colour"},
            {"DAYBEGIN", "Day Start"}, {"DAYEND", "Day end"},  {"MONVIS", "Mon?"},        {"TUEVIS", "Tues?"},
            {"WEDVIS", "Wed?"},        {"THUVIS", "Thur?"},    {"FRIVIS", "Fri?"},        {"SATVIS", "Sat?"},
            {"SUNVIS", "Sun?"},        {"RESORDER", "Order"}};
        for (const auto& [name, label] : labels)
            q.field(QLatin1String(name)).setDisplayLabel(QLatin1String(label));
    };
    // Today's appointments count as future ones, even those already past; confirmDelete() puts the
    // number in its question.
    futureappointments.setSQL(QStringLiteral(
        "select count(*) from DIARYTWO where RESOURCEID = :RESOURCEID and STARTDATE >= current_date"));
    setupUi();
}

TAddResource::~TAddResource() = default;

void TAddResource::setupUi()
{
    setObjectName(QStringLiteral("AddResource"));
    setWindowTitle(QStringLiteral("Add a resource"));
    resize(900, 480);
    Pages = new QTabWidget;
    Pages->addTab(buildAddPage(), QStringLiteral("Add Resource"));
    Pages->addTab(buildModifyPage(), QStringLiteral("Modify Resources"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(Pages, &QTabWidget::currentChanged, this, &TAddResource::pageChanged);
    // The dialog also works without a main window or help router; it then has no help page.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Diary_setup.htm"));
    // It opens on the grid of resources.
    Pages->setCurrentIndex(gridPage_);
    // Called directly as well, because setCurrentIndex() sends no signal when the page is already
    // the current one. A second run does no harm to the layout, since the columns are arranged
    // once only.
    pageChanged(gridPage_);
}

QWidget* TAddResource::buildAddPage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    ResourceName = new QLineEdit;
    ResourceName->setMaxLength(50);
    CaptionColour = new ColourGrid;
    // The seventh colour is checked from the start, so a new resource has a caption colour unless
    // the selection is changed.
    CaptionColour->button(6)->setChecked(true);
    DayStart = new QTimeEdit(QTime(8, 0));
    DayEnd = new QTimeEdit(QTime(17, 0));
    for (QTimeEdit* edit : {DayStart, DayEnd})
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
    SubLine = new QLineEdit;
    SubLine->setMaxLength(50);
    auto* days = new QHBoxLayout;
    // The order must stay that of WeekdayColumns, or the days would be saved under the wrong
    // columns.
    for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}) {
        auto* box = new QCheckBox(QString::fromLatin1(day));
        box->setChecked(true);
        Weekdays << box;
        days->addWidget(box);
    }
    form->addRow(QStringLiteral("Resource Name"), ResourceName);
    form->addRow(QStringLiteral("Caption Colour"), CaptionColour);
    form->addRow(QStringLiteral("Day Start Time"), DayStart);
    form->addRow(QStringLiteral("Day End Time"), DayEnd);
    form->addRow(QStringLiteral("Sub line"), SubLine);
    form->addRow(QStringLiteral("Available on?"), days);
    SaveButton = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    connect(SaveButton, &QPushButton::clicked, this, &TAddResource::SaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    return page;
}

QWidget* TAddResource::buildModifyPage()
{
    auto* page = new QWidget;
    ResourceGrid = new grid::DataGrid;
    ResourceGrid->setDataset(&Resources);
    ResourceGrid->setEditable(true);
    for (const char* day : WeekdayColumns)
        ResourceGrid->setYesNoColumn(QLatin1String(day));
    ResourceGrid->sortBy(QStringLiteral("CAPTION"), Qt::AscendingOrder);
    // Hidden but still in the query: the key identifies the row for updates and deletion, and
    // TITLECOLOUR feeds the colour cells and the picker.
    for (const char* hidden : {"RESOURCEID", "TITLECOLOUR"})
        ResourceGrid->setColumnHidden(QLatin1String(hidden), true);
    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&Resources);
    DBNavigator1->setVisibleButtons({db::NavigatorButton::First, db::NavigatorButton::Prior,
                                     db::NavigatorButton::Next, db::NavigatorButton::Last,
                                     db::NavigatorButton::Delete, db::NavigatorButton::Post,
                                     db::NavigatorButton::Cancel});
    // Runs before the navigator acts, so confirmDelete() can stop the deletion by throwing.
    DBNavigator1->beforeAction = [this](db::Navigator&, db::NavigatorButton which) {
        if (which == db::NavigatorButton::Delete)
            confirmDelete();
    };
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton which) { navigatorAction(which); };
    QTableView& view = ResourceGrid->view();
    connect(&view, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == ResourceGrid->columnOf(QStringLiteral("CHANGE")))
            ChangeColourClick(index.row());
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(DBNavigator1);
    layout->addWidget(ResourceGrid, 1);
    return page;
}

void TAddResource::pageChanged(int index)
{
    if (index == gridPage_) {
        try {
            Resources.open();
            QTableView& view = ResourceGrid->view();
            // Change... and Colour stand after the sub line.
            QHeaderView* header = view.horizontalHeader();
            const int change = ResourceGrid->columnOf(QStringLiteral("CHANGE"));
            const int colour = ResourceGrid->columnOf(QStringLiteral("COLOUR"));
            const int subLine = ResourceGrid->columnOf(QStringLiteral("RESOURCE2"));
            // The columns can be found only once the query is open, so this waits for the first
            // successful opening; the flag keeps later visits from undoing an order the user has
            // dragged.
            if (!columnsArranged_ && change >= 0 && colour >= 0 && subLine >= 0) {
                columnsArranged_ = true;
                view.setItemDelegateForColumn(change, new ResourceCellDelegate(Resources, true, &view));
                view.setItemDelegateForColumn(colour, new ResourceCellDelegate(Resources, false, &view));
                // moveSection() counts in positions on screen. With the sub line at 2, CHANGE at
                // 14 and COLOUR at 15, CHANGE moves to 3 and COLOUR then to 4; the second move
                // must come after the first because it asks where CHANGE now stands.
                header->moveSection(header->visualIndex(change), header->visualIndex(subLine) + 1);
                header->moveSection(header->visualIndex(colour), header->visualIndex(change) + 1);
            }
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
        return;
    }
    // Leaving the grid keeps what was typed there.
    commitGrid();
    // Must follow the commit, since commitGrid() opens the rows again if they were open before.
    Resources.close();
}

void TAddResource::SaveClick()
{
    try {
        // An earlier commit or rollback may have ended the shared transaction, so it is started
        // again if necessary.
        ResourceTrans.ensureStarted();
        addresource.setParam(QStringLiteral("CAPTION"), ResourceName->text());
        const int colour = CaptionColour->colour();
        // With no colour checked the column is stored as null, which the grid paints as plain
        // background.
        addresource.setParam(QStringLiteral("TITLECOLOUR"), colour < 0 ? QVariant() : QVariant(colour));
        addresource.setParam(QStringLiteral("DAYBEGIN"), DayStart->time());
        addresource.setParam(QStringLiteral("DAYEND"), DayEnd->time());
        addresource.setParam(QStringLiteral("RESOURCE2"), SubLine->text());
        // A day is stored as "1" when its box is ticked and "0" when it is not.
        for (int i = 0; i < 7; ++i)
            addresource.setParam(QLatin1String(WeekdayColumns[i]),
                                 Weekdays[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        addresource.execSQL();
        ResourceTrans.commit();
    } catch (const std::exception& e) {
        // The dialog stays open with what was typed.
        if (ResourceTrans.active())
            ResourceTrans.rollback();
        ui::dialogs().message(db::errorText(e));
        return;
    }
    // Leads to done(), where commitGrid() finds neither open rows nor an active transaction and
    // lets the dialog close.
    accept();
}

// Changes the colour in the grid's row without committing it. The new value waits in the edited
// row until the navigator posts it or commitGrid() runs on leaving the page or closing the dialog.
void TAddResource::ChangeColourClick(int row)
{
    if (!Resources.isOpen() || row < 0 || row >= Resources.fetchedCount())
        return;
    // field() works on the current row, so the clicked row has to become current before its colour
    // is read or set.
    Resources.setCurrentRow(row);
    TPickColour picker(this);
    picker.Colours->setColour(int(Resources.field(QStringLiteral("TITLECOLOUR")).asInteger()));
    if (ui::execModal(picker) != QDialog::Accepted || picker.PickedColour < 0)
        return;
    // A row already being edited or inserted stays in that state, keeping what was typed in its
    // other cells.
    if (Resources.state() == db::DatasetState::Browse)
        Resources.edit();
    Resources.field(QStringLiteral("TITLECOLOUR")).setValue(picker.PickedColour);
}

// Asks before the navigator deletes the current row. Returning lets the deletion go on; db::Abort
// stops it, and any answer other than Yes counts as a refusal.
void TAddResource::confirmDelete()
{
    const QVariant id = Resources.field(QStringLiteral("RESOURCEID")).value();
    futureappointments.setParam(QStringLiteral("RESOURCEID"), id);
    // The count always gives exactly one row, 0 if there are no appointments, so it is read
    // without an emptiness check. Closing the query lets it run again for the next resource.
    futureappointments.open();
    const qint64 count = futureappointments.fieldAt(0).asInteger();
    futureappointments.close();
    QString text = QStringLiteral("Delete the resource \"%1\"?").arg(Resources.field(QStringLiteral("CAPTION")).asString());
    // One appointment reads "1 appointment", three read "3 appointments"; with none the question
    // stays short.
    if (count > 0)
        text += QStringLiteral("\rIt has %1 appointment%2 from today on, which will no longer show in the diary.")
                    .arg(count)
                    .arg(count == 1 ? QString() : QStringLiteral("s"));
    if (ui::dialogs().question(text) != ui::Answer::Yes)
        throw db::Abort();
}

// Each of these buttons finishes a change, so the transaction ends right after it and the grid
// shows the stored rows again. The moving buttons do not commit here.
void TAddResource::navigatorAction(db::NavigatorButton which)
{
    if (which == db::NavigatorButton::Delete || which == db::NavigatorButton::Post ||
        which == db::NavigatorButton::Cancel)
        commitGrid();
}

// Ends the grid's transaction; false means the commit failed and the caller should not close. With
// nothing open and nothing active there is nothing to save, which counts as success.
bool TAddResource::commitGrid()
{
    if (!Resources.isOpen() && !ResourceTrans.active())
        return true;
    // Noted before the commit, so that rows that were closed beforehand are not opened by it.
    const bool wasOpen = Resources.isOpen();
    return db::commitAndReopen(ResourceTrans, [this, wasOpen] {
        if (wasOpen)
            Resources.open();
    });
}

// accept(), reject(), Escape and the window's close box all arrive here, so the add page's Cancel
// discards only the new resource's form, not grid changes.
void TAddResource::done(int result)
{
    // Rows posted or still being typed in the grid are kept: a commit that
    // fails leaves the dialog open with its message.
    if (!commitGrid())
        return;
    QDialog::done(result);
}
