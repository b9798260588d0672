#pragma once

#include "billing/debts.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/document.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <vector>

class QPushButton;
namespace grid {
class DataGrid;
}

namespace billing {

// An invoice to print again, and the account it bills.
struct ReprintInvoice {
    int invoice = 0;
    int account = 0;
    InvoiceKind kind = InvoiceKind::Private;
    bool accountFound = true;
};

// The invoice on the current row of a list that has its INVNUMBER,
// ACCNUMBER, flags and ACCOUNTFOUND (1 while its account is there).
ReprintInvoice currentInvoiceOf(const db::Query& list);

// The invoice laid out in its own document: a client's invoice (private or
// health-company), a group's or a contract's, each addressed to the
// account in that account's number space.
report::Document invoiceDocument(const ReprintInvoice& invoice, db::Connection& connection);

// Prints the invoices on the printer in order, until one fails or
// `cancelled` answers true (asked before each); an invoice whose account
// was deleted since is passed over.
PrintOutcome reprint(const std::vector<ReprintInvoice>& invoices, db::Connection& connection,
                     const std::function<bool()>& cancelled = {});

}  // namespace billing

// "Invoices for re-printing": the invoices of a range of dates (written-off
// ones left out), printed again, all or the selected ones, each through its
// own document. "Cancel Run" stops a "Reprint All" before the next invoice.
class TfrmReprintInvoices : public QDialog {
    Q_OBJECT

public:
    explicit TfrmReprintInvoices(QWidget* parent = nullptr);
    ~TfrmReprintInvoices() override;

    QDate ReprintFrom, ReprintTo;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;  // the invoices of the range

    grid::DataGrid* InvoiceGrid = nullptr;
    QPushButton* CancelRun = nullptr;

    // Reads the range's invoices.
    void FormActivate();
    void ReprintAllClick();
    void ReprintSelectedClick();
    void CancelRunClick() { cancelled_ = true; }

    const billing::PrintOutcome& lastOutcome() const { return outcome_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setupUi();
    void showColumns();
    void print(const std::vector<billing::ReprintInvoice>& invoices, bool cancellable);

    bool cancelled_ = false;
    billing::PrintOutcome outcome_;
};
