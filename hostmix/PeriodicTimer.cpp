#include "hostmix/PeriodicTimer.h"

#include <algorithm>
#include <system_error>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <pthread.h>
#include <sched.h>
#endif

namespace hostmix {

int PeriodicTimer::start(std::chrono::microseconds period, Tick tick) {
    stop();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = false;
    }
    // The standard thread reports a failure to start only by throwing.
    try {
        thread_ = std::thread(&PeriodicTimer::run, this, period, tick);
    } catch (const std::system_error& error) {
        return error.code().value() != 0 ? error.code().value() : -1;
    }
// No timer thread runs in the web build (its sound uses the manual device).
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
    // Like a multimedia timer, the thread should run when due even on a busy machine; where
    // the system refuses real-time scheduling it keeps the normal priority.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(thread_.native_handle(), SCHED_FIFO, &param);
#endif
    return 0;
}

void PeriodicTimer::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PeriodicTimer::run(std::chrono::microseconds period, Tick tick) {
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now() + period;
    std::unique_lock<std::mutex> hold(mutex_);
    while (!stopping_) {
        if (wake_.wait_until(hold, due, [this] { return stopping_; })) break;
        hold.unlock();
        const std::chrono::microseconds next = std::clamp(tick(), mSHORTEST, period);
        hold.lock();
        // Missed periods are not made up in a burst: the next one is a period from now.
        const auto now = Clock::now();
        due += period;
        if (due < now) due = now + period;
        if (now + next < due) due = now + next;
    }
}

} // namespace hostmix
