#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Patient diagnosis review": the diagnoses of the client held by
// `patperdatasource` (the current client), read only; a diagnosis can be
// deleted.
class TDiagnosisReview : public QDialog {
    Q_OBJECT

public:
    explicit TDiagnosisReview(QWidget* parent = nullptr);
    ~TDiagnosisReview() override;

    // Set by the main window's episode outcome statistics: reads its rows
    // again, when it shows them, after a diagnosis is deleted.
    static inline std::function<void()> DiagnosesChanged;

    db::Query* patperdatasource = nullptr;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    grid::DataGrid* Grid = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    QPushButton* CloseButton = nullptr;

    // Reads the client's diagnoses again.
    void OpenList();
    // The navigator's Delete, after its question: deleted and committed at
    // once; a failure is shown and rolled back.
    void DeleteDiagnosis();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
};
