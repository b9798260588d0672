#pragma once

#include "clients/activedreview.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Kestrix Active Dormant Patients": lists the clients with no treatment on
// or after a chosen date and marks them "Dormant" or "Active", all of them
// or those selected, or one at a time in the grid.
class TfrmActiveD : public QDialog {
    Q_OBJECT

public:
    explicit TfrmActiveD(QWidget* parent = nullptr);
    ~TfrmActiveD() override;

    ActiveDormantReview Review;

    QDateEdit* DateTimePicker1 = nullptr;
    QPushButton* FetchButton = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    grid::DataGrid* cxGrid1 = nullptr;
    QPushButton* DormantAll = nullptr;
    QPushButton* DormantSelected = nullptr;
    QPushButton* ActiveAll = nullptr;
    QPushButton* ActiveSelected = nullptr;

    void FetchClick();
    void MarkAll(const QString& state);
    void MarkSelected(const QString& state);

private:
    void setupUi();
};
