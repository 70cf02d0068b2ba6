#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora {

// A helper thread that reports when an armed time budget runs out. The report
// arrives on the watchdog thread; the engine turns it into an interrupt request,
// the only thing that can stop a script that never yields.
//
// arm() is cheap when the thread already plans to wake before the new deadline:
// it then only records the deadline, so arming per expression costs no wake-up.
class Watchdog
{
public:
    using Clock = std::chrono::steady_clock;
    using ExpiredCallback = std::function<void(std::uint64_t generation)>;

    explicit Watchdog(ExpiredCallback onExpired);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Starts a budget, replacing any running one; returns its generation.
    std::uint64_t arm(std::chrono::milliseconds budget);
    void disarm();

private:
    void loop();

    ExpiredCallback m_onExpired;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_armed = false;
    bool m_stopping = false;
    std::uint64_t m_generation = 0;
    Clock::time_point m_deadline;
    Clock::time_point m_plannedWake = Clock::time_point::max();
    std::thread m_thread;
};

} // namespace velmora
