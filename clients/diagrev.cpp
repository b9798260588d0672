/*
 * Lists one client's diagnoses and deletes them singly, on a transaction of the window's own. The
 * client's row is read when the window is shown, which opens the list by account number. A
 * deletion replaces the navigator's own: it is confirmed, run in the transaction, and followed by
 * a fresh reading of the list and a call to whoever registered for changes.
 */
#include "clients/diagrev.h"

#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "platform/db/navigator.h"
#include "platform/grid/datagrid.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TDiagnosisReview::TDiagnosisReview(QWidget* parent)
    : QDialog(parent),
      patperdatasource(&DataModule2->Patient_search),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1)
{
    // In the order the grid shows them.
    IBQuery1.setSQL(QStringLiteral("select diagdate, diagnosis, homecode, code, episode, diagnumber, accnumber "
                                   "from patdiag where accnumber = :account"));
    // OLD_DIAGNUMBER stands for the key as it was read, so DIAGNUMBER must stay in the select
    // above although the grid does not show it.
    IBQuery1.setDeleteSQL(QStringLiteral("delete from patdiag where DIAGNUMBER = :OLD_DIAGNUMBER"));
    IBQuery1.setKeepRowKey(QStringLiteral("DIAGNUMBER"));
    // Committing a deletion ends the transaction, so it has to be started again before the list is
    // next opened.
    IBQuery1.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    IBQuery1.afterOpen = [this](db::Query&) {
        ShowColumns(*Grid, {{"DIAGDATE", "Diagnosis Date"},
                            {"DIAGNOSIS", "Diagnosis"},
                            {"HOMECODE", "Your code"},
                            {"CODE", "CODE"},
                            {"EPISODE", "Episode"}});
    };
    setupUi();
}

TDiagnosisReview::~TDiagnosisReview()
{
    // The grid and the navigator are child widgets, destroyed by the base class after the member
    // IBQuery1 is gone. Detaching them first keeps them from touching a destroyed query.
    Grid->setDataset(nullptr);
    DBNavigator1->setDataset(nullptr);
}

void TDiagnosisReview::setupUi()
{
    setObjectName(QStringLiteral("TDiagnosisReview"));
    setWindowTitle(QStringLiteral("Patient diagnosis review"));
    resize(820, 480);
    Grid = new grid::DataGrid;
    Grid->setColumnWidth(QStringLiteral("DIAGNOSIS"), 320);
    UsePlainRowColours(*Grid);
    Grid->setDataset(&IBQuery1);

    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    // Without Edit: the list is read only, and an edit could go nowhere.
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Delete, B::Refresh});
    DBNavigator1->setDataset(&IBQuery1);
    DBNavigator1->beforeAction = [this](db::Navigator&, db::NavigatorButton button) {
        if (button != db::NavigatorButton::Delete)
            return;
        if (ui::dialogs().question(QStringLiteral("Delete record?")) == ui::Answer::Yes)
            DeleteDiagnosis();
        // Thrown after Yes as well as No: DeleteDiagnosis has done its work by then, and letting
        // the action go on would make the navigator delete too.
        throw db::Abort();  // deleted here, or not at all
    };
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grid, 1);
    layout->addLayout(buttons);
}

void TDiagnosisReview::showEvent(QShowEvent* event)
{
    // Read here and not in the constructor, because an opener may set patperdatasource between
    // construction and showing.
    OpenList();
    QDialog::showEvent(event);
}

void TDiagnosisReview::OpenList()
{
    const db::Query* client = patperdatasource;
    // Without a client row the list is left as it is, and no error is shown.
    if (!client || !client->isOpen() || client->currentRow() < 0)
        return;
    try {
        IBQuery1.close();
        IBQuery1.setParam(QStringLiteral("account"), client->field(QStringLiteral("ACCNUMBER")).value());
        IBQuery1.open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void TDiagnosisReview::DeleteDiagnosis()
{
    // The second function holds what follows a successful deletion. DiagnosesChanged is tested
    // first because calling an empty std::function throws.
    db::runInTransaction(IBTransaction1, [this] { IBQuery1.remove(); }, [this] {
        OpenList();
        if (DiagnosesChanged)
            DiagnosesChanged();
    });
}
