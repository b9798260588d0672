#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QFrame>

class QTreeWidget;

// "Patient Details": the account a reminder goes to (the client, group or
// contract with its address) and the treatments of the invoice, as a tree.
// A window of its own that stays on top; it reads when shown and again on
// "Refresh", closes on Esc or "Exit" and frees itself.
class TInvRunPatTree : public QFrame {
    Q_OBJECT

public:
    explicit TInvRunPatTree(QWidget* owner);

    int TreeAccount = 0;
    int TreeInvoice = 0;
    bool TreeIsGroup = false;
    bool TreeIsContract = false;

    db::Transaction IBTransaction1;
    db::Query treatments;

    QTreeWidget* TreeView1 = nullptr;

    // Reads the account and the invoice's treatments and builds the tree;
    // an error is shown and leaves it as far as it got.
    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
