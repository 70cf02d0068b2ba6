/*
 * Drives one window to a settled state, saves its picture and reports an exit code. start() arms
 * the deadline and waits for the root to mount, and onMounted() signs in if the login page came up
 * instead of the wanted route. The quiet timer and the network's idle signal then lead to
 * quietPeriodElapsed(), which checks a preview before it calls capture(). The deadline goes
 * straight to capture(). Results pass through finish(), where m_done lets only the first one
 * count.
 */
#include "host/screenshot_runner.h"

#include "app/application_root.h"
#include "app/auth_state.h"
#include "app/router.h"
#include "app/window_context.h"
#include "host/editor_main_window.h"
#include "preview/preview_view.h"
#include "api/endpoint/network_activity.h"

#include <QImageWriter>
#include <QPixmap>

namespace velmora {

namespace {
const QString LOGIN = QStringLiteral("/login");
}

ScreenshotRunner::ScreenshotRunner(EditorMainWindow *window, QString route, QString file, NetworkActivity &network,
                                   QObject *parent) :
    QObject(parent),
    m_window(window),
    m_route(std::move(route)),
    m_file(std::move(file)),
    m_network(network)
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(SETTLE_LIMIT_MS);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QUIET_PERIOD_MS);
    connect(&m_deadline, &QTimer::timeout, this, &ScreenshotRunner::deadlineReached);
    connect(&m_quiet, &QTimer::timeout, this, &ScreenshotRunner::quietPeriodElapsed);
    // Idle signals before the first waitForQuiet() are ignored, since the network may be idle
    // while the window is still mounting or signing in.
    connect(&m_network, &NetworkActivity::becameIdle, this, [this] {
        if (m_waitingForQuiet && !m_done)
            m_quiet.start();
    });
}

void ScreenshotRunner::start()
{
    if (!m_window) {
        finish(1, QStringLiteral("no window to capture"));
        return;
    }
    m_deadline.start();
    ApplicationRoot *root = m_window->root();
    connect(root, &ApplicationRoot::startFailed, this,
            [this](const QString &message) { finish(1, QStringLiteral("the window failed to start: ") + message); });
    // The root may have mounted before this call, and then waiting for the signal would last until
    // the deadline.
    if (root->isMounted())
        onMounted();
    else
        connect(root, &ApplicationRoot::mounted, this, &ScreenshotRunner::onMounted);
}

void ScreenshotRunner::onMounted()
{
    const Router *router = m_window->context().router();
    // Only the path is compared: "/login?x=1" is cut to "/login", so a requested login page is
    // captured without signing in.
    const QString requestedPath = m_route.section(QLatin1Char('?'), 0, 0);
    if (router->currentRoute().path == LOGIN && requestedPath != LOGIN && !m_signInTried) {
        signIn();
        return;
    }
    waitForQuiet();
}

void ScreenshotRunner::signIn()
{
    m_signInTried = true;
    const QString user = qEnvironmentVariable("VELMORA_USER");
    const QString password = qEnvironmentVariable("VELMORA_PASSWORD");
    if (user.isEmpty() || password.isEmpty()) {
        finish(1, QStringLiteral("%1 needs a session: set VELMORA_USER and VELMORA_PASSWORD").arg(m_route));
        return;
    }
    WindowContext &context = m_window->context();
    // The login callback may run after the runner or the window is gone; the guarded pointers turn
    // it into a no-op then.
    QPointer<ScreenshotRunner> self(this);
    context.authState()->login(user, password, [self](Status signedIn) {
        if (!self || !self->m_window)
            return;
        if (!signedIn.ok()) {
            self->finish(1, QStringLiteral("sign-in failed: ") + signedIn.error());
            return;
        }
        Router *router = self->m_window->context().router();
        // Connected before navigate(), so a navigation that completes at once is not missed.
        // Single shot, so later navigations don't restart the wait.
        QObject::connect(router, &Router::navigated, self, &ScreenshotRunner::waitForQuiet, Qt::SingleShotConnection);
        router->navigate(self->m_route);
    });
}

void ScreenshotRunner::waitForQuiet()
{
    m_waitingForQuiet = true;
    // start() on a running timer begins the period again, so each call asks for a full 300 ms.
    m_quiet.start();
}

// A busy network makes this return without a capture. If the timer fires at 300 ms and the last
// request ends at 450 ms, becameIdle starts a new period and the next check comes at 750 ms.
void ScreenshotRunner::quietPeriodElapsed()
{
    // While requests are in flight, becameIdle restarts the quiet period.
    if (!m_waitingForQuiet || !m_network.isIdle())
        return;
    // A running page is captured with its first live values, not its stored texts.
    if (auto *preview = m_window ? m_window->findChild<PreviewView *>() : nullptr) {
        // A preview with an error skips this wait. After ready, the whole check runs again with a
        // new quiet period, since live values may still be due.
        if (!preview->isReady() && !preview->hasError()) {
            connect(preview, &PreviewView::ready, this, &ScreenshotRunner::waitForQuiet, Qt::SingleShotConnection);
            return;
        }
        if (preview->awaitsLiveValues()) {
            connect(preview, &PreviewView::liveValuesShown, this, &ScreenshotRunner::waitForQuiet,
                    Qt::SingleShotConnection);
            return;
        }
    }
    capture(true);
}

void ScreenshotRunner::deadlineReached()
{
    // Passing the limit is not a failure in itself: the picture is taken with a warning, and the
    // code is 0 if the file gets written.
    capture(false);
}

void ScreenshotRunner::capture(bool settled)
{
    if (m_done || !m_window)
        return;
    if (!settled)
        qWarning().noquote() << "[screenshot] the window had not settled after" << SETTLE_LIMIT_MS
                             << "ms; capturing anyway";
    // grab() paints the window into the image, so the first paint is included.
    const QPixmap image = m_window->grab();
    QImageWriter writer(m_file, "png");
    if (!writer.write(image.toImage())) {
        finish(1, QStringLiteral("can't write %1: %2").arg(m_file, writer.errorString()));
        return;
    }
    finish(0, QString());
}

void ScreenshotRunner::finish(int code, const QString &message)
{
    if (m_done)
        return;
    // Set before the signal goes out, so a nested call can't report a second result.
    m_done = true;
    m_deadline.stop();
    m_quiet.stop();
    if (!message.isEmpty())
        qCritical().noquote() << "[screenshot]" << message;
    emit finished(code);
}

} // namespace velmora
