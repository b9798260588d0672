#pragma once

#include "billing/contractbilling.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
namespace db {
class DateEdit;
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Kestrix Contracts Manager": edits the contract accounts and raises their
// monthly invoices, for every contract marked for billing or for the
// selected one. The contracts are the second data module's list.
class TfrmAddContract : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAddContract(QWidget* parent = nullptr);
    ~TfrmAddContract() override;

    billing::ContractBilling billing;

    db::DateEdit* InvoiceUpTo = nullptr;  // "Invoice up to"
    db::Navigator* Navigator = nullptr;
    QPushButton* InvoiceAll = nullptr;       // "Invoice And Print All"
    QPushButton* InvoiceSelected = nullptr;  // "Invoice Selected"
    QPushButton* ContractAccounts = nullptr; // "Contract accounts"
    QLineEdit* BillAmount = nullptr;
    QCheckBox* IncludeInBilling = nullptr;
    grid::DataGrid* ContractsGrid = nullptr;

    void InvoiceAllClick();
    void InvoiceSelectedClick();
    void ContractAccountsClick();
    // "Invoice up to" changed: kept as the practice's contract date.
    void InvoiceUpToChange(const QDate& date);

private:
    void setupUi();
    // False (after saying so) while "Invoice up to" is empty.
    bool dateGiven();
    // Posts a contract being edited; false when it is refused.
    bool contractSaved();
    billing::ContractToBill currentContract() const;
    void printInvoice(int invoice, int contract);
};
