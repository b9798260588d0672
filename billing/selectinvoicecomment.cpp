/*
 * Lets the user pick one row of INVCOM, and edit those rows, and hands the pick back in
 * SelectedComment and SelectedCommentText. The list, the two edit fields and the navigator share
 * one query on the dialog's own transaction, so they work on the same row. The first showing reads
 * the list and places it on CurrentComment; a post or delete commits and reads it again. Moves
 * made by the code run under positioning_, so that they are not taken for the user's pick. Closing
 * settles the result from the current row.
 */
#include "billing/selectinvoicecomment.h"

#include "billing/commentpanels.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTimer>
#include <QVBoxLayout>

TSelectInvoiceComment::TSelectInvoiceComment(QWidget* parent)
    : TSelectInvoiceComment(DataModule2->IBDatabase1, parent)
{
}

TSelectInvoiceComment::TSelectInvoiceComment(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), comments(connection, &IBTransaction1)
{
    comments.setSQL(QStringLiteral("select * from INVCOM order by line"));
    db::applyUpdateSql(comments, db::updateSqlFor(QStringLiteral("INVCOM"), QStringLiteral("INVCOMNUM"),
                                                  {QStringLiteral("LINE"), QStringLiteral("DESCRIP")},
                                                  {QStringLiteral("LINE"), QStringLiteral("DESCRIP")}));
    // The commit in ReopenComments ends the transaction, so every open first makes sure that one
    // is running.
    comments.beforeOpen = [this](db::Query&) { IBTransaction1.ensureStarted(); };
    // A row change counts as a pick only when the user causes it: FormActivate and ReopenComments
    // raise positioning_ while they place the list, and the query's own reopening is left out too.
    connect(&comments, &db::Query::currentRowChanged, this, [this] {
        if (!positioning_ && !comments.isReopening())
            markSelection();
    });
    setupUi();
}

TSelectInvoiceComment::~TSelectInvoiceComment() = default;

void TSelectInvoiceComment::setupUi()
{
    setWindowTitle(QStringLiteral("Invoice Comment selection"));
    auto* heading = new QLabel(QStringLiteral("Please select an invoice comment for the currently selected invoice"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    CurrentLabel = new QLabel;
    CommentList = new CommentPanels(comments, 5, Qt::cyan);
    CommentList->setMinimumSize(380, 320);
    // Covers a pick of the row the list already stands on: with comment 4 current, choosing 4
    // moves no row, so currentRowChanged alone would not record it.
    CommentList->onPicked = [this] { markSelection(); };
    ShortDescription = new QLineEdit;
    db::bindField(&comments, QStringLiteral("LINE"), ShortDescription);
    CommentText = new QPlainTextEdit;
    db::bindField(&comments, QStringLiteral("DESCRIP"), CommentText);
    Navigator = new db::Navigator;
    Navigator->setDataset(&comments);
    Navigator->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Delete || button == db::NavigatorButton::Post)
            ReopenComments();
    };

    auto* editor = new QFormLayout;
    editor->addRow(QStringLiteral("Short description"), ShortDescription);
    editor->addRow(QStringLiteral("Comment"), CommentText);
    auto* body = new QHBoxLayout;
    body->addWidget(CommentList, 3);
    body->addLayout(editor, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(CurrentLabel);
    layout->addLayout(body, 1);
    layout->addWidget(Navigator);
    layout->addWidget(new QLabel(QStringLiteral("If you add a comment here, please re-select the comment after saving.")));
    resize(760, 560);
}

void TSelectInvoiceComment::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!activated_) {
        activated_ = true;
        // Once the window stands on the screen: its messages come over it.
        QTimer::singleShot(0, this, &TSelectInvoiceComment::FormActivate);
    }
}

void TSelectInvoiceComment::FormActivate()
{
    CurrentLabel->setText(CurrentComment == 0
                              ? QStringLiteral("This invoice does not have an invoice comment")
                              : QStringLiteral("Currently selected comment is number ") + QString::number(CurrentComment));
    // Restored when the method ends, even after an exception, so landing on the invoice's comment
    // leaves selectionMade_ as it was.
    QScopedValueRollback<bool> moving(positioning_, true);
    try {
        comments.close();
        comments.open();
        if (!comments.locate(QStringLiteral("INVCOMNUM"), {CurrentComment}))
            ui::dialogs().info(QStringLiteral("This invoice does not have a comment. Please select the comment you wish to use."));
    } catch (const std::exception& e) {
        ui::dialogs().message(db::errorText(e));
    }
}

// Closing the query loses its row, so the picked number is kept in selectedNumber_ and looked up
// again afterwards. Without a pick nothing is looked up and no message appears.
void TSelectInvoiceComment::ReopenComments()
{
    db::commitAndReopen(IBTransaction1, [this] {
        QScopedValueRollback<bool> moving(positioning_, true);
        comments.close();
        comments.open();
        if (selectionMade_ && !comments.locate(QStringLiteral("INVCOMNUM"), {selectedNumber_}))
            ui::dialogs().info(QStringLiteral("Current comment not found"));
    });
}

void TSelectInvoiceComment::markSelection()
{
    // A row still being inserted is not taken as a pick; it has to be chosen again once it is
    // posted.
    if (!comments.isOpen() || comments.isEmpty() || comments.state() == db::DatasetState::Insert)
        return;
    selectionMade_ = true;
    selectedNumber_ = comments.field(QStringLiteral("INVCOMNUM")).value().toInt();
}

void TSelectInvoiceComment::FormClose()
{
    // Only a row at rest gives a result: with comment 7 picked but an unposted change on it, the
    // opener gets 0 and an empty text.
    const bool onComment = comments.isOpen() && !comments.isEmpty() && comments.state() == db::DatasetState::Browse;
    if (selectionMade_ && onComment) {
        SelectedComment = comments.field(QStringLiteral("INVCOMNUM")).value().toInt();
        SelectedCommentText = comments.field(QStringLiteral("DESCRIP")).asString();
    } else {
        SelectedComment = 0;
        SelectedCommentText.clear();
    }
    comments.close();
}

void TSelectInvoiceComment::done(int result)
{
    // Must come before the base call, so that the result is settled before the modal loop ends and
    // the opener reads it. Accepting, rejecting and closing the window all pass through here.
    FormClose();
    QDialog::done(result);
}
