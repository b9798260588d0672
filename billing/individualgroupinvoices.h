#pragma once

#include "billing/invoicerun.h"

#include <QDialog>

class QLabel;
class QPushButton;
namespace grid {
class DataGrid;
}

// "Group Individual Invoicing": one group invoice per selected member of a
// group, each holding that member's uninvoiced group treatments up to a
// date, printed as it is made.
class TfrmIndividualGroupInvoices : public QDialog {
    Q_OBJECT

public:
    explicit TfrmIndividualGroupInvoices(QWidget* parent = nullptr);
    ~TfrmIndividualGroupInvoices() override;

    int IndividualGroup = 0;  // the group's ACCNUMBER
    QDate IndividualUpTo;

    db::Transaction IBTransaction1;
    db::Query members;
    billing::MemberInvoicing invoicing;

    grid::DataGrid* MembersGrid = nullptr;
    QPushButton* InvoiceAndPrint = nullptr;

    // Lists the members to invoice; with none, says so and closes.
    void FormActivate();
    // "Invoice and Print": the selected members' invoices.
    void InvoiceAndPrintClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void openMembers();
    // The members selected (the current one when none is), with their names.
    std::vector<billing::RunAccount> selectedMembers();
    bool activated_ = false;
};
