/*
 * Carries packets over plain HTTP requests. Reading is a loop: poll() issues a GET,
 * onPollFinished() hands its packets to the handlers and polls again. Writing goes from
 * m_writeQueue through flushWrites() to postPayload(), whose completion starts whatever still
 * waits. Both sides watch m_closed, and pausing ends when neither has a request in flight.
 */
#include "data/realtime/engine_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrlQuery>

namespace velmora::realtime {

namespace {

// Long-polling: one GET outstanding for reading, one POST at a time for writing
// (the server refuses overlapping requests of either kind).
class PollingTransport final : public EngineTransport
{
public:
    PollingTransport(const TransportOptions &options, QObject *parent) : EngineTransport(parent), m_options(options) {}
    ~PollingTransport() override { abortAll(); }

    QString name() const override { return QStringLiteral("polling"); }

    void open(const QUrl &url) override
    {
        m_url = url;
        m_closed = false;
        poll();
    }

    void setSid(const QByteArray &sid) override
    {
        // Removing any earlier sid first keeps the parameter unique. Requests are built from
        // m_url, so the GET that follows the handshake already carries it.
        QUrlQuery query(m_url);
        query.removeAllQueryItems(QStringLiteral("sid"));
        query.addQueryItem(QStringLiteral("sid"), QString::fromUtf8(sid));
        m_url.setQuery(query);
        m_hasSid = true;
    }

    void send(std::vector<QByteArray> encodedPackets) override
    {
        for (auto &packet : encodedPackets)
            m_writeQueue.push_back(std::move(packet));
        flushWrites();
    }

    void pause(std::function<void()> onPaused) override
    {
        // Set before the check so that no new poll starts. If nothing is in flight, the callback
        // runs inside this call.
        m_paused = true;
        m_onPaused = std::move(onPaused);
        checkPaused();
    }

    void close() override
    {
        // After fail() or a Close packet from the server there is nothing left to end, so no Close
        // is sent back.
        if (m_closed)
            return;
        if (m_hasSid && !m_paused) {
            // Tell the server politely; the reply is not awaited.
            m_writeQueue.push_back(encodeEnginePacket(EnginePacketType::Close));
            flushWrites();
        }
        // Must precede abort(), which makes the reply finish at once: onPollFinished() would
        // otherwise report the intended abort as a poll error.
        m_closed = true;
        if (m_pollReply)
            m_pollReply->abort();
    }

private:
    QNetworkRequest request() const
    {
        QUrl url = m_url;
        QUrlQuery query(url);
        query.removeAllQueryItems(QStringLiteral("t"));
        // A new value on each request keeps caches from answering it. The counter is written in
        // base 36, so request 35 gets "z" and request 36 gets "10".
        query.addQueryItem(QStringLiteral("t"), QString::number(++m_requestCounter, 36));
        url.setQuery(query);
        QNetworkRequest req(url);
        req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Automatic);
        req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Automatic);
        for (const auto &[name, value] : m_options.extraHeaders)
            req.setRawHeader(name, value);
        return req;
    }

    void poll()
    {
        // The check on m_pollReply is what keeps a second GET from overlapping the first.
        if (m_closed || m_paused || m_pollReply)
            return;
        m_pollReply = m_options.network->get(request());
        QNetworkReply *reply = m_pollReply;
        // Aborting finishes the reply with an error, so an oversized answer takes the same path as
        // any failed poll.
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
            if (received > m_options.maxReceiveBytes)
                reply->abort();
        });
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            // The reply is emitting this signal, so it can only be deleted later; its body stays
            // readable for onPollFinished().
            reply->deleteLater();
            m_pollReply = nullptr;
            onPollFinished(reply);
        });
    }

    void onPollFinished(QNetworkReply *reply)
    {
        if (m_closed)
            return;
        if (reply->error() != QNetworkReply::NoError) {
            fail(QStringLiteral("xhr poll error: ") + reply->errorString());
            return;
        }
        const QByteArray body = reply->readAll();
        auto packets = decodeEnginePayload(body);
        if (!packets) {
            fail(QStringLiteral("parse error"));
            return;
        }
        // A packet handler may close or destroy this transport, so both are checked after each
        // packet before the loop goes on.
        QPointer<PollingTransport> alive(this);
        for (EnginePacket &packet : packets.value()) {
            if (packet.type == EnginePacketType::Close) {
                // Set before the handler runs, so that a close() called from it returns at once.
                m_closed = true;
                if (m_handlers.onClose)
                    m_handlers.onClose(QStringLiteral("transport close"));
                return;
            }
            // Opening is reported when the first packet arrives, not when the request is sent,
            // because only then has the server answered.
            if (m_first && m_handlers.onOpen) {
                m_first = false;
                m_handlers.onOpen();
            }
            if (m_handlers.onPacket)
                m_handlers.onPacket(std::move(packet));
            if (!alive || m_closed)
                return;
        }
        // The GET that was in flight when pause() was called still delivers its packets; only
        // afterwards may the pause complete.
        if (m_paused)
            checkPaused();
        else
            poll();
    }

    void flushWrites()
    {
        // A POST in flight leaves new packets in the queue, and its completion handler comes back
        // for them.
        if (m_writeReply || m_writeQueue.empty() || (m_closed && !m_hasSid))
            return;
        // The split follows m_maxPayload. If it yields three payloads, the first is posted now and
        // two wait in m_pendingPayloads.
        auto payloads = encodeEnginePayloads(m_writeQueue, m_maxPayload);
        m_writeQueue.clear();
        // Send the first payload now; the rest wait for it to complete.
        for (std::size_t i = 1; i < payloads.size(); ++i)
            m_pendingPayloads.push_back(std::move(payloads[i]));
        postPayload(std::move(payloads.front()));
    }

    void postPayload(QByteArray payload)
    {
        QNetworkRequest req = request();
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
        m_writeReply = m_options.network->post(req, payload);
        QNetworkReply *reply = m_writeReply;
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            m_writeReply = nullptr;
            if (m_closed)
                return;
            if (reply->error() != QNetworkReply::NoError) {
                fail(QStringLiteral("xhr post error: ") + reply->errorString());
                return;
            }
            // Payloads already split off go before newly queued packets, which keeps everything in
            // the order it was sent.
            if (!m_pendingPayloads.empty()) {
                QByteArray next = std::move(m_pendingPayloads.front());
                m_pendingPayloads.erase(m_pendingPayloads.begin());
                postPayload(std::move(next));
                return;
            }
            if (!m_writeQueue.empty()) {
                flushWrites();
                return;
            }
            if (m_paused)
                checkPaused();
        });
    }

    void checkPaused()
    {
        // Called whenever a request ends, so it must tolerate being early: unsent payloads also
        // hold the pause back. An empty m_onPaused means the callback has already run.
        if (!m_paused || m_pollReply || m_writeReply || !m_pendingPayloads.empty() || !m_onPaused)
            return;
        auto callback = std::move(m_onPaused);
        // A moved-from std::function has unspecified content, so it is emptied explicitly to keep
        // the callback from running twice.
        m_onPaused = nullptr;
        callback();
    }

    void fail(const QString &message)
    {
        // Closing first stops the poll loop and lets a close() made from the handler return
        // without sending anything.
        m_closed = true;
        if (m_handlers.onError)
            m_handlers.onError(message);
    }

    void abortAll()
    {
        // As in close(), the flag comes before the aborts so that their completion handlers end
        // quietly.
        m_closed = true;
        if (m_pollReply)
            m_pollReply->abort();
        if (m_writeReply)
            m_writeReply->abort();
    }

    TransportOptions m_options;
    QUrl m_url;
    QPointer<QNetworkReply> m_pollReply;
    QPointer<QNetworkReply> m_writeReply;
    std::vector<QByteArray> m_writeQueue;
    std::vector<QByteArray> m_pendingPayloads;
    std::function<void()> m_onPaused;
    mutable quint64 m_requestCounter = 0;
    bool m_first = true;
    bool m_hasSid = false;
    bool m_paused = false;
    bool m_closed = true;
};

} // namespace

std::unique_ptr<EngineTransport> createPollingTransport(const TransportOptions &options, QObject *parent)
{
    return std::make_unique<PollingTransport>(options, parent);
}

} // namespace velmora::realtime
