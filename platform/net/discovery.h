#pragma once

// The computers the network's own service discovery knows (the Avahi
// daemon, mDNS): every computer that announces a service on any interface,
// in the local domain and in every other browsing domain it reports.

#include <QHostAddress>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace net {

struct DiscoveredComputer {
    QString name;  // the host name it announces ("reception.local")
    QHostAddress address;
};

// Listens for `wait` (less when `stop` is set). Nothing when the daemon does
// not run on this computer; any other failure of the daemon is given in
// `error` (its own error number) with what was found until then.
std::optional<std::vector<DiscoveredComputer>> discoveredComputers(std::chrono::milliseconds wait,
                                                                   const std::atomic<bool>& stop, int& error);

}  // namespace net
