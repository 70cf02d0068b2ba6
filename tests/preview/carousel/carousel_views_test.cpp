/*
 * Drives the carousel's widgets the way a user would, with clicks, key presses and mouse presses
 * sent straight to them, and reads the outcome from their texts, signals and visibility. The
 * control bar is fed complete states and must answer with play, pause or go-to signals. The
 * settings panel is opened with a configuration, edits a draft of it and hands the draft out
 * through its saved signal. Labels are compared in English, so the message tables are loaded
 * before any widget is built.
 */
#include "carousel_fixture.h"

#include "core/i18n/message_catalog.h"
#include "preview/carousel/carousel_controls.h"
#include "preview/carousel/carousel_indicator.h"
#include "preview/carousel/carousel_settings_panel.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QRadioButton>

namespace velmora::testing {
namespace {

class EnglishTexts : public ::testing::Test
{
protected:
    // Runs once per suite, before its first fixture object exists, so widgets held as fixture
    // members also find the English texts when they are constructed.
    static void SetUpTestSuite()
    {
        MessageCatalog::instance().loadBuiltinTables();
        MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
    }
};

CarouselState stateAt(int current, int pageCount, bool running = true, bool paused = false)
{
    CarouselState state;
    state.isRunning = running;
    state.isPaused = paused;
    state.currentIndex = current;
    // The third field is the page's position: the list's size is read before the append, which
    // gives 0, 1, 2 for three pages.
    for (const CarouselPageRef &page : numberedPages(pageCount))
        state.carouselPages.append({page.id, page.name, int(state.carouselPages.size())});
    return state;
}

// A press that reaches the widget under the pointer and, unless stopped, its parents.
void press(QWidget *target, QPoint at)
{
    // The event is delivered before sendEvent returns, so it can live on the stack. Qt offers a
    // mouse press that a widget ignores to its parent, which is what the bar test relies on.
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Stands in for the canvas below the bar and counts the presses that arrive, whether sent to it
// directly or passed up by a child.
class PressCounter : public QWidget
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

using CarouselControlsTest = EnglishTexts;

TEST_F(CarouselControlsTest, playPauseFollowsTheState)
{
    CarouselControls controls;
    int play = 0;
    int pause = 0;
    QObject::connect(&controls, &CarouselControls::play, &controls, [&] { ++play; });
    QObject::connect(&controls, &CarouselControls::pause, &controls, [&] { ++pause; });

    controls.setState(stateAt(0, 3, true, false));
    EXPECT_EQ(controls.playPauseButton()->text(), QStringLiteral("⏸"));
    EXPECT_EQ(controls.playPauseButton()->toolTip(), QStringLiteral("Pause"));
    controls.playPauseButton()->click();
    EXPECT_EQ(pause, 1);

    controls.setState(stateAt(0, 3, true, true));
    EXPECT_EQ(controls.playPauseButton()->text(), QStringLiteral("▶"));
    EXPECT_EQ(controls.playPauseButton()->toolTip(), QStringLiteral("Play"));
    controls.playPauseButton()->click();
    // Play is expected both from a paused carousel and from one that is not running, hence two
    // signals in the end.
    controls.setState(stateAt(0, 3, false));
    controls.playPauseButton()->click();
    EXPECT_EQ(play, 2);
    EXPECT_EQ(controls.previousButton()->toolTip(), QStringLiteral("Previous page"));
    EXPECT_EQ(controls.nextButton()->toolTip(), QStringLiteral("Next page"));
}

TEST_F(CarouselControlsTest, dotsPositionAndRemainingTime)
{
    CarouselControls controls;
    QList<int> goTo;
    QObject::connect(&controls, &CarouselControls::goTo, &controls, [&](int index) { goTo.append(index); });
    // Index 1 of three pages leaves dot 0 passed, dot 1 active and dot 2 upcoming, while the
    // position text counts from one and reads "2 / 3".
    CarouselState state = stateAt(1, 3);
    state.elapsedTime = 5000;
    // 80000 ms less the 5000 already elapsed leaves 75000 ms, which is 75 seconds or 1m15s.
    controls.setState(state, 80000);

    const QList<QPushButton *> dots = controls.indicator()->dots();
    ASSERT_EQ(dots.size(), 3);
    EXPECT_EQ(dots[0]->property("dotState").toString(), QStringLiteral("passed"));
    EXPECT_EQ(dots[1]->property("dotState").toString(), QStringLiteral("active"));
    EXPECT_EQ(dots[2]->property("dotState").toString(), QStringLiteral("upcoming"));
    EXPECT_EQ(dots[2]->toolTip(), QStringLiteral("Name 3"));
    EXPECT_EQ(controls.positionText(), QStringLiteral("2 / 3"));
    EXPECT_EQ(controls.remainingText(), QStringLiteral("1m15s"));

    // The signal carries the index counted from zero, so the third dot gives 2.
    dots[2]->click();
    EXPECT_EQ(goTo, QList<int>{2});
}

TEST_F(CarouselControlsTest, clicksOnTheBarDoNotReachTheCanvas)
{
    PressCounter canvas;
    canvas.resize(800, 600);
    // The canvas owns both children and deletes them when it leaves the scope.
    auto *controls = new CarouselControls(&canvas);
    auto *indicator = new CarouselIndicator(&canvas);
    controls->setState(stateAt(0, 3));
    indicator->setState(stateAt(0, 3));
    canvas.show();
    press(controls, QPoint(1, 1));
    press(indicator, QPoint(0, 0));
    EXPECT_EQ(canvas.presses, 0);
    // A press on the canvas itself must count, otherwise the zero above would prove nothing.
    press(&canvas, QPoint(400, 300));
    EXPECT_EQ(canvas.presses, 1);
}

class CarouselSettingsPanelTest : public EnglishTexts
{
protected:
    void SetUp() override
    {
        parent.resize(900, 700);
        parent.show();
        QObject::connect(&panel, &CarouselSettingsPanel::saved, &panel,
                         [this](const CarouselConfig &config) { saved.append(config); });
        QObject::connect(&panel, &CarouselSettingsPanel::closed, &panel, [this] { ++closed; });
    }
    void open(const QStringList &pageIds)
    {
        CarouselConfig config;
        config.pageIds = pageIds;
        panel.open(config, numberedPages(3));
    }

    QWidget parent;
    // Declared after its parent, so it is destroyed first and takes itself off the parent's child
    // list. In the other order the parent would try to delete a member.
    CarouselSettingsPanel panel{&parent};
    QList<CarouselConfig> saved;
    int closed = 0;
};

TEST_F(CarouselSettingsPanelTest, allPagesSwitchesBetweenEveryPageAndAChoice)
{
    open({});
    EXPECT_TRUE(panel.allPagesBox()->isChecked());
    // Visibility is asked relative to the panel, so the answer concerns the box's own state and
    // not whether the window is on screen.
    EXPECT_FALSE(panel.pageBoxes().first()->isVisibleTo(&panel));

    panel.allPagesBox()->setChecked(false); // turning it off with nothing chosen chooses every page
    EXPECT_EQ(panel.draft().pageIds, (QStringList{"p1", "p2", "p3"}));
    EXPECT_TRUE(panel.pageBoxes().first()->isVisibleTo(&panel));

    panel.pageBoxes()[1]->setChecked(false);
    EXPECT_EQ(panel.draft().pageIds, (QStringList{"p1", "p3"}));
    // p2 returns between p1 and p3 instead of at the end, so the draft follows the page list and
    // not the order of clicks.
    panel.pageBoxes()[1]->setChecked(true);
    EXPECT_EQ(panel.draft().pageIds, (QStringList{"p1", "p2", "p3"})) << "kept in page-list order";

    // An empty id list stands for all pages, so going back to all pages clears the draft's list.
    panel.allPagesBox()->setChecked(true);
    EXPECT_TRUE(panel.draft().pageIds.isEmpty());
    panel.save();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().pageIds.isEmpty());
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(CarouselSettingsPanelTest, aChoiceOfNoPageCannotBeSaved)
{
    open({QStringLiteral("p2")});
    EXPECT_FALSE(panel.allPagesBox()->isChecked());
    EXPECT_FALSE(panel.pageBoxes()[0]->isChecked());
    EXPECT_TRUE(panel.pageBoxes()[1]->isChecked());

    panel.pageBoxes()[1]->setChecked(false);
    EXPECT_FALSE(panel.saveButton()->isEnabled());
    // Since an empty list means every page, a choice of none can't be stored as one. Calling save
    // directly, past the disabled button, must therefore emit nothing and leave the panel open.
    panel.save();
    EXPECT_EQ(saved.size(), 0);
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(CarouselSettingsPanelTest, savesTheEditedFields)
{
    open({});
    panel.findChild<QCheckBox *>(QStringLiteral("carouselEnabled"))->click();
    // The buttons and radios are found by their visible English text, so a change to those labels
    // makes the loops click nothing and the checks below fail.
    for (QPushButton *button : panel.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("30s"))
            button->click();
    }
    for (QRadioButton *radio : panel.findChildren<QRadioButton *>()) {
        if (radio->text() == QStringLiteral("Slide Left"))
            radio->click();
    }
    panel.save();
    ASSERT_EQ(saved.size(), 1);
    const CarouselConfig config = saved.first();
    EXPECT_TRUE(config.enabled);
    EXPECT_EQ(config.interval, 30000);
    EXPECT_EQ(config.transition, CarouselTransition::SlideLeft);
}

TEST_F(CarouselSettingsPanelTest, escapeAndClicksBesideThePanelCloseWithoutSaving)
{
    open({});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&panel, &escape);
    EXPECT_FALSE(panel.isVisible());

    open({});
    // The press goes to the outer widget at the centre of the inner panel's rectangle, so the
    // outer widget has to tell inside from outside by position. The point (2, 2) lies beside the
    // inner panel.
    press(&panel, panel.panel()->geometry().center());
    EXPECT_TRUE(panel.isVisible());
    press(&panel, QPoint(2, 2));
    EXPECT_FALSE(panel.isVisible());
    // One close came from Escape and one from the press outside; the press inside added none.
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(saved.size(), 0);
}

TEST_F(CarouselSettingsPanelTest, unnamedPagesAreLabelledByTheirId)
{
    CarouselConfig config;
    config.pageIds = {QStringLiteral("page-7")};
    panel.open(config, {{QStringLiteral("page-7"), QString()}});
    EXPECT_EQ(panel.pageBoxes().first()->text(), QStringLiteral("Page page-7"));
}

} // namespace
} // namespace velmora::testing
