// A periodic timer with its own thread: calls a function every period, or sooner when the
// function asks, until stopped.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hostmix {

class PeriodicTimer {
public:
    PeriodicTimer() = default;
    ~PeriodicTimer() { stop(); }
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;

    /// What tick() returns: how long until it is next due. The next call comes then, but no
    /// later than a period and no sooner than mSHORTEST.
    using Tick = std::chrono::microseconds (*)();
    static constexpr std::chrono::microseconds mSHORTEST{100};

    /// Starts calling tick(), first after one period. Returns 0, or the system's error code
    /// when the thread cannot be made (-1 when it names none).
    int start(std::chrono::microseconds period, Tick tick);
    /// Stops the timer and waits for a running tick() to return. Safe when not running.
    /// Must not be called from tick().
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run(std::chrono::microseconds period, Tick tick);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace hostmix
