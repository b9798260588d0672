/*
 * Previews the uninvoiced lines of one account as a tree with their total. The caller creates one
 * of the two subclasses, fills in Account, DateFrom and DateTo, and shows it; the first show event
 * makes FormActivate read the lines through the run's own transaction. ToggleDock moves the same
 * widget between a floating tool window and the run window's panel without reading again. The
 * subclasses differ in run kind and title alone.
 */
#include "billing/invoicetree.h"

#include "platform/money.h"
#include "platform/ui/dates.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The transaction and both widgets are borrowed and must outlive the preview.
TUninvoicedTree::TUninvoicedTree(billing::RunKind kind, db::Transaction& runTransaction, QWidget* runWindow,
                                 QWidget* dockPanel)
    : QFrame(runWindow, Qt::Tool | Qt::WindowStaysOnTopHint),
      kind_(kind),
      transaction_(runTransaction),
      runWindow_(runWindow),
      dockPanel_(dockPanel)
{
    // Closing deletes the object, so it must be created with new, and a pointer kept to it is
    // stale after "Exit" or Esc.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 360);
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    DockButton = new QPushButton(QStringLiteral("Dock"));
    connect(DockButton, &QPushButton::clicked, this, &TUninvoicedTree::ToggleDock);
    auto* exit = new QPushButton(QStringLiteral("Exit"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DockButton);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
}

void TUninvoicedTree::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    // Docking hides and shows the widget again, and the empty test keeps that from reading the
    // lines twice. After a failed read the tree is still empty, so the next show tries again.
    if (TreeView1->topLevelItemCount() == 0)
        FormActivate();
}

void TUninvoicedTree::keyPressEvent(QKeyEvent* event)
{
    // QFrame gives Esc no meaning of its own, unlike QDialog, so it is handled here.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QFrame::keyPressEvent(event);
}

void TUninvoicedTree::FormActivate()
{
    TreeView1->clear();
    std::vector<billing::UninvoicedLine> lines;
    try {
        lines = billing::uninvoicedLines(transaction_, kind_, Account, DateFrom, DateTo);
        // The lines are already in memory, so the tree is built after the transaction has ended.
        // The transaction is the run's, so this ends it there as well.
        transaction_.commit();
    } catch (const std::exception&) {
        if (transaction_.active())
            transaction_.rollback();
        return;  // an error leaves the tree empty
    }
    // The root is added even when there are no lines; the tree then shows a zero total and counts
    // as filled for showEvent.
    auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("Uninvoiced Treatments for ") + Account.name});
    Money total;
    for (const billing::UninvoicedLine& line : lines) {
        QStringList parts;
        // Group members are named ahead of the date; skipping an empty name avoids a leading
        // blank.
        if (!line.member.isEmpty())
            parts << line.member;
        parts << ui::formatDate(line.date) << line.line << line.charge.toString();
        new QTreeWidgetItem(root, {parts.join(QLatin1Char(' '))});
        total += line.charge;
    }
    new QTreeWidgetItem(root, {QStringLiteral("Invoice Total ") + total.toString()});
    TreeView1->expandAll();
}

void TUninvoicedTree::ToggleDock()
{
    // The parent itself records the state, so there is no separate flag to keep in step.
    const bool docked = parentWidget() == dockPanel_;
    if (docked) {
        setParent(runWindow_, Qt::Tool | Qt::WindowStaysOnTopHint);
        DockButton->setText(QStringLiteral("Dock"));
    } else {
        setParent(dockPanel_, Qt::Widget);
        // The panel must already have a layout. Going back to the run window needs no matching
        // removal, as Qt takes a reparented widget out of its old layout.
        dockPanel_->layout()->addWidget(this);
        dockPanel_->show();
        DockButton->setText(QStringLiteral("Float"));
    }
    // setParent hides the widget in both directions, so it has to be shown again.
    show();
}

TInvoiceTree::TInvoiceTree(db::Transaction& runTransaction, QWidget* runWindow, QWidget* dockPanel)
    : TUninvoicedTree(billing::RunKind::Private, runTransaction, runWindow, dockPanel)
{
    setWindowTitle(QStringLiteral("Patient Details"));
}

TGroupInvoiceTree::TGroupInvoiceTree(db::Transaction& runTransaction, QWidget* runWindow, QWidget* dockPanel)
    : TUninvoicedTree(billing::RunKind::Group, runTransaction, runWindow, dockPanel)
{
    setWindowTitle(QStringLiteral("Group Details"));
}
