/*
 * Lists the computers that announce services through Avahi, by a chain of callbacks: domains lead
 * to service types, types to services, and each service to a resolver that yields a host name and
 * an IPv4 address. discoveredComputers() drives the chain from a poll loop on the calling thread,
 * so the callbacks share one Browsing without a lock. That object travels as userdata and must
 * outlive the client. The first failure noted in it ends the loop.
 */
#include "platform/net/discovery.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>

#include <arpa/inet.h>

#include <map>
#include <set>

namespace net {

namespace {

// What one listening session has seen so far.
struct Browsing {
    // The two sets remember what is being browsed already, as one domain or type can be reported
    // once per interface.
    std::set<QString> domains;
    std::set<std::pair<QString, QString>> serviceTypes;  // type, domain
    // Keyed by address, so a computer with several services is listed once, under the first name
    // seen.
    std::map<quint32, QString> computers;                // IPv4 address -> host name
    int error = 0;
};

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// To be called straight after the failing call, since the client keeps only its latest error. The
// first one noted stays.
void noteFailure(AvahiClient* client, Browsing& browsing)
{
    if (!browsing.error)
        browsing.error = avahi_client_errno(client);
}

void serviceResolved(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event,
                     const char*, const char*, const char*, const char* hostName, const AvahiAddress* address,
                     uint16_t, AvahiStringList*, AvahiLookupResultFlags, void* userdata)
{
    auto& browsing = *static_cast<Browsing*>(userdata);
    if (event == AVAHI_RESOLVER_FOUND && address && address->proto == AVAHI_PROTO_INET)
        browsing.computers.emplace(ntohl(address->data.ipv4.address), text(hostName));
    // Freed after its first answer, found or not, so it does not go on watching the service. A
    // service that fails to resolve is left out and not noted as an error.
    avahi_service_resolver_free(resolver);
}

void serviceFound(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                  AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                  AvahiLookupResultFlags, void* userdata)
{
    auto& browsing = *static_cast<Browsing*>(userdata);
    AvahiClient* client = avahi_service_browser_get_client(browser);
    if (event == AVAHI_BROWSER_FAILURE) {
        noteFailure(client, browsing);
        return;
    }
    // Removals are ignored, so a service seen once still counts. The "all for now" event does not
    // end the listening either.
    if (event != AVAHI_BROWSER_NEW)
        return;
    // Resolves on the interface where the service was seen and asks for IPv4, the only kind
    // serviceResolved keeps. The pointer need not be stored: the callback frees the resolver, or
    // the client does.
    if (!avahi_service_resolver_new(client, interface, protocol, name, type, domain, AVAHI_PROTO_INET,
                                    AvahiLookupFlags(0), serviceResolved, userdata))
        noteFailure(client, browsing);
}

void serviceTypeFound(AvahiServiceTypeBrowser* browser, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                      const char* type, const char* domain, AvahiLookupResultFlags, void* userdata)
{
    auto& browsing = *static_cast<Browsing*>(userdata);
    AvahiClient* client = avahi_service_type_browser_get_client(browser);
    if (event == AVAHI_BROWSER_FAILURE) {
        noteFailure(client, browsing);
        return;
    }
    // The event is tested first, so that only new types enter the set. A second browser for a
    // known type and domain would merely report its services again.
    if (event != AVAHI_BROWSER_NEW || !browsing.serviceTypes.emplace(text(type), text(domain)).second)
        return;
    if (!avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, type, domain, AvahiLookupFlags(0),
                                   serviceFound, userdata))
        noteFailure(client, browsing);
}

// Every service type of a domain, browsed on every interface.
void browseDomain(AvahiClient* client, const char* domain, Browsing& browsing)
{
    if (!avahi_service_type_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, domain, AvahiLookupFlags(0),
                                        serviceTypeFound, &browsing))
        noteFailure(client, browsing);
}

void domainFound(AvahiDomainBrowser* browser, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                 const char* domain, AvahiLookupResultFlags, void* userdata)
{
    auto& browsing = *static_cast<Browsing*>(userdata);
    AvahiClient* client = avahi_domain_browser_get_client(browser);
    if (event == AVAHI_BROWSER_FAILURE) {
        noteFailure(client, browsing);
        return;
    }
    // The local domain browsed at the start is not in this set, so it may be browsed again under
    // its name; serviceTypes then drops the repeated types.
    if (event == AVAHI_BROWSER_NEW && browsing.domains.insert(text(domain)).second)
        browseDomain(client, domain, browsing);
}

// Avahi can call this from within avahi_client_new, before the caller has its pointer, so Browsing
// must exist by then and the client is taken from the parameter.
void clientChanged(AvahiClient* client, AvahiClientState state, void* userdata)
{
    if (state == AVAHI_CLIENT_FAILURE)
        noteFailure(client, *static_cast<Browsing*>(userdata));
}

}  // namespace

std::optional<std::vector<DiscoveredComputer>> discoveredComputers(std::chrono::milliseconds wait,
                                                                   const std::atomic<bool>& stop, int& error)
{
    error = 0;
    AvahiSimplePoll* poll = avahi_simple_poll_new();
    if (!poll)
        return std::nullopt;
    Browsing browsing;
    int clientError = 0;
    AvahiClient* client =
        avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), clientChanged, &browsing, &clientError);
    if (!client) {
        avahi_simple_poll_free(poll);
        // A missing daemon is reported as no result with error 0, which the caller can tell from a
        // real failure.
        if (clientError != AVAHI_ERR_NO_DAEMON)
            error = clientError;
        return std::nullopt;
    }
    browseDomain(client, nullptr, browsing);  // the local domain
    if (!avahi_domain_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, nullptr, AVAHI_DOMAIN_BROWSER_BROWSE,
                                  AvahiLookupFlags(0), domainFound, &browsing))
        noteFailure(client, browsing);

    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!stop && !browsing.error && std::chrono::steady_clock::now() < deadline) {
        // Blocks for about 50 ms at most, so the stop flag, a noted error and the deadline are
        // looked at that often. A non-zero result means that the poll failed or was told to quit.
        if (avahi_simple_poll_iterate(poll, 50) != 0)
            break;
    }
    // Freeing the client frees every browser and resolver made on it.
    avahi_client_free(client);
    // Only after the client, which still uses the poll while it is being freed.
    avahi_simple_poll_free(poll);
    // An error does not discard what was found before it: the caller gets both.
    error = browsing.error;

    std::vector<DiscoveredComputer> computers;
    // The map's order makes the list ascend by address.
    for (const auto& [address, name] : browsing.computers)
        computers.push_back({name, QHostAddress(address)});
    return computers;
}

}  // namespace net
