#include "platform/db/callwatch.h"

namespace db::detail {

CallWatch::CallWatch(std::function<void()> abort) : abort_(std::move(abort)), thread_([this] { run(); }) {}

CallWatch::~CallWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CallWatch::callStarts(std::chrono::milliseconds limit)
{
    std::lock_guard lock(mutex_);
    if (running_++ > 0)
        return;
    deadline_ = std::chrono::steady_clock::now() + limit;
    gaveUp_ = false;
    // A thread waiting for an earlier deadline finds the later one when it
    // wakes; only an idle one must be woken (calls come by the thousand).
    if (idle_)
        wake_.notify_one();
}

bool CallWatch::callEnds()
{
    std::lock_guard lock(mutex_);
    --running_;
    return gaveUp_;
}

void CallWatch::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (running_ == 0 || gaveUp_) {
            idle_ = true;
            wake_.wait(lock);
            idle_ = false;
            continue;
        }
        const auto deadline = deadline_;
        if (wake_.wait_until(lock, deadline) != std::cv_status::timeout)
            continue;
        if (running_ > 0 && !gaveUp_ && deadline_ == deadline) {
            gaveUp_ = true;
            // Under the lock: the call cannot end, nor its connection let go
            // of the link, while it is being aborted.
            abort_();
        }
    }
}

}  // namespace db::detail
