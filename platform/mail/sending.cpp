/*
 * Runs the blocking send() on a worker thread and hands its progress and result back to the
 * object's own thread as queued calls. worker_ stays joinable until done() has joined it, and that
 * alone marks a message as under way.
 */
#include "platform/mail/sending.h"

#include <QPointer>

namespace mail {

Sending::Sending(QObject* parent) : QObject(parent) {}

Sending::~Sending()
{
    if (worker_.joinable())
        worker_.join();
}

bool Sending::start(const Account& account, const Message& message)
{
    if (running())
        return false;
    worker_ = std::thread([this, account, message] {
        QString error;
        try {
            send(account, message, [this](qint64 sent, qint64 total) {
                QMetaObject::invokeMethod(this, [this, sent, total] { emit progress(sent, total); },
                                          Qt::QueuedConnection);
            });
        } catch (const MailError& e) {
            error = e.message();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QMetaObject::invokeMethod(this, [this, error] { done(error); }, Qt::QueuedConnection);
    });
    return true;
}

void Sending::done(const QString& error)
{
    // Joined before the signal, so a slot connected to finished can call start() again.
    if (worker_.joinable())
        worker_.join();
    emit finished(error);
}

}  // namespace mail
