/*
 * Edits the invoice comments kept in INVCOM: the panels, the memo and the navigator all work on
 * the one comments query, so moving in one moves the others. The first show event opens the query.
 * Delete and Post on the navigator commit at once and open the list again, while closing the
 * window cancels an edit still in progress and commits the transaction if it is active.
 */
#include "billing/invoicecommenteditor.h"

#include "billing/commentpanels.h"
#include "core/datamod.h"
#include "core/main.h"
#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/updatesql.h"
#include "platform/ui/dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmInvoiceCommentEditor::TfrmInvoiceCommentEditor(QWidget* parent)
    : TfrmInvoiceCommentEditor(DataModule2->IBDatabase1, parent)
{
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Add_Invoice_Comments.htm"));
}

// Builds the whole window from a given connection. The other constructor passes in the main
// database and then adds the help page.
TfrmInvoiceCommentEditor::TfrmInvoiceCommentEditor(db::Connection& connection, QWidget* parent)
    : QDialog(parent), IBTransaction1(connection), comments(connection, &IBTransaction1)
{
    comments.setSQL(QStringLiteral("select * from INVCOM"));
    // Only the text is written; the number comes from the database.
    db::applyUpdateSql(comments, db::updateSqlFor(QStringLiteral("INVCOM"), QStringLiteral("INVCOMNUM"),
                                                  {QStringLiteral("DESCRIP")}, {QStringLiteral("DESCRIP")}));
    comments.setKeepRowKey(QStringLiteral("INVCOMNUM"));
    setupUi();
}

TfrmInvoiceCommentEditor::~TfrmInvoiceCommentEditor() = default;

void TfrmInvoiceCommentEditor::setupUi()
{
    setWindowTitle(QStringLiteral("Invoice Comments Editor"));
    CommentList = new CommentPanels(comments, 6, Qt::green);
    CommentList->setMinimumSize(340, 360);
    DBMemo1 = new QPlainTextEdit;
    db::bindField(&comments, QStringLiteral("DESCRIP"), DBMemo1);
    DBNavigator1 = new db::Navigator;
    DBNavigator1->setDataset(&comments);
    // The other buttons commit nothing, so moving about or cancelling leaves the transaction open.
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton button) {
        if (button == db::NavigatorButton::Delete || button == db::NavigatorButton::Post)
            SaveAndReopen();
    };
    auto* text = new QVBoxLayout;
    text->addWidget(new QLabel(QStringLiteral("Comment")));
    text->addWidget(DBMemo1, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(CommentList, 1);
    body->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(DBNavigator1);
    resize(720, 520);
}

void TfrmInvoiceCommentEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Showing the window again must not open the query a second time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmInvoiceCommentEditor::FormShow()
{
    try {
        // No beforeOpen handler is set on this query, so each place that opens it starts the
        // transaction first.
        IBTransaction1.ensureStarted();
        comments.open();
    } catch (const std::exception& e) {
        ui::dialogs().info(db::errorText(e));
    }
}

void TfrmInvoiceCommentEditor::SaveAndReopen()
{
    // The reopening step starts a transaction again, since the commit ends the one the list was
    // read in.
    db::commitAndReopen(IBTransaction1, [this] {
        IBTransaction1.ensureStarted();
        comments.open();
    });
}

void TfrmInvoiceCommentEditor::done(int result)
{
    // What was posted is kept; an edit not posted is dropped by the user's closing.
    if (comments.state() != db::DatasetState::Browse && comments.isOpen())
        comments.cancel();
    // This comes after the cancel, so an unfinished edit has no part in the commit. If the commit
    // fails, the error is shown and the window still closes.
    if (IBTransaction1.active()) {
        try {
            IBTransaction1.commit();
        } catch (const std::exception& e) {
            ui::dialogs().info(db::errorText(e));
        }
    }
    QDialog::done(result);
}
