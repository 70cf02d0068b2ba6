/*
 * Feeds tag values to ValueMapPresenter and checks the live values it sets on graphics that carry
 * a value map. The presenter picks the map entries for the tag, resolves a colour or a scaled
 * number from the value and its quality, and keeps a timer on the virtual clock while a display
 * blinks. On each phase change it looks the blinking graphics up again by id and asks for one
 * repaint for the whole group.
 */
#include "data/binding/value_map_presenter.h"

#include "core/base/virtual_clock.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

// Three displays of tag T with bands [0,50) blue and [50,100) red blinking every 400 ms.
struct PresenterFixture
{
    // The presenter below uses the clock and, through its callbacks, the hash and the list, so
    // these come first and outlive it.
    VirtualClock clock;
    QHash<QString, GraphicPtr> graphics;
    std::vector<QStringList> repaints;
    ValueMapPresenter presenter{clock, [this](const QString &id) { return graphics.value(id); },
                                [this](const QStringList &ids) { repaints.push_back(ids); }};

    PresenterFixture()
    {
        // The linear entry scales 0 to 100 down to 0 to 1, so a value of 25 gives 0.25 for text.
        const QJsonArray map = QJsonDocument::fromJson(R"([{"tagId":"T","target":"fill","type":"threshold",
            "thresholds":[{"min":0,"max":50,"color":"#0000ffff"},
                          {"min":50,"max":100,"color":"#ff0000","blink":{"interval":400,"blinkColor":"#ffffff"}}]},
            {"tagId":"T","target":"text","type":"linear","range":{"rangeMode":"custom","customMin":0,"customMax":100}}])")
                                   .array();
        for (const char *id : {"a", "b", "c"}) {
            auto g = std::make_shared<BaseGraphic>(QStringLiteral("rect"), 0, 0, 10, 10);
            g->setId(QLatin1String(id));
            // The map goes under properties, apart from the customProps that the presenter's
            // results appear in.
            g->update({{QStringLiteral("properties"), QJsonObject{{QStringLiteral("valueMap"), map}}}});
            graphics.insert(g->id(), g);
        }
        // Start on a cycle boundary so the phases are easy to read.
        clock.advance(400 - clock.monotonicMs() % 400);
    }
    QString fill(const char *id) const
    {
        return graphics.value(QLatin1String(id))->effectiveValue(QStringLiteral("customProps.fill")).toString();
    }
};

TEST(ValueMapPresenter, ResolvedTargetsBecomeLiveValues)
{
    PresenterFixture f;
    BaseGraphic &a = *f.graphics.value(QStringLiteral("a"));
    const QJsonObject stored = a.toJSON();
    // 25 lies in the first band, which does not blink, so the fill is its colour.
    EXPECT_TRUE(f.presenter.present(a, QStringLiteral("T"), 25, QStringLiteral("good")));
    EXPECT_EQ(f.fill("a"), QStringLiteral("#0000ff")) << "the alpha pair goes before use";
    EXPECT_EQ(a.effectiveValue(QStringLiteral("customProps.text")).toDouble(), 0.25);
    EXPECT_EQ(a.toJSON(), stored);
    // The map has no entry for this tag, and false tells the caller that nothing was presented.
    EXPECT_FALSE(f.presenter.present(a, QStringLiteral("other"), 25, QStringLiteral("good")));
    // The value is still 25, but bad quality replaces the band's colour with a grey one. It still
    // counts as presented.
    EXPECT_TRUE(f.presenter.present(a, QStringLiteral("T"), 25, QStringLiteral("bad")));
    EXPECT_EQ(f.fill("a"), QStringLiteral("#595959"));
    EXPECT_FALSE(f.presenter.blinking(QStringLiteral("a")));
}

TEST(ValueMapPresenter, BlinkingBandsAlternateWithOneRepaintPerPhase)
{
    PresenterFixture f;
    // 70 falls in the blinking band for the three displays. present() itself asks for no repaint,
    // as the count of one after the first phase shows.
    for (const char *id : {"a", "b", "c"})
        f.presenter.present(*f.graphics.value(QLatin1String(id)), QStringLiteral("T"), 70, QStringLiteral("good"));
    EXPECT_EQ(f.fill("a"), QStringLiteral("#ff0000"));
    // The interval of 400 ms is a full cycle, so the colour changes every 200 ms: blink colour
    // now, band colour after the next step.
    f.clock.advance(200);
    ASSERT_EQ(f.repaints.size(), 1u) << "one repaint for all three";
    EXPECT_EQ(f.repaints[0].size(), 3);
    EXPECT_EQ(f.fill("b"), QStringLiteral("#ffffff"));
    f.clock.advance(200);
    EXPECT_EQ(f.fill("c"), QStringLiteral("#ff0000"));
    EXPECT_EQ(f.repaints.size(), 2u);

    // 10 moves a into the steady band, which ends its blinking at once and restores a plain fill.
    f.presenter.present(*f.graphics.value(QStringLiteral("a")), QStringLiteral("T"), 10, QStringLiteral("good"));
    // The presenter is not told about this. It finds out at the next phase, when the lookup
    // returns null for c.
    f.graphics.remove(QStringLiteral("c"));
    f.clock.advance(200);
    EXPECT_EQ(f.repaints.back(), QStringList{"b"}) << "a stopped blinking, c left the page";
    EXPECT_EQ(f.fill("a"), QStringLiteral("#0000ff"));
    // b was the last one blinking. The 2,000 ms that follow would hold ten phase changes, and none
    // may cause a repaint.
    f.presenter.present(*f.graphics.value(QStringLiteral("b")), QStringLiteral("T"), 10, QStringLiteral("good"));
    const std::size_t before = f.repaints.size();
    f.clock.advance(2000);
    EXPECT_EQ(f.repaints.size(), before) << "the clock stops with the last blinking display";
}

} // namespace
} // namespace velmora::data
