/*
 * Shows and edits one client's case histories, episode by episode, with their treatment notes and
 * pictures. The data member owns the datasets and does the loading and saving; the window binds
 * its controls to them once, then follows their signals to fill and enable itself. The client is
 * the current row of the search query, read again at each use. Showing the window runs FormShow,
 * FillEpisodes and EpisodeListChange, which loads the case. Closing goes through reject, where
 * FormClose can refuse and clearClient empties the window for its next opening.
 */
#include "clients/frmpatientnotes.h"

#include "clients/currentclient.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/cantdbtrack.h"
#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/useraction.h"
#include "platform/grid/datagrid.h"
#include "platform/picture/bitmap.h"
#include "platform/picture/picturefile.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/keptwindow.h"
#include "platform/ui/modal.h"
#include "platform/ui/textlimit.h"
#include "platform/wordproc/richtextedit.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// SymbolClick inserts in this font at 16 points; the key filter switches back to TypingFont at 8
// points.
const QString TPatientNotes::SymbolFont = QStringLiteral("Zizedaraze");
const QString TPatientNotes::TypingFont = QStringLiteral("Arial");

namespace {

// FormClose stores the picture panel's width under this name and FormOpen reads it; under another
// name the stored widths would no longer be found.
const QString SplitterSetting = QStringLiteral("Picformsplitter");
const QString NoCaseHistories = QStringLiteral("No Case Histories");
// One button for each. The letter itself goes into the note, formatted in SymbolFont, so without
// that format it reads as a plain letter.
const char* const Symbols[] = {"A", "B", "L", "K", "S", "T", "E", "C", "D", "N", "M", "g", "h"};

// Looked up at each call, so nothing here holds on to a client: it is whichever row the search
// stands on.
db::Query& client() { return DataModule2->Patient_search; }

QGroupBox* radioGroup(const QString& title, const QString& first, const QString& second)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    // Both buttons become children of the box and so exclude each other. Neither is checked at
    // first, which leaves the question unanswered.
    layout->addWidget(new QRadioButton(first));
    layout->addWidget(new QRadioButton(second));
    return box;
}

QPlainTextEdit* memo()
{
    auto* edit = new QPlainTextEdit;
    QPalette palette = edit->palette();
    // The colours come from mainform, which must exist before this window is created.
    palette.setColor(QPalette::Base, mainform->PrivateRowColour);
    palette.setColor(QPalette::Text, mainform->GridTextColour);
    edit->setPalette(palette);
    return edit;
}

// A track bar with its position shown beside it.
QWidget* painScale(db::TCanDbTrack*& track, QLabel*& value)
{
    track = new db::TCanDbTrack;
    // A slider sends valueChanged only when its position changes, so one that starts at 0 and is
    // loaded with 0 sends nothing; the label needs its "0" from the start.
    value = new QLabel(QStringLiteral("0"));
    value->setMinimumWidth(24);
    QObject::connect(track, &QSlider::valueChanged, value, [value](int position) { value->setNum(position); });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(track, 1);
    layout->addWidget(value);
    return row;
}

QPushButton* button(const QString& caption)
{
    auto* b = new QPushButton(caption);
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an edit field
    // would then click one of them.
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- creation

TPatientNotes::TPatientNotes(QWidget* parent)
    : QDialog(parent), data(DataModule2->IBDatabase1, DataModule2->IBTransaction1)
{
    setupUi();
    bindControls();
    FormCreate();
}

TPatientNotes::~TPatientNotes()
{
    // The datasets close after this window's own members are gone: they
    // tell it nothing more.
    disconnect(&data, nullptr, this, nullptr);
    for (db::Query* q : data.Datasets())
        disconnect(q, nullptr, this, nullptr);
    // The window's widgets outlive its datasets and the note's text.
    SoapEdit->setDocument(nullptr);
    TreatmentsGrid->setDataset(nullptr);
    DBNavigator1->setDataset(nullptr);
    SoapNavigator->setDataset(nullptr);
    data.gettreatments.afterOpen = nullptr;
    // These callbacks capture this window and fill its drop-downs; once cleared, a list opened
    // during teardown cannot reach it.
    for (db::Query* list : {&data.referrals, &data.getoutcomes, &data.getoutcome})
        list->afterOpen = nullptr;
}

void TPatientNotes::FormCreate()
{
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Treatment_notes_in_client_events.htm"));
    FormOpen();
}

void TPatientNotes::FormOpen()
{
    // Both marks belong to one opening: showEvent loads the client only while shown_ is false, and
    // FormClose stores a width only if pictureShown_ has been set.
    shown_ = false;
    pictureShown_ = false;
    const settings::UserSettings key;
    // -1 stands for no stored width, and showEvent then leaves the splitter alone. A stored 0 is a
    // valid width: the panel was closed up.
    pictureWidth_ = key.keyExists() && key.valueExists(SplitterSetting) ? key.readInt(SplitterSetting, -1) : -1;
    setWindowTitle(QStringLiteral("PRIVATE AND CONFIDENTIAL: NOTES FOR - ") + clientValue(QStringLiteral("FIRST")).toString() +
                   QLatin1Char(' ') + clientValue(QStringLiteral("SURNAME")).toString());
}

QVariant TPatientNotes::clientValue(const QString& column) const
{
    db::Query& q = client();
    // A closed search, or one on no row, gives a null value, so the title's names come out empty
    // and the account number 0.
    if (!q.isOpen() || q.currentRow() < 0)
        return {};
    return q.field(column).value();
}

void TPatientNotes::setupUi()
{
    setWindowState(Qt::WindowMaximized);
    setSizeGripEnabled(true);

    Banner = new QLabel(QStringLiteral(
        "Important Note. Patient notes cannot be deleted or edited. You may only make additions to these records. "));
    Banner->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    Banner->setWordWrap(true);
    ReportsButton = button(QStringLiteral("Reports"));
    ReportsButton->setToolTip(QStringLiteral("Print the reports of this episode's case history"));
    connect(ReportsButton, &QPushButton::clicked, this, &TPatientNotes::ReportsClick);
    EpisodeList = new QComboBox;
    EpisodeList->setMinimumContentsLength(18);
    // Seen while no item is chosen, the index -1 that FillEpisodes sets for a client without
    // episodes.
    EpisodeList->setPlaceholderText(NoCaseHistories);
    // activated is sent for the user's own choice only, not when code changes the index, so
    // FillEpisodes has to call EpisodeListChange itself.
    connect(EpisodeList, &QComboBox::activated, this, &TPatientNotes::EpisodeListChange);
    DBNavigator1 = new db::Navigator;
    DBNavigator1->setVisibleButtons({db::NavigatorButton::First, db::NavigatorButton::Prior, db::NavigatorButton::Next,
                                     db::NavigatorButton::Last, db::NavigatorButton::Insert, db::NavigatorButton::Edit,
                                     db::NavigatorButton::Post, db::NavigatorButton::Cancel, db::NavigatorButton::Refresh});
    DBNavigator1->beforeAction = [this](db::Navigator&, db::NavigatorButton b) { DBNavigator1BeforeAction(b); };

    auto* top = new QHBoxLayout;
    top->addWidget(ReportsButton);
    top->addWidget(new QLabel(QStringLiteral("Episode")));
    top->addWidget(EpisodeList);
    top->addWidget(DBNavigator1);
    top->addStretch();

    PageControl1 = new QTabWidget;
    PageControl1->addTab(admissionPage(), QStringLiteral("Admission"));
    PageControl1->addTab(classificationPage(), QStringLiteral("Classification"));
    PageControl1->addTab(treatmentsPage(), QStringLiteral("Treatments"));
    PageControl1->addTab(dischargePage(), QStringLiteral("Discharge"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Banner);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    resize(1100, 720);
}

QWidget* TPatientNotes::admissionPage()
{
    CaseRefEdit = new QLineEdit;
    ReferralCombo = new QComboBox;
    ReferralCombo->setEditable(true);
    ReferredByEdit = new QLineEdit;
    RefDateEdit = new db::DateEdit;
    PractitionerCombo = new db::LookupCombo;
    AdmDateEdit = new db::DateEdit;
    FirstTreatmentButton = button(QStringLiteral("Calculate date of first treatment"));
    connect(FirstTreatmentButton, &QPushButton::clicked, this, &TPatientNotes::FirstTreatmentClick);
    EpisodeSpin = new QSpinBox;
    // A spin box shows its special text at its minimum, so 0 looks blank and 1 to 999999 show as
    // numbers.
    EpisodeSpin->setRange(0, 999999);
    EpisodeSpin->setSpecialValueText(QStringLiteral(" "));  // no episode yet
    // Lets eventFilter see the focus leave, which is when EpisodeSpinExit checks the number.
    EpisodeSpin->installEventFilter(this);
    DiagnosisMemo = memo();
    ReasonMemo = memo();

    auto* admDate = new QHBoxLayout;
    admDate->addWidget(AdmDateEdit);
    admDate->addWidget(FirstTreatmentButton);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Reference"), CaseRefEdit);
    form->addRow(QStringLiteral("Referral"), ReferralCombo);
    form->addRow(QStringLiteral("Referred by"), ReferredByEdit);
    form->addRow(QStringLiteral("Referral Date:"), RefDateEdit);
    form->addRow(QStringLiteral("Practitioner:"), PractitionerCombo);
    form->addRow(QStringLiteral("Date 1st Appt."), admDate);
    form->addRow(QStringLiteral("Episode"), EpisodeSpin);

    auto* memos = new QVBoxLayout;
    memos->addWidget(new QLabel(QStringLiteral("Diagnosis")));
    memos->addWidget(DiagnosisMemo);
    memos->addWidget(new QLabel(QStringLiteral("Reason")));
    memos->addWidget(ReasonMemo);

    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(memos, 1);
    return page;
}

QWidget* TPatientNotes::classificationPage()
{
    DiagCodeEdit = new QLineEdit;
    TimePresentEdit = new QLineEdit;
    TimeUnitCombo = new QComboBox;
    TimeUnitCombo->addItems({QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"), QStringLiteral("years")});
    CauseEdit = new QLineEdit;
    // painScale creates the track and its label and sets both members through its reference
    // parameters; bindControls needs the track later.
    QWidget* admitPain = painScale(AdmitPainTrack, AdmitPainValue);
    BodySiteEdit = new QLineEdit;
    RecurrentGroup = radioGroup(QString(), QStringLiteral("1st Episode"), QStringLiteral("Recurrent"));
    TraumaGroup = radioGroup(QString(), QStringLiteral("Spontaneous"), QStringLiteral("Traumatic"));
    ChronicGroup = radioGroup(QString(), QStringLiteral("Acute"), QStringLiteral("Chronic"));
    PreExistMemo = memo();

    auto* timePresent = new QHBoxLayout;
    timePresent->addWidget(TimePresentEdit);
    timePresent->addWidget(TimeUnitCombo);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Diagnosis Code"), DiagCodeEdit);
    form->addRow(QStringLiteral("Time Present"), timePresent);
    form->addRow(QStringLiteral("Injury cause"), CauseEdit);
    form->addRow(QStringLiteral("Pain scale at 1st."), admitPain);
    form->addRow(QStringLiteral("Body Area"), BodySiteEdit);
    auto* groups = new QHBoxLayout;
    for (QGroupBox* group : {RecurrentGroup, TraumaGroup, ChronicGroup})
        groups->addWidget(group);
    form->addRow(groups);

    auto* memoColumn = new QVBoxLayout;
    memoColumn->addWidget(new QLabel(QStringLiteral("Pre existing conditions")));
    memoColumn->addWidget(PreExistMemo);
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form);
    layout->addLayout(memoColumn, 1);
    return page;
}

QWidget* TPatientNotes::treatmentsPage()
{
    TreatmentsGrid = new grid::DataGrid;
    // The footer shows the number of the episode's treatments, which the
    // discharge page's count has read already.
    TreatmentsGrid->setSummary(QStringLiteral("DAT_"), grid::SummaryKind::Rows, QStringLiteral("Count is 0"));
    TreatmentsGrid->setRowCountSource([this] { return data.TreatmentCount(); });
    TreatmentsGrid->setMinimumWidth(220);

    PictureSplitter = new QSplitter(Qt::Horizontal);
    PictureSplitter->addWidget(notePanel());
    PictureSplitter->addWidget(picturePanel());
    // Extra width goes to the note, index 0; the picture panel keeps its width when the window is
    // resized.
    PictureSplitter->setStretchFactor(0, 1);
    PictureSplitter->installEventFilter(this);

    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(TreatmentsGrid);
    layout->addWidget(PictureSplitter, 1);
    return page;
}

QWidget* TPatientNotes::notePanel()
{
    GridButton = button(QStringLiteral("Hide treatments"));
    GridButton->setToolTip(QStringLiteral("Show or hide the list of treatments"));
    connect(GridButton, &QPushButton::clicked, this, [this] {
        // The grid is toggled first, so the caption set next names what the following click will
        // do.
        TreatmentsGrid->setHidden(!TreatmentsGrid->isHidden());
        GridButton->setText(TreatmentsGrid->isHidden() ? QStringLiteral("Show treatments") : QStringLiteral("Hide treatments"));
    });
    SoapNavigator = new db::Navigator;
    SoapNavigator->setVisibleButtons({db::NavigatorButton::First, db::NavigatorButton::Prior, db::NavigatorButton::Next,
                                      db::NavigatorButton::Last, db::NavigatorButton::Post, db::NavigatorButton::Cancel});
    // Post and Cancel are carried out by the data object, and db::Abort then keeps the navigator
    // from doing its own. The moving buttons pass through unchanged.
    SoapNavigator->beforeAction = [this](db::Navigator&, db::NavigatorButton b) {
        if (b == db::NavigatorButton::Post) {  // every saved note is committed and read again
            data.SaveDocuments();
            throw db::Abort();
        }
        if (b == db::NavigatorButton::Cancel) {  // after a refused save, what is stored shows
            data.CancelDocuments();
            throw db::Abort();
        }
    };
    SoapEdit = new wordproc::RichTextEdit;
    // The editor works on the note's own document rather than a copy of its text, so typing
    // changes the note directly. The destructor has to detach it again for the same reason.
    SoapEdit->setDocument(data.SoapNote().body());
    SoapEdit->installEventFilter(this);
    QPalette palette = SoapEdit->palette();
    palette.setColor(QPalette::Base, mainform->PrivateRowColour);
    palette.setColor(QPalette::Text, mainform->GridTextColour);
    SoapEdit->setPalette(palette);

    auto* symbols = new QHBoxLayout;
    symbols->setSpacing(1);
    for (const char* symbol : Symbols) {
        auto* b = new QToolButton;
        const QString caption = QString::fromLatin1(symbol);
        b->setText(caption);
        b->setFont(QFont(SymbolFont, 10));
        // The caption is captured by value, since the loop's variable is gone by the time of a
        // click.
        connect(b, &QToolButton::clicked, this, [this, caption] { SymbolClick(caption); });
        SymbolButtons << b;
        symbols->addWidget(b);
    }
    symbols->addStretch();

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("SOAP Notes")));
    bar->addWidget(GridButton);
    bar->addWidget(SoapNavigator);
    bar->addStretch();
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(SoapEdit, 1);
    layout->addLayout(symbols);
    return panel;
}

QWidget* TPatientNotes::picturePanel()
{
    AddPictureButton = button(QStringLiteral("Add a picture to this treatment"));
    connect(AddPictureButton, &QPushButton::clicked, this, &TPatientNotes::AddPictureClick);
    EditPictureButton = button(QStringLiteral("Edit the current picture"));
    connect(EditPictureButton, &QPushButton::clicked, this, &TPatientNotes::EditPictureClick);
    DeletePictureButton = new QToolButton;
    DeletePictureButton->setText(QStringLiteral("\u2212"));
    DeletePictureButton->setToolTip(QStringLiteral("Delete record"));
    connect(DeletePictureButton, &QToolButton::clicked, this, &TPatientNotes::DeletePictureClick);
    PictureImage = new QLabel;
    PictureImage->setScaledContents(true);  // stretched to the panel
    PictureImage->setMinimumSize(120, 120);
    // With an ignored policy the picture's own size does not count in the layout, so a large
    // picture is squeezed into the panel instead of widening the window; 120 by 120 stays the
    // least.
    PictureImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    PictureImage->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AddPictureButton);
    buttons->addWidget(EditPictureButton);
    buttons->addWidget(DeletePictureButton);
    buttons->addStretch();
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(PictureImage, 1);
    return panel;
}

QWidget* TPatientNotes::dischargePage()
{
    DisDateEdit = new db::DateEdit;
    LastTreatmentButton = button(QStringLiteral("Calculate date of last treatment"));
    connect(LastTreatmentButton, &QPushButton::clicked, this, &TPatientNotes::LastTreatmentClick);
    QWidget* disPain = painScale(DisPainTrack, DisPainValue);
    PatientResultCombo = new QComboBox;
    ConsultantResultCombo = new QComboBox;
    // Not bound to a column: bindControls fills it each time the treatments open.
    AppointmentCount = new QLabel;
    DischargeStatusCombo = new QComboBox;
    ReviewDateEdit = new db::DateEdit;

    auto* disDate = new QHBoxLayout;
    disDate->addWidget(DisDateEdit);
    disDate->addWidget(LastTreatmentButton);
    auto* outcome = new QGroupBox(QStringLiteral("Outcome"));
    auto* outcomeForm = new QFormLayout(outcome);
    outcomeForm->addRow(QStringLiteral("Patient"), PatientResultCombo);
    outcomeForm->addRow(QStringLiteral("Practitioner"), ConsultantResultCombo);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Date of last appt."), disDate);
    form->addRow(QStringLiteral("Painscale at discharge"), disPain);
    form->addRow(outcome);
    form->addRow(QStringLiteral("Number of appointments"), AppointmentCount);
    form->addRow(QStringLiteral("Discharge Status"), DischargeStatusCombo);
    form->addRow(QStringLiteral("Review/Recall Date"), ReviewDateEdit);
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

void TPatientNotes::bindControls()
{
    db::Query* c = &data.IBQuery1;
    DBNavigator1->setDataset(c);
    db::bindField(c, QStringLiteral("CASEREF"), CaseRefEdit);
    db::bindField(c, QStringLiteral("REFSOURCE"), ReferralCombo);
    db::bindField(c, QStringLiteral("REFER_REF"), ReferredByEdit);
    db::bindField(c, QStringLiteral("REFDATE"), RefDateEdit);
    // CONSID holds a practitioner's PHYNUMBER, not a name, so the combo needs this lookup to show
    // and choose by surname and first name. It is set up before the field is bound.
    PractitionerCombo->setLookup(&data.PRACTITIONERS, QStringLiteral("PHYNUMBER"),
                                 {QStringLiteral("SURNAME"), QStringLiteral("FIRST")},
                                 {QStringLiteral("SURNAME"), QStringLiteral("FIRST")});
    db::bindField(c, QStringLiteral("CONSID"), PractitionerCombo);
    db::bindField(c, QStringLiteral("ADMDATE"), AdmDateEdit);
    db::bindField(c, QStringLiteral("EPISODE"), EpisodeSpin);
    db::bindField(c, QStringLiteral("DIAGNOSIS"), DiagnosisMemo);
    db::bindField(c, QStringLiteral("REASON"), ReasonMemo);

    db::bindField(c, QStringLiteral("DIAGCODE"), DiagCodeEdit);
    db::bindField(c, QStringLiteral("TIMEPRES"), TimePresentEdit);
    // Kept, like the bindings of the results and the discharge status, so that fillCaptionLists
    // can refresh them after it has rebuilt the drop-downs.
    captionBindings_ << db::bindField(c, QStringLiteral("TPUNIT"), TimeUnitCombo);
    db::bindField(c, QStringLiteral("CAUSE"), CauseEdit);
    AdmitPainTrack->setDataSource(c);
    AdmitPainTrack->setDataField(QStringLiteral("ADMITPAIN"));
    db::bindField(c, QStringLiteral("BODYSITE"), BodySiteEdit);
    db::bindField(c, QStringLiteral("RECURRENT"), RecurrentGroup);
    db::bindField(c, QStringLiteral("TRAUMA"), TraumaGroup);
    db::bindField(c, QStringLiteral("CHRONIC"), ChronicGroup);
    db::bindField(c, QStringLiteral("PREEXIST"), PreExistMemo);

    db::bindField(c, QStringLiteral("DISDATE"), DisDateEdit);
    DisPainTrack->setDataSource(c);
    DisPainTrack->setDataField(QStringLiteral("DISPAIN"));
    captionBindings_ << db::bindField(c, QStringLiteral("PATRESULT"), PatientResultCombo);
    captionBindings_ << db::bindField(c, QStringLiteral("CONRESULT"), ConsultantResultCombo);
    captionBindings_ << db::bindField(c, QStringLiteral("DISSTATUS"), DischargeStatusCombo);
    db::bindField(c, QStringLiteral("REVIEWDATE"), ReviewDateEdit);

    // The drop-downs offer the lists' captions, cut to what their columns hold.
    for (db::Query* list : {&data.referrals, &data.getoutcomes, &data.getoutcome})
        list->afterOpen = [this](db::Query&) { fillCaptionLists(); };

    TreatmentsGrid->setDataset(&data.gettreatments);
    TreatmentsGrid->setColumnHidden(QStringLiteral("TREATNUM"), true);
    // The titles are set after each opening, when the result's fields are there to be named.
    data.gettreatments.afterOpen = [](db::Query& q) {
        q.field(QStringLiteral("DAT_")).setDisplayLabel(QStringLiteral("Date"));
        q.field(QStringLiteral("LINE")).setDisplayLabel(QStringLiteral("Event"));
    };
    SoapNavigator->setDataset(&data.BLOBS);

    connect(&data, &PatientNotesData::documentsLoaded, this, &TPatientNotes::showDocuments);
    connect(&data.BLOBS, &db::Query::stateChanged, this, &TPatientNotes::updateDocumentControls);
    // Three signals are needed: the state tells whether the case is being edited, while opening
    // and moving change whether there is a case at all.
    connect(&data.IBQuery1, &db::Query::stateChanged, this, &TPatientNotes::updateCaseControls);
    connect(&data.IBQuery1, &db::Query::opened, this, &TPatientNotes::updateCaseControls);
    connect(&data.IBQuery1, &db::Query::currentRowChanged, this, &TPatientNotes::updateCaseControls);
    connect(&data.gettreatments, &db::Query::opened, this, [this] { AppointmentCount->setText(data.AppointmentCount()); });
}

void TPatientNotes::fillCaptionLists()
{
    auto fill = [](QComboBox* combo, db::Query& list, const QString& column, int width) {
        // Clearing an editable combo also wipes its text, so the referral shown or typed is held
        // here and put back after the items are in.
        const QString typed = combo->isEditable() ? combo->currentText() : QString();
        combo->clear();
        // A closed list leaves the combo without items or text, which is how clearClient empties
        // the drop-downs.
        if (!list.isOpen())
            return;
        list.forEachRow([&](const db::RowRef& row) {
            const QString caption = row.value(column).toString();
            combo->addItem(width > 0 ? ui::leftCharacters(caption, width) : caption);
            return true;
        });
        if (combo->isEditable())
            combo->setEditText(typed);
    };
    auto width = [this](const char* column) {
        // While the case is closed, or lacks the column, 32 characters are assumed. With a column
        // size of 20 a caption of 26 characters is offered as its first 20, so the choice fits the
        // column; a size of 0 means no cut.
        const db::Field* field = data.IBQuery1.isOpen() ? data.IBQuery1.findField(QLatin1String(column)) : nullptr;
        return field ? field->size() : 32;
    };
    fill(ReferralCombo, data.referrals, QStringLiteral("NAME"), width("REFSOURCE"));
    fill(PatientResultCombo, data.getoutcomes, QStringLiteral("CAPTION"), width("PATRESULT"));
    fill(ConsultantResultCombo, data.getoutcomes, QStringLiteral("CAPTION"), width("CONRESULT"));
    fill(DischargeStatusCombo, data.getoutcome, QStringLiteral("CAPTION"), width("DISSTATUS"));
    // Done last: a stored value can be selected in a drop-down only once its items are there.
    for (db::FieldBinding* binding : captionBindings_)
        binding->refresh();
}

// ---------------------------------------------------------------- showing

void TPatientNotes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown several times in one opening, for instance when restored after being
    // minimised; loading again then would throw the user back to the first episode.
    if (shown_)
        return;
    shown_ = true;
    if (pictureWidth_ >= 0) {
        const int total = PictureSplitter->width();
        // Of a width of 900 with 300 stored, the note gets 600. A stored width above the total
        // gives the note 0 instead of a negative size.
        PictureSplitter->setSizes({std::max(total - pictureWidth_, 0), pictureWidth_});
    }
    FormShow();
}

void TPatientNotes::FormShow()
{
    try {
        FillEpisodes();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
    // Runs after a failed read too, when no dataset signal may have come to set the controls.
    updateCaseControls();
}

// Rebuilds the episode list and loads the case chosen in it. The wanted episode is selected if the
// client has it, otherwise the first: with 3, 2, 1 in the list, a wanted 2 gives index 1, while a
// wanted 7 or none gives index 0. An empty list gives -1.
void TPatientNotes::FillEpisodes(std::optional<int> episode)
{
    const int account = clientValue(QStringLiteral("ACCNUMBER")).toInt();
    // Read before the list is touched, so if this throws the old entries are still there.
    const QList<int> episodes = data.Episodes(account);
    {
        const QSignalBlocker quiet(EpisodeList);
        EpisodeList->clear();
        for (int e : episodes)
            EpisodeList->addItem(QString::number(e), e);
        const int index = episode ? EpisodeList->findData(*episode) : -1;
        EpisodeList->setCurrentIndex(index >= 0 ? index : (episodes.isEmpty() ? -1 : 0));
    }
    EpisodeListChange();
}

void TPatientNotes::EpisodeListChange()
{
    // Without a current item this is an invalid QVariant, and LoadCase is then told that there is
    // no episode.
    const QVariant chosen = EpisodeList->currentData();
    try {
        data.LoadCase(clientValue(QStringLiteral("ACCNUMBER")).toInt(),
                      chosen.isValid() ? std::optional<int>(chosen.toInt()) : std::nullopt);
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TPatientNotes::updateCaseControls()
{
    const bool editing = db::isEditing(data.IBQuery1);
    const bool hasCase = data.IBQuery1.isOpen() && data.IBQuery1.currentRow() >= 0;
    // A case being typed is saved or cancelled before another is shown.
    EpisodeList->setEnabled(!editing && EpisodeList->count() > 0);
    // The reports read the stored case in a transaction of their own, so changes still being typed
    // would be missing from them; the button waits until they are saved or cancelled.
    ReportsButton->setEnabled(bool(OpenReportSelector) && hasCase && !editing);
    FirstTreatmentButton->setEnabled(hasCase);
    LastTreatmentButton->setEnabled(hasCase);
}

void TPatientNotes::showDocuments()
{
    const QImage& image = data.Picture().image;
    // A treatment without a picture has a null image; the empty pixmap then removes the picture of
    // the treatment shown before.
    PictureImage->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    updateDocumentControls();
}

void TPatientNotes::updateDocumentControls()
{
    // A note needs both a chosen treatment and its open dataset; without them the editor is
    // read-only and the symbols are off.
    const bool treatment = !data.Treatment().isNull() && data.BLOBS.isOpen();
    const bool editing = data.DocumentsEditing();
    const bool picture = data.HasPicture();
    SoapEdit->setReadOnly(!treatment);
    for (QToolButton* b : SymbolButtons)
        b->setEnabled(treatment);
    // The window handles one picture for a treatment: adding is offered while there is none,
    // editing and deleting once there is one.
    AddPictureButton->setEnabled(treatment && !picture);
    EditPictureButton->setEnabled(bool(OpenPictureForm) && picture);
    DeletePictureButton->setEnabled(picture && !editing);
    // The note belongs to its treatment: the selection stays while it is edited.
    TreatmentsGrid->setEnabled(!editing);
    QPalette palette = TreatmentsGrid->palette();
    // The disabled grid takes the window's grey, so it can be seen that another treatment cannot
    // be chosen just now.
    palette.setColor(QPalette::Base, editing ? palette.color(QPalette::Inactive, QPalette::Window) : QColor(Qt::white));
    TreatmentsGrid->setPalette(palette);
}

// ---------------------------------------------------------------- the case

void TPatientNotes::DBNavigator1BeforeAction(db::NavigatorButton button)
{
    // Insert itself is not stopped here. The question only decides whether the client's current
    // episode is offered for the new case; after a No the navigator inserts without the offer.
    if (button == db::NavigatorButton::Insert) {
        const QString title = clientValue(QStringLiteral("TITLE")).toString();
        const QString surname = clientValue(QStringLiteral("SURNAME")).toString();
        QVariant episode;
        // Stays in the question when the client's episode cannot be read; episode is then still
        // null.
        QString episodeText = QStringLiteral("*** Error ***");
        try {
            episode = client().field(QStringLiteral("EPISODE")).value();
            episodeText = episode.toString();
        } catch (const std::exception&) {
        }
        if (ui::dialogs().question(NewCaseQuestion(title, surname, episodeText), ui::Buttons::YesNo) == ui::Answer::Yes)
            data.OfferEpisodeForNewCase(episode);
        return;
    }
    if (button == db::NavigatorButton::Post) {
        // The list is rebuilt after a save, and also when the save failed but the case is no
        // longer being edited. A refused case still in editing is left alone, since loading again
        // would lose what was typed. The record's own episode is passed on because its number may
        // be new or changed, and the list should stay on it.
        if (data.SaveCase() || !db::isEditing(data.IBQuery1))
            FillEpisodes(data.IBQuery1.isOpen() && data.IBQuery1.currentRow() >= 0
                             ? std::optional<int>(data.IBQuery1.field(QStringLiteral("EPISODE")).asInteger())
                             : std::nullopt);
        throw db::Abort();  // posted and committed here
    }
}

void TPatientNotes::EpisodeSpinExit()
{
    db::Query& c = data.IBQuery1;
    if (!db::isEditing(c))
        return;
    const bool inserting = c.state() == db::DatasetState::Insert;
    const db::Field& episode = c.field(QStringLiteral("EPISODE"));
    // Only a new or changed number is checked. A stored case passes its own CASEID, so that it can
    // be told from the client's other cases; a new case has none and passes null.
    if (inserting || episode.value() != episode.oldValue())
        data.CaseExists(episode.value(), inserting ? QVariant() : c.field(QStringLiteral("CASEID")).value());
}

void TPatientNotes::putCaseDate(const QString& column, const QVariant& date)
{
    db::Query& c = data.IBQuery1;
    db::runUserAction([&] {
        if (c.currentRow() < 0)
            return;
        // A case merely shown is put into editing first, while one being edited or inserted goes
        // on as it is. The date only enters the record here: it is stored by Post or by the
        // question at closing, and Cancel takes it back. A null date leaves the column as it was.
        if (c.state() == db::DatasetState::Browse)
            c.edit();
        if (!date.isNull())
            c.field(column).setValue(date);
    });
}

void TPatientNotes::FirstTreatmentClick() { putCaseDate(QStringLiteral("ADMDATE"), data.FirstTreatmentDate()); }
void TPatientNotes::LastTreatmentClick() { putCaseDate(QStringLiteral("DISDATE"), data.LastTreatmentDate()); }

void TPatientNotes::ReportsClick()
{
    db::Query& c = data.IBQuery1;
    if (!OpenReportSelector || c.currentRow() < 0)
        return;
    // Both numbers come from the case on the page, not from the drop-down or the search, so the
    // reports match what is shown.
    OpenReportSelector(c.field(QStringLiteral("ACCNUMBER")).asInteger(), c.field(QStringLiteral("EPISODE")).asInteger());
}

// ---------------------------------------------------------------- the note and the picture

void TPatientNotes::SymbolClick(const QString& symbol)
{
    if (SoapEdit->isReadOnly())
        return;
    // textCursor returns a copy, so it is set back after the insertion. A selection is replaced by
    // the symbol, and the focus returns to the note so that typing can go on there.
    QTextCursor cursor = SoapEdit->textCursor();
    QTextCharFormat format;
    format.setFontFamilies({SymbolFont});
    format.setFontPointSize(16);
    cursor.insertText(symbol, format);
    SoapEdit->setTextCursor(cursor);
    SoapEdit->setFocus();
}

bool TPatientNotes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PictureSplitter && event->type() == QEvent::Show) {
        // The splitter is on the third page, so it is not shown before the user goes there; a
        // window closed earlier leaves the stored width untouched.
        pictureShown_ = true;
    } else if (watched == EpisodeSpin && event->type() == QEvent::FocusOut) {
        EpisodeSpinExit();
    } else if (watched == SoapEdit && event->type() == QEvent::KeyPress) {
        // Typing after a symbol goes back to the note's own font.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrows, Backspace, Enter and Ctrl combinations bring no printable text and leave the
        // format alone.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const QTextCharFormat current = SoapEdit->currentCharFormat();
            // A format that names no font gives an empty string here, which also differs from
            // TypingFont, so it is switched as well. The filter runs before the editor handles the
            // key, so the character being typed already gets the new font. Merging changes only
            // font and size; bold or italic stay.
            if (current.fontFamilies().toStringList().value(0) != TypingFont) {
                QTextCharFormat typing;
                typing.setFontFamilies({TypingFont});
                typing.setFontPointSize(8);
                SoapEdit->mergeCurrentCharFormat(typing);
            }
        }
    }
    // Passed on to the base class, so the event is only watched here and the key still reaches the
    // editor.
    return QDialog::eventFilter(watched, event);
}

void TPatientNotes::AddPictureClick()
{
    QImage image;
    // The picture is drawn in the picture form where there is one, and otherwise chosen as a file.
    // Both ways can be given up, and then nothing is stored.
    if (OpenPictureForm) {
        const std::optional<QImage> drawn = OpenPictureForm(QImage());
        // An empty optional means that the form was left without a result, so the treatment stays
        // as it was.
        if (!drawn)
            return;
        image = *drawn;
    } else {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        const QString path = ui::dialogs().openFile(
            QStringLiteral("Add a picture to this treatment"),
            QFileInfo::exists(pictures) ? pictures : QDir::homePath(),
            QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff);;All Files (*)"));
        if (path.isEmpty())
            return;
        QString problem;
        image = picture::loadPictureFile(path, &problem);
        // A null image means the file could not be read as a picture; the reason is shown and
        // nothing is stored.
        if (image.isNull()) {
            ui::dialogs().info(problem);
            return;
        }
    }
    data.StorePicture(image, 8);  // an added picture is kept at 8 bits per pixel
}

void TPatientNotes::EditPictureClick()
{
    if (!OpenPictureForm || !data.HasPicture())
        return;
    // The form starts from the stored picture, and only a picture it hands back replaces that one.
    const std::optional<QImage> edited = OpenPictureForm(data.Picture().image);
    if (edited)
        data.StorePicture(*edited, picture::bitsPerPixel(*edited));  // kept at its own depth
}

void TPatientNotes::DeletePictureClick()
{
    // The conditions are tested before the question, so the box does not appear when there is
    // nothing to delete or the note is still being edited.
    if (data.HasPicture() && !data.DocumentsEditing() &&
        ui::dialogs().question(QStringLiteral("Delete record?"), ui::Buttons::YesNo) == ui::Answer::Yes)
        data.DeletePicture();
}

// ---------------------------------------------------------------- closing

int TPatientNotes::pictureWidth() const { return PictureSplitter->sizes().value(1, 0); }

// Returns false when the window has to stay open. A width that cannot be stored is shown as an
// error but does not hold up the closing.
bool TPatientNotes::FormClose()
{
    settings::UserSettings key;
    try {
        // A panel never on screen has no width of the user's to keep: its
        // unsized width would hide the picture next time.
        if (key.keyExists() && pictureShown_)
            key.writeInt(SplitterSetting, pictureWidth());
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
    }
    // Nothing typed is lost without a question: the note, and the case too.
    const bool pending = data.BLOBS.hasPendingEdits() || data.IBQuery1.hasPendingEdits();
    // One question covers the note and the case.
    if (pending && ui::dialogs().question(QStringLiteral("Save pending changes?"), ui::Buttons::YesNo) == ui::Answer::Yes) {
        // The note is saved first, and the case is not tried if the note is refused. If only the
        // case is refused, the note is already saved and the case alone remains to be corrected.
        if (!data.SaveDocuments() || !data.SaveCase())
            return false;  // refused: the window stays open on what was typed
    }
    // After a No this and the cancel below drop what was typed, so neither dataset is still in
    // editing when the window is emptied.
    data.CancelDocuments();
    if (db::isEditing(data.IBQuery1))
        data.IBQuery1.cancel();
    ReopenClientTreatmentLines();
    return true;
}

void TPatientNotes::reject()
{
    // Escape and the window's close button both arrive here in a QDialog; returning without the
    // base call keeps the window open.
    if (!FormClose())
        return;
    QDialog::reject();
    // Comes after the base call has hidden the window, so the user does not see it being emptied.
    clearClient();
}

void TPatientNotes::clearClient()
{
    // Has to come first: fillCaptionLists empties a drop-down only when its list is closed.
    data.Clear();
    {
        // Emptying the list is not a choice of episode, so its signals are held back meanwhile.
        const QSignalBlocker quiet(EpisodeList);
        EpisodeList->clear();
    }
    fillCaptionLists();  // the lists are closed: the drop-downs empty
    PictureImage->clear();
    AppointmentCount->clear();
    setWindowTitle(QString());
    // The next opening starts as a new window would: on the first page, the
    // treatments listed.
    PageControl1->setCurrentIndex(0);
    TreatmentsGrid->setHidden(false);
    // The grid was shown again without its button, so the caption is set to match by hand.
    GridButton->setText(QStringLiteral("Hide treatments"));
    // The episode list is empty by now, so this also disables it until the next client's episodes
    // are filled in.
    updateCaseControls();
    updateDocumentControls();
}

void OpenPatientNotes()
{
    // Tested before the window is opened, since its title, episodes and case all depend on the
    // current client.
    if (!client().isOpen() || client().currentRow() < 0) {
        ui::dialogs().info(QStringLiteral("Please search for a patient"));
        return;
    }
    // Static, so the holder lasts from the first call to the end of the program and the window can
    // be used again; this is why reject clears it instead of leaving the last client's notes in
    // it.
    static ui::KeptWindow<TPatientNotes> kept;
    ui::execModal(kept.open(mainform));
}
