/*
 * Checks that live values, meaning quality looks, alarm looks and data-driven actions, show up in
 * the effective getters while the stored record stays as it was. The parameterised suite plays a
 * list of set and clear steps on one styled graphic, then compares its look, its JSON and its
 * property version. The DataInput tests push a whole input through onDataInput and read the
 * outcome from the getters and from subclasses whose hooks record or throw. The last test shows
 * that live geometry also drives hit testing.
 */
#include "core/graphics/base_graphic.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace velmora;

namespace {

// A graphic with a known look: border in customProps, opacity in style.
std::unique_ptr<BaseGraphic> styledGraphic()
{
    auto g = std::make_unique<BaseGraphic>(QStringLiteral("shape"));
    g->setProps(QStringLiteral("borderColor"), QStringLiteral("#123456FF"));
    g->setProps(QStringLiteral("borderWidth"), 3);
    g->setStyle({{"borderStyle", "dotted"}, {"opacity", 0.9}});
    return g;
}

// Joins colour, width, border style and opacity into one string, so a single comparison covers a
// case. QString::number prints 3 as "3" and 1.0 as "1", and expected looks must use that short
// form.
QString look(const BaseGraphic &g)
{
    return g.effectiveValue("customProps.borderColor").toString() + QLatin1Char('/')
           + QString::number(g.effectiveValue("customProps.borderWidth").toDouble()) + QLatin1Char('/')
           + g.effectiveValue("style.borderStyle").toString() + QLatin1Char('/')
           + QString::number(g.effectiveValue("style.opacity").toDouble());
}

enum Step { Quality, Alarm, ClearQuality, ClearAlarm };

struct OverlayCase
{
    const char *name;
    std::vector<std::pair<Step, const char *>> steps;
    const char *expectedLook;
};

class OverlayLayers : public ::testing::TestWithParam<OverlayCase>
{
};

TEST_P(OverlayLayers, EffectiveLookAndStoredRecord)
{
    auto g = styledGraphic();
    // Both are taken after the styling and before the first step, so the comparisons at the end
    // measure the steps alone.
    const QJsonObject stored = g->toJSON();
    const int version = g->propertyVersion();
    for (const auto &[step, arg] : GetParam().steps) {
        switch (step) {
        case Quality:
            g->setQualityVisual(QLatin1String(arg));
            break;
        case Alarm:
            g->setAlarmVisual(QLatin1String(arg));
            break;
        case ClearQuality:
            g->clearQualityVisual();
            break;
        case ClearAlarm:
            g->clearAlarmVisual();
            break;
        }
    }
    EXPECT_EQ(look(*g), QLatin1String(GetParam().expectedLook));
    EXPECT_EQ(g->toJSON(), stored); // live looks never reach the record
    EXPECT_EQ(g->propertyVersion(), version);
}

// Layers combine key by key. In alarmAboveQuality the alarm supplies #faad14, 2 and solid, while
// the opacity of 1 comes from the bad quality look, since an alarm alone leaves the stored 0.9. An
// unknown quality changes nothing, but an unknown severity still draws the alarm border in a
// fallback colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayLayers,
    ::testing::Values(OverlayCase{"uncertainThenBadThenGoodRestores",
                                  {{Quality, "uncertain"}, {Quality, "bad"}, {ClearQuality, ""}},
                                  "#123456FF/3/dotted/0.9"},
                      OverlayCase{"qualityLook", {{Quality, "stale"}}, "#8c8c8c/3/dotted/0.6"},
                      OverlayCase{"unknownQualityIgnored", {{Quality, "weird"}}, "#123456FF/3/dotted/0.9"},
                      OverlayCase{"alarmAboveQuality", {{Quality, "bad"}, {Alarm, "warning"}}, "#faad14/2/solid/1"},
                      OverlayCase{"clearingQualityKeepsAlarm",
                                  {{Alarm, "critical"}, {Quality, "uncertain"}, {ClearQuality, ""}},
                                  "#ff4d4f/2/solid/0.9"},
                      OverlayCase{"clearingAlarmKeepsQuality",
                                  {{Alarm, "info"}, {Quality, "disconnected"}, {ClearAlarm, ""}},
                                  "#434343/3/dashed/0.4"},
                      OverlayCase{"bothClearedRestores",
                                  {{Alarm, "info"}, {Quality, "bad"}, {ClearAlarm, ""}, {ClearQuality, ""}},
                                  "#123456FF/3/dotted/0.9"},
                      OverlayCase{"unknownSeverityColour", {{Alarm, "fatal"}}, "#F44336/2/solid/0.9"}),
    [](const auto &info) { return std::string(info.param.name); });

// Keeps each hook payload in order of arrival, so a test can check how many calls an input caused
// as well as what they carried.
class RecordingGraphic : public BaseGraphic
{
public:
    RecordingGraphic() : BaseGraphic(QStringLiteral("label")) {}
    void onPropertyChanged(const QJsonObject &changes) override { propertyChanges.append(changes); }
    void onDataChanged(const QJsonObject &data) override { dataChanges.append(data); }
    QList<QJsonObject> propertyChanges;
    QList<QJsonObject> dataChanges;
};

TEST(DataInput, ActionsGoToTheOverlayNotTheRecord)
{
    RecordingGraphic g;
    g.setProps(QStringLiteral("text"), QStringLiteral("stored"));
    const QJsonObject stored = g.toJSON();
    DataInput input;
    input.source = QStringLiteral("binding:t1");
    input.actions = {{"setProperty", "text", "first"},       {"setProperty", "text", "second"},
                     {"setStyle", "fontColor", "#ff0000FF"}, {"setAnimation", "loopSpeed", 2},
                     {"triggerAction", "blink", true},       {"unknownType", "x", 1}};
    input.quality = QStringLiteral("uncertain");
    input.alarmSeverity = QStringLiteral("warning");
    g.onDataInput(input);

    EXPECT_EQ(g.toJSON(), stored);
    // getProps reads the stored value and effectiveValue the live one, so the same key gives two
    // answers here.
    EXPECT_EQ(g.getProps(QStringLiteral("text")).toString(), QStringLiteral("stored"));
    EXPECT_EQ(g.effectiveValue("customProps.text").toString(), QStringLiteral("second"));
    EXPECT_EQ(g.effectiveValue("config.style.fontColor").toString(), QStringLiteral("#ff0000FF"));
    EXPECT_EQ(g.effectiveAnimation()->value("loopSpeed").toInt(), 2);
    EXPECT_EQ(g.effectiveValue("customProps.borderColor").toString(), QStringLiteral("#faad14"));
    // The two writes to text are merged into one call that carries the last value. The list is not
    // cleared after setProps above, so a stored write must not have reached this hook.
    ASSERT_EQ(g.propertyChanges.size(), 1);
    EXPECT_EQ(g.propertyChanges[0], (QJsonObject{{"customProps", QJsonObject{{"text", "second"}}}}));
    ASSERT_EQ(g.dataChanges.size(), 1);
    EXPECT_EQ(g.dataChanges[0].value("target").toString(), QStringLiteral("blink"));

    // An input without actions makes the hook report empty customProps instead of the earlier
    // text. Quality "good" is held as no quality at all.
    DataInput good;
    good.quality = QStringLiteral("good");
    g.onDataInput(good);
    EXPECT_EQ(g.runtimeOverlay().quality(), std::nullopt);
    EXPECT_EQ(g.propertyChanges.last(), (QJsonObject{{"customProps", QJsonObject()}}));

    g.clearRuntimeOverlay();
    EXPECT_EQ(g.effectiveConfig(), g.config());
}

class ThrowingGraphic : public BaseGraphic
{
public:
    ThrowingGraphic() : BaseGraphic(QStringLiteral("gauge")) {}
    void onPropertyChanged(const QJsonObject &) override { throw std::runtime_error("plug-in bug"); }
};

// The hook's exception must stay inside onDataInput, and both the live value and the quality must
// be in place afterwards.
TEST(DataInput, FailingTypeHookDoesNotStopTheInput)
{
    ThrowingGraphic g;
    DataInput input;
    input.actions = {{"setProperty", "value", 42}};
    input.quality = QStringLiteral("bad");
    g.onDataInput(input);
    EXPECT_EQ(g.effectiveValue("customProps.value").toInt(), 42);
    EXPECT_EQ(g.runtimeOverlay().quality(), QStringLiteral("bad"));
}

TEST(DataInput, LiveGeometryMovesTheHitBox)
{
    BaseGraphic g(QStringLiteral("shape"), 0, 0, 10, 10);
    // Moves the live box from 0..10 to 100..110 along x, so x = 105 hits and x = 5 no longer does.
    g.setLiveValue(QStringLiteral("config.geometry.x"), 100);
    EXPECT_TRUE(g.containsPoint(105, 5));
    EXPECT_FALSE(g.containsPoint(5, 5));
    EXPECT_EQ(g.getPosition().x(), 0); // the stored position is untouched
}

} // namespace
