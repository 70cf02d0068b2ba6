/*
 * Exercises PreviewCarousel as a whole: manager, page transition, controls, indicator and settings
 * panel on a real canvas widget. A switch first runs a transition, during which the manager is
 * paused, and the page callback fires when the transition ends. The tests therefore advance the
 * clock past the tick and then past the transition before they expect a new page. Painted frames,
 * shown pages and saved settings are recorded through callbacks and one signal.
 */
#include "carousel_fixture.h"

#include "preview/carousel/carousel_controls.h"
#include "preview/carousel/carousel_indicator.h"
#include "preview/carousel/carousel_settings_panel.h"
#include "preview/carousel/preview_carousel.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>
#include <QJsonArray>
#include <QWidget>

#include <algorithm>

namespace velmora::testing {
namespace {

class PreviewCarouselTest : public CarouselTimeFixture
{
protected:
    void SetUp() override
    {
        canvas.resize(1000, 600);
        // A child widget reports isVisible() as true only while its parents are visible, so the
        // checks on controls and panel need a shown canvas.
        canvas.show();
    }
    void make(const CarouselConfig &config, int pageCount = 3, bool withPainter = true)
    {
        // Left empty when withPainter is false, which makes the carousel switch without a
        // transition.
        PreviewCarousel::TransitionPainter painter;
        if (withPainter)
            painter = [this](const TransitionFrame &frame) { painted.append(frame); };
        carousel = std::make_unique<PreviewCarousel>(
            &canvas, numberedPages(pageCount), config, [this](const QString &id) { shown.append(id); }, clock,
            frames, painter);
        // Connected after construction, so the record holds saves made from here on.
        QObject::connect(carousel.get(), &PreviewCarousel::configSaved, carousel.get(),
                         [this](const QJsonObject &json) { savedJson.append(json); });
    }
    static CarouselConfig autoPlaying()
    {
        CarouselConfig config = enabledConfig();
        config.autoStart = true;
        return config;
    }
    CarouselState state() { return carousel->manager().getState(); }

    // Declared before the carousel, so that the carousel and its widgets go first and the canvas
    // they sit on goes last.
    QWidget canvas;
    std::unique_ptr<PreviewCarousel> carousel;
    QStringList shown;
    QList<TransitionFrame> painted;
    QList<QJsonObject> savedJson;
};

// The tick at 10 s starts the transition and pauses the carousel while the callback is held back.
// The extra frame interval leaves room for the closing frame, which must be marked ended. One
// frame with an opacity strictly between 0 and 1 proves that a fade was drawn.
TEST_F(PreviewCarouselTest, transitionPausesTheCarouselAndResumesIt)
{
    make(autoPlaying());
    ASSERT_TRUE(state().isRunning);
    clock.advance(10000);
    EXPECT_TRUE(state().isPaused);
    EXPECT_TRUE(shown.isEmpty()) << "the outgoing page is still animating";
    clock.advance(PageTransition::TRANSITION_DURATION_MS + FrameClock::DEFAULT_INTERVAL_MS);
    EXPECT_EQ(shown, QStringList{QStringLiteral("p2")});
    EXPECT_FALSE(state().isPaused);
    EXPECT_TRUE(std::any_of(painted.cbegin(), painted.cend(),
                            [](const TransitionFrame &f) { return f.opacity > 0.0 && f.opacity < 1.0; }));
    EXPECT_TRUE(painted.last().ended);
}

// The click at 9.9 s pauses the manager for its transition, so the tick at 10 s is passed over and
// p3 is not reached early. The next tick at 20 s moves on to p3, which shows that the timer itself
// was left running.
TEST_F(PreviewCarouselTest, aTickDuringTheTransitionDoesNotSwitchAgain)
{
    make(autoPlaying());
    clock.advance(9900);
    carousel->controls()->nextButton()->click();
    clock.advance(100); // the periodic tick falls inside the transition
    clock.advance(PageTransition::TRANSITION_DURATION_MS);
    EXPECT_EQ(shown, QStringList{QStringLiteral("p2")});
    EXPECT_EQ(state().currentIndex, 1);
    clock.advance(10000 + PageTransition::TRANSITION_DURATION_MS);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("p2"), QStringLiteral("p3")}));
}

// The end of a transition may undo just the pause that the transition made. Resuming without that
// distinction would restart a carousel the user had paused.
TEST_F(PreviewCarouselTest, aCarouselPausedByTheUserStaysPausedAfterATransition)
{
    make(autoPlaying());
    carousel->controls()->playPauseButton()->click();
    ASSERT_TRUE(state().isPaused);
    carousel->controls()->nextButton()->click();
    clock.advance(1000);
    EXPECT_EQ(shown, QStringList{QStringLiteral("p2")});
    EXPECT_TRUE(state().isPaused);
}

// The clock is not advanced here, so the page has to be shown within the click itself, both for
// transition None and for a missing painter.
TEST_F(PreviewCarouselTest, switchesAtOnceWithoutTransitionOrPainter)
{
    CarouselConfig none = autoPlaying();
    none.transition = CarouselTransition::None;
    make(none);
    carousel->controls()->nextButton()->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("p2")});

    shown.clear();
    make(autoPlaying(), 3, false);
    carousel->indicator()->dots().at(2)->click();
    EXPECT_EQ(shown, QStringList{QStringLiteral("p3")});
}

struct StartCase
{
    const char *name;
    bool enabled;
    bool autoStart;
    bool showSinglePage;
    int pageCount;
    bool running;
    bool controlsShown;
};

class PreviewCarouselStart : public PreviewCarouselTest, public ::testing::WithParamInterface<StartCase>
{
};

// Everything is decided during construction: no clock time passes before the checks.
TEST_P(PreviewCarouselStart, autoStartAndControlsFollowTheConfiguration)
{
    const StartCase &c = GetParam();
    CarouselConfig config;
    config.enabled = c.enabled;
    config.autoStart = c.autoStart;
    config.showSinglePage = c.showSinglePage;
    make(config, c.pageCount);
    EXPECT_EQ(state().isRunning, c.running);
    EXPECT_EQ(carousel->controls()->isVisible(), c.controlsShown);
    EXPECT_EQ(carousel->indicator()->isVisible(), c.controlsShown);
}

// Running and showing controls are separate decisions. An enabled carousel without autoStart shows
// its controls and waits. With one page and showSinglePage the controls appear, yet autoStart does
// not set it running.
INSTANTIATE_TEST_SUITE_P(
    Table, PreviewCarouselStart,
    ::testing::Values(StartCase{"autoStartWithPages", true, true, false, 3, true, true},
                      StartCase{"enabledWithoutAutoStartWaits", true, false, false, 3, false, true},
                      StartCase{"disabledNeverStartsByItself", false, true, false, 3, false, false},
                      StartCase{"singlePageHidden", true, true, false, 1, false, false},
                      StartCase{"singlePageShownWhenAsked", true, true, true, 1, false, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Enabled but not started, the carousel must hold no timer and ask for no frame, so an idle
// preview causes no periodic work.
TEST_F(PreviewCarouselTest, stoppedCarouselCostsNoWakeUps)
{
    make(enabledConfig());
    clock.advance(1000);
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_FALSE(frames.framePending());
}

TEST_F(PreviewCarouselTest, savedSettingsRebuildTheListAndAreHandedOn)
{
    make(autoPlaying(), 4);
    carousel->openSettings();
    CarouselSettingsPanel *panel = carousel->settingsPanel();
    ASSERT_TRUE(panel->isVisible());
    // With the all-pages box off, the single boxes decide. Clearing boxes 0 and 2 of four leaves
    // p2 and p4.
    panel->allPagesBox()->setChecked(false);
    panel->pageBoxes()[0]->setChecked(false);
    panel->pageBoxes()[2]->setChecked(false);
    panel->save();

    QStringList ids;
    for (const CarouselPage &page : state().carouselPages)
        ids.append(page.id);
    EXPECT_EQ(ids, (QStringList{"p2", "p4"}));
    // One save must emit the signal once, with the same ids that the rebuilt list now holds.
    ASSERT_EQ(savedJson.size(), 1);
    EXPECT_EQ(savedJson.first().value(u"pageIds").toArray(), (QJsonArray{"p2", "p4"}));
    EXPECT_TRUE(state().isRunning);
}

TEST_F(PreviewCarouselTest, newPagesReachTheListAndTheSettings)
{
    make(autoPlaying(), 2);
    carousel->setPages(numberedPages(5));
    EXPECT_EQ(state().carouselPages.size(), 5);
    carousel->openSettings();
    EXPECT_EQ(carousel->settingsPanel()->pageBoxes().size(), 5);
    EXPECT_TRUE(carousel->controls()->isVisible());
}

// The preview can open with defaults before the project's settings are known. showingPage has put
// the index on p2, and applying the config keeps it there, so the tick at 10 s leads to p3. The
// further 400 ms let the transition finish.
TEST_F(PreviewCarouselTest, projectConfigArrivingLaterAppliesAutoStart)
{
    make(CarouselConfig{});
    carousel->showingPage(QStringLiteral("p2"));
    carousel->setConfig(autoPlaying());
    EXPECT_TRUE(state().isRunning);
    EXPECT_EQ(state().currentIndex, 1);
    clock.advance(10400);
    EXPECT_EQ(shown, QStringList{QStringLiteral("p3")});
}

TEST_F(PreviewCarouselTest, projectConfigForARunningCarouselIsAppliedNotSavedBack)
{
    make(autoPlaying());
    CarouselConfig slower = autoPlaying();
    slower.interval = 30000;
    carousel->setConfig(slower);
    EXPECT_EQ(carousel->manager().getConfig().interval, 30000);
    EXPECT_TRUE(state().isRunning);
    // Settings that come from the project must not be announced as saved, or loading them would
    // lead to writing them back.
    EXPECT_TRUE(savedJson.isEmpty());
}

// goTo starts a transition even though the carousel is not running. A config arriving 100 ms into
// it must finish it at once: p2 is reported without further clock time, and the last painted frame
// is marked ended.
TEST_F(PreviewCarouselTest, projectConfigDuringATransitionCompletesIt)
{
    make(CarouselConfig{});
    carousel->manager().goTo(1);
    clock.advance(100);
    carousel->setConfig(autoPlaying());
    EXPECT_EQ(shown, QStringList{QStringLiteral("p2")});
    ASSERT_FALSE(painted.isEmpty());
    EXPECT_TRUE(painted.last().ended);
}

TEST_F(PreviewCarouselTest, controlsSitOverTheBottomOfTheCanvas)
{
    make(enabledConfig());
    const QRect bar = carousel->controls()->geometry();
    EXPECT_TRUE(canvas.rect().contains(bar));
    EXPECT_GT(bar.top(), canvas.height() / 2);
    canvas.resize(1200, 800);
    // Half of the new height of 800, so the bar must have followed the resize instead of keeping
    // its old place.
    EXPECT_GT(carousel->controls()->geometry().top(), 400);
}

// Destruction in the middle of a transition, 100 ms after the tick, must cancel timer and frames,
// whose callbacks would otherwise reach a dead object. The controls must also leave the canvas,
// which lives on.
TEST_F(PreviewCarouselTest, destroyingTheCarouselLeavesNothingRunning)
{
    make(autoPlaying());
    clock.advance(10100); // inside a transition
    carousel.reset();
    EXPECT_EQ(clock.pendingCount(), 0u);
    EXPECT_FALSE(frames.framePending());
    EXPECT_TRUE(canvas.findChildren<CarouselControls *>().isEmpty());
}

} // namespace
} // namespace velmora::testing
