/*
 * Drives CarouselManager through virtual time and checks its state, the page ids it hands to the
 * switch callback, and the work it leaves scheduled. Two things run side by side: a periodic timer
 * that switches pages, and frames that keep the elapsed time current. Several tests show that
 * pausing or switching by hand does not shift the timer's rhythm, while a new interval restarts
 * it. Pages must be built before start, which otherwise does nothing.
 */
#include "carousel_fixture.h"
#include "support/log_capture.h"

#include <QJsonArray>

#include <stdexcept>

namespace velmora::testing {
namespace {

class CarouselManagerTest : public CarouselTimeFixture
{
protected:
    // Can be called again within a test to replace the manager. The recorded switches are not
    // cleared by that.
    void make(const CarouselConfig &config, int pageCount = 3)
    {
        manager = std::make_unique<CarouselManager>(
            config, [this](const QString &id) { switches.append(id); }, clock, frames);
        manager->buildCarouselPages(numberedPages(pageCount));
    }
    int index() const { return manager->getState().currentIndex; }
    bool running() const { return manager->getState().isRunning; }
    qint64 elapsed() const { return manager->getState().elapsedTime; }

    QStringList switches;
    // Declared after the switch list, so it is destroyed first and its callback cannot outlive the
    // list it appends to. The clock and frames belong to the base class and outlive both.
    std::unique_ptr<CarouselManager> manager;
};

enum class Step { Next, Previous, GoTo };

// One move along p1, p2, p3, starting at index from. goToIndex matters for Step::GoTo alone; other
// rows leave it at 0.
struct NavigationCase
{
    const char *name;
    bool loop;
    int from;
    Step step;
    int goToIndex;
    int expectedIndex;
    const char *expectedSwitch; // null: no switch
    bool stillRunning;
};

class CarouselNavigation : public CarouselManagerTest, public ::testing::WithParamInterface<NavigationCase>
{
};

TEST_P(CarouselNavigation, movesAlongThreePages)
{
    const NavigationCase &c = GetParam();
    CarouselConfig config = enabledConfig();
    config.loop = c.loop;
    make(config);
    manager->start();
    manager->goTo(c.from);
    // Moving to the starting index can itself report a switch, so the record is cleared to leave
    // just the step under test.
    switches.clear();

    switch (c.step) {
    case Step::Next: manager->next(); break;
    case Step::Previous: manager->previous(); break;
    case Step::GoTo: manager->goTo(c.goToIndex); break;
    }

    EXPECT_EQ(index(), c.expectedIndex);
    EXPECT_EQ(switches, c.expectedSwitch ? QStringList{QString::fromLatin1(c.expectedSwitch)} : QStringList());
    EXPECT_EQ(running(), c.stillRunning);
}

// Without loop, Next on index 2 reports no switch and also stops the carousel. Previous on index 0
// without loop differs: it reports p1 again and keeps running. An index outside 0 to 2 changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, CarouselNavigation,
    ::testing::Values(
        NavigationCase{"lastWithoutLoopStopsThere", false, 2, Step::Next, 0, 2, nullptr, false},
        NavigationCase{"lastWithLoopWrapsToFirst", true, 2, Step::Next, 0, 0, "p1", true},
        NavigationCase{"nextAdvances", false, 0, Step::Next, 0, 1, "p2", true},
        NavigationCase{"previousFromFirstWithLoopGoesToLast", true, 0, Step::Previous, 0, 2, "p3", true},
        NavigationCase{"previousFromFirstWithoutLoopShowsFirstAgain", false, 0, Step::Previous, 0, 0, "p1", true},
        NavigationCase{"goToOutsideTheListDoesNothing", true, 1, Step::GoTo, 5, 1, nullptr, true},
        NavigationCase{"goToNegativeDoesNothing", true, 1, Step::GoTo, -1, 1, nullptr, true},
        NavigationCase{"goToSwitches", true, 0, Step::GoTo, 2, 2, "p3", true}),
    [](const auto &info) { return std::string(info.param.name); });

// The chosen ids act as a filter, not as an order. Asking for p3, gone, p2 gives p2 then p3, each
// with its index in the full page list (1 and 2), and the unknown id is dropped. An empty choice
// means all pages.
TEST_F(CarouselManagerTest, buildsTheChosenPagesInPageListOrder)
{
    CarouselConfig config;
    config.pageIds = {QStringLiteral("p3"), QStringLiteral("gone"), QStringLiteral("p2")};
    make(config, 5);
    const QList<CarouselPage> expected{{QStringLiteral("p2"), QStringLiteral("Name 2"), 1},
                                       {QStringLiteral("p3"), QStringLiteral("Name 3"), 2}};
    EXPECT_EQ(manager->getState().carouselPages, expected);

    make(CarouselConfig{}, 4);
    EXPECT_EQ(manager->getState().carouselPages.size(), 4);
}

TEST_F(CarouselManagerTest, startNeedsPagesAndHappensOnce)
{
    make(enabledConfig(), 0);
    {
        // The capture is scoped to this block so that it holds the output of this one start call.
        // The text must match exactly.
        LogCapture log;
        manager->start();
        EXPECT_EQ(log.lines, QStringList{QStringLiteral("[CarouselManager] start: 没有可轮播的页面，跳过")});
    }
    EXPECT_FALSE(running());
    EXPECT_EQ(clock.pendingCount(), 0u);

    make(enabledConfig());
    manager->start();
    clock.advance(4000);
    manager->start();
    // Had the second start restarted the countdown, elapsed would be near 0 instead of 4000. The
    // tolerance of one frame is needed because elapsed time advances with frames.
    EXPECT_NEAR(double(elapsed()), 4000, FrameClock::DEFAULT_INTERVAL_MS);
}

// The default interval is 10 s: 2500 + 7500 ms reaches the first tick, and another 10000 ms the
// second.
TEST_F(CarouselManagerTest, switchesEveryIntervalAndTracksElapsedTime)
{
    make(enabledConfig());
    manager->start();
    clock.advance(2500);
    EXPECT_NEAR(double(elapsed()), 2500, FrameClock::DEFAULT_INTERVAL_MS);
    clock.advance(7500);
    EXPECT_EQ(switches, QStringList{QStringLiteral("p2")});
    clock.advance(10000);
    EXPECT_EQ(switches, (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));
}

// While paused, elapsed grows from 4000 to 7000 and then holds at 10000, although 32 s have passed
// in total. The ticks at 10, 20 and 30 s switch nothing.
TEST_F(CarouselManagerTest, pauseKeepsElapsedGrowingUpToTheIntervalWithoutSwitching)
{
    make(enabledConfig());
    manager->start();
    clock.advance(4000);
    manager->pause();
    clock.advance(3000);
    EXPECT_NEAR(double(elapsed()), 7000, FrameClock::DEFAULT_INTERVAL_MS);
    clock.advance(25000);
    EXPECT_TRUE(switches.isEmpty());
    EXPECT_EQ(elapsed(), 10000);
    // A pause that has reached the full interval asks for no more frames.
    EXPECT_FALSE(frames.framePending());

    // Resuming at 32 s does not switch at once, even with the interval used up. The timer has kept
    // its rhythm, so the switch waits 8 s more.
    manager->resume();
    EXPECT_FALSE(manager->getState().isPaused);
    clock.advance(8000); // the periodic tick at 40 s
    EXPECT_EQ(switches, QStringList{QStringLiteral("p2")});
}

// next() at 6 s sets elapsed to 0, but the tick due at 10 s still comes. So p3 follows p2 after
// just 4 s instead of a full interval.
TEST_F(CarouselManagerTest, manualSwitchLeavesThePeriodicTimerAlone)
{
    make(enabledConfig());
    manager->start();
    clock.advance(6000);
    manager->next();
    EXPECT_EQ(elapsed(), 0);
    clock.advance(4000);
    EXPECT_EQ(switches, (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));
}

TEST_F(CarouselManagerTest, stopCancelsTimerAndFrames)
{
    make(enabledConfig());
    manager->play();
    clock.advance(3000);
    manager->stop();
    EXPECT_FALSE(running());
    EXPECT_EQ(elapsed(), 0);
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_FALSE(frames.framePending());
    // Pausing a stopped carousel must not set the paused flag, or a stopped carousel would report
    // itself as paused.
    manager->pause();
    EXPECT_FALSE(manager->getState().isPaused);
}

TEST_F(CarouselManagerTest, playStartsOrResumes)
{
    make(enabledConfig());
    manager->play();
    EXPECT_TRUE(running());
    manager->pause();
    manager->play();
    EXPECT_TRUE(running());
    EXPECT_FALSE(manager->getState().isPaused);
}

struct ConfigChangeCase
{
    const char *name;
    bool enabledBefore;
    bool runningBefore;
    int pageCount;
    QJsonObject changes;
    bool runningAfter;
};

class CarouselConfigChange : public CarouselManagerTest, public ::testing::WithParamInterface<ConfigChangeCase>
{
};

// What counts is the change of the enabled flag, not its value: an enabled carousel that is not
// running stays that way when another setting changes.
TEST_P(CarouselConfigChange, startsAndStopsAsSwitchedOnAndOff)
{
    const ConfigChangeCase &c = GetParam();
    CarouselConfig config;
    config.enabled = c.enabledBefore;
    make(config, c.pageCount);
    if (c.runningBefore)
        manager->start();
    manager->updateConfig(c.changes);
    EXPECT_EQ(running(), c.runningAfter);
}

// Enabling starts the carousel with three pages but not with one, unless showSinglePage is set in
// the same change.
INSTANTIATE_TEST_SUITE_P(
    Table, CarouselConfigChange,
    ::testing::Values(
        ConfigChangeCase{"enablingWithSeveralPagesStarts", false, false, 3, {{"enabled", true}}, true},
        ConfigChangeCase{"enablingWithOnePageWaits", false, false, 1, {{"enabled", true}}, false},
        ConfigChangeCase{"enablingOnePageShownAnywayStarts", false, false, 1,
                         {{"enabled", true}, {"showSinglePage", true}}, true},
        ConfigChangeCase{"disablingStops", true, true, 3, {{"enabled", false}}, false},
        ConfigChangeCase{"otherChangesKeepItStopped", true, false, 3, {{"loop", false}}, false},
        ConfigChangeCase{"otherChangesKeepItRunning", true, true, 3, {{"loop", false}}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The change at 7 s starts a full new interval, so the switch comes at 7 + 15 = 22 s. Nothing may
// happen at 10 s, when the old timer was due, nor by 21 s.
TEST_F(CarouselManagerTest, intervalChangeWhileRunningRestartsTheCountdown)
{
    make(enabledConfig());
    manager->start();
    clock.advance(7000);
    manager->updateConfig({{"interval", 15000}});
    EXPECT_EQ(elapsed(), 0);
    clock.advance(14000);
    EXPECT_TRUE(switches.isEmpty());
    clock.advance(1000);
    EXPECT_EQ(switches, QStringList{QStringLiteral("p2")});
}

// updateConfig stores the new page choice but leaves the list alone. A caller who changes pageIds
// must also call buildCarouselPages, as the next test does.
TEST_F(CarouselManagerTest, configChangeDoesNotRebuildTheList)
{
    make(enabledConfig());
    manager->updateConfig({{"pageIds", QJsonArray{QStringLiteral("p1")}}});
    EXPECT_EQ(manager->getState().carouselPages.size(), 3);
    EXPECT_EQ(manager->getConfig().pageIds, QStringList{QStringLiteral("p1")});
}

// The shown page is found again by id: p3 is at index 2 of four pages, then at index 1 once the
// list is p1, p3. Cut down to a single page, the carousel stops, since showSinglePage is off.
TEST_F(CarouselManagerTest, rebuildKeepsTheShownPageAndStopsWhenTooShort)
{
    make(enabledConfig(), 4);
    manager->start();
    manager->goTo(2);
    manager->updateConfig({{"pageIds", QJsonArray{QStringLiteral("p1"), QStringLiteral("p3")}}});
    manager->buildCarouselPages(numberedPages(4));
    EXPECT_EQ(index(), 1);
    EXPECT_TRUE(running());

    manager->updateConfig({{"pageIds", QJsonArray{QStringLiteral("p3")}}});
    manager->buildCarouselPages(numberedPages(4));
    EXPECT_FALSE(running());
}

// The index follows the page without calling the switch callback; calling it would ask for a page
// that is already shown. An id outside the list is ignored.
TEST_F(CarouselManagerTest, followsAPageShownByOtherMeans)
{
    make(enabledConfig());
    manager->followShownPage(QStringLiteral("p3"));
    EXPECT_EQ(index(), 2);
    manager->followShownPage(QStringLiteral("elsewhere"));
    EXPECT_EQ(index(), 2);
    EXPECT_TRUE(switches.isEmpty());
}

// The callback throws at both ticks, at 10 and 20 s. The exception must not escape the timer, and
// the index still moves on to 2.
TEST_F(CarouselManagerTest, failingPageSwitchKeepsTheCarouselGoing)
{
    manager = std::make_unique<CarouselManager>(
        enabledConfig(), [](const QString &) { throw std::runtime_error("page missing"); }, clock, frames);
    manager->buildCarouselPages(numberedPages(3));
    manager->start();
    clock.advance(20000);
    EXPECT_TRUE(running());
    EXPECT_EQ(index(), 2);
}

} // namespace
} // namespace velmora::testing
