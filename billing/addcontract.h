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
    // Reads the contracts again, as they stand in the database now (a
    // contract being edited keeps its edit).
    void readContracts();
    // True unless the contract has an invoice for this month already and the
    // user, asked, does not want another.
    bool billAgain(const billing::ContractToBill& contract);
    // "Invoice And Print All"'s contracts, read again; those the user chose
    // not to bill again this month are marked as not included.
    std::vector<billing::ContractToBill> contractsToBill();
    void printInvoice(int invoice, int contract);
};
