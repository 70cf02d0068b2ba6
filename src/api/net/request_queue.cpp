/*
 * Holds parked requests together with the ApiCall their callers wait on. A flush moves the entries
 * into a batch and sends them one at a time, each outcome triggering the next send, with
 * m_flushing set for the whole run. Requests parked meanwhile land in m_entries and not in the
 * batch, so they wait for the next flush.
 */
#include "api/net/request_queue.h"

#include "api/net/failure_classifier.h"
#include "core/base/clock.h"

namespace velmora {

RequestQueue::RequestQueue(Clock &clock, QObject *parent) : QObject(parent), m_clock(clock) {}

RequestQueue::~RequestQueue()
{
    // Nobody may be left waiting on a request that will never be sent.
    auto entries = std::move(m_entries);
    m_entries.clear();
    for (const Entry &e : entries)
        reject(e, QStringLiteral("QUEUE_CLEARED"));
}

bool RequestQueue::enqueue(const ApiRequest &request, const ApiCallPtr &call, int maxRetry)
{
    if (int(m_entries.size()) >= MAX_QUEUE_SIZE)
        return false;
    const qint64 now = m_clock.nowMs();
    Entry e;
    e.id = QStringLiteral("req_%1_%2").arg(now).arg(++m_counter);
    e.request = request;
    e.call = call;
    e.enqueuedAt = now;
    e.maxRetry = maxRetry;
    m_entries.push_back(std::move(e));
    emit sizeChanged(size());
    return true;
}

void RequestQueue::flush(Sender send)
{
    if (m_flushing || m_entries.empty())
        return;
    m_flushing = true;
    auto batch = std::make_shared<std::deque<Entry>>(std::move(m_entries));
    m_entries.clear();
    emit sizeChanged(0);
    replayNext(std::move(batch), std::move(send));
}

void RequestQueue::replayNext(std::shared_ptr<std::deque<Entry>> batch, Sender send)
{
    while (!batch->empty()) {
        Entry entry = std::move(batch->front());
        batch->pop_front();
        if (entry.call->isSettled())
            continue; // cancelled by its caller while parked
        // Age counts from the first parking, since an entry parked again keeps its enqueuedAt. At
        // exactly 300000 ms it is still sent.
        if (m_clock.nowMs() - entry.enqueuedAt > MAX_AGE) {
            reject(entry, QStringLiteral("REQUEST_EXPIRED"));
            continue;
        }
        // The callback below already stops entries that used up their replays, so this catches
        // those parked with a maxRetry of 0.
        if (entry.retryCount >= entry.maxRetry) {
            reject(entry, QStringLiteral("MAX_RETRY_EXCEEDED"));
            continue;
        }
        ++entry.retryCount;
        ApiRequest replay = entry.request;
        replay.options.replaying = true;
        ApiCallPtr attempt = send(replay);
        attempt->then(this, [this, batch, send, entry](const ApiOutcome &outcome) mutable {
            if (outcome.ok) {
                entry.call->settle(outcome);
            } else {
                const bool parkAgain = classifyFailure(outcome.error, session_messages::defaultResolver()).action
                                       == FailureDecision::Action::Park;
                // With maxRetry 3, a first and second failed replay park the entry again, and a
                // third hands the failure to the caller.
                if (parkAgain && entry.retryCount < entry.maxRetry) {
                    m_entries.push_back(entry);
                    emit sizeChanged(size());
                } else {
                    entry.call->settle(outcome);
                }
            }
            // The batch goes on after a failure too, so one bad request does not hold up the rest.
            replayNext(batch, send);
        });
        return;
    }
    m_flushing = false;
}

void RequestQueue::clear()
{
    if (m_entries.empty())
        return;
    // Entries are moved out before any call settles, so a callback that parks a new request does
    // not alter the list being walked.
    auto entries = std::move(m_entries);
    m_entries.clear();
    emit sizeChanged(0);
    for (const Entry &e : entries)
        reject(e, QStringLiteral("QUEUE_CLEARED"));
}

void RequestQueue::reject(const Entry &entry, const QString &code)
{
    entry.call->settle(ApiOutcome::failure(ApiError::client(code, entry.request)));
}

RequestQueue::Stats RequestQueue::getStats() const
{
    Stats s;
    s.size = size();
    s.oldest = m_entries.empty() ? 0 : m_entries.front().enqueuedAt;
    return s;
}

} // namespace velmora
