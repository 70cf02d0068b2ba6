/*
 * Limits log-in guessing with three counters per attempt: one for the account and address
 * together, one for the address, one for the account. begin() either claims a guess in all three
 * or reports a wait and claims nothing; finish() must follow each claim with the same two strings,
 * or the guess stays in flight. A counter that reaches its limit starts a timed hold, and a long
 * quiet period clears it. The table has no lock, so both calls belong on one thread.
 */
#include "scada-server/core/auth/login_throttle.h"

namespace velmora::server {

LoginThrottle::LoginThrottle(LoginLimits limits, Clock clock) : m_limits(limits), m_clock(std::move(clock)) {}

QString LoginThrottle::canonicalName(const QString &username)
{
    return username.trimmed().toCaseFolded();
}

// The prefix keeps the three kinds apart in the one table, so an account and an address with the
// same text do not share a counter.
QList<LoginThrottle::Key> LoginThrottle::keysOf(const QString &account, const QString &source)
{
    return {{QStringLiteral("p|") + source + QLatin1Char('|') + account, Scope::Pair},
            {QStringLiteral("s|") + source, Scope::Source},
            {QStringLiteral("a|") + account, Scope::Account}};
}

int LoginThrottle::threshold(Scope scope) const
{
    switch (scope) {
    case Scope::Pair:
        return m_limits.failuresPerPair;
    case Scope::Source:
        return m_limits.failuresPerSource;
    case Scope::Account:
        return m_limits.failuresPerAccount;
    }
    return 1;
}

// `holds` already includes the hold being started. With the default limits the holds last 1, 2, 4
// and 8 minutes; the fifth would be 16 and is cut to 15.
qint64 LoginThrottle::holdFor(Scope scope, int holds) const
{
    if (scope == Scope::Account)
        return m_limits.accountHoldMs;
    qint64 hold = m_limits.holdMs;
    for (int i = 1; i < holds && hold < m_limits.maxHoldMs; ++i)
        hold *= 2;
    return qMin(hold, m_limits.maxHoldMs);
}

void LoginThrottle::forgetStale(Counter &counter, qint64 now) const
{
    // Quiet for a whole window after the last failure and after the last hold ended.
    if (now - qMax(counter.lastFailure, counter.heldUntil) >= m_limits.failureWindowMs) {
        counter.failures = 0;
        counter.holds = 0;
    }
}

qint64 LoginThrottle::begin(const QString &account, const QString &source)
{
    const qint64 now = m_clock();
    if (m_counters.size() >= MAX_TRACKED)
        prune(now);
    const QList<Key> keys = keysOf(account, source);
    qint64 wait = 0;
    // Looks at all three counters before claiming in any, so a refused attempt leaves no claim
    // behind. With a limit of 5, three failures plus two guesses in flight already make the next
    // one wait.
    for (const Key &key : keys) {
        auto it = m_counters.find(key.name);
        if (it == m_counters.end())
            continue;
        forgetStale(*it, now);
        if (it->heldUntil > now)
            wait = qMax(wait, it->heldUntil - now);
        else if (it->failures + it->inFlight >= threshold(key.scope))
            wait = qMax(wait, qint64(1000)); // the guesses still being checked may use up the budget
    }
    if (wait > 0)
        return wait;
    for (const Key &key : keys)
        ++m_counters[key.name].inFlight;
    return 0;
}

void LoginThrottle::finish(const QString &account, const QString &source, bool succeeded)
{
    const qint64 now = m_clock();
    for (const Key &key : keysOf(account, source)) {
        auto it = m_counters.find(key.name);
        if (it == m_counters.end())
            continue;
        it->inFlight = qMax(0, it->inFlight - 1);
        if (succeeded) {
            // The owner proved the password: their own record is clean again.
            if (key.scope != Scope::Source)
                it->failures = 0;
            continue;
        }
        it->lastFailure = now;
        if (++it->failures >= threshold(key.scope)) {
            // Counting restarts at zero, so after the hold a full set of failures is needed for
            // the next one, which `holds` then makes longer.
            it->failures = 0;
            it->heldUntil = now + holdFor(key.scope, ++it->holds);
        }
    }
}

void LoginThrottle::prune(qint64 now)
{
    // Guessed names must not grow the table without bound: forget what no longer holds anybody back.
    m_counters.removeIf([this, now](const auto &entry) {
        const Counter &c = entry.value();
        return c.inFlight == 0 && now - qMax(c.lastFailure, c.heldUntil) >= m_limits.failureWindowMs;
    });
    // Still full of recent entries, so failures that have not led to a hold are given up as well.
    // Entries with a guess in flight survive both passes, because finish() ignores a missing key
    // and a failure would go uncounted.
    if (m_counters.size() >= MAX_TRACKED)
        m_counters.removeIf(
            [now](const auto &entry) { return entry.value().inFlight == 0 && entry.value().heldUntil <= now; });
}

} // namespace velmora::server
