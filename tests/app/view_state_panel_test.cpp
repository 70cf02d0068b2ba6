/*
 * Takes one ViewStatePanel through its states and checks that the content shows only in Content,
 * that the indicator spins only in Loading, and that texts and retry work. The panel is reused
 * throughout, so later steps build on earlier ones.
 */
#include "packages/shared/loading_indicator.h"
#include "packages/shared/view_state_panel.h"
#include "core/i18n/message_catalog.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(ViewStatePanelTest, ShowsEachStateAndKeepsTheContent)
{
    // The default texts come from this shared catalog, so it is filled and given a locale before
    // the panel exists.
    MessageCatalog::instance().loadBuiltinTables();
    MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
    ViewStatePanel panel;
    auto *content = new QLabel(QStringLiteral("rows"));
    panel.setContent(content);
    // A child reports itself visible only while its ancestors are shown.
    panel.show();

    struct Case
    {
        ViewStatePanel::State state;
        bool contentVisible;
        bool spinning;
    };
    const Case cases[] = {{ViewStatePanel::State::Loading, false, true},
                          {ViewStatePanel::State::Empty, false, false},
                          {ViewStatePanel::State::Offline, false, false},
                          {ViewStatePanel::State::Forbidden, false, false},
                          {ViewStatePanel::State::Content, true, false}};
    auto *indicator = panel.findChild<LoadingIndicator *>();
    ASSERT_NE(indicator, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.state));
        panel.setState(c.state);
        EXPECT_EQ(panel.state(), c.state);
        EXPECT_EQ(content->isVisible(), c.contentVisible);
        EXPECT_EQ(indicator->isSpinning(), c.spinning); // no animation behind a hidden page
        if (c.state != ViewStatePanel::State::Content) {
            EXPECT_FALSE(panel.stateText(c.state).isEmpty());
        }
    }
    EXPECT_EQ(panel.stateText(ViewStatePanel::State::Offline), msg(QStringLiteral("common.offline")));

    // A text set by the caller takes the place of the default for that state.
    panel.setStateText(ViewStatePanel::State::Empty, QStringLiteral("No alarms"));
    EXPECT_EQ(panel.stateText(ViewStatePanel::State::Empty), QStringLiteral("No alarms"));

    int retries = 0;
    QObject::connect(&panel, &ViewStatePanel::retryRequested, &panel, [&] { ++retries; });
    panel.setState(ViewStatePanel::State::Offline);
    // Clicks every button the panel contains, so the count of 1 also proves that no second button
    // asks for a retry.
    for (QPushButton *b : panel.findChildren<QPushButton *>())
        b->click();
    EXPECT_EQ(retries, 1);
}

} // namespace
