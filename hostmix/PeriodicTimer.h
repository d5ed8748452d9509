// A periodic timer with its own thread: calls a function every period until stopped.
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

    /// Starts calling tick() every period, first after one period. Returns 0, or the
    /// system's error code when the thread cannot be made (-1 when it names none).
    int start(std::chrono::microseconds period, void (*tick)());
    /// Stops the timer and waits for a running tick() to return. Safe when not running.
    /// Must not be called from tick().
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run(std::chrono::microseconds period, void (*tick)());

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

} // namespace hostmix
