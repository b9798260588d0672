#pragma once

#include "clients/ocpppentry.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;

// "Outcome Measurement Form": the outcome measurement of one episode of the
// client held by `Patperdatasource` (the current client), printed as a
// practice copy or a discharge report and, on closing, stored as one OCPPP
// row. It is filled from the episode's treatments and diagnosis once, when
// it first shows; what the user types afterwards stays.
class Tocpppform : public QDialog {
    Q_OBJECT

public:
    explicit Tocpppform(QWidget* parent = nullptr);
    ~Tocpppform() override;

    db::Query* Patperdatasource = nullptr;
    int OcpppEpisode = 0;

    db::Transaction IBTransaction1;
    db::Query occodes;         // the outcome codes (CODE, LONG_DESC)
    db::Query ocouts;          // the outcome indicators' captions
    db::Query dischargecodes;  // the discharge statuses' captions
    db::Query getnames;        // the episode's treatments: dates, count, charges
    db::Query IBQuery1;        // the episode's diagnosis
    db::Query IBQuery2;        // writes the OCPPP row

    QLabel* PatientName = nullptr;
    QDateEdit* FormDate = nullptr;
    std::array<QCheckBox*, 7> ReferenceBoxes{};
    QLineEdit* DOBEdit = nullptr;
    QLineEdit* ClinicalDiagnosis = nullptr;
    QComboBox* FirstRecurrent = nullptr;
    QLineEdit* AcuteChronic = nullptr;
    QLineEdit* TimePresent = nullptr;
    QLineEdit* PreExisting = nullptr;
    QComboBox* DiagCode = nullptr;
    QScrollBar* PainFirst = nullptr;
    QScrollBar* PainDischarge = nullptr;
    QLineEdit* FunctionalOutcome = nullptr;
    std::array<QCheckBox*, 8> ModalityBoxes{};
    QPlainTextEdit* OtherModality = nullptr;
    QLineEdit* Area = nullptr;
    QLineEdit* FirstDate = nullptr;
    QLineEdit* LastDate = nullptr;
    QLineEdit* Treatments = nullptr;
    QComboBox* OutcomeIndicator = nullptr;
    QComboBox* DischargeStatus = nullptr;
    std::array<QCheckBox*, 6> InsurerBoxes{};
    QLineEdit* Cost = nullptr;
    QLineEdit* TimeTaken = nullptr;
    QLineEdit* AverageSession = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* PrintButton = nullptr;
    QPushButton* PreviewButton = nullptr;
    QPushButton* DischargeButton = nullptr;

    // Whether the practice copy has been sent to the printer.
    bool Printed() const { return printed_; }
    // What the form holds now.
    OcpppEntry Entry() const;

    void PrintClick();
    void PreviewClick();
    // "Print as Discharge/Interim Report": previewed.
    void DischargeClick();
    // Closing: offers to print, then to save; false keeps the window open.
    bool FormCloseQuery();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupQueries();
    void setupUi();
    void readLists();
    void fillForm();
    void fillFromTreatments();
    void fillFromDiagnosis();
    bool save();
    QWidget* fieldWidget(OcpppField field) const;
    QVariant client(const char* column) const;

    bool printed_ = false;
    bool filled_ = false;
};

// Opens the form for the episode of the current treatment line; says so
// when the line has no episode.
void OpenOcpppForm();
