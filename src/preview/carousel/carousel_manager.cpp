/*
 * Rotates the shown page on a timer and tracks how long the current one has been up. Two
 * mechanisms run side by side: the tick timer decides when to switch, while frame callbacks only
 * update the elapsed time. buildCarouselPages() must supply pages before start() has any effect.
 * Automatic and manual moves both set m_currentIndex and end in performSwitch(), which restarts
 * the elapsed time, announces the state and calls the page switch.
 */
#include "preview/carousel/carousel_manager.h"

#include "core/draw/frame_scheduler.h"
#include "core/graphics/guarded_call.h"
#include "core/graphics/log_prefix.h"

#include <QDebug>

#include <algorithm>

namespace velmora {

CarouselManager::CarouselManager(const CarouselConfig &config, PageSwitch pageSwitch, Clock &clock,
                                 FrameScheduler &frames, QObject *parent)
    : QObject(parent), m_config(config), m_pageSwitch(std::move(pageSwitch)), m_clock(clock), m_frames(frames),
      m_tickTimer(clock)
{
}

CarouselManager::~CarouselManager()
{
    // The pending frame callback captures this and must not outlive the object.
    cancelProgress();
}

void CarouselManager::buildCarouselPages(const QList<CarouselPageRef> &pages)
{
    // Read before the list is cleared; value() also copes with a list that is still empty.
    const QString currentId = m_pages.value(m_currentIndex).id;
    m_pages.clear();
    for (int i = 0; i < pages.size(); ++i) {
        // The order follows the given pages, not pageIds. The stored i is the place in the full
        // list: with pages A, B, C and only C chosen, C has i = 2 but carousel index 0.
        if (m_config.pageIds.isEmpty() || m_config.pageIds.contains(pages.at(i).id))
            m_pages.append({pages.at(i).id, pages.at(i).name, i});
    }
    // A rebuilt list keeps its place on the page being shown.
    const auto kept = std::find_if(m_pages.cbegin(), m_pages.cend(),
                                   [&](const CarouselPage &page) { return page.id == currentId; });
    m_currentIndex = kept == m_pages.cend() ? 0 : int(kept - m_pages.cbegin());
    // A list too short to rotate would only switch a page to itself.
    if (m_isRunning && !m_config.allowsPageCount(int(m_pages.size())))
        stop();
    emit stateChanged();
}

void CarouselManager::start()
{
    if (m_pages.isEmpty()) {
        qWarning().noquote() << log_prefix::CarouselManager << "start: 没有可轮播的页面，跳过";
        return;
    }
    if (m_isRunning)
        return;
    // trackProgress() does nothing unless m_isRunning is set, and its frames measure from
    // m_lastSwitchMs, so both come before it. No page switch is requested for the starting page.
    m_isRunning = true;
    m_isPaused = false;
    m_elapsedTime = 0;
    m_lastSwitchMs = m_clock.monotonicMs();
    startTicking();
    trackProgress();
    emit stateChanged();
}

// May be called when already stopped: it resets everything again but emits nothing.
void CarouselManager::stop()
{
    const bool wasRunning = m_isRunning;
    m_isRunning = false;
    m_isPaused = false;
    m_elapsedTime = 0;
    m_tickTimer.stop();
    cancelProgress();
    if (wasRunning)
        emit stateChanged();
}

void CarouselManager::pause()
{
    if (m_isRunning)
        setPaused(true);
}

void CarouselManager::resume()
{
    if (!m_isRunning)
        return;
    setPaused(false);
    // Progress frames end once a pause has lasted to the full interval, so they are requested
    // again here. If one is still pending, the call does nothing.
    trackProgress();
}

void CarouselManager::setPaused(bool paused)
{
    if (m_isPaused == paused)
        return;
    m_isPaused = paused;
    emit stateChanged();
}

void CarouselManager::play()
{
    if (m_isRunning)
        resume();
    else
        start();
}

void CarouselManager::next()
{
    if (m_pages.isEmpty())
        return;
    const int last = int(m_pages.size()) - 1;
    if (m_config.loop) {
        m_currentIndex = (m_currentIndex + 1) % int(m_pages.size());
    } else if (m_currentIndex >= last) {
        // The end of a carousel without loop: it stays on the last page shown.
        stop();
        return;
    } else {
        ++m_currentIndex;
    }
    performSwitch();
}

void CarouselManager::previous()
{
    if (m_pages.isEmpty())
        return;
    const int count = int(m_pages.size());
    // Adding count keeps the remainder from going negative: of 3 pages, index 0 goes to (0 - 1 +
    // 3) % 3 = 2. Without loop it stays at 0.
    m_currentIndex = m_config.loop ? (m_currentIndex - 1 + count) % count : std::max(0, m_currentIndex - 1);
    performSwitch();
}

void CarouselManager::goTo(int index)
{
    if (index < 0 || index >= m_pages.size())
        return;
    m_currentIndex = index;
    performSwitch();
}

// Only moves the index to a page that is already shown. It leaves out performSwitch(), so no page
// switch is requested and the elapsed time runs on.
void CarouselManager::followShownPage(const QString &pageId)
{
    for (int i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).id == pageId && i != m_currentIndex) {
            m_currentIndex = i;
            emit stateChanged();
            return;
        }
    }
}

void CarouselManager::updateConfig(const QJsonObject &changes)
{
    // The old values are needed to tell a real change from a setting saved again unchanged.
    const CarouselConfig before = m_config;
    const bool wasRunning = m_isRunning;
    m_config = m_config.merged(changes);
    if (wasRunning && before.enabled && !m_config.enabled) {
        stop();
    } else if (!wasRunning && !before.enabled && m_config.enabled) {
        // Only switching it on starts it: saving other settings leaves a stopped carousel stopped.
        if (m_config.allowsPageCount(int(m_pages.size())))
            start();
    } else if (wasRunning && before.interval != m_config.interval) {
        // The new interval counts from now; the time already spent on the page is dropped.
        m_elapsedTime = 0;
        m_lastSwitchMs = m_clock.monotonicMs();
        startTicking();
        trackProgress();
    }
    emit stateChanged();
}

CarouselState CarouselManager::getState() const
{
    return {m_isRunning, m_isPaused, m_currentIndex, m_elapsedTime, m_pages};
}

void CarouselManager::performSwitch()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_pages.size())
        return;
    m_lastSwitchMs = m_clock.monotonicMs();
    // With an interval of 10000, a manual move 7000 ms after a tick sets this to 0, yet the next
    // tick is still 3000 ms away.
    m_elapsedTime = 0;
    if (m_isRunning)
        trackProgress();
    emit stateChanged();
    // The periodic timer is deliberately left alone: the next automatic switch
    // comes at its next tick.
    const QString pageId = m_pages.at(m_currentIndex).id;
    if (m_pageSwitch)
        callGuarded([&] { m_pageSwitch(pageId); }, log_prefix::CarouselManager,
                    QStringLiteral("page switch failed:"));
}

void CarouselManager::startTicking()
{
    m_tickTimer.start(m_config.interval, [this] { onTick(); });
}

void CarouselManager::onTick()
{
    // Re-armed first so that a stop() inside next() cancels it.
    startTicking();
    // Ticks go on during a pause without switching, so after resume() the next switch comes with
    // the next tick, not a full interval later.
    if (!m_isPaused)
        next();
}

void CarouselManager::trackProgress()
{
    // 0 means that no frame is pending; this check keeps it to one request at a time.
    if (m_progressFrame != 0 || !m_isRunning)
        return;
    m_progressFrame = m_frames.requestFrame([this](qint64 nowMs) {
        // Cleared first, or the trackProgress() call below would return at once and the progress
        // would stop. The frame time is compared with m_lastSwitchMs, so both must come from the
        // same time base; the clamp keeps a frame time before the switch from giving a negative
        // value.
        m_progressFrame = 0;
        m_elapsedTime = std::clamp<qint64>(nowMs - m_lastSwitchMs, 0, m_config.interval);
        // A pause that has reached the full interval needs no more frames until resumed.
        if (!(m_isPaused && m_elapsedTime >= m_config.interval))
            trackProgress();
    });
}

void CarouselManager::cancelProgress()
{
    if (m_progressFrame != 0)
        m_frames.cancelFrame(m_progressFrame);
    m_progressFrame = 0;
}

} // namespace velmora
