#pragma once

#include "clients/patientnotesdata.h"
#include "platform/db/navigator.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QToolButton;

namespace db {
class DateEdit;
class FieldBinding;
class LookupCombo;
class TCanDbTrack;
}  // namespace db
namespace grid {
class DataGrid;
}
namespace wordproc {
class RichTextEdit;
}

// The clinical record of the current client (DataModule2->Patient_search):
// one case history per episode with its admission, classification and
// discharge details, and for every treatment of the episode a SOAP note and
// a picture. Opened modally, without inputs.
class TPatientNotes : public QDialog {
    Q_OBJECT

public:
    explicit TPatientNotes(QWidget* parent = nullptr);
    ~TPatientNotes() override;

    // Windows of the clinical reports, set by their unit; until then their
    // buttons stay disabled. The picture form is given the picture shown
    // (null to add one) and gives back the bitmap saved, or nothing.
    static inline std::function<std::optional<QImage>(const QImage& current)> OpenPictureForm;
    static inline std::function<void(int account, int episode)> OpenReportSelector;

    PatientNotesData data;

    // Top.
    QLabel* Banner = nullptr;
    QPushButton* ReportsButton = nullptr;
    QComboBox* EpisodeList = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    QTabWidget* PageControl1 = nullptr;

    // "Admission".
    QLineEdit* CaseRefEdit = nullptr;
    QComboBox* ReferralCombo = nullptr;
    QLineEdit* ReferredByEdit = nullptr;
    db::DateEdit* RefDateEdit = nullptr;
    db::LookupCombo* PractitionerCombo = nullptr;
    db::DateEdit* AdmDateEdit = nullptr;
    QPushButton* FirstTreatmentButton = nullptr;
    QSpinBox* EpisodeSpin = nullptr;
    QPlainTextEdit* DiagnosisMemo = nullptr;
    QPlainTextEdit* ReasonMemo = nullptr;

    // "Classification".
    QLineEdit* DiagCodeEdit = nullptr;
    QLineEdit* TimePresentEdit = nullptr;
    QComboBox* TimeUnitCombo = nullptr;
    QLineEdit* CauseEdit = nullptr;
    db::TCanDbTrack* AdmitPainTrack = nullptr;
    QLabel* AdmitPainValue = nullptr;
    QLineEdit* BodySiteEdit = nullptr;
    QGroupBox* RecurrentGroup = nullptr;
    QGroupBox* TraumaGroup = nullptr;
    QGroupBox* ChronicGroup = nullptr;
    QPlainTextEdit* PreExistMemo = nullptr;

    // "Treatments".
    grid::DataGrid* TreatmentsGrid = nullptr;
    QPushButton* GridButton = nullptr;  // shows or hides the grid
    db::Navigator* SoapNavigator = nullptr;
    wordproc::RichTextEdit* SoapEdit = nullptr;
    QList<QToolButton*> SymbolButtons;
    QSplitter* PictureSplitter = nullptr;
    QPushButton* AddPictureButton = nullptr;
    QPushButton* EditPictureButton = nullptr;
    QToolButton* DeletePictureButton = nullptr;  // the picture's navigator, Delete alone
    QLabel* PictureImage = nullptr;

    // "Discharge".
    db::DateEdit* DisDateEdit = nullptr;
    QPushButton* LastTreatmentButton = nullptr;
    db::TCanDbTrack* DisPainTrack = nullptr;
    QLabel* DisPainValue = nullptr;
    QComboBox* PatientResultCombo = nullptr;
    QComboBox* ConsultantResultCombo = nullptr;
    QLabel* AppointmentCount = nullptr;
    QComboBox* DischargeStatusCombo = nullptr;
    db::DateEdit* ReviewDateEdit = nullptr;

    // The symbol font of the note's symbol buttons, and its typing font.
    static const QString SymbolFont;
    static const QString TypingFont;

    void FormCreate();
    // Every opening, the window being kept between them: the current
    // client's name in the title and the picture panel's saved width.
    void FormOpen();
    void FormShow();
    // Refills the episode list and shows the case of `episode` (the first
    // when none is given or the client has no case of it).
    void FillEpisodes(std::optional<int> episode = std::nullopt);
    void EpisodeListChange();
    void DBNavigator1BeforeAction(db::NavigatorButton button);
    void EpisodeSpinExit();
    void FirstTreatmentClick();
    void LastTreatmentClick();
    void ReportsClick();
    void SymbolClick(const QString& symbol);
    void AddPictureClick();
    void EditPictureClick();
    void DeletePictureClick();
    // Closing: false keeps the window open.
    bool FormClose();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setupUi();
    QWidget* admissionPage();
    QWidget* classificationPage();
    QWidget* treatmentsPage();
    QWidget* dischargePage();
    QWidget* notePanel();
    QWidget* picturePanel();
    void bindControls();
    void fillCaptionLists();
    void showDocuments();
    void updateCaseControls();
    void updateDocumentControls();
    void putCaseDate(const QString& column, const QVariant& date);
    int pictureWidth() const;
    QVariant clientValue(const QString& column) const;
    // After closing: nothing of the client stays for the next opening.
    void clearClient();

    bool shown_ = false;
    int pictureWidth_ = -1;  // from the settings; -1 for the layout's own
    bool pictureShown_ = false;  // the treatments page has been on screen
    QList<db::FieldBinding*> captionBindings_;  // refreshed when their lists are read
};

// Opens the clinical record of the current client, modally; says so when
// there is no client. The window is made once, with the main window as its
// parent, and emptied each time it closes.
void OpenPatientNotes();
