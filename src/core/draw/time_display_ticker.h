#pragma once

#include "core/base/clock.h"
#include "core/graphics/base_graphic.h"

#include <QRectF>

#include <functional>
#include <vector>

namespace velmora {

// Repaints the graphics that show the time (BasePlugin::showsTime) on every
// whole second while running, each in its own page rectangle.
class TimeDisplayTicker
{
public:
    using Graphics = std::function<std::vector<GraphicPtr>()>;
    using Repaint = std::function<void(const QRectF &pageRect)>;

    TimeDisplayTicker(Clock &clock, Graphics graphics, Repaint repaint);

    void start();
    void stop() { m_timer.stop(); }
    bool running() const { return m_timer.active(); }

private:
    void tick();
    void scheduleNext();

    Clock &m_clock;
    Graphics m_graphics;
    Repaint m_repaint;
    SingleTimer m_timer;
};

} // namespace velmora
