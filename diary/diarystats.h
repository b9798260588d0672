#pragma once

// How many appointments of each colour there were between two dates (both
// included), counted by the database.

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
namespace grid {
class DataGrid;
}

class TfrmDiaryStatistics : public QDialog {
    Q_OBJECT

public:
    explicit TfrmDiaryStatistics(QWidget* parent = nullptr);
    ~TfrmDiaryStatistics() override;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;

    QDateEdit* StartDate = nullptr;  // "Start date:"
    QDateEdit* EndDate = nullptr;    // "End date:"
    QPushButton* FetchButton = nullptr;  // "Fetch data"
    grid::DataGrid* Grid = nullptr;

    void FetchClick();

protected:
    void done(int result) override;

private:
    void setupUi();
};
