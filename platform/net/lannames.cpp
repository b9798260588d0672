/*
 * Searches for computers and database servers on a worker thread and hands the results to the
 * object's own thread. GetNames() clears the last results and starts the worker; search() gathers
 * candidates, probes their addresses and names the ones that answered. The worker leaves counters,
 * errors and results in members that watch() reads on a timer to call the handlers, joining the
 * worker once it has ended. Port, the timeouts, ReverseLookup and ShowFullName are read by the
 * worker as it runs, so they must not change during a search.
 */
#include "platform/net/lannames.h"

#include "platform/net/discovery.h"
#include "platform/settings/settings.h"

#include <QHostInfo>
#include <QTimer>
#include <QtDebug>

#include <pwd.h>
#include <unistd.h>

#include <set>

namespace net {

namespace {

using namespace std::chrono_literals;

constexpr auto DiscoveryWait = 1500ms;
constexpr auto OwnNameLookup = 1000ms;

void addAddresses(std::vector<Candidate>& candidates, const std::vector<Network>& networks)
{
    for (const QHostAddress& address : addressesToSearch(networks))
        candidates.push_back({QString(), address});
}

}  // namespace

std::vector<Candidate> networkCandidates(const QString& searchNetworks, const std::atomic<bool>& stop,
                                         const std::function<void(int)>& networkError)
{
    const QString ownName = QHostInfo::localHostName();
    // This computer comes first. If its look-up fails or runs out of time the address is null, and
    // search() lists the name without trying it.
    std::vector<Candidate> candidates{{ownName, forwardLookup(ownName, systemForwardLookup, OwnNameLookup, stop)}};

    if (!searchNetworks.trimmed().isEmpty()) {
        if (const auto networks = parseNetworks(searchNetworks))
            addAddresses(candidates, *networks);
        else
            qWarning().noquote() << "The networks to search for a server do not read as networks:" << searchNetworks;
        // Text that cannot be read ends here as well: only this computer is left, and the
        // interfaces' networks are not searched instead.
        return candidates;
    }

    int error = 0;
    if (const auto discovered = discoveredComputers(DiscoveryWait, stop, error)) {
        for (const DiscoveredComputer& computer : *discovered)
            candidates.push_back({computer.name, computer.address});
    }
    if (error && networkError)
        networkError(error);
    // Computers that announce nothing (most servers) are found by address.
    addAddresses(candidates, interfaceNetworks());
    return candidates;
}

}  // namespace net

namespace {

// How often the window's thread looks at a search under way.
constexpr auto WatchInterval = std::chrono::milliseconds(50);

}  // namespace

TIBLANNames::TIBLANNames(QObject* parent)
    : QObject(parent), LocalComputerName(QHostInfo::localHostName()), watch_(new QTimer(this))
{
    if (const passwd* user = ::getpwuid(::getuid()))
        LocalUserName = QString::fromLocal8Bit(user->pw_name);
    watch_->setInterval(WatchInterval);
    connect(watch_, &QTimer::timeout, this, &TIBLANNames::watch);
}

TIBLANNames::~TIBLANNames()
{
    // Set before the join, which would otherwise wait for the whole search. A std::thread
    // destroyed while still joinable would end the program.
    stop_ = true;
    if (worker_.joinable())
        worker_.join();
}

void TIBLANNames::GetNames()
{
    // The thread stays joinable until watch() has joined it, so a call between the search's end
    // and that tick does nothing.
    if (Searching())
        return;
    if (OnBeforeGetNames)
        OnBeforeGetNames(this);
    ComputerNames.clear();
    IPAddresses.clear();
    ServerNames.clear();
    LocalIPAddress.clear();
    stop_ = false;
    ended_ = false;
    done_ = 0;
    total_ = 0;
    // No count equals -1, so the first progress told can be 0 of the total.
    doneTold_ = -1;
    // The settings are read here: they are not for the search's thread.
    net::CandidateSource source = Source;
    if (!source) {
        const QString networks = settings::UserSettings().readString(net::SearchNetworksSetting);
        source = [networks](const std::atomic<bool>& stop, const std::function<void(int)>& networkError) {
            return net::networkCandidates(networks, stop, networkError);
        };
    }
    worker_ = std::thread([this, source] {
        Results results;
        // An exception leaving the thread's function would end the program; after one caught here
        // the search ends with empty results.
        try {
            results = search(source);
        } catch (const std::exception& e) {
            qWarning("the search for a server failed: %s", e.what());
        }
        const std::lock_guard lock(mutex_);
        results_ = std::move(results);
        ended_ = true;
    });
    watch_->start();
}

void TIBLANNames::watch()
{
    // The errors are taken out under the lock and told after it is released, so a slow handler
    // does not hold up the search.
    std::vector<int> errors;
    {
        const std::lock_guard lock(mutex_);
        errors.swap(errors_);
    }
    for (int error : errors) {
        if (OnNetworkError)
            OnNetworkError(this, error);
    }
    // Read before the counters: when it is true they are final, and the last count is told before
    // OnAfterGetNames.
    const bool ended = ended_;
    if (const int done = done_; done != doneTold_ && total_ > 0) {
        doneTold_ = done;
        if (OnProgress)
            OnProgress(this, done, total_);
    }
    if (!ended)
        return;
    watch_->stop();
    // After the join results_ needs no lock, and Searching() is false, so OnAfterGetNames may
    // start the next search.
    worker_.join();
    ComputerNames = results_.names;
    IPAddresses = results_.addresses;
    ServerNames = results_.servers;
    LocalIPAddress = results_.localAddress;
    if (OnAfterGetNames)
        OnAfterGetNames(this);
}

TIBLANNames::Results TIBLANNames::search(const net::CandidateSource& source)
{
    const auto networkError = [this](int error) {
        const std::lock_guard lock(mutex_);
        errors_.push_back(error);
    };
    const std::vector<net::Candidate> found = source(stop_, networkError);

    // A named computer's address is not tried again as one of a network's,
    // nor one address of the networks twice.
    std::set<quint32> namedAddresses;
    for (const net::Candidate& candidate : found) {
        if (!candidate.name.isEmpty() && !candidate.address.isNull())
            namedAddresses.insert(candidate.address.toIPv4Address());
    }
    std::vector<net::Candidate> computers;
    std::set<quint32> searched;
    for (const net::Candidate& candidate : found) {
        const quint32 address = candidate.address.toIPv4Address();
        if (candidate.name.isEmpty() && (namedAddresses.count(address) || !searched.insert(address).second))
            continue;
        computers.push_back(candidate);
    }

    std::vector<QHostAddress> addresses;
    // Position of each computer's address in `addresses`: for a null address followed by A and B,
    // probeOf is -1, 0, 1.
    std::vector<int> probeOf(computers.size(), -1);
    for (size_t i = 0; i < computers.size(); ++i) {
        if (computers[i].address.isNull())
            continue;  // a name without an address is listed, never tried
        probeOf[i] = int(addresses.size());
        addresses.push_back(computers[i].address);
    }
    total_ = int(addresses.size());
    const std::vector<net::ProbeResult> probes =
        net::probeAll(addresses, Port, ProbeTimeout, stop_, [this](int done) { done_ = done; });
    const auto result = [&](size_t i) { return probeOf[i] < 0 ? net::ProbeResult::Unreachable : probes[size_t(probeOf[i])]; };

    // An address of a network counts as a computer when it answered; it is
    // listed by the name registered for it, or by the address itself.
    std::vector<QHostAddress> unnamed;
    std::vector<size_t> unnamedAt;
    for (size_t i = 0; i < computers.size(); ++i) {
        const net::ProbeResult answer = result(i);
        // A refusal counts too: something at that address replied, though the port takes no
        // connection.
        if (computers[i].name.isEmpty() && (answer == net::ProbeResult::Accepted || answer == net::ProbeResult::Refused)) {
            unnamed.push_back(computers[i].address);
            unnamedAt.push_back(i);
        }
    }
    const std::vector<QString> names = net::reverseLookups(unnamed, ReverseLookup, LookupTimeout, stop_);
    for (size_t j = 0; j < unnamed.size(); ++j)
        computers[unnamedAt[j]].name = names[j].isEmpty() ? unnamed[j].toString() : names[j];

    Results results;
    for (size_t i = 0; i < computers.size(); ++i) {
        const net::Candidate& computer = computers[i];
        if (computer.name.isEmpty())
            continue;  // an address that did not answer
        const QString address = computer.address.isNull() ? QString() : computer.address.toString();
        // Names and addresses grow together so that their positions match; servers take the bare
        // name even with ShowFullName.
        results.names << (ShowFullName ? QStringLiteral("\\\\") + computer.name : computer.name);
        results.addresses << address;
        if (result(i) == net::ProbeResult::Accepted)
            results.servers << computer.name;
        if (computer.name == LocalComputerName)
            results.localAddress = address;
    }
    return results;
}
