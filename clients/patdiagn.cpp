/*
 * Adds one diagnosis row to PATDIAG for the client that the shared Patient_search query stands on.
 * The constructor prepares the queries and their hooks, builds the widgets and then opens the two
 * lists, in that order. Moving through the dictionary copies its text into an edit box, where the
 * user may change it. Saving combines that text with the episode number, the date and the codes of
 * the rows current in both grids, and writes them in a transaction separate from the one the lists
 * are read in.
 */
#include "clients/patdiagn.h"

#include "billing/gridcolumns.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/help/helprouter.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/textlimit.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int DiagnosisWidth = 100;  // PATDIAG.DIAGNOSIS
// Compared with the code after it has been written out with two decimals: 99999.99 takes 8
// characters and fits, while 100000 becomes 100000.00, takes 9 and is refused by saveDiagnosis.
constexpr int CodeWidth = 8;         // PATDIAG.CODE


}  // namespace

TPatientDiagnoses::TPatientDiagnoses(QWidget* parent)
    : QDialog(parent),
      patperdatasource(&DataModule2->Patient_search),
      IBTransaction1(DataModule2->IBDatabase1),
      SaveTransaction(DataModule2->IBDatabase1),
      patdiag(DataModule2->IBDatabase1, &SaveTransaction),
      diagnosis(DataModule2->IBDatabase1, &IBTransaction1),
      occodes(DataModule2->IBDatabase1, &IBTransaction1)
{
    // The order matters: opening a list runs its afterOpen hook, which dereferences DictionaryGrid
    // or CodesGrid, so the hooks must be set and the grids built before openLists runs.
    setupQueries();
    setupUi();
    openLists();
}

TPatientDiagnoses::~TPatientDiagnoses()
{
    // The queries are members and are destroyed before the QDialog base deletes its child widgets.
    // Detaching the grids here keeps them from holding pointers to queries that are already gone.
    DictionaryGrid->setDataset(nullptr);
    CodesGrid->setDataset(nullptr);
}

void TPatientDiagnoses::setupQueries()
{
    patdiag.setSQL(QStringLiteral(
        "insert into patdiag (ACCNUMBER, EPISODE, DIAGNOSIS, CODE, DIAGDATE, HOMECODE) "
        "values (:account, :episode, :diagnosis, :code, :diagdate, :homecode)"));
    diagnosis.setSQL(QStringLiteral("select * from diagnosi order by diagnosis"));
    occodes.setSQL(QStringLiteral(
        "select cast(treat_code as numeric(8,2)) as CODE, long_desc from occodes order by long_desc"));
    // Both lists share IBTransaction1, so whichever opens first starts it and the other joins it.
    for (db::Query* list : {&diagnosis, &occodes})
        list->beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    diagnosis.afterOpen = [this](db::Query&) {
        ShowColumns(*DictionaryGrid, {{"CODE", "Your code"}, {"DIAGNOSIS", "Diagnosis"}});
    };
    occodes.afterOpen = [this](db::Query&) {
        ShowColumns(*CodesGrid, {{"CODE", "OCPPP Code"}, {"LONG_DESC", "General diagnosis"}});
    };
    // The outcome codes have no such link: their current row is read when the diagnosis is saved.
    connect(&diagnosis, &db::Query::currentRowChanged, this, &TPatientDiagnoses::dictionaryRowChanged);
}

void TPatientDiagnoses::setupUi()
{
    setObjectName(QStringLiteral("TPatientDiagnoses"));
    setWindowTitle(QStringLiteral("Client Episode Diagnoses"));
    resize(900, 640);

    PatientLabel = new QLabel;
    EpisodeSpin = new QSpinBox;
    EpisodeSpin->setRange(1, 100);
    DiagnosisDate = new QDateEdit;
    DiagnosisDate->setCalendarPopup(true);
    DiagnosisDate->setDisplayFormat(ui::shortDateFormat());
    SearchEdit = new QLineEdit;
    connect(SearchEdit, &QLineEdit::textChanged, this, &TPatientDiagnoses::SearchChange);

    DictionaryGrid = new grid::DataGrid;
    DictionaryGrid->setColumnWidth(QStringLiteral("DIAGNOSIS"), 320);
    UsePlainRowColours(*DictionaryGrid);
    DictionaryGrid->setDataset(&diagnosis);
    CodesGrid = new grid::DataGrid;
    CodesGrid->setColumnWidth(QStringLiteral("LONG_DESC"), 320);
    UsePlainRowColours(*CodesGrid);
    CodesGrid->setDataset(&occodes);

    DiagnosisText = new QLineEdit;
    // saveDiagnosis does not check the length of the text itself, so this limit is what keeps
    // typed text within the column.
    ui::limitCharacters(*DiagnosisText, DiagnosisWidth);
    SaveButton = new QPushButton(QStringLiteral("Save"));
    connect(SaveButton, &QPushButton::clicked, this, &TPatientDiagnoses::SaveClick);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the search or the text neither saves nor closes.
    SaveButton->setAutoDefault(false);
    CloseButton->setAutoDefault(false);

    auto* top = new QGridLayout;
    top->addWidget(PatientLabel, 0, 0, 1, 2);
    auto* episodePrompt =
        new QLabel(QStringLiteral("Use the thumbwheel to select the episode number you wish to add a new diagnosis for"));
    episodePrompt->setWordWrap(true);
    top->addWidget(episodePrompt, 1, 0);
    top->addWidget(EpisodeSpin, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Diagnosis date:")), 2, 0);
    top->addWidget(DiagnosisDate, 2, 1);

    auto* search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("Search your diagnoses")));
    search->addWidget(SearchEdit, 1);
    auto* grids = new QHBoxLayout;
    auto* dictionary = new QVBoxLayout;
    dictionary->addLayout(search);
    dictionary->addWidget(DictionaryGrid, 1);
    grids->addLayout(dictionary, 1);
    grids->addWidget(CodesGrid, 1);

    auto* text = new QHBoxLayout;
    text->addWidget(new QLabel(QStringLiteral("Your clinical diagnosis is?")));
    text->addWidget(DiagnosisText, 1);

    const auto buttonRow = [](const QString& hint, QPushButton* button) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(new QLabel(hint));
        row->addWidget(button);
        return row;
    };
    // Installing this layout on the dialog makes the widgets placed in the nested layouts its
    // children, so they are deleted with it although they were created without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grids, 1);
    layout->addLayout(text);
    layout->addLayout(buttonRow(QStringLiteral("Click here to add the new episode diagnosis to Kestrix     ----------->"),
                                SaveButton));
    layout->addLayout(buttonRow(
        QStringLiteral("Click here to abandon any changes and return to the previous screen                ----------->"),
        CloseButton));
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Give_Diagnosis.htm"));
}

// A failure is shown and the window still opens. Because the outcome codes come first, an error
// there leaves the dictionary closed too; the other methods test isOpen, so a diagnosis can still
// be typed and is then saved with null codes.
void TPatientDiagnoses::openLists()
{
    try {
        occodes.open();
        diagnosis.open();
        diagnosis.first();
        // Called directly so that the text box is filled from the first row even if first()
        // changes no row and so sends no signal.
        dictionaryRowChanged();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// Without an open client query on a row the label is left as it was and the window still shows;
// saveDiagnosis makes the same test again before it writes. The client is read at each showing,
// not in the constructor.
void TPatientDiagnoses::showEvent(QShowEvent* event)
{
    const db::Query* client = patperdatasource;
    if (client && client->isOpen() && client->currentRow() >= 0) {
        QStringList name;
        for (const char* part : {"TITLE", "FIRST", "SURNAME"})
            name << client->field(QLatin1String(part)).asString();
        PatientLabel->setText(QStringLiteral("Patient: ") + name.join(QLatin1Char(' ')));
    }
    // Today once, when the window first shows: a date the user picked stays.
    if (!shown_)
        DiagnosisDate->setDate(QDate::currentDate());
    shown_ = true;
    QDialog::showEvent(event);
}

// Replaces whatever is in the text box, including text the user has typed, so an edited diagnosis
// is lost when the dictionary row changes. With no current row the text is left alone.
void TPatientDiagnoses::dictionaryRowChanged()
{
    if (diagnosis.isOpen() && diagnosis.currentRow() >= 0)
        DiagnosisText->setText(diagnosis.field(QStringLiteral("DIAGNOSIS")).asString());
}

// A match moves the dictionary's current row, and through dictionaryRowChanged that also puts the
// found diagnosis in the text box.
void TPatientDiagnoses::SearchChange(const QString& text)
{
    if (diagnosis.isOpen())
        db::runUserAction([&] {
            diagnosis.locate(QStringLiteral("DIAGNOSIS"), {text}, db::LocateCaseInsensitive | db::LocatePartialKey);
        });
}

void TPatientDiagnoses::SaveClick()
{
    // Text of nothing but spaces counts as empty. The trimming is for this test alone; the text is
    // stored as typed.
    if (DiagnosisText->text().trimmed().isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please enter the clinical diagnosis"));
        DiagnosisText->setFocus();
        return;
    }
    // Any answer but Yes skips saveDiagnosis and goes on to close the window without writing.
    if (ui::dialogs().question(QStringLiteral("Save new record?")) == ui::Answer::Yes && !saveDiagnosis())
        return;  // kept open with what was chosen and typed
    accept();
}

// Returns false, after a message, when there is no client or the code is too long, and false also
// when the transaction fails; SaveClick then keeps the window open.
bool TPatientDiagnoses::saveDiagnosis()
{
    const db::Query* client = patperdatasource;
    if (!client || !client->isOpen() || client->currentRow() < 0) {
        ui::dialogs().info(QStringLiteral("Please search for a patient"));
        return false;
    }
    // Gives a null value when the list is closed or has no current row, so a missing code is
    // stored as null and does not stop the save.
    const auto current = [](const db::Query& list, const char* column) {
        return list.isOpen() && list.currentRow() >= 0 ? list.field(QLatin1String(column)).value() : QVariant();
    };
    const QVariant code = current(occodes, "CODE");
    // A code of 12.5 becomes 12.50. A null code gives an empty string, which passes the length
    // check and is written as null below.
    const QString codeText = code.isNull() ? QString() : QString::number(code.toDouble(), 'f', 2);
    // A code from before the codes editor checked them may not fit.
    if (codeText.size() > CodeWidth) {
        ui::dialogs().info(
            QStringLiteral("The OCPPP code %1 is too long to be kept with a diagnosis; please choose another")
                .arg(codeText));
        return false;
    }
    return db::runInTransaction(SaveTransaction, [&] {
        patdiag.setParam(QStringLiteral("account"), client->field(QStringLiteral("ACCNUMBER")).value());
        patdiag.setParam(QStringLiteral("episode"), EpisodeSpin->value());
        patdiag.setParam(QStringLiteral("diagnosis"), DiagnosisText->text());
        patdiag.setParam(QStringLiteral("code"), code.isNull() ? QVariant() : QVariant(codeText));
        patdiag.setParam(QStringLiteral("diagdate"), DiagnosisDate->date());
        // Taken from the dictionary row current at the time of saving, even if the user has since
        // rewritten the text that came from it.
        patdiag.setParam(QStringLiteral("homecode"), current(diagnosis, "CODE"));
        patdiag.execSQL();
    });
}
