#pragma once

#include "platform/mail/sending.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QToolButton;

// "Kestrix Emailer": one message with attached files to a recipient list.
// The first recipient is named in the message, every other one gets a
// blind copy. Sending runs off the window's thread, the status bar and the
// progress bar following it; the message stays for another try or another
// list.
class TfrmPatientEmail : public QDialog {
    Q_OBJECT

public:
    explicit TfrmPatientEmail(QWidget* parent = nullptr);
    ~TfrmPatientEmail() override;

    // The recipients, in order; the picker edits them.
    QStringList Recipients;

    QAction* RecipientsAction = nullptr;  // "Review Recipient List"
    QAction* AccountAction = nullptr;     // "Your email account details"
    QAction* SendAction = nullptr;        // "Send email to recipient list"
    QLineEdit* SubjectEdit = nullptr;
    QComboBox* AttachmentList = nullptr;  // sorted paths
    QToolButton* BrowseButton = nullptr;  // "..."
    QAction* DeleteItemAction = nullptr;  // "Delete Item" of the attachment list's menu
    QPlainTextEdit* MessageEdit = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

    void RecipientsClick();
    void AccountClick();
    // Starts sending; false when nothing was started (the reason shown).
    bool SendClick();
    void BrowseClick();
    void DeleteItemClick();
    QStringList Attachments() const;
    bool Sending() const { return sending_.running(); }

    void reject() override;

signals:
    // The exchange with the server has ended (empty error: the message went).
    void sent(const QString& error);

private:
    void setupUi();
    void addAttachment(const QString& path);
    void progress(qint64 sent, qint64 total);
    void finished(const QString& error);
    void setSending(bool sending);

    mail::Sending sending_;
};
