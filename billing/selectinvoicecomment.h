#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>
#include <QString>

class CommentPanels;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
namespace db {
class Navigator;
}

// "Invoice Comment selection": picks the comment of an invoice from the
// practice's invoice comments, which it also edits. The opener sets
// CurrentComment, shows it modally and reads SelectedComment and
// SelectedCommentText (0 and empty when nothing was picked).
class TSelectInvoiceComment : public QDialog {
    Q_OBJECT

public:
    explicit TSelectInvoiceComment(QWidget* parent = nullptr);
    TSelectInvoiceComment(db::Connection& connection, QWidget* parent = nullptr);
    ~TSelectInvoiceComment() override;

    int CurrentComment = 0;
    int SelectedComment = 0;
    QString SelectedCommentText;

    db::Transaction IBTransaction1;
    db::Query comments;  // INVCOM by short description

    QLabel* CurrentLabel = nullptr;
    CommentPanels* CommentList = nullptr;
    QLineEdit* ShortDescription = nullptr;
    QPlainTextEdit* CommentText = nullptr;
    db::Navigator* Navigator = nullptr;

    // Whether a comment has been picked since the window opened.
    bool selectionMade() const { return selectionMade_; }

    // The list as the window opens: on the invoice's comment.
    void FormActivate();
    // The list after a commit: back on the comment picked, if any.
    void ReopenComments();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setupUi();
    void openComments();
    void markSelection();

    bool selectionMade_ = false;
    int selectedNumber_ = 0;
    bool positioning_ = false;  // the window, not the user, is moving the list
    bool activated_ = false;
};
