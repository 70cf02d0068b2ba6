#pragma once

#include "scada-server/core/auth/token_signer.h"

#include <QHash>
#include <QString>

namespace velmora::server {

struct LoginLimits
{
    // Wrong passwords for one account from one address before that pair is held back.
    int failuresPerPair = 5;
    // Wrong passwords from one address, over all accounts (guessing many names).
    int failuresPerSource = 20;
    // Wrong passwords for one account from everywhere (guessing from many addresses).
    int failuresPerAccount = 50;
    // The first hold of a pair or address; each further hold doubles, up to maxHoldMs.
    qint64 holdMs = 60 * 1000;
    qint64 maxHoldMs = 15 * 60 * 1000;
    // An account-wide hold never grows, so strangers cannot keep the owner out for long.
    qint64 accountHoldMs = 60 * 1000;
    // Failures and holds are forgotten after this long without a failure or hold.
    qint64 failureWindowMs = 15 * 60 * 1000;
};

// Counts log-in guesses per account and address, per address and per account,
// and holds back whoever guessed too often. A guess is claimed before the
// password is checked, so concurrent guesses cannot overrun a limit.
class LoginThrottle
{
public:
    static constexpr int MAX_TRACKED = 10000;

    LoginThrottle(LoginLimits limits, Clock clock);

    // `account` must already be canonical (see canonicalName()). Claims a guess and
    // answers 0, or answers how many milliseconds the caller must wait.
    qint64 begin(const QString &account, const QString &source);
    // Ends a claimed guess.
    void finish(const QString &account, const QString &source, bool succeeded);

    // How names compare at log-in: trimmed and case-folded, as the user table compares them.
    static QString canonicalName(const QString &username);

private:
    enum class Scope { Pair, Source, Account };
    struct Counter
    {
        int failures = 0;
        int inFlight = 0;
        int holds = 0;
        qint64 heldUntil = 0;
        qint64 lastFailure = 0;
    };
    struct Key
    {
        QString name;
        Scope scope;
    };

    static QList<Key> keysOf(const QString &account, const QString &source);
    int threshold(Scope scope) const;
    qint64 holdFor(Scope scope, int holds) const;
    void forgetStale(Counter &counter, qint64 now) const;
    void prune(qint64 now);

    LoginLimits m_limits;
    Clock m_clock;
    QHash<QString, Counter> m_counters;
};

} // namespace velmora::server
