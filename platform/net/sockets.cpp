/*
 * Wraps a few socket tasks: binding a datagram socket so its port can be shared, checking for a
 * live interface, picking spare loopback ports, and turning socket errors into numbers and words.
 * The functions stand apart and keep no state between calls, save a constant table of texts. The
 * error path has two steps: a Qt error becomes a Windows number, and that number is then looked up
 * for its text.
 */
#include "platform/net/sockets.h"

#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace net {

bool bindShared(QUdpSocket& socket, const QHostAddress& address, quint16 port)
{
    // ReuseAddressHint asks for SO_REUSEADDR on Unix, where sharing depends on the sockets already
    // on the port too: a holder that bound without it makes this bind fail.
    return socket.bind(address, port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
}

bool networkPresent()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    // Both flags must be set on the same interface; an empty interface list gives false.
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
        return i.flags().testFlag(QNetworkInterface::IsUp) && i.flags().testFlag(QNetworkInterface::IsRunning);
    });
}

std::vector<quint16> freeLoopbackPorts(int count)
{
    // Ports below the range the system hands out by itself (32768 and up):
    // a number found free here and let go is not given meanwhile to another
    // process's socket that sends without binding a port of its own, as an
    // ephemeral number would be. Plain sockets: this runs before the
    // application object exists. All are held until every number is known,
    // so the numbers differ.
    constexpr int FirstPort = 20000;
    constexpr int LastPort = 32767;
    // Each pass yields at most one port and a collision uses up a pass, so a `count` above 500
    // always ends with an empty result.
    constexpr int Attempts = 500;
    std::vector<int> held;
    std::vector<quint16> ports;
    for (int attempt = 0; attempt < Attempts && int(ports.size()) < count; ++attempt) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        if (fd < 0)
            break;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // bounded() leaves out its upper limit, so the + 1 lets 32767 itself be drawn.
        address.sin_port = htons(quint16(QRandomGenerator::global()->bounded(FirstPort, LastPort + 1)));
        // The bind is the test for a free port. No reuse option is set, so it also fails on a
        // number already in `held`, which is what keeps duplicates out.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            continue;
        }
        held.push_back(fd);
        ports.push_back(ntohs(address.sin_port));
    }
    // From here the numbers are no longer reserved, so a caller's own bind can still fail.
    for (const int fd : held)
        ::close(fd);
    // All or nothing: with 3 wanted and 2 found the caller gets an empty list, never a short one.
    if (int(ports.size()) != count)
        ports.clear();
    return ports;
}

int socketErrorNumber(QAbstractSocket::SocketError error)
{
    // Several of these numbers, such as 10061 and 10060, have no entry in socketErrorText and are
    // shown there as digits.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return 10061;
    case QAbstractSocket::RemoteHostClosedError: return 10054;
    case QAbstractSocket::HostNotFoundError: return 11001;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10024;
    case QAbstractSocket::SocketTimeoutError: return 10060;
    case QAbstractSocket::DatagramTooLargeError: return 10040;
    case QAbstractSocket::NetworkError: return 10050;
    case QAbstractSocket::AddressInUseError: return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError: return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::TemporaryError: return 10035;
    default: return 0;
    }
}

QString socketErrorText(int number)
{
    // Built once, on the first call, and only read afterwards.
    static const std::map<int, QString> texts = {
        {10013, QStringLiteral("Permission to use the socket for this address was denied.")},
        {10014, QStringLiteral("WSAE Fault")},
        {10022, QStringLiteral("The socket has not been bound with bind.")},
        {10024, QStringLiteral("No more socket descriptors are available.")},
        {10036, QStringLiteral("A blocking Windows Sockets 1.1 call is in progress, or the service provider is "
                               "still processing a callback function.")},
        {10038, QStringLiteral("The descriptor is not a socket.")},
        {10045, QStringLiteral("The referenced socket is not of a type that supports the listen operation.")},
        {10047, QStringLiteral("Addresses in the specified family cannot be used with this socket.")},
        {10048, QStringLiteral("An attempt has been made to listen on an address in use.")},
        {10050, QStringLiteral("\tThe network subsystem has failed.")},
        {10055, QStringLiteral("No buffer space is available.")},
        {10056, QStringLiteral("The socket is already connected.")},
        {10093, QStringLiteral("A successful WSAStartup must occur before using this function.")},
        {11001, QStringLiteral("The computer could not be found on the network.")},
        {11002, QStringLiteral("The computer's name could not be looked up just now. Please try again.")},
        {11004, QStringLiteral("The computer's name is known, but it has no network address.")},
    };
    const auto found = texts.find(number);
    return found != texts.end() ? found->second : QString::number(number);
}

}  // namespace net
