#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
namespace db {
class DateEdit;
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Kestrix Invoice Editor": the treatment lines that carry one invoice
// number, whose date, charge and description can be corrected and which can
// be deleted. The opener sets EditInvoiceNumber and shows it modally. Each
// change is saved at once on the window's own transaction. Lines of an
// invoice with money received on it are changed only after a question.
class TInvEditor : public QDialog {
    Q_OBJECT

public:
    explicit TInvEditor(QWidget* parent = nullptr);
    TInvEditor(db::Connection& connection, QWidget* parent = nullptr);
    ~TInvEditor() override;

    int EditInvoiceNumber = 0;

    db::Transaction IBTransaction1;
    db::Query lines;

    grid::DataGrid* Grid = nullptr;
    db::Navigator* Navigator = nullptr;
    db::DateEdit* DateEdit = nullptr;
    QLineEdit* ChargeEdit = nullptr;
    QLineEdit* EventEdit = nullptr;
    QPushButton* OkButton = nullptr;

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void openLines();
    // Asks once, before the first change to a paid or part-paid invoice.
    void confirmChangeOfPaidInvoice();

    bool activated_ = false;
    bool changeConfirmed_ = false;
};
