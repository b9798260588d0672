/*
 * Searches for clients on every change of the typed text and lists them in a grid. The chosen mode
 * decides which query of Search runs, and the grid is pointed at that query before the search. A
 * click on a row reads that client's balance and dates, and Select opens the client as the current
 * one before the dialog is accepted. The actions on a row take their account from currentAccount,
 * which gives 0 while the grid is hidden, so hiding the grid also disables them.
 */
#include "clients/newpatsearch.h"

#include "clients/patientsheet.h"
#include "core/clientpages.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "diary/demdiary.h"
#include "platform/grid/datagrid.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/textlimit.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString DefaultSearch = QStringLiteral("Default Search");
const QString NoSearchYet = QStringLiteral("Please perform a search");

}  // namespace

TfrmNewPatSearch::TfrmNewPatSearch(QWidget* parent)
    : QDialog(parent), Search(DataModule2->IBDatabase1), Details(DataModule2->IBDatabase1)
{
    setupUi();
}

// The grid shows a query that lives inside Search. Members are destroyed before the base class
// deletes the child widgets, so the grid has to let go of the query first.
TfrmNewPatSearch::~TfrmNewPatSearch() { cxGrid1->setDataset(nullptr); }

void TfrmNewPatSearch::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Client Search"));
    auto* options = new QGroupBox(QStringLiteral("Search Options"));
    auto* optionsLayout = new QHBoxLayout(options);
    SearchOptions = new QButtonGroup(this);
    // A caption's position becomes its button's id, which is later cast to ClientSearch::Mode and
    // stored in the settings. The order here must therefore follow that enum.
    const char* captions[] = {"Surname", "First Name", "Account Number", "ID Code"};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(QLatin1String(captions[i]));
        SearchOptions->addButton(radio, i);
        optionsLayout->addWidget(radio);
    }
    connect(SearchOptions, &QButtonGroup::idClicked, this, &TfrmNewPatSearch::modeChosen);

    auto* criteria = new QGroupBox(QStringLiteral("Your search criteria"));
    Edit1 = new QLineEdit;
    Edit1->installEventFilter(this);
    ui::limitCharacters(*Edit1, ClientSearch::LongestText);
    // textChanged also fires when the code changes the text, so clearing a filled box in
    // modeChosen passes through Edit1Change too.
    connect(Edit1, &QLineEdit::textChanged, this, &TfrmNewPatSearch::Edit1Change);
    (new QVBoxLayout(criteria))->addWidget(Edit1);

    cxGrid1 = new grid::DataGrid;
    cxGrid1->setKeyField(QStringLiteral("ACCNUMBER"));
    cxGrid1->view().horizontalHeader()->setStretchLastSection(true);
    // The payer columns only colour the rows.
    for (const char* payer : {"COMNUMBER", "GROUPACCNU", "CONTRACTNUM"})
        cxGrid1->setColumnHidden(QLatin1String(payer), true);
    if (mainform) {
        // The row callback keeps its own copy of the colours, taken once while the window is
        // built. Without a main window the rows keep the grid's own colours.
        const GridColours colours = mainform->gridColours();
        cxGrid1->setRowColours([colours](const grid::GridRow& row) {
            return clientRowColours(colours, row.value(QStringLiteral("COMNUMBER")),
                                    row.value(QStringLiteral("GROUPACCNU")), row.value(QStringLiteral("CONTRACTNUM")));
        });
    }
    cxGrid1->setSummary(QStringLiteral("ACCNUMBER"), grid::SummaryKind::Count, QStringLiteral("Count is 0"));
    cxGrid1->hide();
    QTableView& view = cxGrid1->view();
    connect(&view, &QTableView::clicked, this, &TfrmNewPatSearch::ShowClientInformation);
    connect(&view, &QTableView::doubleClicked, this, &TfrmNewPatSearch::SelectClick);
    ResultsBox = new QGroupBox(NoSearchYet);
    auto* resultsLayout = new QVBoxLayout(ResultsBox);
    resultsLayout->addWidget(cxGrid1, 1);

    SheetButton = new QPushButton(QStringLiteral("Peview the client details"));
    connect(SheetButton, &QPushButton::clicked, this, &TfrmNewPatSearch::SheetClick);
    HistoryButton = new QPushButton(QStringLiteral("Client's appointment history"));
    // The history window comes with the diary's lists.
    HistoryButton->setEnabled(bool(TWPDiary::OpenAppointmentHistory));
    connect(HistoryButton, &QPushButton::clicked, this, &TfrmNewPatSearch::HistoryClick);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(SheetButton);
    rowButtons->addWidget(HistoryButton);
    rowButtons->addStretch();
    resultsLayout->addLayout(rowButtons);

    InfoPanel = new QGroupBox(QStringLiteral("Client Information"));
    auto* info = new QFormLayout(InfoPanel);
    BalanceLabel = new QLabel;
    BalanceLabel->setAutoFillBackground(true);
    LastAttendanceLabel = new QLabel;
    NextApptLabel = new QLabel;
    LastDischargeLabel = new QLabel;
    info->addRow(QStringLiteral("Balance"), BalanceLabel);
    info->addRow(QStringLiteral("Last attendance"), LastAttendanceLabel);
    info->addRow(QStringLiteral("Next Appt."), NextApptLabel);
    info->addRow(QStringLiteral("Last Discharge"), LastDischargeLabel);
    InfoPanel->hide();

    SelectButton = new QPushButton(QStringLiteral("Select"));
    // Enter in the criteria box presses this button; while no rows are shown SelectClick finds
    // account 0 and does nothing.
    SelectButton->setDefault(true);
    connect(SelectButton, &QPushButton::clicked, this, &TfrmNewPatSearch::SelectClick);
    CancelButton = new QPushButton(QStringLiteral("Cancel"));
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SelectButton);
    buttons->addWidget(CancelButton);

    auto* side = new QVBoxLayout;
    side->addWidget(options);
    side->addWidget(criteria);
    side->addWidget(InfoPanel);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(side);
    body->addWidget(ResultsBox, 1);
    // The widgets above were made without a parent. Installing this layout hands them to the
    // dialog, which then deletes them.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(860, 520);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Client_Search.htm"));
}

// Each showing starts from the stored mode with an empty criteria box, because setMode goes
// through modeChosen.
void TfrmNewPatSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    const settings::UserSettings key;
    int mode = key.keyExists() && key.valueExists(DefaultSearch) ? key.readInt(DefaultSearch) : 0;
    // A stored number outside the modes, such as -1, falls back to Surname; setMode would
    // otherwise ask for a button that does not exist and get null.
    if (mode < ClientSearch::Surname || mode > ClientSearch::IdCode)
        mode = ClientSearch::Surname;
    setMode(ClientSearch::Mode(mode));
}

ClientSearch::Mode TfrmNewPatSearch::mode() const
{
    const int id = SearchOptions->checkedId();
    // checkedId gives -1 while no option is checked, which counts as Surname.
    return id < 0 ? ClientSearch::Surname : ClientSearch::Mode(id);
}

void TfrmNewPatSearch::setMode(ClientSearch::Mode mode)
{
    // Checking a button from code does not emit idClicked, so modeChosen has to be called by hand.
    SearchOptions->button(mode)->setChecked(true);
    modeChosen(mode);
}

// Resets the window for a new mode and remembers the mode. The old rows may still be in their
// query; hiding the grid is what keeps them from being selected.
void TfrmNewPatSearch::modeChosen(int mode)
{
    Edit1->clear();
    Edit1->setFocus();
    ResultsBox->setTitle(NoSearchYet);
    cxGrid1->hide();
    // Clearing an already empty box emits no signal, so the information is cleared here as well
    // and not left to Edit1Change.
    clearInformation();
    settings::UserSettings key;
    // The mode is remembered only when the user's settings key exists already; it is not created
    // here.
    if (key.keyExists())
        key.writeInt(DefaultSearch, mode);
}

void TfrmNewPatSearch::clearInformation()
{
    InfoPanel->hide();
    for (QLabel* label : {BalanceLabel, LastAttendanceLabel, NextApptLabel, LastDischargeLabel})
        label->clear();
    // Takes off the red background that a client who owes money leaves on the label.
    BalanceLabel->setPalette(palette());
}

// Runs the search for the current mode and text. The information panel goes first, since it
// belongs to a row that may not be in the new list.
void TfrmNewPatSearch::Edit1Change(const QString& text)
{
    clearInformation();
    // Emptying the box runs no search; the grid and its title stay as they were until something is
    // typed or the mode changes.
    if (text.isEmpty())
        return;
    const ClientSearch::Mode searched = mode();
    try {
        db::Query& results = Search.query(searched);
        // The dataset is changed only when the mode's query is another one, so typing on in the
        // same mode does not attach the grid anew.
        if (cxGrid1->dataset() != &results)
            cxGrid1->setDataset(&results);
        const ClientSearch::Outcome outcome = Search.search(searched, text);
        switch (outcome.kind) {
        // A refusal shows its message but changes neither the title nor whether the grid is shown.
        case ClientSearch::Outcome::Refused:
            ui::dialogs().info(outcome.message);
            break;
        case ClientSearch::Outcome::NoneFound:
            cxGrid1->hide();
            ResultsBox->setTitle(outcome.message);
            break;
        case ClientSearch::Outcome::Found:
            ResultsBox->setTitle(QString());
            cxGrid1->show();
            break;
        case ClientSearch::Outcome::NothingTyped:
            break;
        }
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

int TfrmNewPatSearch::currentAccount() const
{
    db::Query* results = cxGrid1->dataset();
    // isHidden reports the grid's own hide() and not whether the window is on screen, so the
    // answer also holds before the dialog is shown.
    if (cxGrid1->isHidden())
        return 0;
    if (!results || !results->isOpen() || results->isEmpty())
        return 0;
    return int(results->field(QStringLiteral("ACCNUMBER")).asInteger());
}

void TfrmNewPatSearch::ShowClientInformation()
{
    const int account = currentAccount();
    if (account == 0)
        return;
    InfoPanel->show();
    try {
        const ClientDetails::Shown shown = Details.read(account);
        if (!shown.found)
            return;
        BalanceLabel->setText(shown.balance);
        // Each client starts from the window's own palette, so the red of one who owes does not
        // carry over to the next.
        QPalette colours = palette();
        if (shown.owing) {
            colours.setColor(QPalette::Window, Qt::red);
            colours.setColor(QPalette::WindowText, Qt::white);
        }
        BalanceLabel->setPalette(colours);
        LastAttendanceLabel->setText(shown.lastAttendance);
        NextApptLabel->setText(shown.nextAppointment);
        LastDischargeLabel->setText(shown.lastDischarge);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmNewPatSearch::SelectClick()
{
    const int account = currentAccount();
    if (account == 0)
        return;
    db::Query& results = *cxGrid1->dataset();
    // The name is copied from the row before the client is opened, because the list may be
    // searched again below and the row be gone.
    const QString name = results.field(QStringLiteral("FIRST")).asString() + QLatin1Char(' ') +
                         results.field(QStringLiteral("SURNAME")).asString();
    bool found = false;
    try {
        found = DataModule2->OpenClient(account);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        // After a database error the window stays open with its outputs untouched, so the user can
        // try again or cancel.
        return;
    }
    // Another station may have removed the client since the list was read:
    // the list is read again, and the client current before stays current.
    if (!found) {
        ui::dialogs().info(name + QStringLiteral(" is no longer in this practice. The list has been searched again."));
        Edit1Change(Edit1->text());
        return;
    }
    // Both outputs are filled only once the client is open; a search cancelled in a new window
    // leaves an empty name and 0.
    SelectedName = name;
    SelectedAccount = account;
    accept();
}

// The preview gets the row's account directly, so the client need not be selected first.
void TfrmNewPatSearch::SheetClick()
{
    const int account = currentAccount();
    if (account != 0)
        PreviewPatientSheet(account, this);
}

void TfrmNewPatSearch::HistoryClick()
{
    const int account = currentAccount();
    // The button was enabled or disabled once, when the window was built, so the function is
    // tested again before the call.
    if (account != 0 && TWPDiary::OpenAppointmentHistory)
        TWPDiary::OpenAppointmentHistory(account, this);
}

bool TfrmNewPatSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Down arrow in the criteria box goes to the results.
    if (watched == Edit1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && cxGrid1->isVisible()) {
        cxGrid1->view().setFocus();
        // True stops the key here, so the criteria box does not handle it as well. With no visible
        // grid the key takes its usual course.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void SearchForClient()
{
    // Noted before the window opens, because a selection reopens Patient_search and would hide
    // whether a client was open beforehand.
    PatientSelected = DataModule2->Patient_search.isOpen();
    TfrmNewPatSearch search(mainform);
    // On Cancel the main window is left alone. After a selection it is used without a null test,
    // so it must exist by then.
    if (ui::execModal(search) != QDialog::Accepted || search.SelectedName.isEmpty())
        return;
    mainform->ShowSelectedPatient();
    mainform->CheckPatientBalance();
}
