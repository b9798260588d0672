#pragma once

#include "platform/db/query.h"
#include "platform/db/transaction.h"

#include <QDialog>

class CommentPanels;
class QPlainTextEdit;
namespace db {
class Navigator;
}

// "Invoice Comments Editor": the practice's invoice comments as panels
// beside the text of the current one, which is edited there. Each Post and
// Delete is saved at once.
class TfrmInvoiceCommentEditor : public QDialog {
    Q_OBJECT

public:
    explicit TfrmInvoiceCommentEditor(QWidget* parent = nullptr);
    TfrmInvoiceCommentEditor(db::Connection& connection, QWidget* parent = nullptr);
    ~TfrmInvoiceCommentEditor() override;

    db::Transaction IBTransaction1;
    db::Query comments;

    CommentPanels* CommentList = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    db::Navigator* DBNavigator1 = nullptr;

    void FormShow();
    // After the navigator's Delete or Post: commit and read the list again.
    void SaveAndReopen();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void setupUi();
    bool shown_ = false;
};
