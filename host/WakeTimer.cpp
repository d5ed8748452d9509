/*
 * A thread sleeps on the condition variable until the next 4 ms tick or an earlier frame due time,
 * then calls wake. stop sets the request under the same mutex, notifies the thread and joins it.
 * wake runs while the thread holds the mutex, so stop waits for a call in progress to end.
 */
#include "host/WakeTimer.h"

#include <chrono>
#include <system_error>

namespace {
using Clock = std::chrono::steady_clock;
s64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}
} // namespace

WakeTimer::~WakeTimer() {
    stop();
}

bool WakeTimer::start(WakeFunction wake, void* context) {
    // Any running thread is joined first, and the flag is cleared before the new thread can read
    // it.
    stop();
    stopRequest = false;
    try {
        thread = std::thread(&WakeTimer::run, this, wake, context);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void WakeTimer::stop() {
    if (!thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopRequest = true;
    }
    stopped.notify_all();
    thread.join();
}

void WakeTimer::run(WakeFunction wake, void* context) {
    s64 tick = nowNs() + mPERIOD_NS;
    s64 dueWoken = 0;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopRequest) {
        const s64 due = nextDue.load(std::memory_order_relaxed);
        // A due time is used only once, only while still ahead and only before the tick; e.g. with
        // the tick at 8 ms and due at 6 ms, the thread wakes at 6 ms, then at 8 ms.
        const bool dueFirst = due != dueWoken && due > nowNs() && due < tick;
        const s64 target = dueFirst ? due : tick;
        const Clock::time_point at{std::chrono::nanoseconds(target)};
        if (stopped.wait_until(lock, at, [this] { return stopRequest; })) break;
        if (dueFirst)
            dueWoken = due;
        else
            tick += mPERIOD_NS;
        // A stalled thread does not make up the ticks it missed.
        if (const s64 now = nowNs(); tick < now) tick = now + mPERIOD_NS;
        wake(context);
    }
}
