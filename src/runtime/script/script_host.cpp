/*
 * Runs script timer callbacks through a QTimer, so they fire from the event loop of the thread
 * that created the timer.
 */
#include "runtime/script/script_host.h"

#include <QTimer>

namespace velmora {
namespace {

class QtScriptTimer : public ScriptTimer
{
public:
    QtScriptTimer() : m_timer(new QTimer) {}
    // The timer may be dropped from inside its own timeout handler.
    ~QtScriptTimer() override
    {
        m_timer->stop();
        m_timer->deleteLater();
    }

    void start(int intervalMs, bool repeat, std::function<void()> onTimeout) override
    {
        // Drops the handler of an earlier start; without this, a restarted timer would call the
        // old and the new one on each timeout.
        QObject::disconnect(m_timer, nullptr, nullptr, nullptr);
        m_timer->setSingleShot(!repeat);
        QObject::connect(m_timer, &QTimer::timeout, m_timer, std::move(onTimeout));
        m_timer->start(std::max(0, intervalMs));
    }

    void stop() override { m_timer->stop(); }

private:
    QTimer *m_timer;
};

} // namespace

std::unique_ptr<ScriptTimer> QtScriptTimerFactory::createTimer()
{
    return std::make_unique<QtScriptTimer>();
}

} // namespace velmora
