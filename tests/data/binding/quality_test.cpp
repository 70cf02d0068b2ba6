/*
 * Tests how a tag's quality is decided and how a quality code becomes a visual style.
 * QualityManager first compares the age of the cached value with the tag's threshold, then tries
 * the tag's rules in the order they were registered, and falls back to good. QualityVisualManager
 * looks up a style by code and lays configured overrides on top. A virtual clock makes the ages
 * exact.
 */
#include "data/binding/quality_manager.h"
#include "data/binding/quality_visual_manager.h"

#include "core/base/virtual_clock.h"

#include <gtest/gtest.h>

namespace velmora::data {
namespace {

TEST(QualityManager, StaleBeforeRulesAndRulesInOrder)
{
    VirtualClock clock(10'000);
    // Understands just the conditions used below and answers false to others, so the outcome
    // depends on rule order alone.
    QualityManager quality(clock, [](const QString &condition, const QJsonValue &value) {
        if (condition == QLatin1String("throws"))
            return false; // an evaluation error counts as not met
        if (condition == QLatin1String("value > 100"))
            return value.toDouble() > 100;
        return condition == QLatin1String("value > 50") && value.toDouble() > 50;
    });
    // Stamped at 9,000 with the clock at 10,000, so its age is 1,000 ms. The lookup below hands
    // out a pointer to this local, which must therefore stay alive while the manager is used.
    TagValue cached{QStringLiteral("T"), 1, {}, 9'000};
    const QString t = QStringLiteral("T");
    // This rule comes first and is not met, which must not stop the ones behind it. The value 200
    // meets both later rules, and the earlier one decides.
    quality.registerRule(t, {QStringLiteral("throws"), QStringLiteral("bad")});
    quality.registerRule(t, {QStringLiteral("value > 50"), QStringLiteral("uncertain")});
    quality.registerRule(t, {QStringLiteral("value > 100"), QStringLiteral("bad")});
    EXPECT_EQ(quality.evaluateQuality(t, 10), QStringLiteral("good"));
    EXPECT_EQ(quality.evaluateQuality(t, 200), QStringLiteral("uncertain")) << "the first rule that holds wins";

    // Allows an age of 500 ms. The cached value is twice as old, but that shows only once a lookup
    // is set.
    quality.registerTag(t, 500);
    EXPECT_EQ(quality.evaluateQuality(t, 10), QStringLiteral("good")) << "no cache lookup: never stale";
    quality.setCacheLookup([&](const QString &id) { return id == QLatin1String("T") ? &cached : nullptr; });
    EXPECT_EQ(quality.evaluateQuality(t, 10), QStringLiteral("stale"));
    // The age is now 9,500 - 9,000 = 500, equal to the threshold; staleness needs more than that.
    clock.setNowMs(9'500);
    EXPECT_EQ(quality.evaluateQuality(t, 10), QStringLiteral("good")) << "exactly at the threshold is not stale";

    // A quality that arrives with the value wins over the rules. An empty one leaves the decision
    // to them, and 200 is then uncertain. The timestamp of 0 in the passed value does not make it
    // stale.
    EXPECT_EQ(quality.evaluateBatch(t, TagValue{t, 200, QStringLiteral("bad"), 0}), QStringLiteral("bad"));
    EXPECT_EQ(quality.evaluateBatch(t, TagValue{t, 200, {}, 0}), QStringLiteral("uncertain"));
    // The rules go with the tag, so 200 is good again.
    quality.removeTag(t);
    EXPECT_EQ(quality.evaluateQuality(t, 200), QStringLiteral("good"));
}

TEST(QualityVisualManager, KnownCodesUnknownCodesAndOverrides)
{
    using Visual = QualityVisualManager::Visual;
    QualityVisualManager visuals;
    // Styles are compared whole, so each field in a row counts. An unknown code is not an error:
    // it gets a grey border of width 1.
    const struct
    {
        const char *code;
        Visual visual;
    } cases[] = {
        {"good", {"#4CAF50", 2, "solid", 1, "", false}},
        {"uncertain", {"#FF9800", 2, "dashed", 0.8, "", true}},
        {"bad", {"#F44336", 2, "solid", 1, "", false}},
        {"stale", {"#9E9E9E", 2, "solid", 0.6, "", false}},
        {"disconnected", {"#607D8B", 2, "dashed", 0.4, "", true}},
        {"odd", {"#9E9E9E", 1, "solid", 1, "", false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(visuals.getVisualStyle(QLatin1String(c.code)), c.visual);
    }
    EXPECT_EQ(QualityVisualManager::label(QStringLiteral("bad")), QStringLiteral("异常"));

    // An override replaces only the keys it names. Width and overlay change, while the border
    // colour stays the built-in one; clearing brings the width back to 2.
    visuals.configureOverride(QStringLiteral("bad"), {{QStringLiteral("borderWidth"), 4},
                                                      {QStringLiteral("overlayColor"), QStringLiteral("#f003")}});
    const Visual bad = visuals.getVisualStyle(QStringLiteral("bad"));
    EXPECT_EQ(bad.borderWidth, 4);
    EXPECT_EQ(bad.overlayColor, QStringLiteral("#f003"));
    EXPECT_EQ(bad.borderColor, QStringLiteral("#F44336"));
    visuals.clearOverrides();
    EXPECT_EQ(visuals.getVisualStyle(QStringLiteral("bad")).borderWidth, 2);
}

} // namespace
} // namespace velmora::data
