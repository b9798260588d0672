/*
 * Shows the account and the treatments of one invoice in a small tree window. The owner sets the
 * Tree fields before showing it, since the show event runs FormActivate, which reads them; the
 * Refresh button runs the same method again. Each run empties the tree, reads through the window's
 * own transaction and ends that transaction, so nothing stays open between reads.
 */
#include "billing/patienttreeinvrun.h"

#include "billing/debts.h"
#include "billing/documentform.h"
#include "core/datamod.h"
#include "platform/money.h"
#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TInvRunPatTree::TInvRunPatTree(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      IBTransaction1(DataModule2->IBDatabase1),
      treatments(DataModule2->IBDatabase1, &IBTransaction1)
{
    // Closing deletes the window, so it must be created with new and its pointer dropped once it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Patient Details"));
    resize(420, 360);
    treatments.setSQL(QStringLiteral("select * from pattreat where invnumber = :invoice order by dat_"));
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    auto* exit = new QPushButton(QStringLiteral("Exit"));
    exit->setToolTip(QStringLiteral("Exit"));
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &TInvRunPatTree::FormActivate);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(refresh);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TreeView1, 1);
    layout->addLayout(buttons);
}

void TInvRunPatTree::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
    FormActivate();
}

void TInvRunPatTree::keyPressEvent(QKeyEvent* event)
{
    // A QFrame has no Esc handling of its own, unlike a QDialog, so the key is caught here.
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QFrame::keyPressEvent(event);
}

void TInvRunPatTree::FormActivate()
{
    using billing::InvoiceKind;
    TreeView1->clear();
    // The contract flag is tested first and wins if both flags are set; with neither set the
    // account is read as a private client.
    const InvoiceKind kind = TreeIsContract ? InvoiceKind::Contract : TreeIsGroup ? InvoiceKind::Group : InvoiceKind::Private;
    try {
        const report::Row account = billing::readAccount(IBTransaction1, kind, TreeAccount);
        QString name;
        if (!account.valid())
            name = billing::accountGoneText(TreeAccount);
        else if (kind == InvoiceKind::Private)
            name = billing::presentWords(account, {"FIRST", "SURNAME"});
        else
            name = account.text(QStringLiteral("NAME"));
        auto* top = new QTreeWidgetItem(TreeView1, {name});
        for (const QString& line : billing::presentLines(account, {"ADD1", "ADD2", "ADD3", "ADD4", "POSTCODE"}))
            new QTreeWidgetItem(top, {line});

        // This heading is added before the query runs, so an invoice without treatments still
        // shows it, with nothing beneath.
        auto* lines = new QTreeWidgetItem(TreeView1, {QStringLiteral("Treatments")});
        // On a refresh the query may still be open from the last read, and it has to run again
        // with the current invoice number.
        treatments.close();
        treatments.setParam(QStringLiteral("invoice"), TreeInvoice);
        treatments.open();
        for (treatments.first(); !treatments.eof(); treatments.next()) {
            new QTreeWidgetItem(
                lines, {ui::formatDate(treatments.field(QStringLiteral("DAT_")).asDate()) + QLatin1Char(' ') +
                        treatments.field(QStringLiteral("LINE")).asString() + QLatin1Char(' ') +
                        Money::fromVariant(treatments.field(QStringLiteral("CHARGE")).value()).toString()});
        }
        // Ending the transaction here lets the next refresh read in a new one and pick up what
        // other stations have committed since.
        IBTransaction1.commit();
    } catch (const std::exception& e) {
        // The error may have come before the transaction started, so it is rolled back only if it
        // is active.
        if (IBTransaction1.active())
            IBTransaction1.rollback();
        ui::dialogs().warning(db::errorText(e));
    }
    // This runs after an error too, so the part of the tree that was built is shown opened out.
    TreeView1->expandAll();
}
