#pragma once

// Internal to platform/db: the time limit of the calls to a server.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace db::detail {

// Watches the calls of one connection from a thread of its own: a call
// still running when its limit passes is given up by `abort`, which the
// watch runs on its thread (the caller's thread is blocked in the call).
// Calls may nest or come from several threads; the limit runs from the
// start of the outermost one.
class CallWatch {
public:
    explicit CallWatch(std::function<void()> abort);
    ~CallWatch();
    CallWatch(const CallWatch&) = delete;
    CallWatch& operator=(const CallWatch&) = delete;

    void callStarts(std::chrono::milliseconds limit);
    // True when the call was given up (the outermost one's answer).
    bool callEnds();

private:
    void run();

    std::function<void()> abort_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int running_ = 0;  // calls under way
    std::chrono::steady_clock::time_point deadline_;
    bool gaveUp_ = false;
    bool idle_ = true;  // the thread waits for a call, not for a deadline
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace db::detail
