#pragma once

#include "core/clientlinks.h"
#include "platform/db/navigator.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class Tmainform;

namespace db {
class DateEdit;
class LookupCombo;
}  // namespace db

// ---------------------------------------------------------------- rules of the form

// The gender a title implies: "Female", "Male", or empty when it implies none.
QString GenderForTitle(const QString& title);

// The address boxes' typing aid: the character to type for `typed`, given
// whether the next letter is to be a capital and whether the box is empty;
// `capitaliseNext` becomes true exactly when `typed` is a blank. A backspace
// changes nothing.
QChar AddressCharacter(QChar typed, bool& capitaliseNext, bool boxEmpty);
// The post-code box types letters as capitals.
QChar PostcodeCharacter(QChar typed);

// The question asked when clients of the same name are registered already.
QString DuplicateQuestion(qint64 count, const QString& first, const QString& surname);

// "searchforpatient": whether the form looks for clients of the same name
// before saving. Missing key: false; key without the value: true.
bool ReadSearchForPatient();
// Written only where the key exists.
void WriteSearchForPatient(bool search);


// ---------------------------------------------------------------- the form

// "Add client": registers a new client by editing, in place, the row that
// the main window's Add command appended to DataModule2->Patient_search.
// Saving draws the account number, warns of clients of the same name and
// commits the shared transaction; the new client then becomes current.
class TPatientDetails : public QDialog {
    Q_OBJECT

public:
    explicit TPatientDetails(Tmainform& main, QWidget* parent = nullptr);
    ~TPatientDetails() override;

    // Windows of other units the form opens modally. A button stays disabled
    // until the unit that owns its window sets it here.
    static inline std::function<void()> OpenEditGroups;
    static inline std::function<void()> OpenAddContract;
    static inline std::function<void()> OpenEditHealthco;
    static inline std::function<void()> OpenGPEditForm;
    static inline std::function<void()> OpenAddcons;
    static inline std::function<void()> OpenEdit_Physios;
    static inline std::function<void(const ClientPayers& payers)> OpenSelectTreatment;
    static inline std::function<void(int AppointmentAccount, const QString& AppointmentSubject)> OpenAppEntry;

    // Top bar.
    db::Navigator* DBNavigator1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "Check for patient before saving?"
    QTabWidget* PageControl1 = nullptr;

    // "Common Details".
    QLineEdit* NameEdit1 = nullptr;  // QuickFill
    QLineEdit* DBEdit1 = nullptr;    // Title
    QLineEdit* FirstEdit = nullptr;
    QLineEdit* MiddleEdit = nullptr;
    QLineEdit* SurnameEdit = nullptr;
    QLineEdit* AddressEdits[4] = {};
    QLineEdit* PostcodeEdit = nullptr;
    QLineEdit* HomeTelEdit = nullptr;
    QLineEdit* WorkTelEdit = nullptr;
    QLineEdit* PagerEdit = nullptr;
    db::DateEdit* RegDateEdit = nullptr;
    db::DateEdit* DobEdit = nullptr;
    QComboBox* GenderCombo = nullptr;
    db::LookupCombo* ReferralCombo = nullptr;
    QLineEdit* EmailEdit = nullptr;
    QLineEdit* IdEdit = nullptr;

    // "Alternative Billing Address".
    QCheckBox* BillingAddressCheck = nullptr;
    QLineEdit* BillTitleEdit = nullptr;
    QLineEdit* BillFirstEdit = nullptr;
    QLineEdit* BillSurnameEdit = nullptr;
    QLineEdit* BillAddressEdits[4] = {};
    QLineEdit* BillPostcodeEdit = nullptr;

    // "Group and Health Company Details".
    db::LookupCombo* GroupCombo = nullptr;
    QLineEdit* GroupRegEdit = nullptr;
    db::LookupCombo* ContractCombo = nullptr;
    QLineEdit* MaxTreatEdit = nullptr;
    db::LookupCombo* HealthCoCombo = nullptr;
    QLabel* HealthCoLabel = nullptr;  // a click runs the opening step again
    QLineEdit* HealthNumEdit = nullptr;
    db::LookupCombo* GPCombo = nullptr;
    db::LookupCombo* ConsultantCombo = nullptr;
    db::LookupCombo* PractitionerCombo = nullptr;
    QLineEdit* HospitalRefEdit = nullptr;
    QPushButton* GroupButton = nullptr;
    QPushButton* ContractButton = nullptr;
    QPushButton* HealthCoButton = nullptr;
    QPushButton* GPButton = nullptr;
    QPushButton* ConsultantButton = nullptr;
    QPushButton* PractitionerButton = nullptr;
    QToolButton* ClearGroupButton = nullptr;
    QToolButton* ClearContractButton = nullptr;
    QToolButton* ClearHealthCoButton = nullptr;
    QToolButton* ClearGPButton = nullptr;
    QToolButton* ClearConsultantButton = nullptr;
    QToolButton* ClearPractitionerButton = nullptr;

    // "Further medical details": the five question labels take their captions from the settings.
    QLabel* Label30 = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* Label32 = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label34 = nullptr;
    QLineEdit* QuestionEdits[5] = {};  // HOBBY, ETHNIC, SMOKING, DRINKING, TYPEPAT
    QComboBox* ActiveCombo = nullptr;
    QComboBox* MailshotsCombo = nullptr;

    // Bottom bar.
    QPushButton* NewAppointmentButton = nullptr;  // "New Diary Appointment"
    QPushButton* GiveTreatmentButton = nullptr;

    // The form's own database objects.
    db::Transaction IBTransaction1;
    db::Query IBQuery1;   // the next account number
    db::Query getnames;   // clients of the same name

    // The account number of the client created here; 0 until one is.
    int NewAccountNumber() const { return newAccountNumber_; }
    bool DuplicateCheck() const { return duplicateCheck_; }

    void FormCreate();
    void FormActivate();
    void Label30DblClick(QLabel* label);
    void NameEdit1KeyPress();
    void DBEdit1Change();
    void CheckBox1Click();
    void DBNavigator1BeforeAction(db::NavigatorButton button);
    void DBNavigator1Click(db::NavigatorButton button);
    // Closing: false keeps the form open.
    bool FormClose();
    void GiveTreatmentClick();
    void NewAppointmentClick();
    void RegisterButtonClick(QPushButton* button);
    void ClearButtonClick(QToolButton* button);

    // Esc and the close box come here: the form closes only when FormClose allows.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A row as it was just before its Post, to put back when the commit fails.
    struct PendingRow {
        bool inserting = false;
        std::vector<std::pair<QString, QVariant>> values;
    };

    void setupUi();
    void bindControls();
    QWidget* commonPage();
    QWidget* billingPage();
    QWidget* payersPage();
    QWidget* medicalPage();
    QLabel* questionLabel(const char* name, const char* caption);
    QPushButton* registerButton();
    QToolButton* clearButton(const char* hint);

    bool keyPressed(QLineEdit* edit, QKeyEvent* event);
    void checkNewClient();
    bool reviewDuplicates();
    PendingRow pendingRow() const;
    bool commitPosted();
    void restorePending(const PendingRow& row);
    bool saveClient();
    void rollBackShared();
    void updateWindowButtons();
    bool savedClientCurrent(const QString& noClient, const QString& unsaved);

    Tmainform& main_;
    bool duplicateCheck_ = false;
    bool checkPending_ = true;
    bool capitaliseNext_ = true;
    bool retyping_ = false;  // a capital being typed in place of a letter
    int newAccountNumber_ = 0;
    int drawnAccountNumber_ = 0;  // drawn for the row being posted; 0 for an edit
    std::optional<PendingRow> posting_;
};
