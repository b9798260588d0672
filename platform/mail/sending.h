#pragma once

// Sending a message off the window's thread: the window stays painted and
// shows the progress while the server is talked to.

#include "platform/mail/mail.h"

#include <QObject>

#include <thread>

namespace mail {

class Sending : public QObject {
    Q_OBJECT

public:
    explicit Sending(QObject* parent = nullptr);
    // Waits for a message still being sent.
    ~Sending() override;

    // Starts sending; false (and nothing started) while a message is still
    // being sent.
    bool start(const Account& account, const Message& message);
    bool running() const { return worker_.joinable(); }

signals:
    // On this object's thread, as the bytes go.
    void progress(qint64 sent, qint64 total);
    // Once the exchange has ended: empty when the server took the message,
    // else what went wrong, in words for the user.
    void finished(const QString& error);

private:
    void done(const QString& error);

    std::thread worker_;
};

}  // namespace mail
