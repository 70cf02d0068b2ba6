/*
 * Provides hand-driven doubles for the realtime connection and for the frame ticker. Calls made by
 * the code under test are stored, and the test then answers through the server-side methods or
 * tick(), all synchronously. setHandlers has to come before any server-side call, because the
 * handlers are called unchecked.
 */
#pragma once

#include "data/realtime/frame_ticker.h"
#include "data/realtime/realtime_channel.h"

#include <QJsonDocument>

#include <deque>
#include <map>

namespace velmora::realtime::testing {

// A channel the test drives by hand: records what the store sends and plays
// the server's side of connects, events and acknowledgements.
class FakeChannel final : public RealtimeChannel
{
public:
    struct Sent
    {
        QString event;
        QJsonValue payload;
        // Empty for a plain event; otherwise the number the test passes to ack().
        std::optional<qint64> ackId;
    };

    void setHandlers(Handlers handlers) override { m_handlers = std::move(handlers); }
    void setAuthProvider(std::function<QJsonObject()> provider) override { m_auth = std::move(provider); }
    // Records an attempt without connecting; the channel stays down until serverConnect().
    void open() override
    {
        opened = true;
        authSeen.push_back(m_auth ? m_auth() : QJsonObject());
    }
    // Changes the flags alone: no disconnect is reported and pending acknowledgements stay in the
    // map.
    void close() override
    {
        closed = true;
        connected = false;
    }
    bool isConnected() const override { return connected; }
    QString id() const override { return connected ? QStringLiteral("sid-1") : QString(); }
    bool emitEvent(const QString &event, const QJsonValue &payload) override
    {
        if (!connected)
            return false;
        sent.push_back({event, payload, std::nullopt});
        return true;
    }
    // The timeout is ignored, so a callback waits until ack() or drop(). When disconnected the
    // callback is discarded uncalled and false tells the caller so.
    bool emitWithAck(const QString &event, const QJsonValue &payload, qint64, AckCallback callback) override
    {
        if (!connected)
            return false;
        const qint64 id = nextAck++;
        sent.push_back({event, payload, id});
        acks.emplace(id, std::move(callback));
        return true;
    }

    // Server side.
    void serverConnect()
    {
        connected = true;
        m_handlers.onConnect(QStringLiteral("sid-1"));
    }
    void connectError(const QString &message, const QJsonValue &data = {})
    {
        // The credentials are asked for here as well as in open(), so authSeen grows by one entry
        // with each of these calls.
        authSeen.push_back(m_auth ? m_auth() : QJsonObject());
        m_handlers.onConnectError(message, data);
    }
    void drop(const QString &reason)
    {
        connected = false;
        // Taken out of the member first, so a callback cannot disturb the map being walked. Since
        // connected is already false, a callback that tries to send is refused. Waiting callers
        // hear of the failure before onDisconnect runs.
        auto pending = std::move(acks);
        acks.clear();
        for (auto &[id, cb] : pending)
            cb(Result<QJsonArray>::failure(reason));
        m_handlers.onDisconnect(reason);
    }
    void serverEvent(const QString &event, const QJsonValue &payload) { m_handlers.onEvent(event, payload, {}); }
    void ack(qint64 id, const QJsonArray &reply)
    {
        // An unknown or already answered id makes at() throw. The entry is erased before the call,
        // so the callback may send a new request.
        auto cb = std::move(acks.at(id));
        acks.erase(id);
        cb(reply);
    }

    QStringList sentEvents() const
    {
        QStringList names;
        // A payload that is not an object prints as {}.
        for (const auto &s : sent)
            names.append(s.event + QLatin1Char(' ')
                         + QString::fromUtf8(QJsonDocument(s.payload.toObject()).toJson(QJsonDocument::Compact)));
        return names;
    }

    bool opened = false;
    bool closed = false;
    bool connected = false;
    std::vector<Sent> sent;
    std::vector<QJsonObject> authSeen;
    std::map<qint64, AckCallback> acks;
    qint64 nextAck = 0;

private:
    Handlers m_handlers;
    std::function<QJsonObject()> m_auth;
};

// Frames fire only when the test says so.
class ManualFrames final : public FrameTicker
{
public:
    Clock::TimerId requestFrame(std::function<void()> callback) override
    {
        const auto id = m_next++;
        m_requests.emplace(id, std::move(callback));
        return id;
    }
    void cancelFrame(Clock::TimerId id) override { m_requests.erase(id); }
    void tick()
    {
        // Taking the requests out first means that a callback asking for another frame waits for
        // the next tick instead of running in this one. It also means cancelFrame() cannot stop a
        // callback of the tick in progress.
        auto requests = std::move(m_requests);
        m_requests.clear();
        for (auto &[id, cb] : requests)
            cb();
    }
    std::size_t pending() const { return m_requests.size(); }

private:
    std::map<Clock::TimerId, std::function<void()>> m_requests;
    Clock::TimerId m_next = 1;
};

} // namespace velmora::realtime::testing
