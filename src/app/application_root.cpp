/*
 * Takes a window from the boot screen to its first view. start() runs the registered steps in
 * order and stops at the first failure; when they all pass, it connects to the router and
 * navigates. The first finished navigation puts the router view on top, while a failure before
 * that goes to fail(), which shows the error panel instead. m_mounted separates the two phases, so
 * later navigations leave this stack alone.
 */
#include "app/application_root.h"

#include "app/boot_screen.h"
#include "app/router.h"
#include "app/router_view.h"
#include "app/startup_error_panel.h"
#include "app/window_context.h"
#include "app/window_services.h"

namespace velmora {

ApplicationRoot::ApplicationRoot(WindowContext &context, const QString &bootLanguage, QWidget *parent) :
    QStackedWidget(parent),
    m_context(context),
    m_boot(new BootScreen(bootLanguage, this))
{
    addWidget(m_boot);
}

void ApplicationRoot::start(const QString &initialRoute)
{
    for (const StartupStep &step : WindowServices::instance().startupSteps) {
        // A step without a function yields a default Status, since calling an empty std::function
        // would throw.
        const Status done = step.run ? step.run(m_context) : Status();
        if (!done.ok()) {
            qCritical().noquote() << "[bootstrap]" << step.name << "failed:" << done.error();
            fail(StartupError::unhandledRejection(step.name + QStringLiteral(": ") + done.error()));
            return;
        }
    }

    Router *router = m_context.router();
    // Connected before navigate(), because a navigation decided at once could emit its signal
    // inside that call.
    connect(router, &Router::navigated, this, [this] {
        if (m_mounted)
            return;
        // Set before mounted() is emitted, so its slots see isMounted() as true and a navigation
        // they start builds no second view.
        m_mounted = true;
        m_routerView = new RouterView(m_context, this);
        addWidget(m_routerView);
        setCurrentWidget(m_routerView);
        m_boot->hide();
        emit mounted();
    });
    connect(router, &Router::navigationFailed, this, [this](const QString &target, const QString &reason) {
        if (m_mounted)
            return;
        StartupError error;
        error.message = QStringLiteral("Navigation to %1 failed: %2").arg(target, reason);
        fail(error);
    });
    router->navigate(initialRoute);
}

void ApplicationRoot::fail(const StartupError &error)
{
    m_errorPanel = new StartupErrorPanel(error, this);
    addWidget(m_errorPanel);
    setCurrentWidget(m_errorPanel);
    emit startFailed(m_errorPanel->displayedText());
}

} // namespace velmora
