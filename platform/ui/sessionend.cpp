/*
 * Turns termination signals into a Qt signal by way of a pipe, and holds the two flags that make
 * the program unattended. The handler writes one byte, the socket notifier wakes the event loop,
 * and requested() is emitted from there, outside the handler. While either flag is set, dialogs()
 * hands out the instance defined here, which replies at once instead of waiting for a user.
 */
#include "platform/ui/sessionend.h"

#include "platform/ui/dialogs.h"

#include <QDebug>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace ui {

namespace {

// The write end of the pipe that carries the requests from the signal
// handler to the event loop.
int requestPipe[2] = {-1, -1};

void onSignal(int)
{
    SessionEndSignals::raise();
}

// What nobody answering gives.
class UnattendedDialogs : public Dialogs {
public:
    Reply show(const Box& box) override
    {
        switch (box.kind) {
        case BoxKind::Question:
            qWarning() << "nobody is there to answer; not asked:" << box.text;
            // A refusal the box could really have given: YesCancel has no No button, so it gets
            // Cancel.
            return {box.buttons == Buttons::YesCancel ? Answer::Cancel : Answer::No, {}};
        case BoxKind::InputText:
            return {Answer::Cancel, box.initial};
        case BoxKind::OpenFile:
        case BoxKind::SaveFile:
        case BoxKind::ChooseFolder:
            return {Answer::Cancel, {}};
        default:
            qWarning() << "nobody is there to answer; not shown:" << box.text;
            return {Answer::Ok, {}};
        }
    }
};

bool ending = false;
bool abandoned = false;

}  // namespace

SessionEndSignals::SessionEndSignals()
{
    // Non-blocking at both ends: the handler must not stall on a full pipe, and the draining loop
    // must stop once the pipe is empty.
    if (::pipe2(requestPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("the end of the session cannot be caught: %s", strerror(errno));
        return;
    }
    notifier_ = new QSocketNotifier(requestPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEndSignals::readRequests);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

SessionEndSignals& SessionEndSignals::install()
{
    static auto* catcher = new SessionEndSignals;
    return *catcher;
}

void SessionEndSignals::raise()
{
    if (requestPipe[1] < 0)
        return;
    // The interrupted code may be about to read errno, so write() must not leave its own value
    // there.
    const int saved = errno;
    const char request = 1;
    // A full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(requestPipe[1], &request, 1);
    errno = saved;
}

void SessionEndSignals::readRequests()
{
    char requests[64];
    // Empties the pipe, so several signals that arrive close together can end in one requested().
    while (::read(requestPipe[0], requests, sizeof requests) > 0) {
    }
    emit requested();
}

void setSessionEnding(bool on) { ending = on; }

bool sessionEnding() { return ending; }

void setWorkAbandoned(bool on) { abandoned = on; }

bool unattended() { return ending || abandoned; }

Dialogs& unattendedDialogs()
{
    static UnattendedDialogs nobody;
    return nobody;
}

}  // namespace ui
