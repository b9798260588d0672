#include "diary/todolist.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridprint.h"
#include "platform/help/helprouter.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Takes in overdue reminders as well as today's: on 10 May, entries for 9 and 10 May are listed
// and one for 11 May is not. A row without a date fails the comparison and appears only under
// EveryEntry.
const QString DueEntries = QStringLiteral("select * from TODO where DATETOTDO <= current_date");
const QString EveryEntry = QStringLiteral("select * from TODO order by DATETOTDO");
const QString ShowTodo = QStringLiteral("showtodo");

}  // namespace

// The order matters: setupUi hands the query to the grid, and opening the list runs afterOpen,
// which needs Grid to exist. DataModule2 must have been created before this dialog.
Tshowtodaystodos::Tshowtodaystodos(QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      gettodaystodos(DataModule2->IBDatabase1, &IBTransaction1)
{
    setupQueries();
    setupUi();
    openList();
    const settings::UserSettings key;
    if (key.keyExists() && key.valueExists(ShowTodo)) {
        // Without the blocker, setChecked would emit toggled and ShowAtStartupClick would write
        // back the value just read.
        const QSignalBlocker quiet(ShowAtStartup);
        ShowAtStartup->setChecked(key.readBool(ShowTodo));
    }
}

Tshowtodaystodos::~Tshowtodaystodos()
{
    // These handlers capture the dialog and the first one uses Grid, so they are removed before
    // the members start to be destroyed.
    gettodaystodos.afterOpen = nullptr;
    gettodaystodos.afterPost = nullptr;
    gettodaystodos.afterDelete = nullptr;
}

void Tshowtodaystodos::setupQueries()
{
    const QStringList columns = {QStringLiteral("DATETOTDO"), QStringLiteral("WHATTODO")};
    gettodaystodos.setSQL(DueEntries);
    db::applyUpdateSql(gettodaystodos, db::updateSqlFor(QStringLiteral("TODO"), QStringLiteral("TODONUM"), columns, columns));
    gettodaystodos.setKeepRowKey(QStringLiteral("TODONUM"));
    // A commit ends the transaction, so each opening first makes sure that one is running.
    gettodaystodos.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // A new reminder is for today until another day is typed.
    gettodaystodos.onNewRecord = [](db::Query& q) { q.field(QStringLiteral("DATETOTDO")).setValue(QDate::currentDate()); };
    gettodaystodos.afterOpen = [this](db::Query&) {
        ShowColumns(*Grid, {{"DATETOTDO", "Date To Do"}, {"WHATTODO", "What To Do"}});
    };
}

void Tshowtodaystodos::setupUi()
{
    setObjectName(QStringLiteral("showtodaystodos"));
    setWindowTitle(QStringLiteral("Kestrix To Do List"));
    resize(640, 420);
    Grid = new grid::DataGrid;
    Grid->setEditable(true);
    Grid->setColumnWidth(QStringLiteral("DATETOTDO"), 90);
    Grid->setColumnWidth(QStringLiteral("WHATTODO"), 480);
    UsePlainRowColours(*Grid);
    Grid->setDataset(&gettodaystodos);
    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&gettodaystodos);
    // The handler returns nothing, so throwing is its way to refuse: any answer but Yes stops the
    // delete before it happens.
    DBNavigator1->beforeAction = [](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Delete && ui::dialogs().question(QStringLiteral("Delete record?")) != ui::Answer::Yes)
            throw db::Abort();
    };
    // Each change is saved at once, after the action has run its course:
    // the commit closes the list.
    const auto save = [this](db::Query&) {
        // Having this as the context object means a save still waiting in the queue is dropped if
        // the dialog is destroyed first.
        QMetaObject::invokeMethod(this, [this] { db::commitAndReopen(IBTransaction1, [this] { openList(); }); },
                                  Qt::QueuedConnection);
    };
    gettodaystodos.afterPost = save;
    gettodaystodos.afterDelete = save;
    ShowAll = new QCheckBox(QStringLiteral("Show all?"));
    connect(ShowAll, &QCheckBox::toggled, this, &Tshowtodaystodos::ShowAllClick);
    // Unticked until the user asks for it, as the main window does not offer
    // the list at login without the setting.
    ShowAtStartup = new QCheckBox(QStringLiteral("Show this screen at startup?"));
    connect(ShowAtStartup, &QCheckBox::toggled, this, &Tshowtodaystodos::ShowAtStartupClick);
    PrintButton = new QPushButton(QStringLiteral("Print"));
    connect(PrintButton, &QPushButton::clicked, this, &Tshowtodaystodos::PrintClick);
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addWidget(PrintButton);
    top->addStretch();
    top->addWidget(ShowAll);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(ShowAtStartup);
    bottom->addStretch();
    bottom->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Grid, 1);
    layout->addLayout(bottom);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Things_to_do_list.htm"));
}

// Serves the first opening and each later refresh. A database error is shown here and goes no
// further, so the dialog carries on with the list possibly closed; done checks isOpen for that
// reason.
void Tshowtodaystodos::openList()
{
    try {
        gettodaystodos.isOpen() ? gettodaystodos.reopen() : gettodaystodos.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void Tshowtodaystodos::ShowAllClick()
{
    // An unfinished entry has to be settled before the statement is replaced. If that is refused,
    // the statement stays as it was.
    if (db::isEditing(gettodaystodos) && !db::runUserAction([this] { gettodaystodos.checkBrowseMode(); }))
        return;
    gettodaystodos.setSQL(ShowAll->isChecked() ? EveryEntry : DueEntries);
    openList();
}

void Tshowtodaystodos::ShowAtStartupClick()
{
    settings::UserSettings key;
    if (!key.keyExists())
        return;
    try {
        key.writeBool(ShowTodo, ShowAtStartup->isChecked());
    } catch (const settings::SettingsError& e) {
        ui::dialogs().info(e.message());
    }
}

void Tshowtodaystodos::PrintClick()
{
    grid::GridPrintSetup setup;
    setup.title = windowTitle();
    grid::previewGrid(*Grid, setup);
}

bool Tshowtodaystodos::event(QEvent* event)
{
    // Beeps whenever the window becomes active, so also on coming back to it from another window,
    // and then lets the dialog handle the event as usual.
    if (event->type() == QEvent::WindowActivate)
        QApplication::beep();
    return QDialog::event(event);
}

// Close, Escape and the title bar's button all end up here, so this one check covers every way
// out. The commit is made directly and does not wait for a save that the post may have queued; no
// reopening is asked for, as the list is about to go.
void Tshowtodaystodos::done(int result)
{
    if (gettodaystodos.isOpen() && db::isEditing(gettodaystodos) &&
        !db::runUserAction([this] { gettodaystodos.checkBrowseMode(); }))
        return;  // the entry stays for the user to mend or cancel
    db::commitAndReopen(IBTransaction1);
    QDialog::done(result);
}

void OpenToDoList(QWidget* parent)
{
    Tshowtodaystodos todos(parent);
    ui::execModal(todos);
}
