#pragma once

#include "accounts/practitionerpaymentsdata.h"

#include <QDialog>

class QAction;
class QWidget;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Practitioner Payments": each practitioner's dues for treatments paid,
// with the practitioner's share of each; highlighted dues are marked paid
// to the practitioner or not, and the list is printed as the practitioner's
// payment record.
class TfrmPractitionerPayments : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPractitionerPayments(QWidget* parent = nullptr);
    ~TfrmPractitionerPayments() override;

    accounts::PractitionerPaymentsData Data;

    QWidget* SideBar = nullptr;  // the practitioner's details
    db::Navigator* PractitionerNavigator = nullptr;
    grid::DataGrid* PaymentsGrid = nullptr;
    QAction* PayAction = nullptr;
    QAction* UnpayAction = nullptr;
    QAction* ToggleSideBarAction = nullptr;
    QAction* CustomizeAction = nullptr;
    QAction* PrintAction = nullptr;

    // "Pay highlighted payments to selected practitioner" and "Unpay
    // highlighted payments to practitioner".
    void PayClick();
    void UnpayClick();
    void ToggleSideBarClick();
    void CustomizeColumnsClick();
    // The practitioner's payment record: the grid as printed, headed by the
    // practitioner and the rate, with a line for the practitioner to sign.
    void PrintClick();

protected:
    // Closing commits what was edited; when that fails the message is shown
    // and the window stays.
    void done(int result) override;

private:
    void setupUi();
    QWidget* sideBar();
    void setupGrid();

    bool userLayout_ = false;  // the user's own layout of the grid was kept
};
