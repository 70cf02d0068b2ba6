#pragma once

#include "runtime/script/script_engine.h"
#include "runtime/script/script_host.h"

#include <QHash>

#include <map>
#include <vector>

namespace velmora::fakes {

// Timers that fire only when the test advances virtual time.
class FakeTimerFactory : public ScriptTimerFactory
{
public:
    struct State
    {
        qint64 dueAt = 0;
        int interval = 0;
        bool repeat = false;
        bool active = false;
        std::function<void()> onTimeout;
    };

    class Timer : public ScriptTimer
    {
    public:
        Timer(FakeTimerFactory &factory, int id) : m_factory(factory), m_id(id) {}
        ~Timer() override { m_factory.m_timers.erase(m_id); }
        void start(int intervalMs, bool repeat, std::function<void()> onTimeout) override
        {
            m_factory.m_timers[m_id] = {m_factory.m_now + intervalMs, intervalMs, repeat, true, std::move(onTimeout)};
        }
        void stop() override { m_factory.m_timers[m_id].active = false; }

    private:
        FakeTimerFactory &m_factory;
        int m_id;
    };

    std::unique_ptr<ScriptTimer> createTimer() override { return std::make_unique<Timer>(*this, m_nextId++); }

    void advance(qint64 ms)
    {
        const qint64 target = m_now + ms;
        for (;;) {
            int dueId = -1;
            qint64 dueAt = target + 1;
            for (const auto &[id, state] : m_timers) {
                if (state.active && state.dueAt <= target && state.dueAt < dueAt) {
                    dueId = id;
                    dueAt = state.dueAt;
                }
            }
            if (dueId < 0)
                break;
            m_now = dueAt;
            State &state = m_timers[dueId];
            if (state.repeat)
                state.dueAt += std::max(1, state.interval);
            else
                state.active = false;
            auto callback = state.onTimeout;
            callback();
        }
        m_now = target;
    }

    qint64 now() const { return m_now; }
    int activeCount() const
    {
        int count = 0;
        for (const auto &entry : m_timers)
            count += entry.second.active ? 1 : 0;
        return count;
    }

private:
    qint64 m_now = 0;
    int m_nextId = 1;
    std::map<int, State> m_timers;
};

class FakeEventBus : public ScriptEventBus
{
public:
    std::function<void()> subscribe(const QString &eventFullName,
                                    std::function<void(const QVariant &)> handler) override
    {
        const int id = m_next++;
        m_handlers[id] = {eventFullName, std::move(handler)};
        return [this, id] { m_handlers.erase(id); };
    }

    void publish(const QString &eventFullName, const QVariant &data)
    {
        auto copy = m_handlers;
        for (auto &[id, entry] : copy) {
            if (entry.first == eventFullName)
                entry.second(data);
        }
    }

    int subscriberCount() const { return int(m_handlers.size()); }

private:
    int m_next = 1;
    std::map<int, std::pair<QString, std::function<void(const QVariant &)>>> m_handlers;
};

class FakeTransport : public ScriptFetchTransport
{
public:
    void send(const FetchRequest &request, std::function<void(Result<FetchResponse>)> done) override
    {
        requests.push_back(request);
        done(reply);
    }

    std::vector<FetchRequest> requests;
    Result<FetchResponse> reply = FetchResponse{200, QStringLiteral("application/json"), "{\"ok\":true}"};
};

} // namespace velmora::fakes

namespace velmora::fakes {

// Collects Qt log lines while alive, so tests can check what was reported.
class LogCapture
{
public:
    LogCapture() { s_active = this, m_previous = qInstallMessageHandler(&LogCapture::handle); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_active = nullptr;
    }
    QStringList lines;

private:
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (s_active)
            s_active->lines.append(message);
    }
    static inline LogCapture *s_active = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace velmora::fakes

namespace velmora::fakes {

inline ScriptEngine::Dependencies withTimers(ScriptTimerFactory &timers)
{
    ScriptEngine::Dependencies dependencies;
    dependencies.timers = &timers;
    return dependencies;
}

} // namespace velmora::fakes
