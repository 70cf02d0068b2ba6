/*
 * Runs one set of timer rules against both the virtual and the real clock, so that code tested on
 * virtual time can rely on the same behaviour in the running program. Each clock is wrapped in a
 * driver whose runFor lets time pass, and the typed tests reach the clock through the Clock
 * interface alone. Below them, plain tests cover what belongs to one clock only, and the
 * SingleTimer that sits on top of a clock.
 */
#include "core/base/qt_clock.h"
#include "core/base/virtual_clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velmora;

namespace {

// Runs a clock for `ms`: virtual time jumps; real time turns the event loop
// until then and until every timer has run (the delays are a few milliseconds).
struct VirtualDriver
{
    VirtualClock clock;
    void runFor(qint64 ms) { clock.advance(ms); }
};

// Needs a running QCoreApplication, because the timers fire from its event loop.
struct QtDriver
{
    QtClock clock;
    void runFor(qint64 ms)
    {
        const QDeadlineTimer due(ms, Qt::PreciseTimer);
        // Ends the loop after five seconds if a timer never runs, so the test fails on its
        // expectations instead of hanging.
        QDeadlineTimer giveUp(5000);
        // The deadline alone is not enough: a busy machine may deliver a timer late, so the loop
        // also waits until nothing is pending.
        while ((!due.hasExpired() || clock.pendingCount() > 0) && !giveUp.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
};

// GoogleTest builds a new fixture for each test, so timers and ids do not carry over from one test
// to the next.
template<typename Driver>
class ClockContract : public ::testing::Test
{
protected:
    Driver driver;
    Clock &clock() { return driver.clock; }
};

using Drivers = ::testing::Types<VirtualDriver, QtDriver>;
TYPED_TEST_SUITE(ClockContract, Drivers);

TYPED_TEST(ClockContract, FiresByDeadlineThenSchedulingOrder)
{
    struct Case
    {
        const char *name;
        std::vector<qint64> delays;
        std::vector<int> cancelled; // indexes cancelled right after scheduling
        // Indexes into delays, in the order the callbacks ran: delays {3, 1, 2} give {1, 2, 0}.
        std::vector<int> fired;
    };
    const Case cases[] = {
        {"equal deadlines keep scheduling order", {2, 2, 2}, {}, {0, 1, 2}},
        {"earlier deadline first", {3, 1, 2}, {}, {1, 2, 0}},
        {"zero delay still waits for the clock", {0, 0}, {}, {0, 1}},
        {"negative delay counts as zero", {1, -5}, {}, {1, 0}},
        {"cancelled before due never fires", {1, 1, 1}, {1}, {0, 2}},
        {"cancelling everything leaves nothing", {1, 2}, {0, 1}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The callbacks hold a reference to this vector while the clock outlives it, so the timers
        // must have run or been cancelled before the case ends. The longest delay is 3, and
        // runFor(4) sees to that.
        std::vector<int> fired;
        std::vector<Clock::TimerId> ids;
        for (int i = 0; i < int(c.delays.size()); ++i)
            ids.push_back(this->clock().schedule(c.delays[i], [&fired, i] { fired.push_back(i); }));
        for (int i : c.cancelled)
            this->clock().cancel(ids[i]);
        EXPECT_TRUE(fired.empty()) << "nothing runs inside schedule()";
        this->driver.runFor(4);
        EXPECT_EQ(fired, c.fired);
    }
}

TYPED_TEST(ClockContract, CancelAfterFiringOrOfUnknownIdsIsHarmless)
{
    int fired = 0;
    const Clock::TimerId done = this->clock().schedule(0, [&] { ++fired; });
    // Zero is kept free to mean "no timer", which is why cancel(0) below must do nothing.
    EXPECT_NE(done, 0u);
    this->driver.runFor(1);
    ASSERT_EQ(fired, 1);

    const Clock::TimerId pending = this->clock().schedule(1, [&] { fired += 10; });
    EXPECT_NE(pending, done) << "ids are not reused";
    this->clock().cancel(done);
    this->clock().cancel(0);
    this->clock().cancel(pending + 100);
    this->driver.runFor(2);
    EXPECT_EQ(fired, 11) << "cancelling other ids must not touch a pending timer";
}

TYPED_TEST(ClockContract, CallbacksMayScheduleAndCancel)
{
    QStringList log;
    // Captured by reference, because the id is known only after the first callback has been
    // scheduled. Both timers are due at the same moment, so the victim is cancelled when already
    // due but not yet run.
    Clock::TimerId victim = 0;
    this->clock().schedule(1, [&] {
        log << QStringLiteral("first");
        this->clock().cancel(victim);
        this->clock().schedule(1, [&] { log << QStringLiteral("chained"); });
    });
    victim = this->clock().schedule(1, [&] { log << QStringLiteral("victim"); });
    // The chained timer counts from the callback that scheduled it and falls due at about 2 ms,
    // inside the 3 ms.
    this->driver.runFor(3);
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("chained")}));
}

TYPED_TEST(ClockContract, ContextGoneBeforeDueSkipsTheCallback)
{
    int fired = 0;
    auto kept = std::make_unique<QObject>();
    auto dropped = std::make_unique<QObject>();
    this->clock().schedule(1, kept.get(), [&] { fired += 1; });
    this->clock().schedule(1, dropped.get(), [&] { fired += 10; });
    // A null context means the callback is tied to no object, so it still runs: 1 + 100 = 101.
    this->clock().schedule(1, nullptr, [&] { fired += 100; });
    dropped.reset();
    this->driver.runFor(2);
    EXPECT_EQ(fired, 101);
}

TYPED_TEST(ClockContract, MonotonicTimeNeverGoesBack)
{
    const qint64 before = this->clock().monotonicNs();
    this->driver.runFor(1);
    const qint64 after = this->clock().monotonicNs();
    EXPECT_GE(after - before, 1'000'000);
    EXPECT_EQ(this->clock().monotonicMs(), this->clock().monotonicNs() / 1'000'000);
}

} // namespace

TEST(VirtualClock, WallAndMonotonicTimeAreSetIndependently)
{
    VirtualClock clock(1000);
    std::vector<qint64> firedAtWall;
    clock.schedule(50, [&] { firedAtWall.push_back(clock.nowMs()); });

    clock.advance(20);
    EXPECT_EQ(clock.nowMs(), 1020);
    EXPECT_EQ(clock.monotonicMs(), 20);

    // Wall time now reads 500 with 30 ms left on the timer, so the callback sees 530 and not 1050.
    clock.setNowMs(500); // a system clock change backwards
    EXPECT_EQ(clock.monotonicMs(), 20);
    EXPECT_TRUE(clock.hasTimerDueIn(30)) << "timers keep to the monotonic clock";

    clock.advance(29);
    EXPECT_TRUE(firedAtWall.empty());
    clock.advance(1);
    EXPECT_EQ(firedAtWall, std::vector<qint64>{530});
    EXPECT_EQ(clock.monotonicMs(), 50);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(VirtualClock, CallbacksSeeTheirOwnDeadlineAsNow)
{
    VirtualClock clock(0);
    std::vector<qint64> seen;
    clock.schedule(30, [&] { seen.push_back(clock.nowMs()); });
    clock.schedule(10, [&] {
        seen.push_back(clock.nowMs());
        clock.schedule(5, [&] { seen.push_back(clock.nowMs()); });
    });
    // One advance stops at each deadline in turn and picks up timers added on the way: 10, then 10
    // + 5 = 15, then 30.
    clock.advance(100);
    EXPECT_EQ(seen, (std::vector<qint64>{10, 15, 30}));
    EXPECT_EQ(clock.nowMs(), 100);
}

TEST(VirtualClock, RandomRepeatsTheGivenValuesOrStaysInTheMiddle)
{
    VirtualClock clock;
    EXPECT_EQ(clock.random(), 0.5);
    clock.setRandomValues({0.0, 0.25});
    // The third call wraps round to the first value. A braced list evaluates its elements from
    // left to right, so the order of the calls is fixed.
    EXPECT_EQ((std::vector<double>{clock.random(), clock.random(), clock.random()}),
              (std::vector<double>{0.0, 0.25, 0.0}));
}

TEST(QtClock, WallTimeIsTheSystemTime)
{
    QtClock clock;
    // Two readings of the system time enclose the clock's own, which avoids guessing a tolerance.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = clock.nowMs();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
    const double r = clock.random();
    EXPECT_TRUE(r >= 0.0 && r < 1.0) << r;
}

TEST(SingleTimer, RestartReplacesTheArmedTimer)
{
    VirtualClock clock;
    std::vector<int> fired;
    {
        SingleTimer timer(clock);
        timer.start(10, [&] { fired.push_back(1); });
        timer.start(20, [&] { fired.push_back(2); });
        // The second start must have cancelled the first timer, otherwise 1 would be logged at 10
        // ms.
        EXPECT_EQ(clock.pendingCount(), 1u);
        clock.advance(20);
        EXPECT_FALSE(timer.active());
        // Still armed when the scope ends; the advance below passes its deadline, so only the
        // destructor's cancel keeps 3 out of the list.
        timer.start(10, [&] { fired.push_back(3); });
    }
    clock.advance(10);
    EXPECT_EQ(fired, std::vector<int>{2}) << "a timer going away cancels its callback";
}
