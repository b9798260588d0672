/*
 * Edits the notes of the current client's treatments. The grid, the memo and the navigator share
 * IBQuery1, so the current row decides which note the memo edits. A save posts the row, with the
 * length checked in beforePost, then commits and reopens the list; the navigator's Post button and
 * SaveNote both end that way. Closing goes through FormClose, which saves or drops a pending edit,
 * or keeps the window open when the save is refused.
 */
#include "clients/noteseditor.h"

#include "billing/gridcolumns.h"
#include "clients/currentclient.h"
#include "clients/patientnotesreport.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/db/useraction.h"
#include "platform/grid/columnlayout.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/textlimit.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString Key = QStringLiteral("TREATNUM");
const QString Note = QStringLiteral("NOTE");
const QString LayoutKey = QStringLiteral("noteseditor");

}  // namespace

TfrmNotesEditor::TfrmNotesEditor(QWidget* parent) : TfrmNotesEditor(DataModule2->IBDatabase1, parent) {}

// IBTransaction1 is declared before IBQuery1 and must stay so: the query takes its address here
// and is destroyed before it.
TfrmNotesEditor::TfrmNotesEditor(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), IBQuery1(connection, &IBTransaction1)
{
    IBQuery1.setSQL(QStringLiteral("select * from pattreat where accnumber = :account"));
    // The note is all this window changes; treatments are never deleted here.
    db::UpdateSql update = db::updateSqlFor(QStringLiteral("PATTREAT"), Key, {Note}, {});
    update.remove.clear();
    db::applyUpdateSql(IBQuery1, update);
    IBQuery1.setKeepRowKey(Key);
    // Said before the database would refuse it, and the note stays as typed.
    IBQuery1.beforePost = [](db::Query& q) {
        const int length = ui::characterCount(q.field(Note).asString());
        // A note of 250 characters passes and one of 251 is refused; the exception then stops the
        // post.
        if (length > TreatmentNoteLength) {
            ui::dialogs().info(QStringLiteral("A treatment's note holds at most %1 characters; this one has %2. "
                                              "Please shorten it and save it again.")
                                   .arg(TreatmentNoteLength)
                                   .arg(length));
            throw db::Abort();
        }
    };
    // The order matters: setupUi installs the afterOpen handler that OpenNotes relies on, and the
    // columns can be arranged only once the grid has them.
    setupUi();
    OpenNotes();
    showColumnsInOrder();
}

TfrmNotesEditor::~TfrmNotesEditor() = default;

void TfrmNotesEditor::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Treatments Notes Editor"));
    resize(820, 560);
    cxGrid1 = new grid::DataGrid;
    cxGrid1->setSummary(QStringLiteral("DAT_"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    cxGrid1->setPreviewField(Note);
    UsePlainRowColours(*cxGrid1);
    cxGrid1->setDataset(&IBQuery1);
    // Set as a handler so that the reopening after each save applies the currency format and the
    // column captions again.
    IBQuery1.afterOpen = [this](db::Query& q) {
        if (db::Field* charge = q.findField(QStringLiteral("CHARGE")))
            charge->setCurrency(true);
        ShowColumns(*cxGrid1, {{"DAT_", "Date"}, {"LINE", "Treatment"}, {"CHARGE", "Charge"}, {"EPISODE", "Episode"},
                               {"INVNUMBER", "Invoice"}});
    };
    cxGrid1->setLayoutKey(settings::UserSettings().subKey(LayoutKey));
    cxGrid1->restoreLayout();

    NoteMemo = new QPlainTextEdit;
    NoteMemo->setMaximumHeight(120);
    // The memo takes the main window's colours for private rows and grid text; without a main
    // window it keeps the default ones.
    if (mainform) {
        QPalette palette = NoteMemo->palette();
        palette.setColor(QPalette::Base, mainform->PrivateRowColour);
        palette.setColor(QPalette::Text, mainform->GridTextColour);
        NoteMemo->setPalette(palette);
    }
    db::bindField(&IBQuery1, Note, NoteMemo);

    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    DBNavigator1->setVisibleButtons({B::First, B::Prior, B::Next, B::Last, B::Edit, B::Post, B::Cancel, B::Refresh});
    DBNavigator1->setDataset(&IBQuery1);
    // Only Post is followed by a commit. The list is reopened afterwards through OpenNotes, as
    // SaveNote does.
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == B::Post)
            db::commitAndReopen(IBTransaction1, [this] { OpenNotes(); });
    };
    PrintButton = new QPushButton(QStringLiteral("Print"));
    PrintButton->setToolTip(QStringLiteral("Preview the client's treatment notes"));
    connect(PrintButton, &QPushButton::clicked, this, &TfrmNotesEditor::PrintClick);

    auto* bar = new QHBoxLayout;
    bar->addWidget(DBNavigator1);
    bar->addStretch();
    bar->addWidget(PrintButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(cxGrid1, 1);
    layout->addWidget(new QLabel(QStringLiteral("Note")));
    layout->addWidget(NoteMemo);
}

// The list's columns in their order (date, treatment, charge, episode,
// invoice) until the user arranges them otherwise.
void TfrmNotesEditor::showColumnsInOrder()
{
    // A layout the user has saved wins over the fixed order.
    if (grid::readLayout(settings::UserSettings().subKey(LayoutKey)))
        return;
    QHeaderView& header = *cxGrid1->view().horizontalHeader();
    int visual = 0;
    for (const char* name : {"DAT_", "LINE", "CHARGE", "EPISODE", "INVNUMBER"}) {
        const int column = cxGrid1->columnOf(QLatin1String(name));
        // A missing column uses up no position: without LINE, CHARGE moves to position 1. The
        // visual index is looked up each time because every move may shift the other columns.
        if (column >= 0)
            header.moveSection(header.visualIndex(column), visual++);
    }
}

void TfrmNotesEditor::OpenNotes() { OpenForCurrentClient(IBTransaction1, IBQuery1); }

bool TfrmNotesEditor::SaveNote()
{
    bool posted = false;
    // Both results count: the action may fail, or it may run through while post() returns false.
    // Either way nothing is committed.
    if (!db::runUserAction([&] { posted = IBQuery1.post(); }) || !posted)
        return false;
    return db::commitAndReopen(IBTransaction1, [this] { OpenNotes(); });
}

void TfrmNotesEditor::PrintClick() { PreviewPatientNotesReport(this); }

// Settles a pending edit before the window goes. Yes saves it, No drops it, and only a failed save
// answers false.
bool TfrmNotesEditor::FormClose()
{
    if (IBQuery1.hasPendingEdits()) {
        if (ui::dialogs().question(QStringLiteral("You have made unsaved changes\rSave your changes?"),
                                   ui::Buttons::YesNo) == ui::Answer::Yes) {
            if (!SaveNote())
                return false;  // refused: the note stays as typed
        } else {
            IBQuery1.cancel();
        }
    }
    // Runs even when nothing is pending, since notes may have been saved earlier through the
    // navigator.
    ReopenClientTreatmentLines();  // the events page shows the notes too
    return true;
}

// QDialog sends both Escape and the window's close button through reject, so neither gets past the
// question about unsaved changes.
void TfrmNotesEditor::reject()
{
    if (FormClose())
        QDialog::reject();
}
