/*
 * Lets the user edit the list of payment methods through a navigator, an edit box and a grid that
 * share one query. The query's hooks stop a post that is blank or a duplicate, and a click on Post
 * commits and opens the list again. The hooks are set before the list is first opened, so they
 * hold from the start.
 */
#include "billing/paymethods.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The database's unique key violation.
constexpr intptr_t UniqueKeyViolation = 335544665;

}  // namespace

// Uses the application's shared connection, so DataModule2 must exist before this window is made.
Tpaymentmethods::Tpaymentmethods(QWidget* parent) : Tpaymentmethods(DataModule2->IBDatabase1, parent) {}

Tpaymentmethods::Tpaymentmethods(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), methods(connection, &IBTransaction1)
{
    methods.setSQL(QStringLiteral("select * from methodpy order by methodpay"));
    db::applyUpdateSql(methods, db::updateSqlFor(QStringLiteral("METHODPY"), QStringLiteral("METHODPAY"),
                                                 {QStringLiteral("METHODPAY")}, {QStringLiteral("METHODPAY")}));
    methods.setKeepRowKey(QStringLiteral("METHODPAY"));
    methods.beforePost = [](db::Query& q) {
        // A name of spaces alone counts as blank. The trimming serves this test only; the text
        // itself is not changed here.
        if (q.field(QStringLiteral("METHODPAY")).asString().trimmed().isEmpty()) {
            ui::dialogs().info(QStringLiteral("Please enter the payment method."));
            throw db::Abort();
        }
    };
    methods.onPostError = [](db::Query&, const db::Error& e) {
        // Only the duplicate is answered here; for other errors the hook returns without a message
        // or an Abort.
        if (e.hasGdsCode(UniqueKeyViolation)) {
            ui::dialogs().info(QStringLiteral("Payment methods must be unique.\r"
                                              "Please check that you do not already have this method in the table"));
            throw db::Abort();
        }
    };
    setupUi();
    openMethods();
}

// A deletion not followed by a post is committed as the window goes.
Tpaymentmethods::~Tpaymentmethods() = default;

void Tpaymentmethods::setupUi()
{
    setWindowTitle(QStringLiteral("Payment Method options"));
    resize(360, 420);
    Navigator = new db::Navigator;
    Navigator->setDataset(&methods);
    // Deletions wait for the next post's commit, or the window's closing.
    Navigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Post)
            db::commitAndReopen(IBTransaction1, [this] { openMethods(); });
    };
    MethodEdit = new QLineEdit;
    MethodEdit->setMaxLength(40);
    db::bindField(&methods, QStringLiteral("METHODPAY"), MethodEdit);
    Grid = new grid::DataGrid;
    Grid->setDataset(&methods);
    // Set on the query and not done once, because the list is opened again after each committed
    // post and the columns are laid out at each opening.
    methods.afterOpen = [this](db::Query&) { ShowColumns(*Grid, {{"METHODPAY", "Method"}}); };

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Payment Method:"), MethodEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Navigator);
    layout->addLayout(form);
    layout->addWidget(Grid, 1);
}

// Serves both the first opening and the one after a commit, so it starts a transaction if none is
// running and leaves an open query alone. A failure is shown and not thrown, so the window still
// appears, without its list.
void Tpaymentmethods::openMethods()
{
    try {
        IBTransaction1.ensureStarted();
        if (!methods.isOpen())
            methods.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}
