#pragma once

#include "core/animation/enter_animation_engine.h"
#include "core/animation/loop_animation_engine.h"
#include "core/draw/animation_hooks.h"
#include "runtime/behaviour/event_execution_engine.h"
#include "runtime/behaviour/page_timers.h"
#include "runtime/behaviour/runtime_action_executor.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace velmora {

struct PageChange;

// Runs one page's behaviour while it is shown: its timers (with the page),
// enter animations as graphics appear, loop animations as they are drawn,
// and its graphics' event handlers through the run-time action executor.
// stop() (or the runtime going away) ends all of it; a page that goes away
// ends it too.
class PageRuntime : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Clock *clock = nullptr;
        FrameScheduler *frames = nullptr; // the window's frame clock
        TimerEnvironment *timers = nullptr;
        ErrorService *errors = nullptr;
        RuntimeActionServices actions;
    };

    PageRuntime(BasePage &page, Services services, QObject *parent = nullptr);
    ~PageRuntime() override;

    void start();
    void stop();
    bool running() const { return m_running; }

    // What the view's painter needs; valid while the runtime lives.
    AnimationHooks animationHooks() { return {&m_enter, &m_loop}; }
    // Called after every animation frame that changed the picture.
    void setRedraw(std::function<void()> redraw);
    void handlePointerEvent(const QString &graphicId, const QString &eventType, const PointerEventInfo &pointer = {});

    PageTimers *timers() const { return m_timers; }
    EnterAnimationEngine &enterAnimations() { return m_enter; }
    LoopAnimationEngine &loopAnimations() { return m_loop; }
    EventExecutionEngine &events() { return m_events; }

private:
    void mount(const GraphicPtr &graphic);
    void unmount(const QString &graphicId);
    void onPageChanged(const PageChange &change);
    void playAnimation(const QString &graphicId, const QString &name, const QJsonObject &options);
    void stopAnimation(const QString &graphicId, const QString &name);

    QPointer<BasePage> m_page;
    Services m_services;
    EnterAnimationEngine m_enter;
    LoopAnimationEngine m_loop;
    EventExecutionEngine m_events;
    std::unique_ptr<RuntimeActionExecutor> m_executor;
    QPointer<PageTimers> m_timers;
    QMetaObject::Connection m_pageConnection;
    bool m_running = false;
};

} // namespace velmora
