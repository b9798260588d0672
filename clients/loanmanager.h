#pragma once

#include "clients/loanstock.h"
#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QTimer>

class QLabel;
class QPushButton;
class QToolButton;

namespace db {
class Navigator;
}
namespace grid {
class DataGrid;
}

// "Kestrix Loan Manager": every loan of the practice, new loans for the
// client of `LoanAccount` from the items in stock, and returns, with the
// items' stock kept in step. Each post or delete is committed with its
// stock change as soon as the user's action is over; a refusal rolls both
// back.
class TLoanMan : public QDialog {
    Q_OBJECT

public:
    explicit TLoanMan(QWidget* parent = nullptr);
    ~TLoanMan() override;

    int LoanAccount = 0;

    db::Transaction IBTransaction1;
    db::Query patients;  // the loans, with the clients' names
    db::Query loans;     // the items
    LoanStock stock;

    QLabel* AccountLabel = nullptr;
    QPushButton* EditItemsButton = nullptr;
    QToolButton* PrintLoansButton = nullptr;
    QToolButton* PrintItemsButton = nullptr;
    db::Navigator* DBNavigator1 = nullptr;
    grid::DataGrid* LoansGrid = nullptr;
    grid::DataGrid* ItemsGrid = nullptr;

    // Opens both grids; a failure is shown.
    void OpenGrids();
    // "Edit treatments and items".
    void EditItemsClick();
    // Whether a commit or rollback waits for the user's action to end.
    bool SavePending() const { return saveTimer_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    // Closing: a loan being edited is posted and what waits committed; the
    // current client is read again (its count of loaned items).
    void done(int result) override;

private:
    void setupQueries();
    void setupUi();
    void beforePost(db::Query& q);
    void moveStock(db::Query& q, bool newLoan, const QVariant& item);
    void checkDates(db::Query& q);
    // After the user's action: commit (or roll back) and reopen both grids.
    void finish(bool commit);
    void finishNow();
    void reopenGrids();

    QTimer saveTimer_;
    bool commitPending_ = true;
};

// Opens the loan manager for the current client; says so when there is none.
void LendAnItem();
