#pragma once

#include "billing/invoicerun.h"

#include <QFrame>

class QPushButton;
class QTreeWidget;

// The quick preview of a run's row: the uninvoiced lines the run would put
// on the account's invoice, as a tree with their total. A window of its own
// that stays on top, or docked into the run window's lower panel; it reads
// the lines when it is shown, closes on Esc or "Exit" and frees itself.
class TUninvoicedTree : public QFrame {
    Q_OBJECT

public:
    TUninvoicedTree(billing::RunKind kind, db::Transaction& runTransaction, QWidget* runWindow, QWidget* dockPanel);

    // The row previewed and the run's period.
    billing::RunAccount Account;
    QDate DateFrom, DateTo;

    QTreeWidget* TreeView1 = nullptr;
    QPushButton* DockButton = nullptr;

    // Reads the lines and builds the tree; an error leaves it empty.
    void FormActivate();
    // Into the run window's lower panel, or out again.
    void ToggleDock();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    billing::RunKind kind_;
    db::Transaction& transaction_;
    QWidget* runWindow_;
    QWidget* dockPanel_;
};

// "Patient Details": the quick preview of a private run's row.
class TInvoiceTree : public TUninvoicedTree {
    Q_OBJECT

public:
    TInvoiceTree(db::Transaction& runTransaction, QWidget* runWindow, QWidget* dockPanel);
};

// "Group Details": the quick preview of a group run's row.
class TGroupInvoiceTree : public TUninvoicedTree {
    Q_OBJECT

public:
    TGroupInvoiceTree(db::Transaction& runTransaction, QWidget* runWindow, QWidget* dockPanel);
};
