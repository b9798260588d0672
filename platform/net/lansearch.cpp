/*
 * Works out which IPv4 addresses to search, tries a TCP connection to each, and runs name look-ups
 * under a time limit. interfaceNetworks() or parseNetworks() gives the networks,
 * addressesToSearch() expands them into single addresses, and probeAll() tries those in batches of
 * non-blocking sockets watched with poll(). A look-up may block for longer than the caller can
 * wait, so lookUpAll() runs each on a detached thread and gives up at the deadline. Probe and
 * look-up results keep the order and number of the input, with a default where no answer came.
 */
#include "platform/net/lansearch.h"

#include <QNetworkInterface>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a wait looks at the stop flag.
constexpr auto StopCheck = 50ms;
// Connection attempts open at once (each holds a descriptor).
constexpr size_t ProbeBatch = 256;

bool isIPv4(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

// Runs `lookup` on every item, each on a thread of its own, and collects
// the answers that come within `timeout`. A look-up still running after
// that keeps its thread until it returns; its answer is then dropped.
template <typename In, typename Out>
std::vector<Out> lookUpAll(const std::vector<In>& items, const std::function<Out(const In&)>& lookup,
                           std::chrono::milliseconds timeout, const std::atomic<bool>& stop)
{
    // Shared by the caller and the threads and freed by the last to let go, since a detached
    // thread may outlive this call.
    struct Answers {
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<std::optional<Out>> results;
        size_t outstanding = 0;
    };
    auto answers = std::make_shared<Answers>();
    answers->results.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        {
            const std::lock_guard lock(answers->mutex);
            // Counted before the thread starts; a quick thread could otherwise take the count
            // below zero, which for size_t is a huge number.
            ++answers->outstanding;
        }
        try {
            std::thread([answers, i, lookup, item = items[i]] {
                std::optional<Out> result;
                // An exception leaving a detached thread would end the program, so a failed
                // look-up counts as an empty answer.
                try {
                    result = lookup(item);
                } catch (...) {
                    result = Out{};
                }
                const std::lock_guard lock(answers->mutex);
                answers->results[i] = std::move(result);
                --answers->outstanding;
                answers->arrived.notify_all();
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had: this item goes without an answer.
            const std::lock_guard lock(answers->mutex);
            --answers->outstanding;
        }
    }
    const auto deadline = Clock::now() + timeout;
    std::unique_lock lock(answers->mutex);
    while (answers->outstanding > 0 && !stop) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        // Setting the stop flag notifies nobody, so the wait is cut into slices of at most 50 ms.
        answers->arrived.wait_for(lock, std::min<Clock::duration>(deadline - now, StopCheck));
    }
    std::vector<Out> results;
    results.reserve(items.size());
    // Still under the lock, as late threads may be writing their answers. A missing one becomes a
    // default value, so results[i] belongs to items[i].
    for (const std::optional<Out>& result : answers->results)
        results.push_back(result.value_or(Out{}));
    return results;
}

ProbeResult resultOf(int error)
{
    if (error == 0)
        return ProbeResult::Accepted;
    return error == ECONNREFUSED ? ProbeResult::Refused : ProbeResult::Unreachable;
}

// One batch of attempts, all open at once until the deadline.
void probeBatch(const std::vector<QHostAddress>& addresses, size_t first, size_t last, quint16 port,
                std::chrono::milliseconds timeout, const std::atomic<bool>& stop, std::vector<ProbeResult>& results,
                int& done, const std::function<void(int)>& progress)
{
    // waiting[j] and waitingIndex[j] describe the same attempt, so both must be erased together.
    std::vector<pollfd> waiting;
    std::vector<size_t> waitingIndex;
    for (size_t i = first; i < last; ++i) {
        const QHostAddress& address = addresses[i];
        const int fd = isIPv4(address) ? ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
        if (fd < 0) {
            results[i] = ProbeResult::Unreachable;
            ++done;
            continue;
        }
        const sockaddr_in target = socketAddress(address, port);
        const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
        // EINPROGRESS is the normal start of a non-blocking connect; anything else is already the
        // outcome.
        if (connected == 0 || errno != EINPROGRESS) {
            results[i] = resultOf(connected == 0 ? 0 : errno);
            ::close(fd);
            ++done;
            continue;
        }
        waiting.push_back({fd, POLLOUT, 0});
        waitingIndex.push_back(i);
    }
    const auto deadline = Clock::now() + timeout;
    while (!waiting.empty() && !stop) {
        // Rounded down to whole milliseconds. The check below also keeps a negative time from
        // poll(), which would then wait without limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            break;
        const int ready = ::poll(waiting.data(), nfds_t(waiting.size()), int(std::min(left, std::chrono::milliseconds(StopCheck)).count()));
        if (ready < 0 && errno != EINTR)
            break;
        for (size_t j = 0; ready > 0 && j < waiting.size();) {
            if (waiting[j].revents == 0) {
                ++j;
                continue;
            }
            int error = 0;
            socklen_t length = sizeof error;
            // poll() reports a failed connection as ready too; SO_ERROR tells which it was, with 0
            // for a connection made.
            if (::getsockopt(waiting[j].fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            results[waitingIndex[j]] = resultOf(error);
            ::close(waiting[j].fd);
            ++done;
            waiting.erase(waiting.begin() + std::ptrdiff_t(j));
            waitingIndex.erase(waitingIndex.begin() + std::ptrdiff_t(j));
        }
        if (progress)
            progress(done);
    }
    // Deadline, stop or a poll() failure: what is still open is closed, counted and reported as
    // Silent.
    for (size_t j = 0; j < waiting.size(); ++j) {
        results[waitingIndex[j]] = ProbeResult::Silent;
        ::close(waiting[j].fd);
        ++done;
    }
}

}  // namespace

sockaddr_in socketAddress(const QHostAddress& address, quint16 port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    // QHostAddress gives the number in host byte order; the socket address needs network order.
    target.sin_addr.s_addr = htonl(address.toIPv4Address());
    return target;
}

std::vector<Network> interfaceNetworks()
{
    std::vector<Network> networks;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (isIPv4(entry.ip()))
                networks.emplace_back(entry.ip(), entry.prefixLength());
        }
    }
    return networks;
}

std::vector<QHostAddress> addressesToSearch(const std::vector<Network>& networks)
{
    std::vector<QHostAddress> addresses;
    std::set<quint32> seen;
    for (const auto& [address, prefixLength] : networks) {
        if (!isIPv4(address))
            continue;
        // An unknown prefix is searched as the usual /24.
        const int prefix = prefixLength < 0 ? NarrowestSearchPrefix : std::clamp(prefixLength, NarrowestSearchPrefix, 32);
        const quint32 size = quint32(1) << (32 - prefix);
        const quint32 base = address.toIPv4Address() & ~(size - 1);
        // A /31 or /32 has no separate network and broadcast address, so all of it is searched: a
        // /32 gives just the one address.
        const bool hasNetworkAndBroadcast = prefix <= 30;
        const quint32 first = hasNetworkAndBroadcast ? base + 1 : base;
        const quint32 last = hasNetworkAndBroadcast ? base + size - 2 : base + size - 1;
        for (quint32 host = first; host <= last && host >= first; ++host) {
            if (seen.insert(host).second)
                addresses.emplace_back(host);
        }
    }
    return addresses;
}

std::optional<std::vector<Network>> parseNetworks(const QString& text)
{
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    std::vector<Network> networks;
    for (const QString& part : parts) {
        // The address is kept as written: a wide network is searched around it.
        bool prefixRead = true;
        const int prefix = part.contains(QLatin1Char('/')) ? part.section(QLatin1Char('/'), 1).toInt(&prefixRead) : 32;
        const QHostAddress address(part.section(QLatin1Char('/'), 0, 0));
        if (!isIPv4(address) || part.count(QLatin1Char('/')) > 1 || !prefixRead || prefix < 0 || prefix > 32)
            return std::nullopt;
        networks.emplace_back(address, prefix);
    }
    return networks;
}

std::vector<ProbeResult> probeAll(const std::vector<QHostAddress>& addresses, quint16 port,
                                  std::chrono::milliseconds timeout, const std::atomic<bool>& stop,
                                  const std::function<void(int)>& progress)
{
    std::vector<ProbeResult> results(addresses.size(), ProbeResult::Silent);
    int done = 0;
    // The timeout applies to each batch: 600 addresses make batches of 256, 256 and 88, so up to
    // three timeouts. After a stop the batches not begun stay Silent and are not counted as done.
    for (size_t first = 0; first < addresses.size() && !stop; first += ProbeBatch) {
        probeBatch(addresses, first, std::min(addresses.size(), first + ProbeBatch), port, timeout, stop, results,
                   done, progress);
        // Told once more because the attempts that ran out of time were counted after the batch's
        // last report.
        if (progress)
            progress(done);
    }
    return results;
}

QString systemReverseLookup(const QHostAddress& address)
{
    if (!isIPv4(address))
        return {};
    const sockaddr_in target = socketAddress(address, 0);
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail instead of coming back as digits.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&target), sizeof target, host, sizeof host, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return {};
    return QString::fromLocal8Bit(host);
}

QHostAddress systemForwardLookup(const QString& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.toLocal8Bit().constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    // The hints ask for AF_INET only, so the cast holds. The first address is copied out before
    // the list is freed.
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const QHostAddress address(ntohl(ipv4->sin_addr.s_addr));
    ::freeaddrinfo(found);
    return address;
}

std::vector<QString> reverseLookups(const std::vector<QHostAddress>& addresses, const ReverseLookup& lookup,
                                    std::chrono::milliseconds timeout, const std::atomic<bool>& stop)
{
    return lookUpAll<QHostAddress, QString>(addresses, lookup, timeout, stop);
}

QHostAddress forwardLookup(const QString& name, const ForwardLookup& lookup, std::chrono::milliseconds timeout,
                           const std::atomic<bool>& stop)
{
    // One item always gives one result, so front() is valid; it is a null address when the look-up
    // failed or was late.
    return lookUpAll<QString, QHostAddress>({name}, lookup, timeout, stop).front();
}

}  // namespace net
