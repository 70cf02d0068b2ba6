/*
 * Re-arms a timer for each second boundary and repaints the visible time-showing graphics.
 */
#include "core/draw/time_display_ticker.h"

#include "core/draw/base_plugin.h"

namespace velmora {

TimeDisplayTicker::TimeDisplayTicker(Clock &clock, Graphics graphics, Repaint repaint) :
    m_clock(clock),
    m_graphics(std::move(graphics)),
    m_repaint(std::move(repaint)),
    m_timer(clock)
{
}

void TimeDisplayTicker::start()
{
    if (!m_timer.active())
        scheduleNext();
}

void TimeDisplayTicker::scheduleNext()
{
    // On the second, so a clock's seconds change when the wall clock's do.
    const qint64 now = m_clock.nowMs();
    // At 12345 ms the wait is 655, at 12000 a full 1000, never 0; the second modulo keeps negative
    // times in range, so -300 waits 300.
    m_timer.start(1000 - ((now % 1000) + 1000) % 1000, [this] { tick(); });
}

void TimeDisplayTicker::tick()
{
    // Re-armed before the repaints, so a callback that calls stop() cancels the next tick.
    scheduleNext();
    for (const GraphicPtr &g : m_graphics()) {
        const auto *plugin = dynamic_cast<const BasePlugin *>(g.get());
        if (plugin && plugin->showsTime() && g->getVisible())
            m_repaint(g->getBounds());
    }
}

} // namespace velmora
