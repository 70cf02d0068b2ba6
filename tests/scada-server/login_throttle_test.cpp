/*
 * Checks LoginThrottle on a clock the tests move by hand. begin() answers how long a source must
 * wait before trying an account, with 0 meaning go ahead, and finish() reports how that attempt
 * ended. Failures add up per account and source pair, per account and per source, and each test
 * drives one of these counts to its limit.
 */
#include "scada-server/core/auth/login_throttle.h"

#include <gtest/gtest.h>

namespace velmora::server::testing {
namespace {

class LoginThrottleTest : public ::testing::Test
{
protected:
    // Fails `count` guesses for `account` from `source`; the last wait answered.
    qint64 failGuesses(int count, const QString &account, const QString &source)
    {
        qint64 wait = 0;
        for (int i = 0; i < count; ++i) {
            wait = throttle.begin(account, source);
            // A refused attempt is not reported, so it adds no failure.
            if (wait == 0)
                throttle.finish(account, source, false);
        }
        return wait;
    }

    // Limits and clock precede the throttle because its initializer uses them.
    LoginLimits limits;
    qint64 now = 1'000'000;
    LoginThrottle throttle{limits, [this] { return now; }};
};

TEST_F(LoginThrottleTest, HoldsDoubleUpToTheCapAndAreForgottenLater)
{
    const qint64 expected[] = {limits.holdMs,     2 * limits.holdMs, 4 * limits.holdMs,
                               8 * limits.holdMs, limits.maxHoldMs,  limits.maxHoldMs};
    for (const qint64 hold : expected) {
        SCOPED_TRACE(hold);
        // Expecting 0 shows that even the guess that reaches the limit was let through; only the
        // next begin() is held.
        EXPECT_EQ(failGuesses(limits.failuresPerPair, QStringLiteral("#1"), QStringLiteral("10.0.0.1")), 0);
        EXPECT_EQ(throttle.begin(QStringLiteral("#1"), QStringLiteral("10.0.0.1")), hold);
        // Waiting out the hold exactly is enough to guess again, but the doubling step is
        // remembered.
        now += hold;
    }
    now += limits.failureWindowMs;
    failGuesses(limits.failuresPerPair, QStringLiteral("#1"), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(throttle.begin(QStringLiteral("#1"), QStringLiteral("10.0.0.1")), limits.holdMs);
}

TEST_F(LoginThrottleTest, ManyAddressesHoldAnAccountOnlyBriefly)
{
    int source = 0;
    // Each address stays under its own limits; together they reach the account's.
    for (int sent = 0; sent < limits.failuresPerAccount; sent += limits.failuresPerPair - 1)
        failGuesses(limits.failuresPerPair - 1, QStringLiteral("#1"), QStringLiteral("10.0.1.%1").arg(++source));
    EXPECT_EQ(throttle.begin(QStringLiteral("#1"), QStringLiteral("10.0.2.1")), limits.accountHoldMs);
    // Other accounts are not affected, and the hold does not grow with repetition.
    EXPECT_EQ(throttle.begin(QStringLiteral("#2"), QStringLiteral("10.0.2.1")), 0);
    // Closes the attempt that begin() just allowed.
    throttle.finish(QStringLiteral("#2"), QStringLiteral("10.0.2.1"), true);
    now += limits.accountHoldMs;
    for (int sent = 0; sent < limits.failuresPerAccount; sent += limits.failuresPerPair - 1)
        failGuesses(limits.failuresPerPair - 1, QStringLiteral("#1"), QStringLiteral("10.0.3.%1").arg(++source));
    EXPECT_EQ(throttle.begin(QStringLiteral("#1"), QStringLiteral("10.0.2.1")), limits.accountHoldMs);
}

TEST_F(LoginThrottleTest, OneAddressGuessingManyNamesIsHeldBack)
{
    // One failure per name keeps each pair low, so only the address's count grows.
    for (int i = 0; i < limits.failuresPerSource; ++i)
        failGuesses(1, QStringLiteral("name%1").arg(i), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(throttle.begin(QStringLiteral("another"), QStringLiteral("10.0.0.9")), limits.holdMs);
    EXPECT_EQ(throttle.begin(QStringLiteral("another"), QStringLiteral("10.0.0.10")), 0);
}

TEST_F(LoginThrottleTest, NamesCompareTrimmedAndCaseFolded)
{
    EXPECT_EQ(LoginThrottle::canonicalName(QStringLiteral("  Admin\t")), QStringLiteral("admin"));
    EXPECT_EQ(LoginThrottle::canonicalName(QStringLiteral("STRASSE")),
              LoginThrottle::canonicalName(QStringLiteral("strasse")));
}

} // namespace
} // namespace velmora::server::testing
