#pragma once

#include <QFrame>
#include <QPointer>

class QPlainTextEdit;
namespace db {
class Navigator;
class Query;
}

// Edits the current invoice comment of another window's comment list: a
// borderless panel placed over that window's comment grid, with the text,
// Post, Cancel and Refresh, and "Close". Each button's work is saved at once
// and the list comes back on the same comment. It frees itself when closed.
class TInvoiceCommentReview : public QFrame {
    Q_OBJECT

public:
    explicit TInvoiceCommentReview(QWidget* owner);

    // The owner's list of INVCOM rows, on the owner's transaction.
    void setDataset(db::Query* comments);
    // Covers `area` (the owner's comment grid) and shows itself.
    void showOver(QWidget* area);

    QPlainTextEdit* DBMemo1 = nullptr;
    db::Navigator* DBNavigator1 = nullptr;

    // After a navigator button: commit and return to the comment.
    void NavigatorClick(int button);

private:
    QPointer<db::Query> comments_;
};
