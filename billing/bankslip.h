#pragma once

#include "billing/payinginslips.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QDateEdit;
class QPushButton;
class QToolButton;
namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

namespace billing {

// The payments received that are not paid in yet.
extern const QString UnbankedPaymentsSql;

// "Bank Paying In Slips": the practice's bank accounts, its paying-in slips
// and the payments received that are not paid in yet, gathered onto a new
// slip and printed. Every list is on the window's one transaction.
class TBankslipForm : public QDialog {
    Q_OBJECT

public:
    explicit TBankslipForm(QWidget* parent = nullptr);
    ~TBankslipForm() override;

    db::Transaction IBTransaction1;
    db::Query banks;
    db::Query slips;
    db::Query payments;  // not paid in yet
    PayingIn payingIn{IBTransaction1};

    QPushButton* ExitButton = nullptr;
    grid::DataGrid* BankGrid = nullptr;
    db::Navigator* BankNavigator = nullptr;
    QToolButton* TagButton = nullptr;  // "Tag bank to bank slip"
    grid::DataGrid* SlipGrid = nullptr;
    db::Navigator* SlipNavigator = nullptr;
    QToolButton* PreviewButton = nullptr;
    QToolButton* PrintButton = nullptr;
    QDateEdit* NewSlipDate = nullptr;  // "New Bankslip Date"
    QPushButton* CreateButton = nullptr;  // enabled while payments are selected
    grid::DataGrid* PaymentGrid = nullptr;
    db::Navigator* PaymentNavigator = nullptr;

    // A new slip of the current bank with the selected payments.
    void CreateSlipClick();
    // The current slip put on the current bank.
    void TagBankClick();
    void PreviewClick();
    void PrintClick();

protected:
    // Closing: the payments' "Picked" marks cleared and everything committed;
    // when that fails the message is shown and the window stays.
    void done(int result) override;

private:
    void setupQueries();
    void setupUi();
    void openLists();
    void afterCommit();
    void showSlip(bool preview);
    void deleteBank();
    void deleteSlip();
    void updateCreateButton();
    int currentBank() const;
};

}  // namespace billing
