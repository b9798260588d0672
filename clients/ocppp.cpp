/*
 * Runs the dialog that gathers one episode's outcome, prints it and stores it as an OCPPP row. The
 * constructor prepares the SQL, builds the widgets and loads the code lists; the first show event
 * then fills the fields from the client, the treatments and the diagnosis, so OcpppEpisode must be
 * set between the two. Entry() copies the widgets into a plain OcpppEntry, which the printing
 * classes and ocppp::StoredRow work from. Closing passes through done(), where FormCloseQuery()
 * may print, save or keep the window open. The database reads and the insert share IBTransaction1,
 * each inside db::runInTransaction.
 */
#include "clients/ocppp.h"

#include "clients/ocppprep.h"
#include "clients/ocppprep2.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/help/helprouter.h"
#include "platform/money.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"
#include "platform/ui/textlimit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The OCPPP row's columns, in the order of the form's checks.
const char* const OcpppColumns[] = {"REFERENCE", "PATDOB", "FIRST", "TIMEPRESNT", "PREEXIST", "PAINFIRST",
                                    "FUNCOUTCOM", "TREATMODAL", "DATEFIRST", "NUMOFTREAT", "OUTICODE", "DISCODE",
                                    "PAINDISCH", "CHRONIC", "AREA", "DIAGNOSIS", "AVSESSTIME", "INSUREDBY",
                                    "PHYINITIAL", "DATECREATE", "ACCNUMBER", "SENT", "DATELAST", "DIAGCODE",
                                    "TREATCOST", "TIMETAKEN"};

// Room for a date in the workstation's short format, however it is written.
constexpr int DateWidth = 20;

// Doubles as a marker: save() takes this text, returned unchanged, to mean that no initials were
// given.
const QString DefaultInitials = QStringLiteral("Enter Initials Here");

// Gives "insert into OCPPP (REFERENCE, PATDOB, ...) values (:REFERENCE, :PATDOB, ...)". Names and
// markers come from the same array, so they cannot drift apart. The markers must also match the
// keys that ocppp::StoredRow puts in its map, because save() binds by key: a new column has to be
// added in both places.
QString insertStatement()
{
    QStringList columns, markers;
    for (const char* column : OcpppColumns) {
        columns << QLatin1String(column);
        markers << QLatin1Char(':') + QLatin1String(column);
    }
    return QStringLiteral("insert into OCPPP (%1) values (%2)").arg(columns.join(QStringLiteral(", ")),
                                                                   markers.join(QStringLiteral(", ")));
}

// A code compared to the cent, as both lists give it with two decimals.
qint64 hundredths(const QVariant& code) { return qRound64(code.toDouble() * 100); }

// The line edit is made without a parent; it gets its owner when the form layout holding it is set
// on a widget.
QLineEdit* edit(int width, const QString& hint = {})
{
    auto* line = new QLineEdit;
    ui::limitCharacters(*line, width);
    line->setToolTip(hint);
    return line;
}

// Reads the first column of each row, so the query must already be open and its caption must come
// first in the select list.
QStringList captions(db::Query& list)
{
    QStringList texts;
    for (list.first(); !list.eof(); list.next())
        texts << list.fieldAt(0).asString();
    return texts;
}

}  // namespace

// IBTransaction1 is declared ahead of the queries in the class, so it is built before them and
// destroyed after them, as they hold its address. DataModule2 must exist by now. The three calls
// depend on their order: readLists() opens queries that setupQueries() wrote and adds items to
// combo boxes that setupUi() made.
Tocpppform::Tocpppform(QWidget* parent)
    : QDialog(parent),
      Patperdatasource(&DataModule2->Patient_search),
      IBTransaction1(DataModule2->IBDatabase1),
      occodes(DataModule2->IBDatabase1, &IBTransaction1),
      ocouts(DataModule2->IBDatabase1, &IBTransaction1),
      dischargecodes(DataModule2->IBDatabase1, &IBTransaction1),
      getnames(DataModule2->IBDatabase1, &IBTransaction1),
      IBQuery1(DataModule2->IBDatabase1, &IBTransaction1),
      IBQuery2(DataModule2->IBDatabase1, &IBTransaction1)
{
    setupQueries();
    setupUi();
    readLists();
}

Tocpppform::~Tocpppform() = default;

void Tocpppform::setupQueries()
{
    // The cast gives codes two decimals, in the same shape as the diagnosis code read by IBQuery1,
    // which fillFromDiagnosis() compares with them.
    occodes.setSQL(QStringLiteral(
        "select cast(treat_code as numeric(8,2)) as CODE, long_desc from occodes order by long_desc"));
    ocouts.setSQL(QStringLiteral("select caption from outopts where OCPPP = '1' and outcome = '1'"));
    dischargecodes.setSQL(QStringLiteral("select caption from outopts where ocppp = '1' and Discharge = '1'"));
    // An aggregate without "group by" returns one row even when nothing matches: the count is then
    // 0 and the dates and the sum are null. That is why fillFromTreatments() reads the fields
    // without testing for an empty result. count(dat_) leaves out lines without a date, while
    // sum(charge) still adds their charge.
    getnames.setSQL(QStringLiteral(
        "select min(pattreat.dat_) as FIRSTDATE, max(pattreat.dat_) as LASTDATE, count(pattreat.dat_) as TREATMENTS, "
        "sum(charge) as CHARGES from pattreat where accnumber = :account and episode = :episodenum"));
    IBQuery1.setSQL(QStringLiteral(
        "select ACCNUMBER, cast(CODE as numeric(8,2)) as CODE, DIAGDATE, DIAGNOSIS, DIAGNUMBER, EPISODE, HOMECODE "
        "from patdiag where accnumber = :account and episode = :epi"));
    IBQuery2.setSQL(insertStatement());
}

void Tocpppform::setupUi()
{
    setObjectName(QStringLiteral("Tocpppform"));
    setWindowTitle(QStringLiteral("Outcome Measurement Form"));
    resize(820, 720);

    PatientName = new QLabel;
    FormDate = new QDateEdit(QDate::currentDate());
    FormDate->setCalendarPopup(true);
    FormDate->setDisplayFormat(ui::shortDateFormat());
    // Fills a member array with check boxes inside a titled group. The captions come from
    // OcpppEntry's arrays, and the position of a box is its meaning: Entry() copies the ticks by
    // index and the ocppp functions look up their texts by the same index. The array and its
    // captions must therefore have the same length and order.
    const auto boxes = [](auto& array, const auto& captions, const QString& title) {
        auto* group = new QGroupBox(title);
        auto* layout = new QGridLayout(group);
        for (size_t i = 0; i < array.size(); ++i) {
            array[i] = new QCheckBox(QLatin1String(captions[i]));
            // Four boxes to a row: the box at index 5 lands in row 1, column 1.
            layout->addWidget(array[i], int(i / 4), int(i % 4));
        }
        return group;
    };
    auto* reference = boxes(ReferenceBoxes, OcpppEntry::ReferenceBoxes, QStringLiteral("Reference Source:"));
    DOBEdit = new QLineEdit;
    DOBEdit->setReadOnly(true);
    ClinicalDiagnosis = edit(60);
    FirstRecurrent = new QComboBox;
    FirstRecurrent->addItems({QStringLiteral("First"), QStringLiteral("Recurrent")});
    AcuteChronic = edit(60, QStringLiteral("Enter acute/chronic time e.g \"2 days\""));
    TimePresent = edit(60);
    PreExisting = edit(60);
    DiagCode = new QComboBox;
    DiagCode->setMaxVisibleItems(15);
    // Takes the pointer by reference because the member is still null here and this call creates
    // the bar. The label starts at "0" to agree with the bar's initial value, since valueChanged
    // is not sent until the value moves. The returned row has no parent until the form layout
    // takes it.
    const auto painScale = [](QScrollBar*& bar) {
        bar = new QScrollBar(Qt::Horizontal);
        bar->setRange(0, 10);
        bar->setPageStep(1);
        auto* value = new QLabel(QStringLiteral("0"));
        QObject::connect(bar, &QScrollBar::valueChanged, value, [value](int v) { value->setNum(v); });
        auto* row = new QHBoxLayout;
        row->addWidget(bar, 1);
        row->addWidget(value);
        return row;
    };
    FunctionalOutcome = edit(60);
    auto* modality = boxes(ModalityBoxes, OcpppEntry::ModalityBoxes, QStringLiteral("Treatment Modality:"));
    OtherModality = new QPlainTextEdit;
    OtherModality->setMaximumHeight(60);
    // The cast holds because boxes() gave the group a QGridLayout. Eight modality boxes fill rows
    // 0 and 1, which leaves row 2 free for the label and the text field; a ninth box would collide
    // with them.
    static_cast<QGridLayout*>(modality->layout())->addWidget(new QLabel(QStringLiteral("Other please spec.")), 2, 0);
    static_cast<QGridLayout*>(modality->layout())->addWidget(OtherModality, 2, 1, 1, 3);
    Area = edit(60);
    FirstDate = edit(DateWidth, QStringLiteral("Please enter date like this \"01/01/1999\""));
    LastDate = edit(DateWidth, QStringLiteral("Please enter date like this \"01/01/1999\""));
    Treatments = edit(9);
    OutcomeIndicator = new QComboBox;
    DischargeStatus = new QComboBox;
    auto* insurer = boxes(InsurerBoxes, OcpppEntry::InsurerBoxes, QStringLiteral("Insured By:"));
    Cost = edit(15);
    TimeTaken = edit(9, QStringLiteral("Time taken should be entered in minutes"));
    TimeTaken->setText(QStringLiteral("30"));
    AverageSession = edit(9, QStringLiteral("Treatment session should be entered in minutes"));
    AverageSession->setText(QStringLiteral("30"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Patient Name:"), PatientName);
    form->addRow(QStringLiteral("Date:"), FormDate);
    form->addRow(reference);
    form->addRow(QStringLiteral("DOB:"), DOBEdit);
    form->addRow(QStringLiteral("Clinical Diagnosis:"), ClinicalDiagnosis);
    form->addRow(QStringLiteral("First Episode/Recurrent"), FirstRecurrent);
    form->addRow(QStringLiteral("Acute/Chronic (time)"), AcuteChronic);
    form->addRow(QStringLiteral("Length Of Time Present:"), TimePresent);
    form->addRow(QStringLiteral("Pre-exisiting Conditions:"), PreExisting);
    form->addRow(QStringLiteral("Diag Code:"), DiagCode);
    form->addRow(QStringLiteral("Pain Scale at First Treatment 0 - 10 (patients own opinion)"), painScale(PainFirst));
    form->addRow(QStringLiteral("Pain Scale at Discharge 0 - 10 (patients own opinion)"), painScale(PainDischarge));
    form->addRow(QStringLiteral("Agreed Functional outcome:"), FunctionalOutcome);
    form->addRow(modality);
    form->addRow(QStringLiteral("Area of Treatment"), Area);
    form->addRow(QStringLiteral("Date of First Treatment"), FirstDate);
    form->addRow(QStringLiteral("Date of Last Treatment"), LastDate);
    form->addRow(QStringLiteral("Number of Treatments"), Treatments);
    form->addRow(QStringLiteral("O/I Code"), OutcomeIndicator);
    form->addRow(QStringLiteral("D/S Code:"), DischargeStatus);
    form->addRow(insurer);
    form->addRow(QStringLiteral("Total Cost Of Treatment     \u00a3"), Cost);
    form->addRow(QStringLiteral("Time taken - Assessment"), TimeTaken);
    form->addRow(QStringLiteral("Average Treatment Session"), AverageSession);
    auto* fields = new QWidget;
    fields->setLayout(form);
    // The fields scroll, while the buttons sit in the outer layout below and stay in view.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(fields);

    CloseButton = new QPushButton(QStringLiteral("Close"));
    // reject() leads to done(), so this button goes through the same closing questions as Escape.
    // Connecting it to something that hides the window directly would skip them.
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    PrintButton = new QPushButton(QStringLiteral("Print"));
    PrintButton->setToolTip(QStringLiteral("Print the practice copy"));
    connect(PrintButton, &QPushButton::clicked, this, &Tocpppform::PrintClick);
    PreviewButton = new QPushButton(QStringLiteral("Preview"));
    PreviewButton->setToolTip(QStringLiteral("Preview the practice copy"));
    connect(PreviewButton, &QPushButton::clicked, this, &Tocpppform::PreviewClick);
    DischargeButton = new QPushButton(QStringLiteral("Print as Discharge/Interim Report"));
    connect(DischargeButton, &QPushButton::clicked, this, &Tocpppform::DischargeClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Scroll down to see further details......------>")));
    buttons->addStretch();
    for (QPushButton* button : {PrintButton, PreviewButton, DischargeButton, CloseButton}) {
        button->setAutoDefault(false);  // Enter in a field neither prints nor closes
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    // The form can be built without a main window or a help router; it then simply has no help
    // page attached.
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("OCPPP_Outcome_Measurement_Form.htm"));
}

// Loads the three lists in one transaction. Each diagnosis item shows the code and its
// description, such as "12.50  Neck pain", but carries the bare code as item data, and it is the
// data that is compared and stored. An empty table leaves its combo box empty, which Entry()
// passes on as a missing choice.
void Tocpppform::readLists()
{
    db::runInTransaction(IBTransaction1, [this] {
        occodes.open();
        for (occodes.first(); !occodes.eof(); occodes.next()) {
            const QVariant code = occodes.field(QStringLiteral("CODE")).value();
            DiagCode->addItem(ocppp::CodeText(code) + QStringLiteral("  ") +
                                  occodes.field(QStringLiteral("LONG_DESC")).asString(),
                              code);
        }
        ocouts.open();
        OutcomeIndicator->addItems(captions(ocouts));
        dischargecodes.open();
        DischargeStatus->addItems(captions(dischargecodes));
    });
}

// Reads one column of the current client. Without an open query or a current row it gives a null
// value, which the callers turn into empty text, an invalid date or account 0 rather than failing.
QVariant Tocpppform::client(const char* column) const
{
    const db::Query* patient = Patperdatasource;
    if (!patient || !patient->isOpen() || patient->currentRow() < 0)
        return {};
    return patient->field(QLatin1String(column)).value();
}

// Filling waits for the first show because the episode is assigned after construction. The flag is
// set before fillForm() since that call may put up a message, and a show event arriving meanwhile
// must not start a second fill.
void Tocpppform::showEvent(QShowEvent* event)
{
    if (!filled_) {
        filled_ = true;
        fillForm();
    }
    QDialog::showEvent(event);
}

void Tocpppform::fillForm()
{
    PatientName->setText(client("FIRST").toString() + QLatin1Char(' ') + client("SURNAME").toString());
    DOBEdit->setText(ui::formatDate(client("DOB").toDate()));
    FormDate->setDate(QDate::currentDate());
    // An index of -1 means no selection, which is what Entry() tests to report that there is no
    // discharge status.
    DischargeStatus->setCurrentIndex(DischargeStatus->count() ? 0 : -1);
    FirstRecurrent->setCurrentIndex(0);
    // Treatments and diagnosis are read in one transaction, so a single call covers both queries.
    db::runInTransaction(IBTransaction1, [this] {
        fillFromTreatments();
        fillFromDiagnosis();
    });
}

// Totals the episode's treatments into the date, count and cost fields. These are only starting
// values: the user may edit them, and StoredRow parses the text again when saving.
void Tocpppform::fillFromTreatments()
{
    // Closed before the parameters change, so that open() runs the query again for this client and
    // episode.
    getnames.close();
    getnames.setParam(QStringLiteral("account"), client("ACCNUMBER"));
    getnames.setParam(QStringLiteral("episodenum"), OcpppEpisode);
    getnames.open();
    // An episode without treatments has no dates: the fields stay empty.
    FirstDate->setText(ui::formatDate(getnames.field(QStringLiteral("FIRSTDATE")).asDate()));
    LastDate->setText(ui::formatDate(getnames.field(QStringLiteral("LASTDATE")).asDate()));
    Treatments->setText(QString::number(getnames.field(QStringLiteral("TREATMENTS")).asInteger()));
    // Shown without decimals, so charges of 120.00 appear as "120".
    Cost->setText(getnames.field(QStringLiteral("CHARGES")).asMoney().toFixed(0));
    getnames.close();
}

// Selects the list entry that matches the episode's recorded code and copies the diagnosis text.
// If the episode has several diagnoses, the first row returned is the one used.
void Tocpppform::fillFromDiagnosis()
{
    IBQuery1.close();
    IBQuery1.setParam(QStringLiteral("account"), client("ACCNUMBER"));
    IBQuery1.setParam(QStringLiteral("epi"), OcpppEpisode);
    IBQuery1.open();
    const QVariant code = IBQuery1.isEmpty() ? QVariant() : IBQuery1.field(QStringLiteral("CODE")).value();
    int found = -1;
    // Stops at the first match, and a null code skips the search altogether. Comparing whole
    // hundredths avoids trouble with binary fractions: 0.29 * 100 gives 28.999999999999996 as a
    // double, which rounds to 29 on both sides.
    for (int i = 0; !code.isNull() && i < DiagCode->count() && found < 0; ++i)
        if (!DiagCode->itemData(i).isNull() && hundredths(DiagCode->itemData(i)) == hundredths(code))
            found = i;
    // Covers both an episode without a code and a code that is no longer in the list. The code is
    // added to the message only in the second case.
    if (found < 0)
        ui::dialogs().info(QStringLiteral("Code not found, please re-select code ") +
                           (code.isNull() ? QString() : ocppp::CodeText(code)));
    else
        DiagCode->setCurrentIndex(found);
    ClinicalDiagnosis->setText(IBQuery1.isEmpty() ? QString() : IBQuery1.field(QStringLiteral("DIAGNOSIS")).asString());
    IBQuery1.close();
}

// Takes a snapshot of the widgets and the current client without checking anything. Dates, counts
// and the cost stay as typed text, so a printed copy can show them as they stand while StoredRow
// decides whether they can be stored.
OcpppEntry Tocpppform::Entry() const
{
    OcpppEntry entry;
    OcpppClient& patient = entry.client;
    patient.account = client("ACCNUMBER").toInt();
    patient.first = client("FIRST").toString();
    patient.surname = client("SURNAME").toString();
    patient.dateOfBirth = client("DOB").toDate();
    // Null address columns are left out, so the list holds between none and five lines and a
    // position in it does not tell which column it came from.
    for (const char* line : {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"})
        if (const QVariant value = client(line); !value.isNull())
            patient.address << value.toString();
    // Kept as a QVariant so that a client without a doctor number stays null instead of becoming
    // 0.
    patient.gp = client("DOCNUMBER");

    // The result takes its size from the widget array, so a box added there must also be added to
    // the matching array in OcpppEntry or this no longer compiles.
    const auto ticked = [](const auto& boxes) {
        std::array<bool, std::tuple_size_v<std::decay_t<decltype(boxes)>>> states{};
        for (size_t i = 0; i < boxes.size(); ++i)
            states[i] = boxes[i]->isChecked();
        return states;
    };
    entry.formDate = FormDate->date();
    entry.reference = ticked(ReferenceBoxes);
    entry.clinicalDiagnosis = ClinicalDiagnosis->text();
    entry.firstOrRecurrent = FirstRecurrent->currentText();
    entry.acuteChronic = AcuteChronic->text();
    entry.timePresent = TimePresent->text();
    entry.preExisting = PreExisting->text();
    // Keeps two cases apart. With no codes to choose from, diagCode stays unset; with codes but no
    // selection, it is set to a null value. StoredRow answers the first by asking for a code to be
    // added and the second by calling the code incorrect.
    if (DiagCode->count() > 0)
        entry.diagCode = DiagCode->currentIndex() >= 0 ? DiagCode->currentData() : QVariant();
    entry.painFirst = PainFirst->value();
    entry.painDischarge = PainDischarge->value();
    entry.functionalOutcome = FunctionalOutcome->text();
    entry.modality = ticked(ModalityBoxes);
    entry.otherModality = OtherModality->toPlainText();
    entry.area = Area->text();
    entry.firstDate = FirstDate->text();
    entry.lastDate = LastDate->text();
    entry.treatments = Treatments->text();
    if (OutcomeIndicator->currentIndex() >= 0)
        entry.outcomeIndicator = OutcomeIndicator->currentText();
    if (DischargeStatus->currentIndex() >= 0)
        entry.dischargeStatus = DischargeStatus->currentText();
    entry.insurer = ticked(InsurerBoxes);
    entry.cost = Cost->text();
    entry.timeTaken = TimeTaken->text();
    entry.averageSession = AverageSession->text();
    return entry;
}

void Tocpppform::PrintClick()
{
    TOutMeasForm copy(DataModule2->IBDatabase1);
    copy.Entry = Entry();
    // Set only when Print() reports success, so after a failed or cancelled print the closing
    // question still comes up.
    if (copy.Print(this))
        printed_ = true;
}

void Tocpppform::PreviewClick()
{
    // A preview leaves printed_ alone, so closing afterwards still offers to print.
    TOutMeasForm copy(DataModule2->IBDatabase1);
    copy.Entry = Entry();
    copy.Preview(this);
}

void Tocpppform::DischargeClick()
{
    // Uses the other report class with the same snapshot. Like the preview, it does not count as
    // printing the practice copy.
    TOutMeasForm2 report(DataModule2->IBDatabase1);
    report.Entry = Entry();
    report.Preview(this);
}

// QDialog's accept() and reject() both end here, which makes it the one place to hold the window
// open: unless the base method is called, the dialog stays visible and its modal loop goes on.
void Tocpppform::done(int result)
{
    if (FormCloseQuery())
        QDialog::done(result);
}

bool Tocpppform::FormCloseQuery()
{
    // Neither a No nor a failed print stops the closing; the save question follows in each case.
    if (!printed_ && ui::dialogs().question(QStringLiteral("This form has not been printed, print form now?")) ==
                         ui::Answer::Yes)
        PrintClick();
    const ui::Answer save = ui::dialogs().question(
        QStringLiteral("Would you like to save this information to the OCPPP database?"), ui::Buttons::YesNoCancel);
    if (save == ui::Answer::Cancel)
        return false;
    if (save == ui::Answer::No)
        return true;
    // Written with "this" because the local answer named save hides the method.
    return this->save();
}

// Returns whether the window may close, not whether a row was written. Missing initials give a
// message and true, so the form closes without storing. A refused value or a failed insert gives
// false, so the user can mend it and try again.
bool Tocpppform::save()
{
    const ui::TextInput initials = ui::dialogs().inputText(
        QStringLiteral("Practitioner Initials"), QStringLiteral("Enter the initials of episode practitioner"),
        DefaultInitials);
    if (!initials.accepted || initials.text == DefaultInitials) {
        ui::dialogs().info(QStringLiteral("Kestrix has not saved this data"));
        return true;
    }
    // The row is checked in full before the transaction starts, so a typing mistake never reaches
    // the database.
    const auto row = ocppp::StoredRow(Entry(), initials.text);
    if (const auto* problem = std::get_if<OcpppProblem>(&row)) {
        ui::dialogs().error(problem->message);
        // The field may have no widget here, in which case the message alone has to do.
        if (QWidget* field = fieldWidget(problem->field))
            field->setFocus();
        return false;
    }
    const bool saved = db::runInTransaction(IBTransaction1, [&] {
        // A row without problems holds a value for each marker in the insert, so parameters left
        // from an earlier failed attempt are overwritten.
        for (const auto& [column, value] : std::get<QVariantMap>(row).asKeyValueRange())
            IBQuery2.setParam(column, value);
        IBQuery2.execSQL();
    });
    if (!saved)
        return false;  // kept open with everything typed
    ui::dialogs().info(QStringLiteral("Data has been saved"));
    return true;
}

// Maps a problem found by StoredRow to the widget that should get the focus. The initials give
// null because they are typed in a separate input box that has already closed. A new OcpppField
// value needs a case here, or the focus will not move.
QWidget* Tocpppform::fieldWidget(OcpppField field) const
{
    switch (field) {
    case OcpppField::TimePresent: return TimePresent;
    case OcpppField::PreExisting: return PreExisting;
    case OcpppField::FunctionalOutcome: return FunctionalOutcome;
    case OcpppField::Modality: return OtherModality;
    case OcpppField::FirstDate: return FirstDate;
    case OcpppField::Treatments: return Treatments;
    case OcpppField::OutcomeIndicator: return OutcomeIndicator;
    case OcpppField::DischargeStatus: return DischargeStatus;
    case OcpppField::AcuteChronic: return AcuteChronic;
    case OcpppField::Area: return Area;
    case OcpppField::ClinicalDiagnosis: return ClinicalDiagnosis;
    case OcpppField::AverageSession: return AverageSession;
    case OcpppField::Initials: return nullptr;
    case OcpppField::LastDate: return LastDate;
    case OcpppField::DiagCode: return DiagCode;
    case OcpppField::Cost: return Cost;
    case OcpppField::TimeTaken: return TimeTaken;
    }
    return nullptr;
}

// The episode comes from the current treatment line, but the client comes from DataModule2's
// Patient_search, so both queries must stand on the same client when this is called. A null, zero
// or negative episode is turned away with a message.
void OpenOcpppForm()
{
    db::Query& lines = Datamodule3->treatmentquery;
    const bool hasEpisode = lines.isOpen() && lines.currentRow() >= 0 &&
                            !lines.field(QStringLiteral("EPISODE")).isNull() &&
                            lines.field(QStringLiteral("EPISODE")).asInteger() > 0;
    if (!hasEpisode) {
        ui::dialogs().info(QStringLiteral("Please click on a patients event with an assigned episode number"));
        return;
    }
    Tocpppform form(mainform);
    // Must come before execModal(): showing the form runs the queries that use this number.
    form.OcpppEpisode = int(lines.field(QStringLiteral("EPISODE")).asInteger());
    ui::execModal(form);
}
