/*
 * Supplies in-memory replacements for what a script engine needs from its host: an event bus, a
 * fetch transport and a clock setting. Both fakes call back synchronously, so a test can check the
 * effects right after the call.
 */
#pragma once

#include "core/base/virtual_clock.h"
#include "support/log_capture.h"
#include "runtime/script/script_engine.h"
#include "runtime/script/script_host.h"

#include <QHash>

#include <map>
#include <vector>

namespace velmora::fakes {

class FakeEventBus : public ScriptEventBus
{
public:
    std::function<void()> subscribe(const QString &eventFullName,
                                    std::function<void(const QVariant &)> handler) override
    {
        const int id = m_next++;
        m_handlers[id] = {eventFullName, std::move(handler)};
        // The returned function refers to this bus by pointer, so it must not be called after the
        // bus is gone. Calling it twice is harmless, since ids are not reused.
        return [this, id] { m_handlers.erase(id); };
    }

    void publish(const QString &eventFullName, const QVariant &data)
    {
        // Handlers may subscribe or unsubscribe while being called, which would disturb the loop
        // over the live map.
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
        // Answers before send returns.
        done(reply);
    }

    std::vector<FetchRequest> requests;
    Result<FetchResponse> reply = FetchResponse{200, QStringLiteral("application/json"), "{\"ok\":true}"};
};

} // namespace velmora::fakes

namespace velmora::fakes {

using LogCapture = velmora::testing::LogCapture;

} // namespace velmora::fakes

namespace velmora::fakes {

inline ScriptEngine::Dependencies withClock(Clock &clock)
{
    ScriptEngine::Dependencies dependencies;
    dependencies.clock = &clock;
    return dependencies;
}

} // namespace velmora::fakes
