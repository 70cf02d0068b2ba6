#pragma once

#include "api/net/api_call.h"

#include <QObject>

#include <deque>

namespace velmora {

class Clock;

// Requests parked while the server is unreachable, replayed in parking order
// once it answers again.
class RequestQueue : public QObject
{
    Q_OBJECT
public:
    static constexpr int MAX_QUEUE_SIZE = 50;
    static constexpr qint64 MAX_AGE = 300000;
    static constexpr int DEFAULT_MAX_RETRY = 3;

    using Sender = std::function<ApiCallPtr(const ApiRequest &)>;

    explicit RequestQueue(Clock &clock, QObject *parent = nullptr);
    ~RequestQueue() override;

    // Parks `request`; `call` settles when a replay settles. False when full.
    bool enqueue(const ApiRequest &request, const ApiCallPtr &call, int maxRetry = DEFAULT_MAX_RETRY);
    // Replays the whole queue, one request after another, through `send`.
    void flush(Sender send);
    // Rejects every parked request with "QUEUE_CLEARED".
    void clear();

    struct Stats
    {
        int size = 0;
        qint64 oldest = 0; // enqueue time of the oldest entry, 0 when empty
    };
    Stats getStats() const;
    int size() const { return int(m_entries.size()); }
    bool isFlushing() const { return m_flushing; }

signals:
    void sizeChanged(int size);

private:
    struct Entry
    {
        QString id;
        ApiRequest request;
        ApiCallPtr call;
        qint64 enqueuedAt = 0;
        int retryCount = 0;
        int maxRetry = DEFAULT_MAX_RETRY;
    };
    void replayNext(std::shared_ptr<std::deque<Entry>> batch, Sender send);
    void reject(const Entry &entry, const QString &code);

    Clock &m_clock;
    std::deque<Entry> m_entries;
    bool m_flushing = false;
    quint64 m_counter = 0;
};

} // namespace velmora
