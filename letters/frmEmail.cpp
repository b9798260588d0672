/*
 * Runs the e-mail window: the user gathers recipients, attachments and text, then SendClick()
 * checks them, builds one message and hands it to sending_, which reports back through progress()
 * and finished(). While a message is under way, setSending() switches off the controls that change
 * the account, the recipients or the attachments, and reject() keeps the window open. finished()
 * brings the controls back and emits sent() with the error text, empty on success.
 */
#include "letters/frmEmail.h"

#include "core/main.h"
#include "letters/emailaccount.h"
#include "letters/emaillist.h"
#include "letters/frmaccountinfo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString NoRecipients = QStringLiteral("There are no recipients to email. Please check your recipient list");
const QString NoAccount = QStringLiteral("You have not set up your email account information\rPlease do so now");

}  // namespace

TfrmPatientEmail::TfrmPatientEmail(QWidget* parent) : QDialog(parent)
{
    setupUi();
    connect(&sending_, &mail::Sending::progress, this, &TfrmPatientEmail::progress);
    connect(&sending_, &mail::Sending::finished, this, &TfrmPatientEmail::finished);
}

TfrmPatientEmail::~TfrmPatientEmail() = default;

void TfrmPatientEmail::setupUi()
{
    setWindowTitle(QStringLiteral("Kestrix Emailer"));
    resize(760, 560);
    auto* toolbar = new QToolBar;
    RecipientsAction = toolbar->addAction(QStringLiteral("Recipients"), this, &TfrmPatientEmail::RecipientsClick);
    RecipientsAction->setToolTip(QStringLiteral("Review Recipient List"));
    AccountAction = toolbar->addAction(QStringLiteral("Account"), this, &TfrmPatientEmail::AccountClick);
    AccountAction->setToolTip(QStringLiteral("Your email account details"));
    SendAction = toolbar->addAction(QStringLiteral("Send"), this, &TfrmPatientEmail::SendClick);
    SendAction->setToolTip(QStringLiteral("Send email to recipient list"));

    SubjectEdit = new QLineEdit(QStringLiteral("[Enter subject here]"));
    AttachmentList = new QComboBox;
    AttachmentList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this policy Qt builds the context menu from the widget's own actions, so the
    // addAction() call below is what puts Delete Item into it.
    AttachmentList->setContextMenuPolicy(Qt::ActionsContextMenu);
    DeleteItemAction = new QAction(QStringLiteral("Delete Item"), AttachmentList);
    DeleteItemAction->setEnabled(false);
    connect(DeleteItemAction, &QAction::triggered, this, &TfrmPatientEmail::DeleteItemClick);
    AttachmentList->addAction(DeleteItemAction);
    BrowseButton = new QToolButton;
    BrowseButton->setText(QStringLiteral("..."));
    BrowseButton->setToolTip(QStringLiteral("Browse for attachments"));
    connect(BrowseButton, &QToolButton::clicked, this, &TfrmPatientEmail::BrowseClick);
    auto* attachmentRow = new QHBoxLayout;
    attachmentRow->addWidget(AttachmentList, 1);
    attachmentRow->addWidget(BrowseButton);

    MessageEdit = new QPlainTextEdit;
    if (mainform) {
        QPalette palette = MessageEdit->palette();
        palette.setColor(QPalette::Base, mainform->PrivateRowColour);
        palette.setColor(QPalette::Text, mainform->GridTextColour);
        MessageEdit->setPalette(palette);
    }
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    StatusBar1->addPermanentWidget(ProgressBar1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Subject:"), SubjectEdit);
    form->addRow(QStringLiteral("Attachment:"), attachmentRow);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Message")));
    layout->addWidget(MessageEdit, 1);
    layout->addWidget(StatusBar1);
}

// The picker writes to Recipients itself when it closes, so the dialog's result is not needed.
void TfrmPatientEmail::RecipientsClick()
{
    TfrmEmailList picker(Recipients, this);
    ui::execModal(picker);
}

void TfrmPatientEmail::AccountClick()
{
    TAccountInfo account(this);
    ui::execModal(account);
}

// True means that sending was started, not that it succeeded: the outcome arrives in finished(). A
// call while a message is under way is refused silently; the other refusals show their reason
// first.
bool TfrmPatientEmail::SendClick()
{
    if (sending_.running())
        return false;
    if (Recipients.isEmpty()) {
        ui::dialogs().warning(NoRecipients);
        return false;
    }
    EmailAccount account;
    try {
        // Sending is not resumed after the account window closes; the user has to press Send
        // again.
        if (!EmailAccount::configured()) {
            ui::dialogs().info(NoAccount);
            AccountClick();
            return false;
        }
        account = EmailAccount::read();
    } catch (const std::exception& e) {
        ui::dialogs().info(QString::fromUtf8(e.what()));
        return false;
    }
    const QString senderProblem = mail::addressProblem(account.address.trimmed());
    if (!senderProblem.isEmpty()) {
        ui::dialogs().info(QStringLiteral("Your email address in your email account details cannot be used:\r") + senderProblem);
        return false;
    }
    // A typed text that is not one address never reaches the server.
    const QString problem = recipientsProblem(Recipients);
    if (!problem.isEmpty()) {
        ui::dialogs().info(problem);
        return false;
    }
    const mail::Message message =
        composeEmail(Recipients, account.address, SubjectEdit->text(), MessageEdit->toPlainText(), Attachments());
    // Set before start(), so that a finished signal arriving at once would still find the sending
    // state to undo.
    setSending(true);
    StatusBar1->showMessage(QStringLiteral("Connecting to %1.").arg(account.server));
    sending_.start(account.mailAccount(), message);
    return true;
}

void TfrmPatientEmail::progress(qint64 sent, qint64 total)
{
    if (total > 0) {
        // The bar counts in kilobytes, so a large message stays in its range.
        ProgressBar1->setRange(0, int(std::max<qint64>(total / 1024, 1)));
        // Capping sent at total keeps the value from passing the end of the range.
        ProgressBar1->setValue(int(std::min(sent, total) / 1024));
    }
    StatusBar1->showMessage(QStringLiteral("Writing: ") + QString::number(sent));
}

void TfrmPatientEmail::finished(const QString& error)
{
    setSending(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    StatusBar1->showMessage(error.isEmpty() ? QStringLiteral("Message sent.") : QStringLiteral("Message not sent."));
    if (!error.isEmpty())
        ui::dialogs().info(error);
    // Emitted last, when the controls are usable again and the error, if there was one, has been
    // reported.
    emit sent(error);
}

// The subject and the text stay editable, as the message under way was already built from them.
// When sending ends, Delete Item comes back only if the list holds an attachment.
void TfrmPatientEmail::setSending(bool sending)
{
    for (QAction* action : {RecipientsAction, AccountAction, SendAction})
        action->setEnabled(!sending);
    BrowseButton->setEnabled(!sending);
    DeleteItemAction->setEnabled(!sending && AttachmentList->count() > 0);
    if (sending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void TfrmPatientEmail::BrowseClick()
{
    // Browsing starts in the letters folder, or in the home folder when there is no main window or
    // no letters folder is set.
    const QString start = mainform && !mainform->LettersDirectory.isEmpty() ? mainform->LettersDirectory : QDir::homePath();
    const QString path = ui::dialogs().openFile(QStringLiteral("Browse for attachments"), start);
    if (!path.isEmpty())
        addAttachment(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// Keeps the list sorted without regard to case by inserting before the first larger path. With
// a.doc and C.doc listed, B.doc passes a.doc, stops at C.doc and goes in at index 1. An equal path
// goes in after the one already there. The box then shows the first entry, not necessarily the new
// one.
void TfrmPatientEmail::addAttachment(const QString& path)
{
    int at = 0;
    while (at < AttachmentList->count() && AttachmentList->itemText(at).compare(path, Qt::CaseInsensitive) <= 0)
        ++at;
    AttachmentList->insertItem(at, path);
    AttachmentList->setCurrentIndex(0);
    DeleteItemAction->setEnabled(true);
}

void TfrmPatientEmail::DeleteItemClick()
{
    if (AttachmentList->count() == 0 || sending_.running())
        return;
    AttachmentList->removeItem(AttachmentList->currentIndex());
    // The first remaining attachment is shown next; -1 is Qt's index for no current item.
    AttachmentList->setCurrentIndex(AttachmentList->count() > 0 ? 0 : -1);
    DeleteItemAction->setEnabled(AttachmentList->count() > 0);
}

// The paths come out in the sorted order of the list, not in the order they were added.
QStringList TfrmPatientEmail::Attachments() const
{
    QStringList paths;
    for (int i = 0; i < AttachmentList->count(); ++i)
        paths << AttachmentList->itemText(i);
    return paths;
}

// QDialog calls this for Escape and, from its close event, for the window's close button;
// returning without calling the base class keeps the window open.
void TfrmPatientEmail::reject()
{
    // The exchange with the server ends (or times out) on its own; the
    // window waits for it so that its outcome is not lost.
    if (sending_.running()) {
        StatusBar1->showMessage(QStringLiteral("Please wait until the message has been sent."));
        return;
    }
    QDialog::reject();
}
