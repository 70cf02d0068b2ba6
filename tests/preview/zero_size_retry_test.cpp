/*
 * Drives ZeroSizeRetry with a hand-operated timer to check its delays, its limit and its reset.
 * Scheduled callbacks wait in ManualTimer until a test fires them, so nothing depends on real
 * time.
 */
#include "preview/zero_size_retry.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora::preview {
namespace {

// Records each scheduled attempt instead of waiting for it.
struct ManualTimer
{
    std::vector<int> delays;
    std::vector<std::function<void()>> pending;

    ZeroSizeRetry::Schedule schedule()
    {
        // The callback keeps a pointer to the timer, so the timer is declared before the retry
        // object and outlives it.
        return [this](int delay, std::function<void()> run) {
            delays.push_back(delay);
            pending.push_back(std::move(run));
        };
    }
    void fireLast() { pending.back()(); }
};

TEST(ZeroSizeRetry, TriesFiveTimesOnTheScheduleThenGivesUp)
{
    ManualTimer timer;
    ZeroSizeRetry retry(nullptr, timer.schedule());
    int measured = 0;
    std::function<void()> measure = [&] {
        ++measured;
        retry.retry(measure); // the container still has no size
    };
    ASSERT_TRUE(retry.retry(measure));
    // Goes on while the last attempt scheduled another one. The fifth schedules none, so both
    // counts are 5 and the loop ends; the bound of 10 stops a retry that would never give up.
    for (int i = 0; i < 10 && measured < int(timer.delays.size()); ++i)
        timer.fireLast();
    EXPECT_EQ(timer.delays, (std::vector<int>{50, 150, 300, 50, 150}));
    EXPECT_EQ(measured, 5);
    EXPECT_FALSE(retry.retry(measure));
}

TEST(ZeroSizeRetry, ASuccessfulMeasureStartsOverAndDropsThePendingAttempt)
{
    ManualTimer timer;
    ZeroSizeRetry retry(nullptr, timer.schedule());
    int measured = 0;
    retry.retry([&] { ++measured; });
    retry.retry([&] { ++measured; });
    // The callback already handed to the timer still fires, but must do nothing. The next delay is
    // 50 again, where a third attempt would have waited 300.
    retry.reset();
    timer.fireLast();
    EXPECT_EQ(measured, 0);
    retry.retry([&] { ++measured; });
    EXPECT_EQ(timer.delays.back(), 50);
    timer.fireLast();
    EXPECT_EQ(measured, 1);
}

} // namespace
} // namespace velmora::preview
