/*
 * Keeps a request for named events queued at the server and turns the running counts it sends back
 * into calls of onEvent. The engine calls the Listener on its own thread, which copies the counts
 * and posts them to the alerter's event loop. There deliver compares them with the last known
 * block, queues the next request and reports the increases. The Listener's mutex guards its target
 * and request handle, which both threads use. Closing the connection or destroying the alerter
 * unregisters first.
 */
#include "platform/db/eventalerter.h"

#include "platform/db/fbapi.h"

#include <QMetaObject>
#include <QPointer>

#include <mutex>

namespace db {

using namespace Firebird;

namespace {

// The event parameter block: version 1, then per event its length, name and
// a 32-bit little-endian count.
QByteArray eventBlock(const QStringList& names)
{
    // For the single name "A" the block is 7 bytes: version 1, length 1, the letter, then four
    // zero bytes of count.
    QByteArray block(1, char(1));
    for (const QString& name : names) {
        // The length is stored in one byte, so a longer name is cut to 255 bytes of UTF-8.
        const QByteArray n = name.toUtf8().left(255);
        block.append(char(n.size()));
        block.append(n);
        block.append(4, '\0');
    }
    return block;
}

std::vector<quint32> countsOf(const QByteArray& block, int events)
{
    std::vector<quint32> counts;
    // Starts past the version byte. With the one event "A", the length and name move it from 1 to
    // 3, the count is read from bytes 3 to 6, and it ends at 7.
    int at = 1;
    for (int i = 0; i < events && at < block.size(); ++i) {
        const int length = quint8(block[at]);
        at += 1 + length;
        quint32 count = 0;
        for (int b = 0; b < 4 && at + b < block.size(); ++b)
            count |= quint32(quint8(block[at + b])) << (8 * b);
        counts.push_back(count);
        at += 4;
    }
    return counts;
}

}  // namespace

// Receives the server's callback on the engine's thread and hands the
// updated counts to the alerter's thread. Lives as long as anyone holds it.
struct EventAlerter::Listener : public IEventCallbackImpl<Listener, ThrowStatusWrapper> {
    std::recursive_mutex mutex;
    QPointer<EventAlerter> target;
    IEvents* events = nullptr;
    QByteArray block;      // last counts known
    bool initialised = false;

    // Reference counting does nothing here: shared_ptr owns the listener, so the engine's release
    // must not free it.
    void addRef() override {}
    int release() override { return 1; }
    void eventCallbackFunction(unsigned length, const ISC_UCHAR* data) override
    {
        std::lock_guard<std::recursive_mutex> lock(mutex);
        if (!target || !data || length == 0)
            return;
        // A deep copy, because the engine's buffer cannot be relied on once this callback has
        // returned.
        const QByteArray counts(reinterpret_cast<const char*>(data), int(length));
        QPointer<EventAlerter> to = target;
        QMetaObject::invokeMethod(
            to.data(), [to, counts] { if (to) to->delivered(counts); }, Qt::QueuedConnection);
    }
};

class EventAlerter::Client : public ConnectionClient {
public:
    explicit Client(EventAlerter& alerter) : alerter_(alerter) {}
    void connectionClosing() override { alerter_.unregisterEvents(); }

private:
    EventAlerter& alerter_;
};

EventAlerter::EventAlerter(Connection& connection, QObject* parent)
    : QObject(parent), connection_(connection), client_(std::make_unique<Client>(*this))
{
    connection_.addClient(client_.get());
}

EventAlerter::~EventAlerter()
{
    unregisterEvents();
    connection_.removeClient(client_.get());
}

void EventAlerter::setEvents(const QStringList& names)
{
    const bool wasRegistered = registered_;
    // The request must go before the names change, since counts are matched to names by position
    // alone.
    unregisterEvents();
    names_ = names;
    if (wasRegistered)
        registerEvents();
}

void EventAlerter::registerEvents()
{
    if (registered_ || names_.isEmpty())
        return;
    connection_.checkConnected();
    listener_ = std::make_shared<Listener>();
    listener_->target = this;
    listener_->block = eventBlock(names_);
    registered_ = true;
    try {
        queue();
    } catch (...) {
        registered_ = false;
        listener_->target = nullptr;
        listener_.reset();
        throw;
    }
}

void EventAlerter::queue()
{
    // A request is good for one delivery, so this runs at registration and again after each
    // delivery. It passes the last known counts, against which the server decides whether anything
    // is new. The mutex is recursive, so a callback made on this same thread during queEvents can
    // still take it.
    fb::callOn(connection_, [&](fb::Status* st) {
        std::lock_guard<std::recursive_mutex> lock(listener_->mutex);
        if (listener_->events)
            listener_->events->release();
        listener_->events = connection_.handle()->queEvents(
            st, listener_.get(), unsigned(listener_->block.size()),
            reinterpret_cast<const unsigned char*>(listener_->block.constData()));
    });
}

void EventAlerter::unregisterEvents()
{
    if (!registered_)
        return;
    registered_ = false;
    std::shared_ptr<Listener> listener = std::move(listener_);
    IEvents* events = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(listener->mutex);
        // With no target, later callbacks return at once. The lock is dropped before cancel, so
        // that a callback waiting for it cannot block the cancelling.
        listener->target = nullptr;
        events = listener->events;
        listener->events = nullptr;
    }
    if (events) {
        try {
            if (connection_.connected())
                fb::callOn(connection_, [&](fb::Status* st) { events->cancel(st); });
            else
                events->release();
        } catch (const Error&) {
            // A successful cancel also gives up the handle; it is released here only because
            // cancel failed.
            events->release();
        }
    }
    // The engine may still hold the callback briefly; keep it alive.
    static std::vector<std::shared_ptr<Listener>> retired;
    retired.push_back(listener);
}

void EventAlerter::delivered(const QByteArray& counts)
{
    // Runs from the event loop: nothing may escape into it.
    try {
        deliver(counts);
    } catch (const std::exception& e) {
        qWarning("database event delivery failed: %s", e.what());
    }
}

void EventAlerter::deliver(const QByteArray& counts)
{
    // A delivery posted before unregisterEvents may arrive after it, and is dropped when nothing
    // is registered.
    if (!registered_ || !listener_)
        return;
    const auto before = countsOf(listener_->block, int(names_.size()));
    const auto after = countsOf(counts, int(names_.size()));
    const bool first = !listener_->initialised;
    listener_->initialised = true;
    // Stored before queue(), which sends this block as the counts already seen; the old ones were
    // read into before above.
    listener_->block = counts;
    // Listening again comes first: a handler that fails must not leave the
    // alerter deaf to every later event.
    if (connection_.connected())
        queue();
    // The first delivery reports the counts as they stand, not new events.
    if (first)
        return;
    const QStringList names = names_;  // a handler may change the events
    for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
        // Counts only grow, so the difference is the number of new posts: from 3 to 5 calls
        // onEvent with 2. onEvent is tested each time, as a handler may clear it.
        if (after[i] <= before[i] || !onEvent)
            continue;
        try {
            onEvent(names[int(i)], int(after[i] - before[i]));
        } catch (const std::exception& e) {
            qWarning("handling the database event %s failed: %s", qPrintable(names[int(i)]), e.what());
        }
    }
}

}  // namespace db
