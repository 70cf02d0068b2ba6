/*
 * Runs one thread that sleeps until the armed deadline and then reports that budget's generation.
 * All shared state is guarded by m_mutex, and the destructor waits for the thread to end.
 */
#include "runtime/js/watchdog.h"

namespace velmora {

Watchdog::Watchdog(ExpiredCallback onExpired) : m_onExpired(std::move(onExpired)), m_thread([this] { loop(); }) {}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

std::uint64_t Watchdog::arm(std::chrono::milliseconds budget)
{
    bool wakeThread = false;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_mutex);
        m_deadline = Clock::now() + budget;
        m_armed = true;
        generation = ++m_generation;
        // With a wake planned at 100 ms, a deadline at 500 ms needs no signal: the thread wakes at
        // 100, finds time left and sleeps again. A deadline at 50 ms does need one.
        wakeThread = m_plannedWake > m_deadline;
    }
    if (wakeThread)
        m_wake.notify_one();
    return generation;
}

void Watchdog::disarm()
{
    std::lock_guard lock(m_mutex);
    m_armed = false;
}

void Watchdog::loop()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (!m_armed) {
            m_plannedWake = Clock::time_point::max();
            m_wake.wait(lock);
            continue;
        }
        const auto now = Clock::now();
        if (now >= m_deadline) {
            m_armed = false;
            const auto generation = m_generation;
            // Unlocked so that the callback may call arm or disarm without deadlocking.
            lock.unlock();
            m_onExpired(generation);
            lock.lock();
            continue;
        }
        m_plannedWake = m_deadline;
        m_wake.wait_until(lock, m_plannedWake);
    }
}

} // namespace velmora
