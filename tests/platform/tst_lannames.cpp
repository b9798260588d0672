// The search for a server, over listeners this test opens on loopback
// addresses only: one that accepts, an address where nothing listens, and
// one whose queue is full so that it never answers. Nothing is sent beyond
// 127.0.0.0/8: the computers searched are given to the search, never taken
// from this computer's interfaces.

#include "platform/net/lannames.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace std::chrono_literals;
using net::socketAddress;

namespace {

// A port of `address` nothing listens on just now.
quint16 freePort(const QHostAddress& address)
{
    // The socket is bound but never listens, and it is closed before the port is returned, so the
    // number is only known to be free at that moment. A caller should open its listener soon
    // after.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 asks the system to choose a free port. getsockname then overwrites this same
    // structure with the choice, still in network byte order.
    sockaddr_in bound = socketAddress(address, 0);
    socklen_t length = sizeof bound;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0)
        qFatal("no free port on %s", qPrintable(address.toString()));
    ::close(fd);
    return ntohs(bound.sin_port);
}

// What listens on a loopback address and port: something that accepts,
// nothing, or something that never answers (its queue of connections not
// yet accepted is full, so the system drops every further attempt).
class LoopbackListener {
public:
    enum Kind { Open, Closed, Silent };

    LoopbackListener(Kind kind, const QHostAddress& address, quint16 port)
    {
        // A Closed listener holds no socket. listener_ stays -1, which the destructor tests before
        // closing.
        if (kind == Closed)
            return;
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Without this, bind could fail on a port where connections from an earlier test still
        // linger after closing.
        const int reuse = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
        const sockaddr_in bound = socketAddress(address, port);
        // No code here calls accept. For Open, the system itself completes connections into a
        // queue of 16, which is enough for a connect to succeed. Silent asks for the smallest
        // queue, so that a few connections fill it.
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 ||
            ::listen(listener_, kind == Silent ? 0 : 16) != 0)
            qFatal("cannot listen on %s:%u", qPrintable(address.toString()), port);
        // The queue exists only once listen has succeeded, so filling it comes last.
        if (kind == Silent)
            fillQueue(bound);
    }
    ~LoopbackListener()
    {
        for (int fd : fillers_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }
    bool silent() const { return silent_; }

private:
    // Connects to the listener again and again until one attempt gets no answer. If the queue
    // holds one connection, the first attempt completes at once, the second waits out its 300 ms,
    // and silent_ becomes true with two descriptors in fillers_.
    void fillQueue(const sockaddr_in& target)
    {
        for (int attempt = 0; attempt < 16 && !silent_; ++attempt) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            fillers_.push_back(fd);
            ::connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target);
            pollfd wait{fd, POLLOUT, 0};
            // poll gives 0 only when the time runs out. A completed or refused connection makes
            // the socket ready and gives 1, so the loop tries again, up to 16 times.
            silent_ = ::poll(&wait, 1, 300) == 0;
        }
    }

    int listener_ = -1;
    // The descriptors stay open as long as the listener, so the connections that fill its queue
    // are not given up while a test runs.
    std::vector<int> fillers_;
    // Stays false when all 16 attempts were answered, which tells a test that this system cannot
    // produce the silent case.
    bool silent_ = false;
};

// A name look-up that does not answer until it is released.
struct HangingLookup {
    std::mutex mutex;
    std::condition_variable released;
    bool free = false;

    void release()
    {
        const std::lock_guard lock(mutex);
        // Set under the mutex, so a waiter cannot test the flag, miss the notification and then
        // sleep for good.
        free = true;
        released.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers spurious wake-ups and a release that came before the wait. free is
        // never set back, so later waits return at once.
        released.wait(lock, [this] { return free; });
    }
};

net::CandidateSource sourceOf(const std::vector<net::Candidate>& candidates)
{
    // The lambda owns a copy of the list, because callers pass temporaries. It ignores both
    // arguments and gives the same candidates each time it is called.
    return [candidates](const std::atomic<bool>&, const std::function<void(int)>&) { return candidates; };
}

// Runs a search to its end and gives how long it took.
qint64 search(TIBLANNames& names)
{
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    // Set before GetNames, so the end cannot be missed however soon it comes. The handler refers
    // to a local variable and stays in `names` after the return, so a further search on the same
    // object must also go through this function, which replaces it.
    names.OnAfterGetNames = [&ended](TIBLANNames*) { ended = true; };
    names.GetNames();
    // qWaitFor keeps the event loop running while it waits. After ten seconds the whole program is
    // stopped, since returning would leave a running search with a reference to a dead variable.
    if (!QTest::qWaitFor([&ended] { return ended; }, 10000))
        qFatal("the search did not end");
    return clock.elapsed();
}

// Separate addresses let one port number behave differently on each "computer", which is needed
// because a search takes a single Port.
const QHostAddress Loopback2(QStringLiteral("127.0.0.2"));
const QHostAddress Loopback3(QStringLiteral("127.0.0.3"));
const QHostAddress Loopback4(QStringLiteral("127.0.0.4"));

}  // namespace

class tst_LanNames : public QObject {
    Q_OBJECT

private slots:
    void networksToSearch_data();
    void networksToSearch();
    void eachComputerByHowItAnswers_data();
    void eachComputerByHowItAnswers();
    void aSearchEndsInTimeWhateverTheNetworkDoes();
    void closingStopsASearchUnderWay();
};

void tst_LanNames::networksToSearch_data()
{
    QTest::addColumn<QString>("networks");
    // A count of -1 marks text that must be refused. first and last are then not looked at.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // 256 addresses less the network address and the broadcast address leave 254.
    QTest::newRow("a /24") << "127.1.2.7/24" << 254 << "127.1.2.1" << "127.1.2.254";
    QTest::newRow("a /16 searched as the /24 around the address") << "127.20.30.40/16" << 254 << "127.20.30.1"
                                                                  << "127.20.30.254";
    QTest::newRow("a /30") << "127.0.0.5/30" << 2 << "127.0.0.5" << "127.0.0.6";
    QTest::newRow("one address") << "127.0.0.9" << 1 << "127.0.0.9" << "127.0.0.9";
    QTest::newRow("every network, each address once")
        << "127.0.0.1/32; 127.0.0.1, 127.0.1.0/31" << 3 << "127.0.0.1" << "127.0.1.1";
    // One unreadable entry refuses the whole text, even though the first entry is good.
    QTest::newRow("not a network") << "127.0.0.1, reception" << -1 << "" << "";
    QTest::newRow("IPv6") << "::1/128" << -1 << "" << "";
}

void tst_LanNames::networksToSearch()
{
    QFETCH(QString, networks);
    QFETCH(int, count);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const auto parsed = net::parseNetworks(networks);
    QCOMPARE(parsed.has_value(), count >= 0);
    // A refused row ends here, before the empty optional would be dereferenced.
    if (!parsed)
        return;
    const std::vector<QHostAddress> addresses = net::addressesToSearch(*parsed);
    // QCOMPARE leaves the function on a mismatch, and the accepted rows all expect at least one
    // address, so front() and back() are not reached on an empty list.
    QCOMPARE(int(addresses.size()), count);
    QCOMPARE(addresses.front().toString(), first);
    QCOMPARE(addresses.back().toString(), last);
}

void tst_LanNames::eachComputerByHowItAnswers_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");  // empty: an address of a network searched
    QTest::addColumn<bool>("listed");
    QTest::addColumn<bool>("server");

    // A named computer is listed whatever its port does. One known only by address must at least
    // answer, and a refused connection counts as an answer. Only an accepted connection makes a
    // server.
    QTest::newRow("named, accepts") << int(LoopbackListener::Open) << "RECEPTION" << true << true;
    QTest::newRow("named, nothing listens") << int(LoopbackListener::Closed) << "RECEPTION" << true << false;
    QTest::newRow("named, never answers") << int(LoopbackListener::Silent) << "RECEPTION" << true << false;
    QTest::newRow("searched, accepts") << int(LoopbackListener::Open) << "" << true << true;
    QTest::newRow("searched, nothing listens: a computer all the same") << int(LoopbackListener::Closed) << ""
                                                                        << true << false;
    QTest::newRow("searched, never answers: nobody known there") << int(LoopbackListener::Silent) << "" << false
                                                                 << false;
}

void tst_LanNames::eachComputerByHowItAnswers()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QFETCH(bool, server);
    const quint16 port = freePort(Loopback2);
    LoopbackListener listener(LoopbackListener::Kind(kind), Loopback2, port);
    if (kind == LoopbackListener::Silent && !listener.silent())
        QSKIP("this system answers every connection attempt: no silent listener can be made");

    TIBLANNames names;
    names.Port = port;
    names.Source = sourceOf({{name, Loopback2}});
    // An empty answer leaves a computer without a name, so its address is shown in place of one.
    names.ReverseLookup = [](const QHostAddress&) { return QString(); };
    const qint64 took = search(names);

    const QString shownName = name.isEmpty() ? Loopback2.toString() : name;
    QCOMPARE(names.ComputerNames, listed ? QStringList{shownName} : QStringList());
    QCOMPARE(names.IPAddresses, listed ? QStringList{Loopback2.toString()} : QStringList());
    QCOMPARE(names.ServerNames, server ? QStringList{shownName} : QStringList());
    QVERIFY2(took < 2500, qPrintable(QStringLiteral("the search took %1 ms").arg(took)));
}

void tst_LanNames::aSearchEndsInTimeWhateverTheNetworkDoes()
{
    // A server that accepts and never says a word, a computer that never
    // answers, and one whose name look-up never returns.
    const quint16 port = freePort(Loopback2);
    // Loopback2 accepts, Loopback4 is silent, and Loopback3 has no listener and so refuses at
    // once, all on the same port.
    LoopbackListener open(LoopbackListener::Open, Loopback2, port);
    LoopbackListener silent(LoopbackListener::Silent, Loopback4, port);
    // Shared with the look-up lambda, so the mutex and condition outlive this function if a
    // look-up is still waking up when it returns.
    auto hanging = std::make_shared<HangingLookup>();

    TIBLANNames names;
    names.Port = port;
    // Five candidates but three addresses to try: one has no address, and the last repeats the
    // first without a name.
    names.Source = sourceOf({{names.LocalComputerName, Loopback2},
                             {QStringLiteral("NOADDRESS"), QHostAddress()},
                             {QString(), Loopback3},
                             {QString(), Loopback4},
                             {QString(), Loopback2}});
    names.ReverseLookup = [hanging](const QHostAddress&) {
        hanging->wait();
        return QStringLiteral("never.seen");
    };
    int progressShown = 0;
    names.OnProgress = [&progressShown](TIBLANNames*, int, int total) {
        QCOMPARE(total, 3);  // the address given twice is tried once
        ++progressShown;
    };
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(50);
    const qint64 took = search(names);
    // Released before the comparisons, because a failing one returns at once and would leave the
    // look-up blocked.
    hanging->release();

    // The computer without an address keeps its place with an empty entry in IPAddresses, so the
    // two lists stay in step. The silent address is missing, and the repeated one appears once,
    // under its name.
    QCOMPARE(names.ComputerNames, (QStringList{names.LocalComputerName, QStringLiteral("NOADDRESS"), Loopback3.toString()}));
    QCOMPARE(names.IPAddresses, (QStringList{Loopback2.toString(), QString(), Loopback3.toString()}));
    QCOMPARE(names.ServerNames, QStringList{names.LocalComputerName});
    QCOMPARE(names.LocalIPAddress, Loopback2.toString());
    // About a second for the connection attempts and one for the names.
    QVERIFY2(took < 3000, qPrintable(QStringLiteral("the search took %1 ms").arg(took)));
    // A search of 2000 ms would allow 40 ticks of 50 ms, and half of them, 20, are enough to pass
    // on a busy machine.
    QVERIFY2(ticks >= took / 50 / 2, "the event loop stood still during the search");
    QVERIFY(progressShown > 0);
}

void tst_LanNames::closingStopsASearchUnderWay()
{
    const quint16 port = freePort(Loopback4);
    LoopbackListener silent(LoopbackListener::Silent, Loopback4, port);
    QElapsedTimer clock;
    {
        auto names = std::make_unique<TIBLANNames>();
        names->Port = port;
        // Far longer than the test, so the connection attempt is still pending when the object is
        // destroyed.
        names->ProbeTimeout = 5000ms;
        names->Source = sourceOf({{QStringLiteral("FAR"), Loopback4}});
        names->GetNames();
        QTest::qWait(100);
        // The last statement of the block, so the clock measures little but the destructor of
        // `names`. One that waited for the attempt to time out would take nearly five seconds and
        // fail the 500 ms limit.
        clock.start();
    }
    QVERIFY2(clock.elapsed() < 500, qPrintable(QStringLiteral("closing took %1 ms").arg(clock.elapsed())));
}

QTEST_GUILESS_MAIN(tst_LanNames)
#include "tst_lannames.moc"
