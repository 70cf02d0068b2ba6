/*
 * Turns one monotonic clock into blink phases and a single repaint timer. acquire() and release()
 * count users per interval-and-duty pair, and arm() aims the timer at the nearest edge among those
 * pairs. Phases come from the clock alone, so displays with equal cycles blink in step whenever
 * they started.
 */
#include "core/graphics/blink_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmora {

BlinkClock::BlinkClock(Clock &clock, std::function<void()> repaint) :
    m_clock(clock),
    m_repaint(std::move(repaint)),
    m_timer(clock)
{
}

BlinkClock::Cycle BlinkClock::cycleOf(const value_map::BlinkSetting &setting)
{
    // A non-finite duty is replaced before it becomes part of a map key, since NaN would break the
    // key ordering.
    const double duty = std::isfinite(setting.dutyCycle) ? std::clamp(setting.dutyCycle, 0.0, 1.0) : 0.5;
    return {setting.effectiveInterval(), duty};
}

void BlinkClock::acquire(const value_map::BlinkSetting &setting)
{
    ++m_users[cycleOf(setting)];
    arm();
}

void BlinkClock::release(const value_map::BlinkSetting &setting)
{
    const auto it = m_users.find(cycleOf(setting));
    if (it == m_users.end())
        return;
    if (--it->second <= 0)
        m_users.erase(it);
    if (m_users.empty())
        m_timer.stop();
}

bool BlinkClock::showsAlternate(const value_map::BlinkSetting &setting) const
{
    const Cycle c = cycleOf(setting);
    // With interval 1000 and duty 0.25, positions 0 to 249 show the base colour and 250 to 999 the
    // alternate.
    const qint64 position = m_clock.monotonicMs() % c.interval;
    return position >= qint64(std::llround(c.interval * c.duty));
}

QString BlinkClock::colorFor(const QString &base, const value_map::BlinkSetting &setting) const
{
    if (!showsAlternate(setting))
        return base;
    return setting.blinkColor.isEmpty() ? QStringLiteral("transparent") : setting.blinkColor;
}

void BlinkClock::arm()
{
    if (m_users.empty())
        return;
    // The nearest phase change of any blinking cycle: one timer, one repaint.
    const qint64 now = m_clock.monotonicMs();
    qint64 next = std::numeric_limits<qint64>::max();
    for (const auto &[cycle, users] : m_users) {
        // At now 2300 with interval 1000 and duty 0.5, start is 2000 and the first later edge
        // 2500, a wait of 200 ms.
        const qint64 start = now - now % cycle.interval;
        for (const qint64 edge : {start + std::llround(cycle.interval * cycle.duty), start + cycle.interval,
                                  start + cycle.interval + std::llround(cycle.interval * cycle.duty)}) {
            if (edge > now) {
                next = std::min(next, edge);
                break;
            }
        }
    }
    m_timer.start(next - now, [this] {
        if (m_repaint)
            m_repaint();
        // Armed after the repaint, so cycles released during it no longer count.
        arm();
    });
}

} // namespace velmora
