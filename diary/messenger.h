#pragma once

// "Kestrix Messaging Centre": a short text message typed here goes to one
// chosen computer of the practice's network, where an open diary shows it.

#include "platform/net/getlaninfo.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QUdpSocket;

class TfrmMessenger : public QDialog {
    Q_OBJECT

public:
    explicit TfrmMessenger(QWidget* parent = nullptr);
    ~TfrmMessenger() override;

    QListWidget* ComputerList = nullptr;  // "Computers on LAN"
    QPlainTextEdit* MessageMemo = nullptr;  // "Message to send"
    QPushButton* SendButton = nullptr;
    TGetLanInfo GetLanInfo1;

    void SendClick();
    // The memo's text as it is sent: each line ended by CR LF, at most 1024
    // characters.
    QString MessageText() const;

private:
    void memoChanged();

    QUdpSocket* socket_ = nullptr;
};
