/*
 * Builds the dialog that sends one typed message as a single UDP datagram to the computer picked
 * in the list. The constructor fills the list once from GetLanInfo1, and memoChanged keeps the
 * text within the length limit and enables Send while there is some. SendClick resolves the chosen
 * name to an address, encodes what MessageText returns and clears the memo only after the datagram
 * has been handed over.
 */
#include "diary/messenger.h"

#include "core/main.h"
#include "diary/diarynet.h"
#include "platform/net/datagrams.h"
#include "platform/net/sockets.h"
#include "platform/ui/dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QUdpSocket>
#include <QVBoxLayout>

TfrmMessenger::TfrmMessenger(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMessenger"));
    setWindowTitle(QStringLiteral("Kestrix Messaging Centre"));
    ComputerList = new QListWidget;
    ComputerList->setObjectName(QStringLiteral("ComputerList"));
    MessageMemo = new QPlainTextEdit;
    MessageMemo->setObjectName(QStringLiteral("MessageMemo"));
    SendButton = new QPushButton(QStringLiteral("Send"));
    // The memo starts empty; memoChanged enables the button with the first character.
    SendButton->setEnabled(false);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Computers on LAN")));
    left->addWidget(ComputerList);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Message to send")));
    right->addWidget(MessageMemo);
    right->addWidget(SendButton, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 2);
    resize(560, 320);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(MessageMemo, &QPlainTextEdit::textChanged, this, &TfrmMessenger::memoChanged);
    connect(SendButton, &QPushButton::clicked, this, &TfrmMessenger::SendClick);

    // A socket of its own, only to send from.
    socket_ = new QUdpSocket(this);
    // The names must be refreshed before they are copied into the list. The list is not refreshed
    // again while the dialog is open.
    GetLanInfo1.RefreshNames();
    ComputerList->addItems(GetLanInfo1.ComputerNames);
    if (mainform && mainform->HelpRouter1)
        mainform->HelpRouter1->attach(this, QStringLiteral("Diary_Messages.htm"));
}

TfrmMessenger::~TfrmMessenger() { socket_->close(); }

void TfrmMessenger::memoChanged()
{
    const QString text = MessageMemo->toPlainText();
    if (text.size() > net::MessengerTextLength) {
        // Without the blocker, replacing the text would call this slot again from inside itself.
        const QSignalBlocker quiet(MessageMemo);
        MessageMemo->setPlainText(text.left(net::MessengerTextLength));
        // Setting the text puts the cursor at the start, so typing would go on there.
        MessageMemo->moveCursor(QTextCursor::End);
    }
    // Reads the memo again, as the text may just have been cut.
    SendButton->setEnabled(!MessageMemo->toPlainText().isEmpty());
}

QString TfrmMessenger::MessageText() const
{
    QString text;
    // "a", newline, "b" becomes "a", CR LF, "b", CR LF. The added line ends count towards the
    // limit, so the cut comes last.
    for (const QString& line : MessageMemo->toPlainText().split(QLatin1Char('\n')))
        text += line + QStringLiteral("\r\n");
    return text.left(net::MessengerTextLength);
}

void TfrmMessenger::SendClick()
{
    QListWidgetItem* computer = ComputerList->currentItem();
    // A list can have a current item that is not selected, for example after the selection was
    // cleared.
    if (!computer || !computer->isSelected()) {
        ui::dialogs().info(QStringLiteral("Please select a computer to send the message to"));
        return;
    }
    const QString address = GetLanInfo1.GetIPAddress(computer->text());
    // A computer that cannot be found keeps the message in the memo (after
    // the lookup's message), to send elsewhere or again.
    if (address.isEmpty())
        return;
    // The port is read from the settings for each message, so a change applies to the next one. A
    // result of 0 or more means the datagram left this program, not that it arrived.
    const qint64 sent = socket_->writeDatagram(net::encodeMessengerText(MessageText()), QHostAddress(address),
                                               DiaryNetSettings::read().MessagePort);
    if (sent < 0) {
        ui::dialogs().info(QStringLiteral("The message could not be sent to ") + computer->text() +
                           QStringLiteral(": ") + net::socketErrorText(net::socketErrorNumber(socket_->error())));
        return;
    }
    // Clearing fires memoChanged, which disables Send again.
    MessageMemo->clear();
}
