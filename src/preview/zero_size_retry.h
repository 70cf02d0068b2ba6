#pragma once

#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace velmora::preview {

// Measuring a container that still has no size: tries again after 50, 150,
// 300, 50 and 150 ms, then gives up until the next reset. The timer is
// injected so tests run the schedule without waiting.
class ZeroSizeRetry
{
public:
    static constexpr std::array<int, 3> RETRY_DELAYS_MS{50, 150, 300};
    static constexpr int MAX_RETRIES = 5;
    using Schedule = std::function<void(int delayMs, std::function<void()> run)>;

    // Without a schedule, a single-shot timer on `context`.
    explicit ZeroSizeRetry(QObject *context, Schedule schedule = {});

    // Schedules `measure` for the next attempt; false (with a warning) once the attempts are used up.
    bool retry(std::function<void()> measure);
    // A measurement succeeded: the count starts over; a pending attempt is dropped.
    void reset();
    // Drops a pending attempt (the canvas goes away).
    void cancel();
    int attempts() const { return m_attempts; }

private:
    Schedule m_schedule;
    int m_attempts = 0;
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};

} // namespace velmora::preview
