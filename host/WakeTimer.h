// The main loop's wake-up: a thread that calls a function every 4 ms, and also at the moment
// the next frame falls due, so the loop's wait never sleeps through a frame.
#pragma once

#include "common/Types.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class WakeTimer {
public:
    static constexpr s64 mPERIOD_NS = 4000000;

    using WakeFunction = void (*)(void* context);

    WakeTimer() = default;
    ~WakeTimer();
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;

    /// Starts calling `wake(context)` on the timer's thread; false when the thread could not
    /// start.
    bool start(WakeFunction wake, void* context);
    void stop();
    bool isRunning() const { return thread.joinable(); }
    /// The steady-clock time in nanoseconds at which the next frame falls due.
    void setNextDue(s64 nanoseconds) { nextDue.store(nanoseconds, std::memory_order_relaxed); }

private:
    void run(WakeFunction wake, void* context);

    std::thread thread;
    std::mutex mutex;
    std::condition_variable stopped;
    bool stopRequest = false;
    std::atomic<s64> nextDue{0};
};
