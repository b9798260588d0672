/*
 * Enters and edits client records on the shared Patient_search query: a navigator and bound boxes
 * work on its current row, and typing aids capitalise addresses and split a typed name. A save
 * runs through checkNewClient, a snapshot by pendingRow, the post and commitPosted, in that order,
 * both from the navigator and from saveClient. The snapshot in posting_ and the number in
 * drawnAccountNumber_ carry the save from step to step. Closing goes through reject and FormClose,
 * which settle an unsaved row first. Other windows are reached through global opener functions,
 * which may be unset.
 */
#include "clients/patdetails.h"

#include "core/clientlinks.h"

#include "clients/addpatsearch.h"
#include "clients/namesplit.h"
#include "core/common.h"
#include "core/datamod.h"
#include "core/datamod2.h"
#include "core/main.h"
#include "platform/db/dateedit.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/lookupcombo.h"
#include "platform/db/useraction.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/textlimit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

// ---------------------------------------------------------------- rules

namespace {

const QString SearchForPatient = QStringLiteral("searchforpatient");

// The question labels, named as the settings that hold their captions.
const char* const QuestionLabels[] = {"Label30", "Label31", "Label32", "Label33", "Label34"};

// The row edited here is the shared Patient_search query, so a change of its current client made
// elsewhere shows in this form as well.
db::Query& client() { return DataModule2->Patient_search; }

void setTruncated(db::Field& field, const QString& text)
{
    // A size of 0 or less is taken as no limit. Empty text is stored as null and not as an empty
    // string, so that tests with isNull find it.
    const QString value = field.size() > 0 ? ui::leftCharacters(text, field.size()) : text;
    field.setValue(value.isEmpty() ? QVariant() : QVariant(value));
}

}  // namespace

// The whole title is compared in capitals, with or without its full stop, so "mrs." gives Female
// and "Sir" gives Male. Others, such as "Dr" or a title with a blank after it, give an empty text,
// which the caller takes as no answer.
QString GenderForTitle(const QString& title)
{
    static const QStringList female = QStringLiteral("MRS,MISS,LADY,MS,MRS.,MISS.,LADY.,MS.,DAME,DAME.").split(u',');
    static const QStringList male =
        QStringLiteral("MR,MASTER,SIR,DUKE,MESSRS,LORD,MR.,MASTER.,SIR.,DUKE.,MESSRS.,LORD.").split(u',');
    const QString upper = title.toUpper();
    if (female.contains(upper))
        return QStringLiteral("Female");
    if (male.contains(upper))
        return QStringLiteral("Male");
    return {};
}

// Takes one key at a time and keeps the start of a word in capitaliseNext between calls. Typing
// "12 high st" gives "12 High St": the blank after 12 sets the flag, h becomes H and clears it.
// The first letter in an empty box is raised whatever the flag says; letters outside a to z pass
// unchanged.
QChar AddressCharacter(QChar typed, bool& capitaliseNext, bool boxEmpty)
{
    if (typed == QLatin1Char('\b'))
        return typed;
    QChar result = typed;
    if (typed >= QLatin1Char('a') && typed <= QLatin1Char('z') && (capitaliseNext || boxEmpty))
        result = typed.toUpper();
    capitaliseNext = typed == QLatin1Char(' ');
    return result;
}

QChar PostcodeCharacter(QChar typed)
{
    // Letters are raised wherever they stand, so "ab1 2cd" typed key by key becomes "AB1 2CD".
    return typed >= QLatin1Char('a') && typed <= QLatin1Char('z') ? typed.toUpper() : typed;
}

QString DuplicateQuestion(qint64 count, const QString& first, const QString& surname)
{
    // A count of 2 for Ann Lee reads: There are 2 "Ann Lee's" already registered, with the
    // question on the next line after the \r.
    return QStringLiteral("There are ") + QString::number(count) + QStringLiteral(" \"") + first + QLatin1Char(' ') +
           surname + QStringLiteral("'s\" already registered\rDo you wish to review these records before continuing?");
}

bool ReadSearchForPatient()
{
    const settings::UserSettings key;
    // Without the settings key the duplicate check is off; with the key but no stored value it is
    // on.
    return key.keyExists() && key.readBool(SearchForPatient, true);
}

void WriteSearchForPatient(bool search)
{
    settings::UserSettings key;
    // The key is not created here: where it is missing, the choice is not stored.
    if (key.keyExists())
        key.writeBool(SearchForPatient, search);
}


// ---------------------------------------------------------------- creation

TPatientDetails::TPatientDetails(Tmainform& main, QWidget* parent)
    : QDialog(parent),
      IBTransaction1(DataModule2->IBDatabase1),
      IBQuery1(DataModule2->IBDatabase1, &DataModule2->IBTransaction1),
      getnames(DataModule2->IBDatabase1, &IBTransaction1),
      main_(main)
{
    // Opening this query raises the generator by 1 and returns the new value. Generators stand
    // outside transactions, so a number drawn for a save that is then rolled back is not given
    // back and leaves a gap.
    IBQuery1.setSQL(QStringLiteral("select gen_id(gen_accnumber,1) from rdb$database"));
    // Grouping by the name gives one row with the count, or no row when nobody matches, so isEmpty
    // tells whether there is a duplicate. It reads on the form's own IBTransaction1, apart from
    // the shared one used for the client being saved.
    getnames.setSQL(QStringLiteral(
        "select first, surname, count(*) from patper "
        "where first = :first and surname = :surname "
        "group by first, surname "
        "having count(*) >= 1"));
    // The controls come first, because FormCreate sets CheckBox1 and opens the datasets the boxes
    // are bound to.
    setupUi();
    FormCreate();
}

TPatientDetails::~TPatientDetails() = default;

QLabel* TPatientDetails::questionLabel(const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption));
    // The object name doubles as the settings key: Label30DblClick writes under it and
    // FormActivate finds the label by it.
    label->setObjectName(QString::fromLatin1(name));
    label->installEventFilter(this);
    return label;
}

QPushButton* TPatientDetails::registerButton()
{
    auto* button = new QPushButton(QStringLiteral("..."));
    // In a dialog an auto-default button can be pressed by Enter, which the QuickFill box uses to
    // take over the name.
    button->setAutoDefault(false);
    button->setMaximumWidth(32);
    connect(button, &QPushButton::clicked, this, [this, button] { RegisterButtonClick(button); });
    return button;
}

QToolButton* TPatientDetails::clearButton(const char* hint)
{
    auto* button = new QToolButton;
    button->setText(QStringLiteral("X"));
    button->setToolTip(QString::fromLatin1(hint));
    connect(button, &QToolButton::clicked, this, [this, button] { ClearButtonClick(button); });
    return button;
}

QWidget* TPatientDetails::commonPage()
{
    NameEdit1 = new QLineEdit;
    NameEdit1->setToolTip(QStringLiteral(
        "Type the patient's name into here , you don't need to capitalize any words, then press \"Enter\" to "
        "automatically enter it into Kestrix"));
    connect(NameEdit1, &QLineEdit::returnPressed, this, &TPatientDetails::NameEdit1KeyPress);
    DBEdit1 = new QLineEdit;
    connect(DBEdit1, &QLineEdit::textChanged, this, &TPatientDetails::DBEdit1Change);
    FirstEdit = new QLineEdit;
    MiddleEdit = new QLineEdit;
    SurnameEdit = new QLineEdit;
    for (QLineEdit*& edit : AddressEdits) {
        edit = new QLineEdit;
        // Sends the box's keys through eventFilter, which raises first letters; the name boxes
        // above are left without it.
        edit->installEventFilter(this);
    }
    PostcodeEdit = new QLineEdit;
    PostcodeEdit->installEventFilter(this);
    HomeTelEdit = new QLineEdit;
    WorkTelEdit = new QLineEdit;
    PagerEdit = new QLineEdit;
    RegDateEdit = new db::DateEdit;
    DobEdit = new db::DateEdit;
    for (db::DateEdit* edit : {RegDateEdit, DobEdit})
        edit->setRefuseInvalid(true);
    GenderCombo = new QComboBox;
    GenderCombo->addItems({QStringLiteral("Male"), QStringLiteral("Female")});
    ReferralCombo = new db::LookupCombo;
    EmailEdit = new QLineEdit;
    IdEdit = new QLineEdit;

    auto* quickFill = new QFormLayout;
    quickFill->addRow(QStringLiteral("QuickFill"), NameEdit1);
    auto* names = new QFormLayout;
    names->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    names->addRow(QStringLiteral("Title"), DBEdit1);
    names->addRow(QStringLiteral("First"), FirstEdit);
    names->addRow(QStringLiteral("Middle"), MiddleEdit);
    names->addRow(QStringLiteral("Surname"), SurnameEdit);
    for (int i = 0; i < 4; ++i)
        names->addRow(QStringLiteral("Address %1").arg(i + 1), AddressEdits[i]);
    names->addRow(QStringLiteral("Post code"), PostcodeEdit);
    auto* other = new QFormLayout;
    other->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    other->addRow(QStringLiteral("Home"), HomeTelEdit);
    other->addRow(QStringLiteral("Work"), WorkTelEdit);
    other->addRow(QStringLiteral("Pager/Mobile/Reference"), PagerEdit);
    other->addRow(QStringLiteral("Registration date"), RegDateEdit);
    other->addRow(QStringLiteral("Date Of Birth (dd/mm/yyyy)"), DobEdit);
    other->addRow(QStringLiteral("Gender"), GenderCombo);
    other->addRow(QStringLiteral("Referral"), ReferralCombo);
    other->addRow(QStringLiteral("Email"), EmailEdit);
    other->addRow(QStringLiteral("ID"), IdEdit);
    auto* columns = new QHBoxLayout;
    columns->addLayout(names, 1);
    columns->addLayout(other, 1);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(quickFill);
    layout->addLayout(columns);
    layout->addStretch();
    return page;
}

QWidget* TPatientDetails::billingPage()
{
    BillingAddressCheck = new QCheckBox(QStringLiteral("Use billing address"));
    BillTitleEdit = new QLineEdit;
    BillFirstEdit = new QLineEdit;
    BillSurnameEdit = new QLineEdit;
    for (QLineEdit*& edit : BillAddressEdits)
        edit = new QLineEdit;
    BillPostcodeEdit = new QLineEdit;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(BillingAddressCheck);
    form->addRow(QStringLiteral("Title"), BillTitleEdit);
    form->addRow(QStringLiteral("First"), BillFirstEdit);
    form->addRow(QStringLiteral("Surname"), BillSurnameEdit);
    for (int i = 0; i < 4; ++i)
        form->addRow(QStringLiteral("Address %1").arg(i + 1), BillAddressEdits[i]);
    form->addRow(QStringLiteral("Post code"), BillPostcodeEdit);
    return page;
}

QWidget* TPatientDetails::payersPage()
{
    GroupCombo = new db::LookupCombo;
    GroupRegEdit = new QLineEdit;
    ContractCombo = new db::LookupCombo;
    MaxTreatEdit = new QLineEdit;
    MaxTreatEdit->setMaxLength(7);
    HealthCoCombo = new db::LookupCombo;
    HealthNumEdit = new QLineEdit;
    GPCombo = new db::LookupCombo;
    ConsultantCombo = new db::LookupCombo;
    PractitionerCombo = new db::LookupCombo;
    HospitalRefEdit = new QLineEdit;
    GroupButton = registerButton();
    ContractButton = registerButton();
    HealthCoButton = registerButton();
    GPButton = registerButton();
    ConsultantButton = registerButton();
    PractitionerButton = registerButton();
    ClearGroupButton = clearButton("Remove group details");
    ClearContractButton = clearButton("Remove contract details");
    ClearHealthCoButton = clearButton("Remove health company details");
    ClearGPButton = clearButton("Remove GP details");
    ClearConsultantButton = clearButton("Remove consultant details");
    ClearPractitionerButton = clearButton("Remove practitioner details");
    HealthCoLabel = new QLabel(QStringLiteral("Health Company"));
    HealthCoLabel->installEventFilter(this);

    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    int row = 0;
    // The two helpers share the row counter, so the order of the calls below is the order on the
    // page.
    auto addLookup = [&](QWidget* label, db::LookupCombo* combo, QPushButton* button, QToolButton* clear) {
        grid->addWidget(label, row, 0);
        grid->addWidget(combo, row, 1);
        grid->addWidget(button, row, 2);
        grid->addWidget(clear, row, 3);
        ++row;
    };
    auto addEdit = [&](const QString& caption, QLineEdit* edit) {
        grid->addWidget(new QLabel(caption), row, 0);
        grid->addWidget(edit, row, 1);
        ++row;
    };
    addLookup(new QLabel(QStringLiteral("Group")), GroupCombo, GroupButton, ClearGroupButton);
    addEdit(QStringLiteral("Group Reg. #"), GroupRegEdit);
    addLookup(new QLabel(QStringLiteral("Contract")), ContractCombo, ContractButton, ClearContractButton);
    addEdit(QStringLiteral("Max. Health Co. Trmnts"), MaxTreatEdit);
    addLookup(HealthCoLabel, HealthCoCombo, HealthCoButton, ClearHealthCoButton);
    addEdit(QStringLiteral("Health Co. #"), HealthNumEdit);
    addLookup(new QLabel(QStringLiteral("GP")), GPCombo, GPButton, ClearGPButton);
    addLookup(new QLabel(QStringLiteral("Consultant")), ConsultantCombo, ConsultantButton, ClearConsultantButton);
    addLookup(new QLabel(QStringLiteral("Practitioner")), PractitionerCombo, PractitionerButton,
              ClearPractitionerButton);
    addEdit(QStringLiteral("Hospital registration number"), HospitalRefEdit);
    grid->setColumnStretch(1, 1);
    // Ten rows were added, 0 to 9, so row is 10 here and the stretch falls on the empty row below
    // them.
    grid->setRowStretch(row, 1);
    return page;
}

QWidget* TPatientDetails::medicalPage()
{
    Label30 = questionLabel("Label30", "Pacemaker?");
    Label31 = questionLabel("Label31", "Hayfever?");
    Label32 = questionLabel("Label32", "Smoker?");
    Label33 = questionLabel("Label33", "Diet?");
    Label34 = questionLabel("Label34", "Regular sports activities");
    for (QLineEdit*& edit : QuestionEdits)
        edit = new QLineEdit;
    ActiveCombo = new QComboBox;
    ActiveCombo->addItems({QStringLiteral("Active"), QStringLiteral("Dormant")});
    MailshotsCombo = new QComboBox;
    MailshotsCombo->addItems({QStringLiteral("Yes"), QStringLiteral("No")});
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    QLabel* const labels[] = {Label30, Label31, Label32, Label33, Label34};
    for (int i = 0; i < 5; ++i)
        form->addRow(labels[i], QuestionEdits[i]);
    form->addRow(QStringLiteral("Active/Dormant?"), ActiveCombo);
    form->addRow(QStringLiteral("Mailshots?"), MailshotsCombo);
    form->addRow(new QLabel(QStringLiteral("Double left click the above labels to change their text.")));
    return page;
}

void TPatientDetails::setupUi()
{
    setObjectName(QStringLiteral("PatientDetails"));
    setWindowTitle(QStringLiteral("Add client"));
    DBNavigator1 = new db::Navigator;
    DBNavigator1->setVisibleButtons({db::NavigatorButton::Insert, db::NavigatorButton::Delete,
                                     db::NavigatorButton::Edit, db::NavigatorButton::Post,
                                     db::NavigatorButton::Cancel, db::NavigatorButton::Refresh});
    // A db::Abort thrown from this hook stops the button's action; work that needs the finished
    // action, such as the commit, waits for afterClick.
    DBNavigator1->beforeAction = [this](db::Navigator&, db::NavigatorButton button) {
        DBNavigator1BeforeAction(button);
    };
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton button) { DBNavigator1Click(button); };
    CheckBox1 = new QCheckBox(QStringLiteral("Check for patient before saving?"));
    // Uses clicked and not toggled: setChecked in FormCreate does not emit it, so loading the
    // setting does not write it back.
    connect(CheckBox1, &QCheckBox::clicked, this, &TPatientDetails::CheckBox1Click);

    PageControl1 = new QTabWidget;
    PageControl1->addTab(commonPage(), QStringLiteral("Common Details"));
    PageControl1->addTab(billingPage(), QStringLiteral("Alternative Billing Address"));
    PageControl1->addTab(payersPage(), QStringLiteral("Group and Health Company Details"));
    PageControl1->addTab(medicalPage(), QStringLiteral("Further medical details"));

    NewAppointmentButton = new QPushButton(QStringLiteral("New Diary Appointment"));
    GiveTreatmentButton = new QPushButton(QStringLiteral("Give Treatment"));
    for (QPushButton* button : {NewAppointmentButton, GiveTreatmentButton})
        button->setAutoDefault(false);
    connect(NewAppointmentButton, &QPushButton::clicked, this, &TPatientDetails::NewAppointmentClick);
    connect(GiveTreatmentButton, &QPushButton::clicked, this, &TPatientDetails::GiveTreatmentClick);

    auto* top = new QHBoxLayout;
    top->addWidget(DBNavigator1);
    top->addStretch();
    top->addWidget(CheckBox1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(NewAppointmentButton);
    bottom->addWidget(GiveTreatmentButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(bottom);
    resize(800, 480);

    bindControls();
    updateWindowButtons();
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("Add_a_client.htm"));
}

void TPatientDetails::bindControls()
{
    db::Query* row = &client();
    DBNavigator1->setDataset(row);
    // Pairs a box with its column. The question boxes go by position and not by caption: the
    // first, captioned "Pacemaker?" at the start, is kept in HOBBY and the second in ETHNIC. Users
    // can reword the captions, but exchanging columns here would show stored answers under another
    // question.
    const std::pair<QLineEdit*, const char*> edits[] = {
        {DBEdit1, "TITLE"},           {FirstEdit, "FIRST"},           {MiddleEdit, "MIDDLE"},
        {SurnameEdit, "SURNAME"},     {AddressEdits[0], "ADD1"},      {AddressEdits[1], "ADD2"},
        {AddressEdits[2], "ADD3"},    {AddressEdits[3], "ADD4"},      {PostcodeEdit, "POSTCODE"},
        {HomeTelEdit, "TEL1"},        {WorkTelEdit, "TEL2"},          {PagerEdit, "PAGER"},
        {EmailEdit, "EMAIL"},         {IdEdit, "IDCODE"},             {BillTitleEdit, "BILLTITLE"},
        {BillFirstEdit, "BILLFIRST"}, {BillSurnameEdit, "BILLSURNAM"}, {BillAddressEdits[0], "BILLADD1"},
        {BillAddressEdits[1], "BILLADD2"}, {BillAddressEdits[2], "BILLADD3"}, {BillAddressEdits[3], "BILLADD4"},
        {BillPostcodeEdit, "BILLPOSTCD"}, {GroupRegEdit, "GROUPREGNO"}, {MaxTreatEdit, "MAXTREATNUM"},
        {HealthNumEdit, "HEALTHNUM"}, {HospitalRefEdit, "HOSREFNUM"}, {QuestionEdits[0], "HOBBY"},
        {QuestionEdits[1], "ETHNIC"}, {QuestionEdits[2], "SMOKING"},  {QuestionEdits[3], "DRINKING"},
        {QuestionEdits[4], "TYPEPAT"}};
    for (const auto& [edit, column] : edits)
        db::bindField(row, QLatin1String(column), edit);
    db::bindField(row, QStringLiteral("REG"), RegDateEdit);
    db::bindField(row, QStringLiteral("DOB"), DobEdit);
    db::bindField(row, QStringLiteral("GENDER"), GenderCombo);
    db::bindField(row, QStringLiteral("ACTIVED"), ActiveCombo);
    db::bindField(row, QStringLiteral("MAILSHOTS"), MailshotsCombo);
    db::bindField(row, QStringLiteral("BILLINGADD"), BillingAddressCheck);

    bindClientLinks(row, {ReferralCombo, GroupCombo, ContractCombo, HealthCoCombo, GPCombo, ConsultantCombo,
                          PractitionerCombo});
}

void TPatientDetails::updateWindowButtons()
{
    // An empty std::function converts to false, so a window without an opener leaves its button
    // disabled; the click handlers test the opener again before calling it.
    const std::pair<QPushButton*, bool> buttons[] = {
        {GroupButton, bool(OpenEditGroups)},     {ContractButton, bool(OpenAddContract)},
        {HealthCoButton, bool(OpenEditHealthco)}, {GPButton, bool(OpenGPEditForm)},
        {ConsultantButton, bool(OpenAddcons)},   {PractitionerButton, bool(OpenEdit_Physios)},
        {GiveTreatmentButton, bool(OpenSelectTreatment)}, {NewAppointmentButton, bool(OpenAppEntry)}};
    for (const auto& [button, available] : buttons)
        button->setEnabled(available);
}

// Runs from the constructor and again on a click on the Health Company label, so it also resets
// the capital and duplicate check flags of a form already in use.
void TPatientDetails::FormCreate()
{
    capitaliseNext_ = true;
    checkPending_ = true;
    // One try covers the whole loop: the first list that fails leaves those after it unopened, and
    // the form still comes up after the message.
    try {
        QList<db::Query*> lists = {&client(), &DataModule2->GetHealthCos, &DataModule2->GetGroups,
                                   &DataModule2->getreferrals};
        if (Datamodule3)
            lists << &Datamodule3->contracts;
        for (db::Query* list : lists)
            list->open();
    } catch (const std::exception&) {
        ui::dialogs().info(QStringLiteral("Error opening patient information"));
    }
    duplicateCheck_ = ReadSearchForPatient();
    CheckBox1->setChecked(duplicateCheck_);
}

void TPatientDetails::FormActivate()
{
    const settings::UserSettings key;
    if (!key.keyExists())
        return;
    for (const char* name : QuestionLabels) {
        // A caption that is not stored keeps its present text. The result of findChild is used
        // without a test, so a name in QuestionLabels needs a label of the same name from
        // medicalPage.
        if (key.valueExists(QLatin1String(name)))
            findChild<QLabel*>(QLatin1String(name))->setText(key.readString(QLatin1String(name)));
    }
}

void TPatientDetails::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // ActivationChange comes when the window gains and when it loses activation; the test keeps
    // the gain, so the captions are read again when the user returns to the form.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TPatientDetails::Label30DblClick(QLabel* label)
{
    // Serves all five question labels, which stay bold while their new text is asked for.
    // Cancelled or empty input changes nothing. Without the settings key the new caption is shown
    // but not stored.
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    const ui::TextInput input =
        ui::dialogs().inputText(QStringLiteral("Input new label text"), QStringLiteral("Enter label text here"));
    if (input.accepted && !input.text.isEmpty()) {
        label->setText(input.text);
        try {
            settings::UserSettings key;
            if (key.keyExists())
                key.writeString(label->objectName(), input.text);
        } catch (const std::exception& e) {
            ShowErrorMessage(e);
        }
    }
    font.setBold(false);
    label->setFont(font);
}

void TPatientDetails::CheckBox1Click()
{
    try {
        WriteSearchForPatient(CheckBox1->isChecked());
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// ---------------------------------------------------------------- typing aids

bool TPatientDetails::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // retyping_ is set while keyPressed sends its capital; that key then goes straight to the
        // box instead of through the typing aid a second time.
        if (edit && !retyping_)
            return keyPressed(edit, static_cast<QKeyEvent*>(event));
    }
    auto* label = qobject_cast<QLabel*>(watched);
    const bool leftButton = (event->type() == QEvent::MouseButtonDblClick ||
                             event->type() == QEvent::MouseButtonRelease) &&
                            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    // The Health Company label reacts to the release of a single click and passes the event on,
    // while the question labels take a double click and end it there.
    if (label && leftButton && label == HealthCoLabel && event->type() == QEvent::MouseButtonRelease) {
        FormCreate();
    } else if (label && leftButton && label != HealthCoLabel && event->type() == QEvent::MouseButtonDblClick) {
        Label30DblClick(label);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Replaces a typed letter by its capital where the box's typing aid says so.
bool TPatientDetails::keyPressed(QLineEdit* edit, QKeyEvent* event)
{
    const QString text = event->text();
    const int key = event->key();
    // A backspace changes nothing; Tab moves on without typing.
    if (key == Qt::Key_Backspace || key == Qt::Key_Tab || key == Qt::Key_Backtab || text.size() != 1)
        return false;
    const QChar typed = text.front();
    // The address boxes share capitaliseNext_, which the post code box neither reads nor changes.
    const QChar shown = edit == PostcodeEdit ? PostcodeCharacter(typed)
                                             : AddressCharacter(typed, capitaliseNext_, edit->text().isEmpty());
    if (shown == typed)
        return false;
    // The capital goes through the box's own key handling, so that the
    // field takes it as typed.
    QKeyEvent capital(QEvent::KeyPress, event->key(), event->modifiers(), QString(shown), event->isAutoRepeat(),
                      ushort(event->count()));
    const QScopedValueRollback guard(retyping_, true);
    QApplication::sendEvent(edit, &capital);
    // The typed small letter is used up here; passing it on would enter it after its capital.
    return true;
}

void TPatientDetails::NameEdit1KeyPress()
{
    db::Query& row = client();
    // The split name goes only into a new row, so QuickFill does not overwrite the name of a
    // stored client; declining leaves the typed text in the box.
    if (row.state() != db::DatasetState::Insert) {
        if (ui::dialogs().question(QStringLiteral("A new record needs to be added before these details can be saved\r"
                                                  "Add new record now?")) != ui::Answer::Yes)
            return;
        const bool inserted = db::runUserAction([&] {
            row.open();
            row.insert();
        });
        if (!inserted)
            return;
        checkPending_ = true;
    }
    const SplitName name = splitName(NameEdit1->text());
    // Parts left empty by the split are written as null, so a second QuickFill on the same new row
    // removes a middle name set by the first.
    db::runUserAction([&] {
        setTruncated(row.field(QStringLiteral("TITLE")), name.title);
        setTruncated(row.field(QStringLiteral("FIRST")), name.first);
        setTruncated(row.field(QStringLiteral("MIDDLE")), name.middle);
        setTruncated(row.field(QStringLiteral("SURNAME")), name.surname);
    });
    NameEdit1->clear();
    AddressEdits[0]->setFocus();
}

void TPatientDetails::DBEdit1Change()
{
    db::Query& row = client();
    // textChanged also comes when the box is filled from another row; without this test, moving
    // between clients would try to write the gender.
    if (!db::isEditing(row))
        return;
    // Runs at each change of the text: while "Mrs" is typed, M gives nothing, Mr sets Male and Mrs
    // then sets Female. With no answer the gender already chosen stays.
    const QString gender = GenderForTitle(DBEdit1->text());
    if (!gender.isEmpty())
        db::runUserAction([&] { row.field(QStringLiteral("GENDER")).setValue(gender); });
}

// ---------------------------------------------------------------- saving

void TPatientDetails::DBNavigator1BeforeAction(db::NavigatorButton button)
{
    db::Query& row = client();
    switch (button) {
    case db::NavigatorButton::Insert:
        // A new row would post the pending one without the checks of a save.
        if (db::isEditing(row) && row.modified() && !saveClient())
            throw db::Abort();
        checkPending_ = true;
        break;
    case db::NavigatorButton::Post:
        checkNewClient();
        // Taken after the checks, so it holds the defaults they set, and before the post, which
        // ends the Insert state that tells a new row from an edited one. commitPosted needs it if
        // the commit fails.
        posting_ = pendingRow();
        break;
    default:
        break;
    }
}

// The checks and the account number of a new client, before its Post;
// throws db::Abort where the user stops the save.
void TPatientDetails::checkNewClient()
{
    // Zero means that no client is being created. It is reset first, so that after a stopped save
    // or an edit commitPosted does not announce a number drawn earlier.
    drawnAccountNumber_ = 0;
    if (!RegDateEdit->checkInput() || !DobEdit->checkInput())
        throw db::Abort();
    db::Query& row = client();
    if (row.state() != db::DatasetState::Insert)
        return;
    if (row.field(QStringLiteral("SURNAME")).asString().trimmed().isEmpty() &&
        ui::dialogs().question(QStringLiteral("You have not entered a surname, do you wish to save this client?")) !=
            ui::Answer::Yes)
        throw db::Abort();
    if (checkPending_ && duplicateCheck_ && !reviewDuplicates())
        throw db::Abort();
    // The question has been passed, so a save repeated after a failed post does not ask again.
    checkPending_ = false;
    // Drawn after the questions, so a save the user stops there uses up no number; the query is
    // closed so that the next opening draws a new one.
    IBQuery1.open();
    const int account = int(IBQuery1.field(QStringLiteral("GEN_ID")).asInteger());
    IBQuery1.close();
    row.field(QStringLiteral("ACCNUMBER")).setValue(account);
    drawnAccountNumber_ = account;
    const std::pair<const char*, QVariant> defaults[] = {
        {"EPISODE", 1}, {"BILLINGADD", QStringLiteral("0")}, {"BILLHEALTH", QStringLiteral("0")}};
    for (const auto& [column, value] : defaults) {
        db::Field& field = row.field(QLatin1String(column));
        if (field.isNull())
            field.setValue(value);
    }
}

// Shows the clients already registered under the typed name and asks
// whether to review them; false when the user will (the save stops).
bool TPatientDetails::reviewDuplicates()
{
    const QString first = FirstEdit->text();
    const QString surname = SurnameEdit->text();
    // The search has a short transaction of its own, started here and committed before both
    // returns, so it leaves the shared transaction alone.
    IBTransaction1.ensureStarted();
    getnames.close();
    getnames.setParam(QStringLiteral("first"), first);
    getnames.setParam(QStringLiteral("surname"), surname);
    getnames.open();
    if (!getnames.isEmpty()) {
        // A window of its own beside the form; a child, so that the modal
        // form does not block it. It frees itself when closed.
        QPointer<TAddPatientSearch> list = new TAddPatientSearch(this);
        list->setWindowFlag(Qt::Window);
        list->move(pos());
        list->resize(width(), list->height());
        // A list that cannot be filled is reported, but the question still follows, since its
        // count comes from getnames.
        try {
            list->Open(first, surname);
        } catch (const std::exception& e) {
            ui::dialogs().info(ExceptionMessage(e));
        }
        list->show();
        const QString question =
            DuplicateQuestion(getnames.field(QStringLiteral("COUNT")).asInteger(),
                              getnames.field(QStringLiteral("FIRST")).asString(),
                              getnames.field(QStringLiteral("SURNAME")).asString());
        // Yes keeps the list open and stops this save, and clearing checkPending_ lets the next
        // one through without asking. Another answer closes the list, unless the user has closed
        // it already and the QPointer is null.
        if (ui::dialogs().question(question) == ui::Answer::Yes) {
            IBTransaction1.commit();
            checkPending_ = false;
            return false;
        }
        if (list)
            list->close();
    }
    IBTransaction1.commit();
    return true;
}

TPatientDetails::PendingRow TPatientDetails::pendingRow() const
{
    const db::Query& row = client();
    PendingRow pending;
    pending.inserting = row.state() == db::DatasetState::Insert;
    for (int i = 0; i < row.fieldCount(); ++i) {
        // Calculated and lookup fields are derived from others, so they are left out of what
        // restorePending writes back.
        const db::Field& field = row.fieldAt(i);
        if (!field.isCalculated() && !field.isLookup())
            pending.values.emplace_back(field.name(), field.value());
    }
    return pending;
}

void TPatientDetails::DBNavigator1Click(db::NavigatorButton button)
{
    // Runs after the navigator's own post, so just the commit is left to do. A deletion is
    // committed too; the other buttons need nothing more here.
    if (button == db::NavigatorButton::Post) {
        commitPosted();
        return;
    }
    if (button == db::NavigatorButton::Delete)
        db::commitAndReopen(DataModule2->IBTransaction1, [] { DataModule2->ReopenLookups(); });
}

// Commits the row just posted and makes it the current client. A commit
// that fails puts the row back as it was before its Post, still unsaved.
bool TPatientDetails::commitPosted()
{
    TDataModule2& data = *DataModule2;
    // Emptied as it is read, so a snapshot serves one commit and cannot be restored over a later
    // row.
    const std::optional<PendingRow> posted = std::exchange(posting_, std::nullopt);
    // Read before the commit, which empties the form's row; OpenClient needs it to find the client
    // again.
    const QVariant account = client().field(QStringLiteral("ACCNUMBER")).value();
    try {
        data.IBTransaction1.commit();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        // The order matters: the failed work is rolled back, the lookups are opened again, and
        // after that the typed values are put back into the row.
        rollBackShared();
        data.ReopenLookups();
        if (posted)
            restorePending(*posted);
        return false;
    }
    // With 1207 drawn, created is true, newAccountNumber_ becomes 1207 and drawnAccountNumber_
    // returns to 0. For an edited client it is 0 from the start and no message follows.
    const bool created = drawnAccountNumber_ != 0;
    if (created)
        newAccountNumber_ = std::exchange(drawnAccountNumber_, 0);
    // The client is stored by now, so a failure to show it is reported but does not make the save
    // fail: the method still answers true.
    try {
        data.OpenClient(account);
        main_.ShowSelectedPatient();
        data.ReopenLookups();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        rollBackShared();
        data.ReopenLookups();
    }
    // Told once the new client is back in the form's boxes, saved: shown
    // over a form emptied by the commit it would look like lost work.
    if (created)
        ui::dialogs().message(QStringLiteral("Account number ") + QString::number(newAccountNumber_) +
                              QStringLiteral(" created."));
    return true;
}

void TPatientDetails::restorePending(const PendingRow& pending)
{
    db::Query& row = client();
    db::runUserAction([&] {
        row.open();
        // append or edit brings back the state the row had before its post, so the next save takes
        // the same path through checkNewClient.
        if (pending.inserting)
            row.append();
        else
            row.edit();
        for (const auto& [name, value] : pending.values) {
            // A new row gets a fresh account number when it is posted again.
            if (!(pending.inserting && name == QLatin1String("ACCNUMBER")))
                row.field(name).setValue(value);
        }
    });
}

void TPatientDetails::rollBackShared()
{
    // A failed rollback is shown and not thrown, so that callers can go on with their own
    // recovery.
    try {
        if (DataModule2->IBTransaction1.active())
            DataModule2->IBTransaction1.rollback();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// Saves the pending row as the navigator's Post does; false when the save
// stopped or failed (the row then stays unsaved, any message shown).
bool TPatientDetails::saveClient()
{
    db::Query& row = client();
    // Does by hand what the navigator's hooks do: checks, snapshot and post, then the commit. A
    // post that answers false is turned into an Abort, so posted becomes false and commitPosted is
    // not reached.
    const bool posted = db::runUserAction([&] {
        checkNewClient();
        posting_ = pendingRow();
        if (!row.post())
            throw db::Abort();
    });
    return posted && commitPosted();
}

// ---------------------------------------------------------------- closing

bool TPatientDetails::FormClose()
{
    db::Query& row = client();
    // True lets the form close, at once when nothing is pending. A stopped or failed save answers
    // false and keeps the form open, while declining to save discards the changes.
    if (!db::isEditing(row))
        return true;
    if (ui::dialogs().question(QStringLiteral("Save pending changes?")) == ui::Answer::Yes)
        return saveClient();
    row.cancel();
    return true;
}

void TPatientDetails::reject()
{
    // Escape and the window's close button both arrive here through QDialog, so neither skips the
    // question about unsaved changes.
    if (!FormClose())
        return;
    main_.LoadMedicalLabels();
    QDialog::reject();
}

// ---------------------------------------------------------------- other windows

// Whether a saved client is current, for the windows that need one;
// otherwise beeps (no client row) or shows why not.
bool TPatientDetails::savedClientCurrent(const QString& noClient, const QString& unsaved)
{
    // The account number is tested before the state: a fresh row has none and gets noClient, while
    // unsaved is for a row whose save drew a number but whose post then failed.
    db::Query& row = client();
    if (!row.isOpen()) {
        QApplication::beep();
        return false;
    }
    // A new row has no account number until its save draws one.
    const QString refusal = row.field(QStringLiteral("ACCNUMBER")).asInteger() <= 0 ? noClient
                            : row.state() == db::DatasetState::Insert              ? unsaved
                                                                                    : QString();
    if (!refusal.isEmpty())
        ui::dialogs().info(refusal);
    return refusal.isEmpty();
}

void TPatientDetails::GiveTreatmentClick()
{
    if (!savedClientCurrent(
            QStringLiteral("There is not an active patient, a treatment cannot be given at this time"),
            QStringLiteral("You cannot give treatment until you save this patient's record.\r"
                           "Please click the tick to save then give the treatment")) ||
        !OpenSelectTreatment)
        return;
    try {
        OpenSelectTreatment(PayersOf(client()));
    } catch (const std::exception& e) {
        // Rolled back before the message, so that the shared transaction is not left open while
        // the dialog waits.
        rollBackShared();
        ui::dialogs().info(ExceptionMessage(e));
    }
}

void TPatientDetails::NewAppointmentClick()
{
    if (!savedClientCurrent(
            QStringLiteral("There is not an active patient, an appointment cannot be given at this time"),
            QStringLiteral("You cannot give an appointment until you save this patient's record.\r"
                           "Please click the tick to save then make the appointment")) ||
        !OpenAppEntry)
        return;
    const db::Query& row = client();
    const auto text = [&](const char* column) { return row.field(QLatin1String(column)).asString(); };
    // The text joins first name, surname and home number with blanks, as in "Ann Lee 555 0100";
    // without a number it ends in a blank.
    OpenAppEntry(int(row.field(QStringLiteral("ACCNUMBER")).asInteger()),
                 text("FIRST") + QLatin1Char(' ') + text("SURNAME") + QLatin1Char(' ') + text("TEL1"));
}

void TPatientDetails::RegisterButtonClick(QPushButton* button)
{
    // The map holds the addresses of the openers and not copies of them. at() throws for a button
    // that is not listed, so a new register button needs its entry here.
    const std::map<QPushButton*, const std::function<void()>*> windows = {
        {GroupButton, &OpenEditGroups}, {ContractButton, &OpenAddContract}, {HealthCoButton, &OpenEditHealthco},
        {GPButton, &OpenGPEditForm},    {ConsultantButton, &OpenAddcons},   {PractitionerButton, &OpenEdit_Physios}};
    const std::function<void()>& open = *windows.at(button);
    try {
        if (open)
            open();
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    // Runs even when the window failed to open, as that error has been caught. The group list is
    // closed before it is opened, so that groups added meanwhile are read.
    try {
        if (button == GroupButton) {
            DataModule2->GetGroups.close();
            DataModule2->GetGroups.open();
        } else if (button == ContractButton && Datamodule3) {
            Datamodule3->contracts.open();
        }
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void TPatientDetails::ClearButtonClick(QToolButton* button)
{
    const std::map<QToolButton*, const char*> columns = {
        {ClearGroupButton, "GROUPACCNU"}, {ClearContractButton, "CONTRACTNUM"},
        {ClearHealthCoButton, "COMNUMBER"}, {ClearGPButton, "DOCNUMBER"},
        {ClearConsultantButton, "CONSNUMBER"}, {ClearPractitionerButton, "PHYNUMBER"}};
    db::Query& row = client();
    // Acts on a new row and clears just the column that links the register; typed numbers such as
    // the group registration stay.
    if (row.state() == db::DatasetState::Insert)
        db::runUserAction([&] { row.field(QLatin1String(columns.at(button))).clear(); });
}
