/*
 * The test passes "name=value" text to ServerLimits::set and checks that accepted values reach the
 * typed fields and describe(), while refused ones change nothing.
 */
#include "scada-server/core/server_limits.h"

#include <gtest/gtest.h>

namespace velmora::server::testing {
namespace {

TEST(ServerLimits, AreSetByNameAndRefuseNonsense)
{
    ServerLimits limits;
    ASSERT_TRUE(limits.set(QStringLiteral("http.max-connections-per-address=8")).ok());
    // Spaces around the name and the value are dropped.
    ASSERT_TRUE(limits.set(QStringLiteral(" body.upload = 1048576 ")).ok());
    ASSERT_TRUE(limits.set(QStringLiteral("live.connect-timeout-ms=2500")).ok());
    EXPECT_EQ(limits.http.maxConnectionsPerAddress, 8);
    EXPECT_EQ(limits.bodies.upload, 1048576);
    EXPECT_EQ(limits.live.connectTimeoutMs, 2500);
    EXPECT_TRUE(limits.describe().contains(QStringLiteral("body.upload=1048576")));

    // In order: an unknown name, no value, zero, a negative, a word, and 4294967296, which is 2^32
    // and would turn into 0 if cut to 32 bits.
    const char *refused[] = {"nothing=1",
                             "http.max-connections",
                             "http.max-connections=0",
                             "http.max-connections=-5",
                             "http.max-connections=lots",
                             "http.max-connections=4294967296"};
    for (const char *assignment : refused) {
        SCOPED_TRACE(assignment);
        // A fresh object per round makes the defaults the expected state after a refusal.
        ServerLimits untouched;
        EXPECT_FALSE(untouched.set(QString::fromLatin1(assignment)).ok());
        EXPECT_EQ(untouched.describe(), ServerLimits().describe());
    }
}

} // namespace
} // namespace velmora::server::testing
