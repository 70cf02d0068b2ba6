#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace velmora {

class EditorMainWindow;
class NetworkActivity;

// Screenshot mode: waits until the window has settled (first view shown,
// signed in when the route needs it, network quiet, a preview's first live
// values painted; at most 10 s),
// writes the PNG and reports the exit code.
class ScreenshotRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int SETTLE_LIMIT_MS = 10000;
    static constexpr int QUIET_PERIOD_MS = 300;

    ScreenshotRunner(EditorMainWindow *window, QString route, QString file, NetworkActivity &network,
                     QObject *parent = nullptr);

    void start();

    // What the two timers call; public so tests drive them without waiting.
    void quietPeriodElapsed();
    void deadlineReached();

    bool isWaitingForQuiet() const { return m_waitingForQuiet && !m_done; }

signals:
    void finished(int exitCode);

private:
    void onMounted();
    void signIn();
    void waitForQuiet();
    void capture(bool settled);
    void finish(int code, const QString &message);

    QPointer<EditorMainWindow> m_window;
    QString m_route;
    QString m_file;
    NetworkActivity &m_network;
    QTimer m_deadline;
    QTimer m_quiet;
    bool m_signInTried = false;
    bool m_waitingForQuiet = false;
    bool m_done = false;
};

} // namespace velmora
