/*
 * Builds a row of tool buttons from one table and keeps their enabled states in step with a
 * dataset. The dataset's signals lead to updateButtons, which asks enabledFor about each button. A
 * click goes through clicked, which runs beforeAction and perform inside one runUserAction and
 * afterClick in a second, so that afterClick follows only an action that was carried out. The
 * dataset sits in a QPointer, so the pointer reads as null once the dataset is destroyed.
 */
#include "platform/db/navigator.h"

#include "platform/db/useraction.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace db {

namespace {

struct ButtonLook {
    NavigatorButton which;
    const char* name;
    const char* glyph;
    const char* hint;
};

// The constructor walks this table, so its order is the order on screen. The glyphs are read as
// UTF-8, the names and hints as Latin-1.
const ButtonLook buttonLooks[] = {
    {NavigatorButton::First, "First", "|◀", "First record"},
    {NavigatorButton::Prior, "Prior", "◀", "Prior record"},
    {NavigatorButton::Next, "Next", "▶", "Next record"},
    {NavigatorButton::Last, "Last", "▶|", "Last record"},
    {NavigatorButton::Insert, "Insert", "+", "Insert record"},
    {NavigatorButton::Delete, "Delete", "−", "Delete record"},
    {NavigatorButton::Edit, "Edit", "▲", "Edit record"},
    {NavigatorButton::Post, "Post", "✔", "Post edit"},
    {NavigatorButton::Cancel, "Cancel", "✘", "Cancel edit"},
    {NavigatorButton::Refresh, "Refresh", "⟳", "Refresh data"},
};

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonLook& look : buttonLooks) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(look.name));
        button->setText(QString::fromUtf8(look.glyph));
        button->setToolTip(QString::fromLatin1(look.hint));
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, which = look.which] { clicked(which); });
        buttons_[look.which] = button;
    }
    layout->addStretch();
    updateButtons();
}

void Navigator::setDataset(Query* dataset)
{
    // Without this, the old dataset would go on updating the buttons, and setting the same dataset
    // twice would connect it twice.
    if (dataset_)
        disconnect(dataset_, nullptr, this, nullptr);
    dataset_ = dataset;
    if (dataset_) {
        // One list can hold only signals of the same signature, so stateChanged is connected by
        // itself.
        for (auto signal : {&Query::opened, &Query::closed})
            connect(dataset_, signal, this, &Navigator::updateButtons);
        connect(dataset_, &Query::stateChanged, this, &Navigator::updateButtons);
        for (auto signal : {&Query::currentRowChanged, &Query::rowInserted, &Query::rowRemoved})
            connect(dataset_, signal, this, &Navigator::updateButtons);
    }
    updateButtons();
}

void Navigator::setVisibleButtons(const QList<NavigatorButton>& buttons)
{
    for (const auto& [which, button] : buttons_)
        button->setVisible(buttons.contains(which));
}

QAbstractButton* Navigator::button(NavigatorButton which) const { return buttons_.at(which); }

void Navigator::updateButtons()
{
    for (const auto& [which, button] : buttons_)
        button->setEnabled(enabledFor(which));
}

bool Navigator::enabledFor(NavigatorButton which) const
{
    if (!dataset_ || !dataset_->isOpen())
        return false;
    const Query& data = *dataset_;
    const bool editing = isEditing(data);
    const bool canModify = data.canModify();
    switch (which) {
    case NavigatorButton::First:
    case NavigatorButton::Prior:
        // bof and eof are flags left by the last move, not positions: going from row 1 to row 0
        // leaves bof false, and Prior stays enabled until one more press.
        return !data.bof();
    case NavigatorButton::Next:
    case NavigatorButton::Last:
        return !data.eof();
    case NavigatorButton::Insert:
        return canModify;
    case NavigatorButton::Delete:
        // Insert works on an empty dataset, but a delete needs a current row.
        return canModify && data.currentRow() >= 0;
    case NavigatorButton::Edit:
        return canModify && !editing;
    case NavigatorButton::Post:
    case NavigatorButton::Cancel:
        return editing;
    case NavigatorButton::Refresh:
        return !editing;
    }
    return false;
}

void Navigator::clicked(NavigatorButton which)
{
    if (!dataset_)
        return;
    const bool done = runUserAction([&] {
        if (beforeAction)
            beforeAction(*this, which);
        // A stop by a dataset hook comes back as false; as an Abort it leaves the same way as a
        // stop in beforeAction.
        if (!perform(which))
            throw Abort();
    });
    // A move that stays on its row changes bof or eof without a signal, so the buttons are updated
    // here too.
    updateButtons();
    if (done && afterClick)
        runUserAction([&] { afterClick(*this, which); });
}

// Carries out a button's action; false when a dataset hook stopped it.
bool Navigator::perform(NavigatorButton which)
{
    Query& data = *dataset_;
    switch (which) {
    case NavigatorButton::First:
        data.first();
        break;
    case NavigatorButton::Prior:
        data.prior();
        break;
    case NavigatorButton::Next:
        data.next();
        break;
    case NavigatorButton::Last:
        data.last();
        break;
    case NavigatorButton::Insert:
        data.insert();
        // insert returns nothing, so a beforeInsert hook that stopped it shows only in the dataset
        // not being in an editing state.
        return isEditing(data);
    case NavigatorButton::Delete:
        return data.remove();
    case NavigatorButton::Edit:
        data.edit();
        return isEditing(data);
    case NavigatorButton::Post:
        return data.post();
    case NavigatorButton::Cancel:
        data.cancel();
        break;
    case NavigatorButton::Refresh:
        data.refresh();
        break;
    }
    return true;
}

}  // namespace db
