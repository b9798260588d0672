#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace grid {
class DataGrid;
}

// "Client Episode Diagnoses": adds one diagnosis of the client held by
// `patperdatasource` (the current client) for an episode, with the
// practice's own code from its dictionary and an outcome code.
class TPatientDiagnoses : public QDialog {
    Q_OBJECT

public:
    explicit TPatientDiagnoses(QWidget* parent = nullptr);
    ~TPatientDiagnoses() override;

    db::Query* patperdatasource = nullptr;

    db::Transaction IBTransaction1;
    // The diagnosis is written in a transaction of its own, so that a save
    // that fails leaves the lists where the user had them.
    db::Transaction SaveTransaction;
    db::Query patdiag;    // writes the diagnosis
    db::Query diagnosis;  // the practice's dictionary
    db::Query occodes;    // the outcome codes (CODE, LONG_DESC)

    QLabel* PatientLabel = nullptr;
    QSpinBox* EpisodeSpin = nullptr;
    QDateEdit* DiagnosisDate = nullptr;
    QLineEdit* SearchEdit = nullptr;
    grid::DataGrid* DictionaryGrid = nullptr;
    grid::DataGrid* CodesGrid = nullptr;
    QLineEdit* DiagnosisText = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;

    // "Search your diagnoses": the first diagnosis that begins with `text`.
    void SearchChange(const QString& text);
    // Asks, stores the diagnosis and closes; a failed save keeps the window.
    void SaveClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupQueries();
    void setupUi();
    void openLists();
    void dictionaryRowChanged();
    bool saveDiagnosis();

    bool shown_ = false;
};
