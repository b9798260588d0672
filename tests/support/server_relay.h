#pragma once

// A loopback relay between a station and the test server on 127.0.0.1:3050
// (tests labelled "server"), to fail the link without touching the server,
// which other tests share.

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace testing {

// Passes the bytes of every connection made to it on to the server and
// back, on a thread of its own (a station waiting for the server blocks
// the test's thread).
class ServerRelay {
public:
    ServerRelay();
    ~ServerRelay();
    ServerRelay(const ServerRelay&) = delete;
    ServerRelay& operator=(const ServerRelay&) = delete;

    // The server name a station gives to go through the relay ("127.0.0.1/port").
    QString serverName() const;
    // The relay passes nothing on any more and answers nothing, but keeps
    // every connection open: a hung server, or a pulled cable.
    void freeze();
    // The relay closes every connection and takes no more: a server stopped.
    void cut();

private:
    struct Links;
    void run();

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> frozen_ = false;
    std::atomic<bool> cut_ = false;
    std::atomic<bool> stop_ = false;
    std::unique_ptr<Links> links_;
    std::thread thread_;
};

}  // namespace testing
