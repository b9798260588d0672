/*
 * Relays TCP connections between clients and the database server on loopback, so that a test can
 * make the network go silent or break. One thread runs a poll loop that accepts clients, opens a
 * server connection for each, and copies bytes both ways. freeze(), cut() and the destructor only
 * set a flag and write a byte to the wake pipe; the thread acts on it. Once started, the thread
 * alone touches the links until it is joined.
 */
#include "support/server_relay.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <tuple>
#include <vector>

namespace testing {

namespace {

constexpr int ServerPort = 3050;

// Returns a connected socket that the caller must close, or -1 with nothing left open.
int connectToServer()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    server.sin_port = htons(ServerPort);
    if (s >= 0 && ::connect(s, reinterpret_cast<sockaddr*>(&server), sizeof server) == 0)
        return s;
    if (s >= 0)
        ::close(s);
    return -1;
}

// A write may take only part of the data: if 40,000 of 65,536 bytes are accepted, the next pass
// sends the other 25,536.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

// Each connection: the station's end and the server's end.
struct ServerRelay::Links {
    struct Link {
        int station = -1;
        int server = -1;
    };
    std::vector<Link> links;

    void closeAll()
    {
        for (const Link& link : links) {
            ::close(link.station);
            ::close(link.server);
        }
        // Forgetting the descriptors matters, as their numbers may be reused and a second call
        // would close someone else's.
        links.clear();
    }
};

ServerRelay::ServerRelay() : links_(std::make_unique<Links>())
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address holds port 0, so bind picks a free port and getsockname writes it back for
    // serverName(). Listening starts before the thread does, so an early client simply waits in
    // the backlog.
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("the relay cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

ServerRelay::~ServerRelay()
{
    // The flag is set before the wake byte, or the thread could wake, see no change and sleep
    // again. Descriptors are closed only after the join, when the loop no longer uses them.
    stop_ = true;
    [[maybe_unused]] const ssize_t woken = ::write(wake_[1], "x", 1);
    thread_.join();
    links_->closeAll();
    for (int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString ServerRelay::serverName() const { return QStringLiteral("127.0.0.1/%1").arg(port_); }

// Connections stay open but are no longer read, so a client meets silence instead of an error.
void ServerRelay::freeze()
{
    frozen_ = true;
    [[maybe_unused]] const ssize_t woken = ::write(wake_[1], "x", 1);
}

// May return before the sockets are closed, since the relay thread does that on its next pass.
void ServerRelay::cut()
{
    cut_ = true;
    [[maybe_unused]] const ssize_t woken = ::write(wake_[1], "x", 1);
}

void ServerRelay::run()
{
    char buffer[64 * 1024];
    while (!stop_) {
        // Runs once, as listener_ is then -1. With the listener gone, new connection attempts are
        // refused as well.
        if (cut_ && listener_ >= 0) {
            links_->closeAll();
            ::close(listener_);
            listener_ = -1;
        }
        // While frozen or cut, only the wake pipe is polled; pending client data would otherwise
        // wake the loop endlessly.
        const bool passing = !frozen_ && !cut_;
        std::vector<pollfd> watched{{wake_[0], POLLIN, 0}};
        if (passing) {
            watched.push_back({listener_, POLLIN, 0});
            for (const Links::Link& link : links_->links) {
                watched.push_back({link.station, POLLIN, 0});
                watched.push_back({link.server, POLLIN, 0});
            }
        }
        if (::poll(watched.data(), nfds_t(watched.size()), -1) < 0)
            continue;
        // Empties the non-blocking pipe. Bytes left in it would make each later poll return at
        // once.
        while (::read(wake_[0], buffer, sizeof buffer) > 0) {
        }
        // The flags may have changed during the poll, and nothing may be forwarded after that.
        // This also ensures that watched[1] and the link entries exist below.
        if (!passing || frozen_ || cut_)
            continue;
        // The links as they were polled: watched[2 + 2i] and [3 + 2i].
        std::vector<Links::Link> kept;
        for (size_t i = 0; i < links_->links.size(); ++i) {
            const Links::Link link = links_->links[i];
            bool open = true;
            for (const auto& [from, to, ready] : {std::tuple{link.station, link.server, watched[2 + 2 * i].revents},
                                                  std::tuple{link.server, link.station, watched[3 + 2 * i].revents}}) {
                // Any event counts, including a hang-up: the read then returns 0 or fails, and the
                // link is dropped. Once one direction has failed, the other is skipped.
                if (!open || ready == 0)
                    continue;
                // Reads at most one buffer; poll reports whatever remains on the next pass.
                const ssize_t got = ::read(from, buffer, sizeof buffer);
                open = got > 0 && writeAll(to, buffer, got);
            }
            if (open) {
                kept.push_back(link);
            } else {
                ::close(link.station);
                ::close(link.server);
            }
        }
        links_->links = kept;
        // New links are added only after the loop above, because they have no entries in `watched`
        // yet.
        if (watched[1].revents & POLLIN) {
            const int station = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = station >= 0 ? connectToServer() : -1;
            // If the server cannot be reached, the client is disconnected at once instead of being
            // left waiting.
            if (server >= 0)
                links_->links.push_back({station, server});
            else if (station >= 0)
                ::close(station);
        }
    }
}

}  // namespace testing
