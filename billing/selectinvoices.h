#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"
#include "platform/report/output.h"

#include <QDialog>

class QCheckBox;
namespace grid {
class DataGrid;
}

// "Selectable Invoice Summary": the invoices of the current client's
// account, of which the chosen ones are previewed or printed as a summary.
class TInvoiceSummary : public QDialog {
    Q_OBJECT

public:
    explicit TInvoiceSummary(QWidget* parent = nullptr);
    ~TInvoiceSummary() override;

    int SummaryAccount = 0;

    db::Transaction IBTransaction1;
    db::Query IBQuery1;  // the account's invoices

    grid::DataGrid* InvoiceGrid = nullptr;
    QCheckBox* SelectAll = nullptr;

    void FormActivate();
    // "Preview" and "Print": the summary of the selected invoices; with none
    // selected the user is asked to choose some.
    void ShowSummary(report::Destination destination);
    // The invoices chosen, in the list's order.
    QList<int> SummaryInvoiceList() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void showColumns();
};
