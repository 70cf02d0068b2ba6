/*
 * Brings a page to life by joining its event handlers, enter and loop animations, and timers.
 * start mounts the graphics and then follows page changes, which keep the event registrations in
 * step with edits; stop takes all of it down again. Control also runs in a circle: the event
 * engine calls the action executor, whose animation actions come back to playAnimation and
 * stopAnimation here.
 */
#include "runtime/behaviour/page_runtime.h"

#include "core/animation/animation_types.h"
#include "core/page/page_change.h"
#include "core/page/page_context.h"

namespace velmora {

PageRuntime::PageRuntime(BasePage &page, Services services, QObject *parent) :
    QObject(parent),
    m_page(&page),
    m_services(std::move(services)),
    m_enter(*m_services.clock, *m_services.frames),
    m_loop(*m_services.clock, m_services.frames),
    m_events(*m_services.clock)
{
    // The services are copied so that the two animation callbacks can be pointed at this object
    // before the executor takes them.
    RuntimeActionServices actions = m_services.actions;
    actions.playAnimation = [this](const QString &id, const QString &name, const QJsonObject &options) {
        playAnimation(id, name, options);
    };
    actions.stopAnimation = [this](const QString &id, const QString &name) { stopAnimation(id, name); };
    m_executor = std::make_unique<RuntimeActionExecutor>(page, std::move(actions));
    m_events.setExecutor(m_executor.get());
    m_timers = new PageTimers(page, *m_services.clock, *m_services.timers, m_services.errors);
    connect(&page, &QObject::destroyed, this, [this] { stop(); });
}

PageRuntime::~PageRuntime()
{
    stop();
    delete m_timers.data();
}

void PageRuntime::setRedraw(std::function<void()> redraw)
{
    // The first call copies the callback and the second moves it, so their order matters.
    m_enter.setFrameCallback(redraw);
    m_loop.setFrameCallback(std::move(redraw));
}

void PageRuntime::start()
{
    if (m_running || !m_page)
        return;
    m_running = true;
    // The hooks go in before mounting, so a graphic that a lifecycle handler adds can already play
    // its enter animation.
    m_page->context().setAnimationHooks(
        {[this](BaseGraphic &g) { m_enter.play(g); }, [this](const QString &id) { m_enter.stop(id); }});
    for (const GraphicPtr &g : m_page->graphics())
        mount(g);
    // Connected after the mounting loop, so changes made by lifecycle handlers during it do not
    // reach onPageChanged.
    m_pageConnection = connect(m_page, &BasePage::changed, this, &PageRuntime::onPageChanged);
    if (m_timers)
        m_timers->startTimers();
}

void PageRuntime::stop()
{
    if (!m_running)
        return;
    // Cleared first, so pointer events that arrive during the teardown are ignored.
    m_running = false;
    disconnect(m_pageConnection);
    if (m_timers)
        m_timers->stopTimers();
    m_events.clear();
    m_enter.destroy();
    m_loop.destroy();
    // The hooks capture `this` and must not stay on a page that outlives the runtime.
    if (m_page)
        m_page->context().setAnimationHooks({});
}

// The order is the contract: before-mount handlers run ahead of the enter animation, and mounted
// handlers run once pointer events are registered.
void PageRuntime::mount(const GraphicPtr &graphic)
{
    m_events.triggerLifecycleEvent(*graphic, QLatin1String(event_types::VNODE_BEFORE_MOUNT));
    m_enter.play(*graphic);
    m_events.registerGraphicEvents(graphic);
    m_events.triggerLifecycleEvent(*graphic, QLatin1String(event_types::VNODE_MOUNTED));
}

void PageRuntime::unmount(const QString &graphicId)
{
    m_events.unregisterGraphicEvents(graphicId);
    m_enter.stop(graphicId);
    m_loop.remove(graphicId);
}

void PageRuntime::onPageChanged(const PageChange &change)
{
    using Kind = PageChange::Kind;
    // The whole set of graphics may have changed, so registrations and loops are rebuilt from
    // nothing. Lifecycle events are not triggered here.
    if (change.kind == Kind::Loaded || change.kind == Kind::Imported) {
        m_events.clear();
        m_loop.destroy();
        for (const GraphicPtr &g : m_page->graphics())
            m_events.registerGraphicEvents(g);
        return;
    }
    for (const QString &id : change.graphicIds) {
        const GraphicPtr g = m_page->findGraphicById(id);
        // An id that the page no longer finds belongs to a removed graphic, so unmount works from
        // the id alone.
        if (!g) {
            unmount(id);
            continue;
        }
        // Added graphics play through the page's hooks; an edited one may have new handlers.
        m_events.registerGraphicEvents(g);
    }
}

void PageRuntime::handlePointerEvent(const QString &graphicId, const QString &eventType,
                                     const PointerEventInfo &pointer)
{
    if (m_running)
        m_events.handlePointerEvent(graphicId, eventType, pointer);
}

void PageRuntime::playAnimation(const QString &graphicId, const QString &name, const QJsonObject &options)
{
    QString loopType = name;
    if (loopType.startsWith(QLatin1String(animation::LOOP_PREFIX)))
        loopType = loopType.mid(int(qstrlen(animation::LOOP_PREFIX)));
    // Called just to learn whether the name is a known loop type. With or without the loop prefix
    // the name works the same; duration defaults to 1000 and speed to 1.
    if (getLoopTransform(loopType, 0)) {
        m_loop.configure(graphicId, {loopType, options.value(QLatin1String("duration")).toDouble(1000),
                                     options.value(QLatin1String("speed")).toDouble(1)});
        m_loop.play(graphicId);
        return;
    }
    // Any other name plays the graphic's enter animation once, whatever the name says.
    if (const GraphicPtr g = m_page ? m_page->findGraphicById(graphicId) : nullptr)
        m_enter.previewOnce(*g);
}

// The name is ignored: both the loop and the enter animation of the graphic stop.
void PageRuntime::stopAnimation(const QString &graphicId, const QString &)
{
    m_loop.stop(graphicId);
    m_enter.stop(graphicId);
}

} // namespace velmora
