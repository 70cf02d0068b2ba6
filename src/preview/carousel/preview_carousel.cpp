/*
 * Connects the carousel's parts: the manager picks the page to switch to, the transition animates
 * the change, and the controls, indicator and settings panel show state and send commands back. A
 * switch runs from the manager's callback through requestSwitch() and showPage() to m_pageSwitch,
 * while state flows back through refreshViews(). A running manager is paused during an animated
 * switch, and m_resumeAfterTransition remembers to resume it. A configuration set while the
 * carousel is stopped replaces the manager as a whole.
 */
#include "preview/carousel/preview_carousel.h"

#include "core/graphics/guarded_call.h"
#include "core/graphics/log_prefix.h"
#include "preview/carousel/carousel_controls.h"
#include "preview/carousel/carousel_indicator.h"
#include "preview/carousel/carousel_settings_panel.h"

#include <QEvent>
#include <QJsonArray>
#include <QWidget>

#include <utility>

namespace velmora {
namespace {

constexpr int CONTROLS_MARGIN = 16;
constexpr int INDICATOR_MARGIN = 12;

} // namespace

PreviewCarousel::PreviewCarousel(QWidget *overlayParent, const QList<CarouselPageRef> &pages,
                                 const CarouselConfig &config, PageSwitch pageSwitch, Clock &clock,
                                 FrameScheduler &frames, TransitionPainter painter, QObject *parent)
    : QObject(parent), m_overlayParent(overlayParent), m_pages(pages), m_pageSwitch(std::move(pageSwitch)),
      m_painter(std::move(painter)), m_clock(clock), m_frames(frames), m_transition(clock, frames), m_refresh(clock),
      m_controls(new CarouselControls(overlayParent)), m_indicator(new CarouselIndicator(overlayParent)),
      m_settings(new CarouselSettingsPanel(overlayParent))
{
    // The lambdas look up m_manager at the time of the call, so these connections keep working
    // after createManager() replaces it.
    connect(m_controls, &CarouselControls::play, this, [this] { m_manager->play(); });
    connect(m_controls, &CarouselControls::pause, this, &PreviewCarousel::pauseByUser);
    connect(m_controls, &CarouselControls::previous, this, [this] { m_manager->previous(); });
    connect(m_controls, &CarouselControls::next, this, [this] { m_manager->next(); });
    connect(m_controls, &CarouselControls::goTo, this, [this](int index) { m_manager->goTo(index); });
    connect(m_indicator, &CarouselIndicator::goTo, this, [this](int index) { m_manager->goTo(index); });
    connect(m_settings, &CarouselSettingsPanel::saved, this, &PreviewCarousel::saveSettings);
    overlayParent->installEventFilter(this);
    createManager(config);
}

PreviewCarousel::~PreviewCarousel()
{
    // Cancelled rather than finished, so no page switch reaches the owner during destruction.
    m_transition.cancel();
    m_manager->destroy();
    // The views belong to the overlay parent, which may outlive this carousel.
    delete m_controls.data();
    delete m_indicator.data();
    delete m_settings.data();
}

void PreviewCarousel::createManager(const CarouselConfig &config)
{
    // The assignment destroys the previous manager and its signal connection with it, so
    // stateChanged is connected anew each time.
    m_manager = std::make_unique<CarouselManager>(
        config, [this](const QString &pageId) { requestSwitch(pageId); }, m_clock, m_frames);
    connect(m_manager.get(), &CarouselManager::stateChanged, this, &PreviewCarousel::refreshViews);
    m_manager->buildCarouselPages(m_pages);
    // The list has to be built first, as the shown page is looked up in it. m_shownPageId lives
    // outside the manager so that a new one can pick up at the current page.
    m_manager->followShownPage(m_shownPageId);
    // A disabled carousel never starts by itself: its controls are hidden, so nobody could stop it.
    if (config.enabled && config.autoStart && m_manager->getState().carouselPages.size() > 1)
        m_manager->start();
    // Brings the views in line with the new manager even when it did not start.
    refreshViews();
}

void PreviewCarousel::setConfig(const CarouselConfig &config)
{
    // A running manager is updated in place and keeps its run; a stopped one is replaced below,
    // which applies autoStart again.
    if (m_manager->getState().isRunning) {
        applyConfig(config);
        return;
    }
    // Finished while the old manager still exists, so the target page is shown and recorded in
    // m_shownPageId for the new manager to follow.
    m_transition.finishNow();
    m_resumeAfterTransition = false;
    createManager(config);
}

void PreviewCarousel::setPages(const QList<CarouselPageRef> &pages)
{
    m_pages = pages;
    m_manager->buildCarouselPages(pages);
}

void PreviewCarousel::showingPage(const QString &pageId)
{
    m_shownPageId = pageId;
    m_manager->followShownPage(pageId);
}

void PreviewCarousel::openSettings()
{
    if (!m_settings)
        return;
    m_settings->open(m_manager->getConfig(), m_pages);
}

void PreviewCarousel::saveSettings(const CarouselConfig &config)
{
    applyConfig(config);
    // Emitted only for a save from the panel; setConfig() applies a configuration without
    // reporting it.
    emit configSaved(config.toJSON());
}

void PreviewCarousel::applyConfig(const CarouselConfig &config)
{
    // The page choice first, so that a start caused by the rest runs on the new list.
    if (config.pageIds != m_manager->getConfig().pageIds) {
        // buildCarouselPages() picks pages by the manager's own pageIds, so these go in before the
        // rebuild.
        m_manager->updateConfig({{QStringLiteral("pageIds"), QJsonArray::fromStringList(config.pageIds)}});
        m_manager->buildCarouselPages(m_pages);
    }
    m_manager->updateConfig(config.toJSON());
}

void PreviewCarousel::requestSwitch(const QString &pageId)
{
    const CarouselTransition kind = m_manager->getConfig().transition;
    if (kind == CarouselTransition::None || !m_painter || !m_overlayParent) {
        showPage(pageId);
        return;
    }
    // The state is read only when a transition begins. During one the manager is already paused by
    // this code, which would look like a pause by the user and lose the resume.
    if (!m_transition.running()) {
        // Paused for the transition so that a tick inside it does not switch again;
        // a carousel the user paused stays paused afterwards.
        const CarouselState state = m_manager->getState();
        m_resumeAfterTransition = state.isRunning && !state.isPaused;
        if (m_resumeAfterTransition)
            m_manager->pause();
    }
    m_transition.start(kind, m_overlayParent->width(), pageId, m_painter, [this](const QString &target) {
        showPage(target);
        // Clears the flag before resuming, so one transition resumes the manager at most once.
        if (std::exchange(m_resumeAfterTransition, false))
            m_manager->resume();
    });
}

void PreviewCarousel::showPage(const QString &pageId)
{
    // Recorded before the callback, so it already names the new page if the owner calls back into
    // the carousel.
    m_shownPageId = pageId;
    if (m_pageSwitch)
        callGuarded([&] { m_pageSwitch(pageId); }, log_prefix::PreviewCanvas,
                    QStringLiteral("carousel page switch failed:"));
}

void PreviewCarousel::pauseByUser()
{
    // During a transition the manager is already paused, so clearing the flag is what keeps it
    // from resuming when the transition ends.
    m_resumeAfterTransition = false;
    m_manager->pause();
    refreshViews();
}

// Runs on each stateChanged and, while the carousel runs, also from m_refresh, because elapsed
// time advances without a signal. The timer is started only when inactive, so frequent state
// changes do not keep pushing it back.
void PreviewCarousel::refreshViews()
{
    if (!m_controls || !m_indicator)
        return;
    const CarouselState state = m_manager->getState();
    const CarouselConfig config = m_manager->getConfig();
    const bool visible = config.showsControls(int(state.carouselPages.size()));
    m_controls->setState(state, config.interval);
    m_indicator->setState(state);
    m_controls->setVisible(visible);
    m_indicator->setVisible(visible);
    if (visible)
        layoutOverlays();
    // The views' copy of the state follows the running carousel; a stopped one needs no wake-ups.
    if (state.isRunning && !m_refresh.active())
        m_refresh.start(STATE_REFRESH_MS, [this] { refreshViews(); });
    else if (!state.isRunning)
        m_refresh.stop();
}

void PreviewCarousel::layoutOverlays()
{
    if (!m_overlayParent || !m_controls || !m_indicator)
        return;
    const QSize area = m_overlayParent->size();
    m_controls->adjustSize();
    // Centred along the bottom, using the size adjustSize() has just set: in an 800 by 600 area,
    // controls of 200 by 40 go to x 300, y 544.
    m_controls->move((area.width() - m_controls->width()) / 2,
                     area.height() - m_controls->height() - CONTROLS_MARGIN);
    m_indicator->adjustSize();
    m_indicator->move((area.width() - m_indicator->width()) / 2, INDICATOR_MARGIN);
    m_controls->raise();
    m_indicator->raise();
    // Raised last, so an open settings panel stays above the controls and the indicator.
    if (m_settings && m_settings->isVisible())
        m_settings->raise();
}

bool PreviewCarousel::eventFilter(QObject *watched, QEvent *event)
{
    // Only the controls and indicator are placed here; the settings panel follows the parent's
    // size through its own filter.
    if (watched == m_overlayParent && event->type() == QEvent::Resize)
        layoutOverlays();
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
