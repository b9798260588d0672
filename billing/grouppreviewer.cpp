/*
 * Lists a group's group treatments that have no invoice number, up to a chosen day, with a count
 * and a sum. The opener sets PreviewGroup, PreviewUpTo and PreviewGroupName before showing the
 * window, because the first show event builds the heading and runs the query from them. The query
 * reads in the window's own read-only transaction, which starts as the list opens and is rolled
 * back on a failed open or in the destructor.
 */
#include "billing/grouppreviewer.h"

#include "billing/gridcolumns.h"
#include "core/datamod.h"
#include "platform/db/error.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TGroupPreviewer::TGroupPreviewer(QWidget* parent)
    : QDialog(parent), IBTransaction1(DataModule2->IBDatabase1), lines(DataModule2->IBDatabase1, &IBTransaction1)
{
    IBTransaction1.setReadOnly(true);
    // The group is matched through the member's PATPER row, so a treatment is listed under the
    // group its member belongs to now. A DAT_ equal to :upto is included.
    lines.setSQL(QStringLiteral("select t.ACCNUMBER, t.DAT_, p.FIRST, p.SURNAME, t.LINE, t.CHARGE from PATTREAT t "
                                "join PATPER p on p.ACCNUMBER = t.ACCNUMBER where p.GROUPACCNU = :group "
                                "and t.INVNUMBER is null and t.DAT_ <= :upto and t.ISGROUPTREAT = '1'"));
    // Starting on demand also covers an open that follows the rollback in FormActivate.
    lines.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    lines.afterOpen = [this](db::Query& q) {
        ShowColumns(*LinesGrid, {{"ACCNUMBER", "Account"},
                                 {"DAT_", "Date"},
                                 {"FIRST", "First"},
                                 {"SURNAME", "Surname"},
                                 {"LINE", "Description"},
                                 {"CHARGE", "Charge"}});
        q.field(QStringLiteral("CHARGE")).setCurrency(true);
    };

    setWindowTitle(QStringLiteral("Group Invoice Pre-viewer"));
    resize(900, 600);
    Heading = new QLabel;
    LinesGrid = new grid::DataGrid;
    UsePlainRowColours(*LinesGrid);
    LinesGrid->setDataset(&lines);
    LinesGrid->setSummary(QStringLiteral("ACCNUMBER"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    LinesGrid->setSummary(QStringLiteral("CHARGE"), grid::SummaryKind::Sum, QStringLiteral("Sum is 0.00"));
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Heading);
    layout->addWidget(LinesGrid, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
}

// Nothing read is kept once the window goes.
TGroupPreviewer::~TGroupPreviewer()
{
    if (IBTransaction1.active())
        IBTransaction1.rollback();
}

void TGroupPreviewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown; the flag limits the automatic load to the
    // first.
    if (!activated_) {
        activated_ = true;
        FormActivate();
    }
}

void TGroupPreviewer::FormActivate()
{
    Heading->setText(QStringLiteral("Uninvoiced treatments for ") + PreviewGroupName +
                     QStringLiteral(" upto and including ") + ui::formatDate(PreviewUpTo));
    try {
        lines.close();
        lines.setParam(QStringLiteral("group"), PreviewGroup);
        lines.setParam(QStringLiteral("upto"), PreviewUpTo);
        LinesGrid->sortBy(QStringLiteral("LINE"), Qt::AscendingOrder);
        lines.open();
    } catch (const std::exception& e) {
        // beforeOpen may have started the transaction before the open failed, so it is ended
        // before the message waits for the user.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        ui::dialogs().info(db::errorText(e));
    }
}
