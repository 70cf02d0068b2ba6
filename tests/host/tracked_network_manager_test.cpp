#include "api/endpoint/network_activity.h"
#include "host/tracked_network_manager.h"

#include <QEventLoop>
#include <QNetworkReply>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(TrackedNetworkManagerTest, CountsEachRequestUntilItsReplyEnds)
{
    NetworkActivity activity;
    TrackedNetworkManager manager(activity);
    int idleSignals = 0;
    QObject::connect(&activity, &NetworkActivity::becameIdle, &activity, [&] { ++idleSignals; });

    QNetworkReply *finishing = manager.get(QNetworkRequest(QUrl(QStringLiteral("data:,hello"))));
    QNetworkReply *abandoned = manager.get(QNetworkRequest(QUrl(QStringLiteral("data:,bye"))));
    EXPECT_EQ(activity.inFlight(), 2);

    delete abandoned; // dropped before it finished
    EXPECT_EQ(activity.inFlight(), 1);

    // The reply announces its end through the event loop.
    QEventLoop loop;
    QObject::connect(&activity, &NetworkActivity::becameIdle, &loop, &QEventLoop::quit);
    if (!activity.isIdle())
        loop.exec();
    EXPECT_EQ(finishing->readAll(), QByteArray("hello"));
    EXPECT_TRUE(activity.isIdle());
    delete finishing; // no second end() for a finished reply
    EXPECT_EQ(activity.inFlight(), 0);
    EXPECT_EQ(idleSignals, 1);

    activity.end(); // unmatched: never below zero
    EXPECT_EQ(activity.inFlight(), 0);
}

} // namespace
