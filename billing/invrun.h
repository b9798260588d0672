#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class CommentPanels;
class QDateEdit;
class QPushButton;
class QRadioButton;

// "Invoice Run": the small wizard that chooses a run's period, its clients
// (private and health-company, or groups), the comment the invoices carry
// and where they print, then shows the selection in a run window.
class TInvRun : public QDialog {
    Q_OBJECT

public:
    explicit TInvRun(QWidget* parent = nullptr);
    ~TInvRun() override;

    db::Transaction IBTransaction1;
    db::Query InvoicesToPrint;  // the private run's selection
    db::Query GroupQuery;       // the group run's selection
    db::Query comments;         // the invoice comments

    QDateEdit* DateFrom = nullptr;
    QDateEdit* DateTo = nullptr;
    QRadioButton* PrivateClients = nullptr;
    QRadioButton* GroupClients = nullptr;
    CommentPanels* CommentList = nullptr;
    QPushButton* EditComment = nullptr;
    QRadioButton* ToScreen = nullptr;
    QRadioButton* ToPrinter = nullptr;
    QPushButton* DisplaySelections = nullptr;

    // The comment the invoices will carry (0: none).
    int RunComment();
    // "Display my selections": selects, then shows the run window.
    void DisplaySelectionsClick();
    // "Edit invoice comment": the comment editor over the list.
    void EditCommentClick();

private:
    void setupUi();
    void openComments();
};
