#pragma once

// The computers of the local network and which of them run the database
// server: each is tried with a TCP connection to the server's port. The
// search runs on a thread of its own, so the window that started it stays
// responsive; it ends within a few seconds, whatever the network does,
// since every connection attempt and every name look-up has a time limit.

#include "platform/net/lansearch.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QTimer;

namespace net {

// A computer to try: the name it is known by, or none for an address of a
// network being searched, and its address (null when its name has none).
struct Candidate {
    QString name;
    QHostAddress address;
};

// Where a search gets its computers. It may block; it should end soon after
// `stop` is set, and tells of network failures (their error numbers)
// through `networkError`.
using CandidateSource = std::function<std::vector<Candidate>(const std::atomic<bool>& stop,
                                                             const std::function<void(int)>& networkError)>;

// The per-user setting naming the networks to search in place of the
// interfaces' own ("127.0.0.0/29, 10.0.0.5"), for a computer whose
// interfaces do not reach the server's network, and for trying the search
// on one computer.
inline const QString SearchNetworksSetting = QStringLiteral("ServerSearchNetworks");

// This computer by its name, the computers the network's service discovery
// names (where the computer runs it), and every address of each
// interface's network not named already; or, when `searchNetworks` (the
// setting's text) is given, this computer and the addresses of those
// networks.
std::vector<Candidate> networkCandidates(const QString& searchNetworks, const std::atomic<bool>& stop,
                                         const std::function<void(int)>& networkError);

}  // namespace net

class TIBLANNames : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 ServerPort = 3050;

    explicit TIBLANNames(QObject* parent = nullptr);
    // Stops a search under way and waits for its thread (a moment at most).
    ~TIBLANNames() override;

    bool ShowFullName = false;  // names listed with a leading "\\"
    quint16 Port = ServerPort;
    std::chrono::milliseconds ProbeTimeout{1000};
    std::chrono::milliseconds LookupTimeout{1000};
    // Replaced in tests, which must never reach beyond this computer. Empty:
    // networkCandidates() with the setting as it is when the search starts.
    net::CandidateSource Source;
    net::ReverseLookup ReverseLookup = net::systemReverseLookup;

    // Each told on this object's thread.
    std::function<void(TIBLANNames* sender)> OnBeforeGetNames;
    std::function<void(TIBLANNames* sender)> OnAfterGetNames;
    std::function<void(TIBLANNames* sender, int error)> OnNetworkError;
    // Connection attempts ended so far, of how many.
    std::function<void(TIBLANNames* sender, int done, int total)> OnProgress;

    QString LocalComputerName;
    QString LocalUserName;

    // The last search's results, cleared when a search starts. Computers are
    // listed by name, or by address where no name is known; a computer that
    // came only from searching a network is listed when it answered.
    QStringList ComputerNames;
    QStringList IPAddresses;  // in the same order; empty for a name without an address
    QStringList ServerNames;  // the computers that accepted the connection
    QString LocalIPAddress;   // this computer's, when it was listed

    // Starts a search and returns at once (nothing when one is under way):
    // OnBeforeGetNames first, OnAfterGetNames once the results are in.
    void GetNames();
    bool Searching() const { return worker_.joinable(); }
    // Ends the search under way soon, with what it has found.
    void Stop() { stop_ = true; }

private:
    struct Results {
        QStringList names;
        QStringList addresses;
        QStringList servers;
        QString localAddress;
    };
    // On the search's own thread.
    Results search(const net::CandidateSource& source);
    // On this object's thread, at each tick of the watch: passes on what the
    // search has told since, and its results once it has ended. The search
    // itself only sets the counters and lists below, so nothing it does can
    // reach this object once it is gone.
    void watch();

    QTimer* watch_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> ended_ = false;
    std::atomic<int> done_ = 0;
    std::atomic<int> total_ = 0;
    int doneTold_ = -1;
    std::mutex mutex_;  // guards the two below
    Results results_;
    std::vector<int> errors_;
    std::thread worker_;
};
