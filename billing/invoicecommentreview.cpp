/*
 * Lets one comment be edited in place over another window's list, on that window's own dataset and
 * transaction. The constructor builds the memo and buttons, setDataset() ties both to the shared
 * query, and showOver() lays the panel on the given area. After a navigator click the handler
 * commits, reads the list again and goes back to the row it was on.
 */
#include "billing/invoicecommentreview.h"

#include "platform/db/fieldbindings.h"
#include "platform/db/navigator.h"
#include "platform/db/transaction.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInvoiceCommentReview::TInvoiceCommentReview(QWidget* owner) : QFrame(owner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    DBMemo1 = new QPlainTextEdit;
    DBNavigator1 = new db::Navigator;
    using B = db::NavigatorButton;
    DBNavigator1->setVisibleButtons({B::Post, B::Cancel, B::Refresh});
    DBNavigator1->afterClick = [this](db::Navigator&, db::NavigatorButton button) { NavigatorClick(int(button)); };
    auto* close = new QPushButton(QStringLiteral("Close"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(DBNavigator1);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBMemo1, 1);
    layout->addLayout(buttons);
}

void TInvoiceCommentReview::setDataset(db::Query* comments)
{
    comments_ = comments;
    db::bindField(comments, QStringLiteral("DESCRIP"), DBMemo1);
    DBNavigator1->setDataset(comments);
}

void TInvoiceCommentReview::showOver(QWidget* area)
{
    // The area must lie inside the parent widget, because mapTo() converts only to an ancestor's
    // coordinates.
    setGeometry(QRect(area->mapTo(parentWidget(), QPoint(0, 0)), area->size()));
    raise();
    show();
}

void TInvoiceCommentReview::NavigatorClick(int)
{
    if (!comments_)
        return;
    db::Query& comments = *comments_;
    // The key is noted before the reopen, which loses the current row. With a closed or empty list
    // it stays invalid and no locate is tried.
    const QVariant noted = comments.isOpen() && !comments.isEmpty() ? comments.field(QStringLiteral("INVCOMNUM")).value()
                                                                    : QVariant();
    db::commitAndReopen(comments.transaction(), [&] {
        comments.close();
        comments.open();
        if (noted.isValid())
            comments.locate(QStringLiteral("INVCOMNUM"), {noted});
    });
}
