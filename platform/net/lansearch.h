#pragma once

// The pieces of a search of the local network for a server: which
// addresses to try, a TCP connection attempt to all of them at once, and
// name look-ups that give up after a while. Everything here blocks its
// caller (the search runs on a thread of its own) and watches a stop flag.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct sockaddr_in;

namespace net {

// The system's form of an IPv4 address and a port (include <netinet/in.h>).
sockaddr_in socketAddress(const QHostAddress& address, quint16 port);

// A network: an address and the length of its prefix ("192.168.1.7/24").
using Network = std::pair<QHostAddress, int>;

// The widest network searched around an address: a /24, 254 computers.
constexpr int NarrowestSearchPrefix = 24;

// The IPv4 networks of this computer's interfaces that are up and not
// loopback, each with the interface's own address.
std::vector<Network> interfaceNetworks();

// Every address of the networks to try, each once, in order: a network
// wider than /24 is narrowed to the /24 around its address; the network's
// own address and its broadcast address are left out (except in a /31 or
// /32, which have none). IPv6 networks are skipped.
std::vector<QHostAddress> addressesToSearch(const std::vector<Network>& networks);

// Networks written as "127.0.0.0/29, 10.1.2.3" (a bare address is a /32);
// nothing when any part does not read as an IPv4 network.
std::optional<std::vector<Network>> parseNetworks(const QString& text);

enum class ProbeResult {
    Accepted,     // something listens on the port
    Refused,      // the computer is there, nothing listens
    Silent,       // no answer within the time allowed
    Unreachable,  // the system could not send (no route, not IPv4)
};

// Tries a TCP connection to `port` of every address at once, giving each
// `timeout`; a connection made is closed at once, nothing is sent on it.
// `progress` hears how many attempts have ended so far. When `stop` is set
// the attempts still open end as Silent.
std::vector<ProbeResult> probeAll(const std::vector<QHostAddress>& addresses, quint16 port,
                                  std::chrono::milliseconds timeout, const std::atomic<bool>& stop,
                                  const std::function<void(int done)>& progress = {});

// A name look-up that may never return (a name server that does not answer).
using ReverseLookup = std::function<QString(const QHostAddress&)>;
using ForwardLookup = std::function<QHostAddress(const QString& name)>;

// The system's look-ups: the name registered for an address (empty when
// none), and the first IPv4 address of a name (null when none).
QString systemReverseLookup(const QHostAddress& address);
QHostAddress systemForwardLookup(const QString& name);

// Runs `lookup` for every address at once and waits until all have
// answered or `timeout` has passed (or `stop` is set); a look-up that has
// not answered by then gives an empty name and is left to finish alone.
std::vector<QString> reverseLookups(const std::vector<QHostAddress>& addresses, const ReverseLookup& lookup,
                                    std::chrono::milliseconds timeout, const std::atomic<bool>& stop);
// The same for one name: a null address when it has not answered in time.
QHostAddress forwardLookup(const QString& name, const ForwardLookup& lookup, std::chrono::milliseconds timeout,
                           const std::atomic<bool>& stop);

}  // namespace net
