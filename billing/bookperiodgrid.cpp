/*
 * Shows the account lines of a date range in an editable grid, one dialog serving both expenditure
 * and income through a PeriodGridSetup that names the tables, the key and the columns. The
 * constructor prepares the query and its update statement, then builds the widgets on top of them.
 * PeriodFrom and PeriodTo must be set before the dialog is shown, because showEvent opens the
 * query with them. Edits are posted into the dialog's own transaction, and done() posts the row
 * still being edited and commits; if either fails, the dialog stays open.
 */
#include "billing/bookperiodgrid.h"

#include "billing/booklines.h"
#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/grid/gridexport.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridprint.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace billing {

namespace {

using Button = db::NavigatorButton;

// The column list is what an edit may write back. NAME is not in it, as it comes from the joined
// account table; RECON is, so the reconciled mark can be changed here.
const PeriodGridSetup ExpenditurePeriod{
    "Kestrix Expenditure Preview",
    "ACCSUB",
    "ACCOUNT",
    "PRACACCNUM",
    {"DAT_", "LINE", "CATEGORY", "QUANTITY", "ORDERNUM", "METHODPAY", "CHEQUENUM", "REFNUMBER", "AMOUNT", "VAT", "TOTAL",
     "RECON"},
    "Supplier",
    "RECON",
    true};

// RECONCILED is shown but is not among the writable columns, and setupUi reads the same list to
// lock it in the grid.
const PeriodGridSetup IncomePeriod{
    "Kestrix Income Preview",
    "INCSUB",
    "INCACC",
    "INCACCNUM",
    {"DAT_", "AMOUNT", "LINE", "QUANTITY", "TOTAL", "ORDERNUM", "CATEGORY", "METHODPAY", "CHEQUENUM", "REFNUMBER", "VAT"},
    "Income Source",
    "RECONCILED",
    false};

}  // namespace

// The setup is kept by reference, so it must outlive the dialog; the two used here are constants
// of this file. IBTransaction1 is declared before lines, so it is built first and destroyed after
// the query that points to it.
TPeriodGrid::TPeriodGrid(const PeriodGridSetup& setup, QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), lines(DataModule2->IBDatabase1, &IBTransaction1),
      setup_(setup)
{
    // The setup's names go into the SQL text, the dates stay parameters. The left join keeps a
    // line whose account is not found, with a null NAME, and between includes both ends: 1 to 31
    // March takes lines dated the 1st and the 31st.
    const QString table = QLatin1String(setup_.linesTable);
    const QString accounts = QLatin1String(setup_.accountTable);
    const QString key = QLatin1String(setup_.accountKey);
    // In the order the grid shows them.
    lines.setSQL(QStringLiteral("select L.DAT_, A.NAME, L.AMOUNT, L.LINE, L.QUANTITY, L.TOTAL, L.ORDERNUM, L.CATEGORY, "
                                "L.METHODPAY, L.CHEQUENUM, L.REFNUMBER, L.VAT, L.%4, L.PRIM, L.%3 "
                                "from %1 L left join %2 A on A.%3 = L.%3 where L.DAT_ between :DATE1 and :DATE2")
                     .arg(table, accounts, key, QLatin1String(setup_.reconciledColumn)));
    // PRIM identifies the row to update, so it must stay in the select although showColumns gives
    // it no caption. The insert statement is emptied because a line made here would have no
    // account.
    db::UpdateSql sql = db::updateSqlFor(table, QStringLiteral("PRIM"), setup_.modifyColumns, setup_.modifyColumns);
    sql.insert.clear();
    db::applyUpdateSql(lines, sql);
    lines.setKeepRowKey(QStringLiteral("PRIM"));
    // A commit or rollback may have ended the transaction since the last open, so one is made sure
    // of each time.
    lines.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    lines.afterOpen = [this](db::Query& q) {
        showColumns();
        for (const char* money : {"AMOUNT", "VAT", "TOTAL"}) {
            q.field(QLatin1String(money)).setCurrency(true);
            q.field(QLatin1String(money)).setAmountDecimals(2);
        }
    };
    lines.beforePost = [](db::Query& line) { completeLineTotal(line); };
    setupUi();
}

TPeriodGrid::~TPeriodGrid() = default;

void TPeriodGrid::setupUi()
{
    setWindowTitle(QLatin1String(setup_.caption));
    setWindowState(Qt::WindowMaximized);
    resize(1200, 700);
    Navigator = new db::Navigator;
    Navigator->setVisibleButtons({Button::First, Button::Prior, Button::Next, Button::Last, Button::Delete,
                                  Button::Edit, Button::Post, Button::Cancel, Button::Refresh});
    Navigator->setDataset(&lines);
    // Editing an empty list would start a new line.
    Navigator->beforeAction = [this](db::Navigator&, Button button) {
        if (button == Button::Edit && lines.isEmpty())
            throw db::Abort();
    };
    PreviewButton = new QToolButton;
    PreviewButton->setText(QStringLiteral("Preview"));
    connect(PreviewButton, &QToolButton::clicked, this, &TPeriodGrid::PreviewClick);
    ExportButton = new QToolButton;
    ExportButton->setText(QStringLiteral("XL"));
    connect(ExportButton, &QToolButton::clicked, this, &TPeriodGrid::ExportClick);

    Grid = new grid::DataGrid;
    Grid->setLayoutKey(settings::UserSettings().subKey(QStringLiteral("ExpenditurePreview")));
    Grid->setEditable(true);
    Grid->setColumnReadOnly(QStringLiteral("NAME"), true);
    Grid->setColumnReadOnly(QStringLiteral("RECONCILED"), !setup_.modifyColumns.contains(QStringLiteral("RECONCILED")));
    Grid->model().setChoices(QStringLiteral("RECON"), grid::Choices{{QStringLiteral("Yes"), QStringLiteral("No")},
                                                                    {QStringLiteral("T"), QStringLiteral("F")}, 1});
    Grid->setYesNoColumn(QStringLiteral("RECONCILED"));
    UsePlainRowColours(*Grid);
    Grid->setDataset(&lines);
    Grid->setSummary(QStringLiteral("DAT_"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    Grid->setSummary(QStringLiteral("AMOUNT"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    Grid->setSummary(QStringLiteral("TOTAL"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    if (setup_.vatFooter)
        Grid->setSummary(QStringLiteral("VAT"), grid::SummaryKind::Sum, QStringLiteral("sum is 0.00"));
    Grid->restoreLayout();

    // The widgets were created without a parent; installing the outer layout on the dialog makes
    // the dialog their owner.
    auto* bar = new QHBoxLayout;
    bar->addWidget(Navigator);
    bar->addWidget(PreviewButton);
    bar->addWidget(ExportButton);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(Grid, 1);
}

void TPeriodGrid::showColumns()
{
    ShowColumns(*Grid, {{"DAT_", "Date"},
                        {"NAME", setup_.accountCaption},
                        {"AMOUNT", "Amount"},
                        {"LINE", "Sub Category"},
                        {"QUANTITY", "Quantity"},
                        {"TOTAL", "Total"},
                        {"ORDERNUM", "Order #"},
                        {"CATEGORY", "Category"},
                        {"METHODPAY", "Method"},
                        {"CHEQUENUM", "Cheque"},
                        {"REFNUMBER", "Reference"},
                        {"VAT", "VAT"},
                        {setup_.reconciledColumn, "Reconciled"}});
}

void TPeriodGrid::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    openLines();
}

// Runs on each show and again after a failed commit, hence the close first: new dates count only
// for a fresh open. A database error ends in a message, and the dialog stays up.
void TPeriodGrid::openLines()
{
    try {
        lines.close();
        lines.setParam(QStringLiteral("DATE1"), PeriodFrom);
        lines.setParam(QStringLiteral("DATE2"), PeriodTo);
        lines.open();
    } catch (const db::Error&) {
        ui::dialogs().message(QStringLiteral("Error opening table"), QStringLiteral("Table error"));
    }
}

void TPeriodGrid::PreviewClick()
{
    grid::GridPrintSetup print;
    print.page.orientation = QPageLayout::Landscape;
    print.title = QLatin1String(setup_.caption);
    grid::previewGrid(*Grid, print);
}

void TPeriodGrid::ExportClick() { grid::exportGridAsked(*Grid, grid::ExportFormat::Spreadsheet); }

void TPeriodGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // QDialog would turn Esc into reject(), which leads to done(); accepting the key here
        // stops it before that.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TPeriodGrid::done(int result)
{
    // QDialog also comes here through reject() when the window is closed, so returning without
    // calling QDialog::done keeps it on screen. The row in hand is posted first, as the commit
    // below would not include an unposted edit.
    if (lines.isOpen() && db::isEditing(lines) && !db::runUserAction([this] { lines.checkBrowseMode(); }))
        return;
    if (IBTransaction1.active() && !db::commitAndReopen(IBTransaction1)) {
        openLines();  // what the database holds, after the rollback
        return;
    }
    QDialog::done(result);
}

TfrmExpenditurePreview::TfrmExpenditurePreview(QWidget* parent) : TPeriodGrid(ExpenditurePeriod, parent) {}

TfrmincomePreview::TfrmincomePreview(QWidget* parent) : TPeriodGrid(IncomePeriod, parent) {}

}  // namespace billing
