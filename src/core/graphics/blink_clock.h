#pragma once

#include "core/base/clock.h"
#include "core/graphics/value_map.h"

#include <functional>
#include <map>

namespace velmora {

// The one blink clock of a window: every blinking display reads its phase
// here, and the window is asked to repaint once per phase change, however
// many displays blink. Runs only while some display blinks.
class BlinkClock
{
public:
    BlinkClock(Clock &clock, std::function<void()> repaint);

    // A display starts or stops blinking with this setting.
    void acquire(const value_map::BlinkSetting &setting);
    void release(const value_map::BlinkSetting &setting);
    bool running() const { return m_timer.active(); }

    // First part of each cycle the base colour, the rest the blink colour.
    bool showsAlternate(const value_map::BlinkSetting &setting) const;
    QString colorFor(const QString &base, const value_map::BlinkSetting &setting) const;

private:
    struct Cycle
    {
        int interval;
        double duty;
        auto operator<=>(const Cycle &) const = default;
    };
    static Cycle cycleOf(const value_map::BlinkSetting &setting);
    void arm();

    Clock &m_clock;
    std::function<void()> m_repaint;
    SingleTimer m_timer;
    std::map<Cycle, int> m_users;
};

} // namespace velmora
