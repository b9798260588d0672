/*
 * Edits a one-column pick list, with the table and the wording taken from a BookListSetup. A post
 * from anywhere leads through beforePost, which refuses blank text, to afterPost, which commits
 * and reopens the list; a delete is committed from the navigator's handler instead. Closing goes
 * through reject(), which settles an unsaved change, and then done(), which commits what is left
 * and keeps the window open if that fails.
 */
#include "billing/booklists.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace billing {

namespace {

using Button = db::NavigatorButton;

// The editors keep a reference to these setups rather than a copy, so they have to live as long as
// the program. The second value names both the table and its text column; the last one adds the
// refresh button.
const BookListSetup ExpenditureCategories{"Expenditure Categories", "EXPCAT", "Category description",
                                          "category description", "Category information has changed", "Category",
                                          false};
const BookListSetup ExpenditureDescriptions{"Expenditure Descriptions", "EXPDES", "Expenditure description",
                                            "expenditure description",
                                            "Expenditure description information has changed", "Description", true};
const BookListSetup IncomeCategories{"Income Categories", "INCCAT", "Category description", "category description",
                                     "Income Category information has changed", "Category", false};
const BookListSetup IncomeDescriptions{"Income Descriptions", "INCDES", "Income description", "income description",
                                       "Income description information has changed", "Description", false};

}  // namespace

TBookListEditor::TBookListEditor(const BookListSetup& setup, QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), list(DataModule2->IBDatabase1, &IBTransaction1),
      setup_(setup)
{
    const QString table = QLatin1String(setup_.table);
    // Both places take the same name, as in "select * from EXPCAT order by EXPCAT".
    list.setSQL(QStringLiteral("select * from %1 order by %1").arg(table));
    // Rows are identified by NUM, so an entry's text can be changed while its key stays the same.
    db::applyUpdateSql(list, db::updateSqlFor(table, QStringLiteral("NUM"), {table}, {table}));
    list.setKeepRowKey(QStringLiteral("NUM"));
    list.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // Text of nothing but spaces counts as blank. The exception stops the post, so the row is
    // still being edited and afterPost does not run.
    list.beforePost = [this, table](db::Query& q) {
        if (!q.field(table).asString().trimmed().isEmpty())
            return;
        ui::dialogs().info(QStringLiteral("Please enter the %1.").arg(QLatin1String(setup_.noun)));
        throw db::Abort();
    };
    list.afterPost = [this](db::Query&) { commitList(); };
    // Has to come before openList(), because it makes the grid and sets the afterOpen handler that
    // fills in its column.
    setupUi();
    openList();
}

TBookListEditor::~TBookListEditor() = default;

void TBookListEditor::setupUi()
{
    setWindowTitle(QLatin1String(setup_.caption));
    resize(380, 440);
    Navigator = new db::Navigator;
    QList<Button> buttons = {Button::First, Button::Prior, Button::Next,   Button::Last,
                             Button::Insert, Button::Delete, Button::Post, Button::Cancel};
    // Of the four setups, only the expenditure descriptions ask for this.
    if (setup_.refreshButton)
        buttons << Button::Refresh;
    Navigator->setVisibleButtons(buttons);
    const QString noun = QLatin1String(setup_.noun);
    const std::pair<Button, QString> hints[] = {
        {Button::First, QStringLiteral("First ") + noun},  {Button::Prior, QStringLiteral("Previous ") + noun},
        {Button::Next, QStringLiteral("Next ") + noun},    {Button::Last, QStringLiteral("Last ") + noun},
        {Button::Insert, QStringLiteral("Add new ") + noun}, {Button::Delete, QStringLiteral("Delete ") + noun},
        {Button::Post, QStringLiteral("Save %1 details").arg(noun)}, {Button::Cancel, QStringLiteral("Cancel changes")}};
    for (const auto& [button, hint] : hints)
        Navigator->button(button)->setToolTip(hint);
    Navigator->setDataset(&list);
    // A delete does not pass through afterPost, so it is committed here. A new row sends the
    // cursor to the text box, ready for typing.
    Navigator->afterClick = [this](db::Navigator&, Button button) {
        if (button == Button::Delete)
            commitList();
        else if (button == Button::Insert)
            Edit->setFocus();
    };
    Edit = new QLineEdit;
    // Ties the text box to the current row's text column, so moving through the grid changes what
    // it shows.
    db::bindField(&list, QLatin1String(setup_.table), Edit);
    Grid = new grid::DataGrid;
    UsePlainRowColours(*Grid);
    Grid->setColumnWidth(QLatin1String(setup_.table), 320);
    Grid->setDataset(&list);
    list.afterOpen = [this](db::Query&) { ShowColumns(*Grid, {{setup_.table, setup_.gridCaption}}); };
    CloseButton = new QPushButton(QStringLiteral("Close"));
    CloseButton->setToolTip(QStringLiteral("Close"));
    CloseButton->setAutoDefault(false);
    connect(CloseButton, &QPushButton::clicked, this, &TBookListEditor::reject);

    auto* form = new QFormLayout;
    form->addRow(QLatin1String(setup_.editLabel), Edit);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(form);
    layout->addWidget(Navigator);
    layout->addLayout(bottom);
}

// On failure the message is shown and the editor stays up with the list closed; reject() therefore
// checks isOpen() before asking about changes.
void TBookListEditor::openList()
{
    try {
        IBTransaction1.ensureStarted();
        if (!list.isOpen())
            list.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TBookListEditor::commitList()
{
    db::commitAndReopen(IBTransaction1, [this] { openList(); });
}

void TBookListEditor::reject()
{
    if (list.isOpen() && db::isEditing(list)) {
        const ui::Answer answer = ui::dialogs().question(
            QLatin1String(setup_.changedText) + QStringLiteral("\rWould you like to save it?"), ui::Buttons::YesNoCancel);
        if (answer == ui::Answer::Cancel)
            return;
        // post() can also report failure by returning false; throwing turns that into a failed
        // action, so both kinds keep the window open. A successful post has already been committed
        // by afterPost.
        if (answer == ui::Answer::Yes && !db::runUserAction([this] {
                if (!list.post())
                    throw db::Abort();
            }))
            return;  // not saved: the user mends it or answers No next time
        // The edit is dropped before closing, so done() has no half-entered row to deal with.
        if (answer == ui::Answer::No)
            list.cancel();
    }
    // The base class calls done(), where the closing can still be refused.
    QDialog::reject();
}

void TBookListEditor::done(int result)
{
    // A commit that fails leaves the window open. Without an active transaction there is nothing
    // to commit and closing goes on.
    if (IBTransaction1.active() && !db::commitAndReopen(IBTransaction1))
        return;
    // Closed only after the commit has succeeded, since the list is still needed if the window
    // stays.
    list.close();
    QDialog::done(result);
}

// This and the three classes below differ only in the setup they pass on.
TExpCatForm::TExpCatForm(QWidget* parent) : TBookListEditor(ExpenditureCategories, parent) {}

TExpDesForm::TExpDesForm(QWidget* parent) : TBookListEditor(ExpenditureDescriptions, parent) {}

TIncCatForm::TIncCatForm(QWidget* parent) : TBookListEditor(IncomeCategories, parent) {}

TIncDesForm::TIncDesForm(QWidget* parent) : TBookListEditor(IncomeDescriptions, parent) {}

}  // namespace billing
