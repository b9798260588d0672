/*
 * Lets the user list clients by the date of their last treatment and mark them dormant or active.
 * The widgets are built around the query inside Review, which does the reading, the writing and
 * the transactions; the handlers here pass it the date, the selected accounts or the state. The
 * list stays closed until Fetch is pressed, and marking has no effect before that.
 */
#include "clients/actived.h"

#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridmodel.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmActiveD::TfrmActiveD(QWidget* parent) : QDialog(parent), Review(DataModule2->IBDatabase1) { setupUi(); }

TfrmActiveD::~TfrmActiveD()
{
    // Review is a member and is destroyed before the child widgets, so the grid and the navigator
    // have to let go of its query first.
    cxGrid1->setDataset(nullptr);
    DBNavigator1->setDataset(nullptr);
}

void TfrmActiveD::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Active Dormant Patients"));
    auto* prompt = new QLabel(QStringLiteral(
        "Please select the date to review all patients whose last treatment was on or before that date."));
    prompt->setWordWrap(true);
    DateTimePicker1 = new QDateEdit(QDate::currentDate());
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(ui::shortDateFormat());
    FetchButton = new QPushButton(QStringLiteral("Fetch"));
    connect(FetchButton, &QPushButton::clicked, this, &TfrmActiveD::FetchClick);

    db::Query& list = Review.IBQuery1;
    cxGrid1 = new grid::DataGrid;
    cxGrid1->setMultiSelect(true);
    // Makes selectedKeys() return account numbers, which is what markAccounts() looks rows up by.
    cxGrid1->setKeyField(QStringLiteral("ACCNUMBER"));
    cxGrid1->setEditable(true);
    // Offers the same two texts that the buttons write, so a row changed by hand matches one
    // marked in a batch.
    cxGrid1->setPickList(QStringLiteral("ACTIVED"), {ActiveDormantReview::Active, ActiveDormantReview::Dormant});
    cxGrid1->setSummary(QStringLiteral("ACCNUMBER"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    if (mainform) {
        const grid::RowColours plain{mainform->PrivateRowColour, mainform->GridTextColour};
        cxGrid1->setRowColours([plain](const grid::GridRow&) { return plain; });
    }
    cxGrid1->setDataset(&list);
    // Added rather than assigned, because the review has its own afterOpen handler that sets the
    // column labels. Refreshing the columns lets the grid take those labels up.
    list.afterOpen.add(this, [this](db::Query&) { cxGrid1->model().refreshColumns(); });
    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    // Insert and Delete are left out: the review has a statement for changing a client's row, but
    // none for adding or removing one.
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Edit, B::Post, B::Cancel, B::Refresh});
    DBNavigator1->setDataset(&list);

    const auto markButton = [this](const QString& caption, const QString& hint, auto slot) {
        auto* button = new QPushButton(caption);
        button->setToolTip(hint);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    // The handlers below capture these by value, which copies the string and not the reference, so
    // they do not depend on this function's locals.
    const QString& dormant = ActiveDormantReview::Dormant;
    const QString& active = ActiveDormantReview::Active;
    DormantAll = markButton(QStringLiteral("Mark All"), QStringLiteral("Mark ALL as \"Dormant\""),
                            [this, dormant] { MarkAll(dormant); });
    DormantSelected = markButton(QStringLiteral("Mark Selected"), QStringLiteral("Mark Selected accounts as Dormant"),
                                 [this, dormant] { MarkSelected(dormant); });
    ActiveAll = markButton(QStringLiteral("Mark All"), QStringLiteral("Mark ALL as \"Active\""),
                           [this, active] { MarkAll(active); });
    ActiveSelected = markButton(QStringLiteral("Mark Selected"), QStringLiteral("Mark Selected accounts as Active"),
                                [this, active] { MarkSelected(active); });
    // Both pairs of buttons carry the same captions; the box's title is what tells the user which
    // state they set.
    const auto pair = [](const QString& title, QPushButton* all, QPushButton* selected) {
        auto* box = new QGroupBox(title);
        auto* layout = new QHBoxLayout(box);
        layout->addWidget(all);
        layout->addWidget(selected);
        return box;
    };

    auto* top = new QHBoxLayout;
    top->addWidget(prompt, 1);
    top->addWidget(DateTimePicker1);
    top->addWidget(FetchButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(DBNavigator1);
    bottom->addStretch();
    bottom->addWidget(pair(dormant, DormantAll, DormantSelected));
    bottom->addWidget(pair(active, ActiveAll, ActiveSelected));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(cxGrid1, 1);
    layout->addLayout(bottom);
    resize(900, 560);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Active_Dormant_Clients.htm"));
}

void TfrmActiveD::FetchClick()
{
    ui::BusyCursor busy;
    Review.fetch(DateTimePicker1->date());
}

void TfrmActiveD::MarkAll(const QString& state)
{
    // Kept outside the inner block, which ends the busy cursor before the message box waits for
    // the user.
    bool marked = false;
    {
        ui::BusyCursor busy;
        // Marking walks through every row of the list, and the grid would otherwise repaint as it
        // goes. Updates have to be turned on again whatever the result.
        cxGrid1->setUpdatesEnabled(false);
        marked = Review.markAll(state);
        cxGrid1->setUpdatesEnabled(true);
    }
    // False means that no list was open or that the marking did not go through, so success is not
    // reported.
    if (marked)
        ui::dialogs().info(QStringLiteral("Patients successfully marked"));
}

void TfrmActiveD::MarkSelected(const QString& state)
{
    ui::BusyCursor busy;
    // The keys are collected before the call, so moving through the rows and reopening the list
    // cannot change which accounts are marked. With nothing selected, no row is marked.
    Review.markAccounts(cxGrid1->selectedKeys(), state);
}
