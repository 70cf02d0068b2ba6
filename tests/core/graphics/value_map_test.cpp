/*
 * Checks the path from a stored value map to what a display shows: reading and mixing colours,
 * resolving entries for one tag value, blinking on a shared clock, and the edits that build
 * entries. The resolving tests pass JSON entries and the options made by at() to resolveValueMap,
 * then read value, blink and degraded from a result keyed by target. The clock test moves a
 * VirtualClock by hand, so phases are exact and nothing waits for real time. The entry tests end
 * by resolving a map that the editing functions produced, which ties the two sides together.
 */
#include "core/base/virtual_clock.h"
#include "core/graphics/blink_clock.h"
#include "core/graphics/value_map.h"
#include "core/graphics/value_map_color.h"
#include "core/graphics/value_map_entries.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora::value_map {
namespace {

// Malformed text gives an empty array rather than an error, so a typo in a literal shows up as a
// map with no entries.
QJsonArray arr(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Fixes the tag to T and leaves the tag range at its defaults; a test that needs another range or
// an evaluator sets it on the returned options.
ResolveOptions at(const QJsonValue &value, const QString &quality = QStringLiteral("good"))
{
    ResolveOptions o;
    o.tagId = QStringLiteral("T");
    o.value = value;
    o.quality = quality;
    return o;
}

TEST(ValueMapColor, ParseAndWriteHex)
{
    // Short forms double each digit: 0f08 reads as 00, ff, 00, 88, and 0x88 is 136. The leading #
    // is optional. Five digits match no form, and a token name is not a colour, so both give no
    // value instead of a default.
    const struct
    {
        const char *text;
        std::optional<Rgba> rgba;
    } cases[] = {{"#fff", Rgba{255, 255, 255, 255}},
                 {"0f08", Rgba{0, 255, 0, 136}},
                 {"#1890FFFF", Rgba{0x18, 0x90, 0xff, 255}},
                 {"#00000000", Rgba{0, 0, 0, 0}},
                 {"#12345", std::nullopt},
                 {"#gg0000", std::nullopt},
                 {"", std::nullopt},
                 {"@token:primary", std::nullopt}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHex(QLatin1String(c.text)), c.rgba);
    }
    // Full alpha is left off when writing, while 128 adds the pair 80.
    EXPECT_EQ(toHex({255, 0, 16, 255}), QStringLiteral("#ff0010"));
    EXPECT_EQ(toHex({255, 0, 16, 128}), QStringLiteral("#ff001080"));
}

TEST(ValueMapColor, LerpAndInterpolate)
{
    EXPECT_EQ(lerpColor(QStringLiteral("#000000"), QStringLiteral("#ffffff"), 0.5), QStringLiteral("#808080"))
        << "127.5 rounds to 128";
    // A ratio above 1 must end on the second colour. When one colour cannot be read, the other
    // comes back exactly as written, letter case included; when neither can, the first is
    // returned.
    EXPECT_EQ(lerpColor(QStringLiteral("#00000000"), QStringLiteral("#000000"), 2), QStringLiteral("#000000"));
    EXPECT_EQ(lerpColor(QStringLiteral("red"), QStringLiteral("#ABCDEF"), 0.5), QStringLiteral("#ABCDEF"));
    EXPECT_EQ(lerpColor(QStringLiteral("red"), QStringLiteral("worse"), 0.5), QStringLiteral("red"));

    EXPECT_EQ(interpolateColor({}, 0.5), QString());
    // A single stop fills the whole range, so the ratio does not matter.
    EXPECT_EQ(interpolateColor(arr(R"([{"offset":0.3,"color":"#111"}])"), 0.9), QStringLiteral("#111"));
    // Two stops at one offset form a segment of zero width, which must not lead to a division by
    // zero. At the shared offset the later stop wins; below it the earlier one holds.
    const QJsonArray shared = arr(R"([{"offset":0.5,"color":"#ff0000"},{"offset":0.5,"color":"#0000ff"}])");
    EXPECT_EQ(interpolateColor(shared, 0.5), QStringLiteral("#0000ff"));
    EXPECT_EQ(interpolateColor(shared, 0.4), QStringLiteral("#ff0000"));
    // Stops are used in offset order, not list order: a quarter of 255 is 63.75, which rounds to
    // 64, or 40 in hex. A ratio that is not a number gives the colour at offset 0.
    const QJsonArray unsorted = arr(R"([{"offset":1,"color":"#ffffff"},{"offset":0,"color":"#000000"}])");
    EXPECT_EQ(interpolateColor(unsorted, 0.25), QStringLiteral("#404040"));
    EXPECT_EQ(interpolateColor(unsorted, std::nan("")), QStringLiteral("#000000"));

    EXPECT_EQ(displayColor(QStringLiteral("#1890FFFF"), QStringLiteral("#7f8c8d")), QStringLiteral("#1890FF"));
    EXPECT_EQ(displayColor(QJsonValue(3), QStringLiteral("#7f8c8d")), QStringLiteral("#7f8c8d"));
}

TEST(ValueMap, ThresholdBands)
{
    // Bands include their minimum and exclude their maximum, so 50 belongs to red and 100 to no
    // band. A value outside the bands takes the nearest one and is marked degraded: 100 stays red
    // and -5 gets blue. The upper band is listed first, so the result cannot depend on sorted
    // input.
    const QJsonArray map = arr(R"([{"tagId":"T","target":"fill","type":"threshold","thresholds":[
        {"min":50,"max":100,"color":"red","blink":{"mode":"color","interval":500}},
        {"min":0,"max":50,"color":"blue"}]}])");
    const struct
    {
        double value;
        const char *color;
        bool degraded;
    } cases[] = {{49.9, "blue", false}, {50, "red", false}, {100, "red", true}, {-5, "blue", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const Resolution r = resolveValueMap(map, at(c.value));
        ASSERT_TRUE(r.contains(QStringLiteral("fill")));
        EXPECT_EQ(r[QStringLiteral("fill")].value.toString(), QLatin1String(c.color));
        EXPECT_EQ(r[QStringLiteral("fill")].degraded, c.degraded);
        // The blink setting travels with the chosen band, even when that band was picked only as
        // the nearest, as for 100.
        EXPECT_EQ(r[QStringLiteral("fill")].blink.has_value(), QLatin1String(c.color) == QLatin1String("red"));
    }
}

TEST(ValueMap, RatioTypesAndSkips)
{
    const QJsonArray map = arr(R"([
        {"tagId":"T","target":"fill","type":"gradient","range":{"rangeMode":"custom","customMin":0,"customMax":100},
         "gradient":{"colorStops":[{"offset":0,"color":"#000000"},{"offset":1,"color":"#ffffff"}]}},
        {"tagId":"T","target":"height","type":"linear","range":{"rangeMode":"custom","customMin":0,"customMax":1}},
        {"tagId":"T","target":"width","type":"linear","range":{"rangeMode":"custom","customMin":5,"customMax":5}},
        {"tagId":"T","target":"text","type":"expression","expression":"value + '!'"},
        {"tagId":"U","target":"stroke","type":"linear"}])");
    Resolution r = resolveValueMap(map, at(50));
    EXPECT_EQ(r[QStringLiteral("fill")].value.toString(), QStringLiteral("#808080"));
    EXPECT_EQ(r[QStringLiteral("height")].value.toDouble(), 1) << "clamped";
    EXPECT_EQ(r[QStringLiteral("width")].value.toDouble(), 0) << "min = max gives ratio 0";
    EXPECT_FALSE(r.contains(QStringLiteral("text"))) << "no evaluator: expressions are skipped";
    EXPECT_FALSE(r.contains(QStringLiteral("stroke"))) << "another tag's entry";

    // A boolean is read as a number, so true becomes 1, the top of the 0..1 range.
    EXPECT_EQ(resolveValueMap(map, at(true))[QStringLiteral("height")].value.toDouble(), 1);
    // Text that is not a number gives no ratio, so even the gradient and linear entries are left
    // out.
    EXPECT_TRUE(resolveValueMap(map, at(QStringLiteral("abc"))).isEmpty());
    EXPECT_TRUE(resolveValueMap(map, at(QStringLiteral(""))).isEmpty());
    EXPECT_TRUE(resolveValueMap(QJsonObject(), at(1)).isEmpty());

    ResolveOptions o = at(QStringLiteral("7"));
    QJsonObject seen;
    // The stub keeps the context it was given, so the test can see what an expression may use. The
    // string "7" is turned into a number for the ratio, 7 of 100, while the context still holds
    // the text.
    o.evaluate = [&](const QString &, const QJsonObject &context) {
        seen = context;
        return QJsonValue(QStringLiteral("seven"));
    };
    r = resolveValueMap(map, o);
    EXPECT_EQ(r[QStringLiteral("text")].value.toString(), QStringLiteral("seven"));
    EXPECT_EQ(seen.value(QStringLiteral("value")).toString(), QStringLiteral("7")) << "the raw value";
    EXPECT_EQ(seen.value(QStringLiteral("ratio")).toDouble(), 0.07) << "tag range defaults to 0..100";
}

TEST(ValueMap, PriorityOrderAndBadQuality)
{
    // At 5 the threshold entry also matches and stands later in the list, so green would appear if
    // position decided instead of priority.
    const QJsonArray map = arr(R"([
        {"tagId":"T","target":"fill","type":"linear","priority":20},
        {"tagId":"T","target":"fill","type":"threshold","thresholds":[{"min":0,"max":10,"color":"green"}]},
        {"tagId":"T","target":"text","type":"linear","badQualityValue":"offline"},
        {"tagId":"T","target":"nothing","type":"linear"}])");
    ResolveOptions o = at(5);
    o.tagMax = 10;
    EXPECT_EQ(resolveValueMap(map, o)[QStringLiteral("fill")].value.toDouble(), 0.5) << "the highest priority wins";

    // With bad quality the value is not mapped. Each target takes its entry's badQualityValue, or
    // else the default for that target, and a target with neither is missing from the result.
    const Resolution bad = resolveValueMap(map, at(5, QStringLiteral("bad")));
    EXPECT_EQ(bad[QStringLiteral("fill")].value.toString(), QStringLiteral("#595959"));
    EXPECT_TRUE(bad[QStringLiteral("fill")].degraded);
    EXPECT_EQ(bad[QStringLiteral("text")].value.toString(), QStringLiteral("offline"));
    EXPECT_FALSE(bad.contains(QStringLiteral("nothing"))) << "no default for an unknown target";
}

TEST(ValueMap, UseValueMapPicksBlinkAndDegradedInTargetOrder)
{
    // The map lists text before fill, while the caller's target order is the reverse. At 20, text
    // is past its 0..5 band but keeps that band's blink, so taking blinks in map order would give
    // 1000. One degraded target is enough to mark the whole view.
    const QJsonArray map = arr(R"([
        {"tagId":"T","target":"text","type":"threshold","thresholds":[{"min":0,"max":5,"color":"a",
            "blink":{"interval":1000}}]},
        {"tagId":"T","target":"fill","type":"threshold","thresholds":[{"min":0,"max":50,"color":"b",
            "blink":{"interval":600}}]}])");
    const ValueMapView view = useValueMap(map, {QStringLiteral("fill"), QStringLiteral("text")}, at(20));
    EXPECT_TRUE(view.hasValueMap);
    ASSERT_TRUE(view.blink);
    EXPECT_EQ(view.blink->interval, 600) << "fill comes first in this type's order";
    EXPECT_TRUE(view.degraded) << "text lies outside its band";
    EXPECT_EQ(view.pick(QStringLiteral("stroke"), QStringLiteral("#333")).toString(), QStringLiteral("#333"));
    EXPECT_FALSE(useValueMap(QJsonArray(), {}, at(1)).hasValueMap);
}

TEST(BlinkClock, OneRepaintPerPhaseForAllBlinkingDisplays)
{
    VirtualClock clock;
    int repaints = 0;
    BlinkClock blink(clock, [&] { ++repaints; });
    BlinkSetting fast;
    fast.interval = 400;
    BlinkSetting absent;
    absent.interval = 0; // shown with the default interval
    // Half the displays carry the interval 0 and half 400. Both count as 400, so all fifty share
    // the same edges.
    for (int i = 0; i < 50; ++i)
        blink.acquire(i % 2 ? fast : absent);
    // Cycles start at multiples of the interval on the clock, not at the moment of acquire.
    // Repaints caused by moving to that point are dropped by the reset below.
    const qint64 offset = clock.monotonicMs() % 400;
    clock.advance(400 - offset); // to a cycle start
    repaints = 0;

    EXPECT_FALSE(blink.showsAlternate(fast));
    EXPECT_EQ(blink.colorFor(QStringLiteral("#111"), fast), QStringLiteral("#111"));
    clock.advance(200);
    EXPECT_TRUE(blink.showsAlternate(fast));
    EXPECT_EQ(blink.colorFor(QStringLiteral("#111"), fast), QStringLiteral("#ff7875"));
    // Together with the 200 above this makes 2000 ms, or five cycles with two edges each.
    clock.advance(1800);
    EXPECT_EQ(repaints, 10) << "two phases per 400 ms cycle, one repaint each for 50 displays";

    BlinkSetting slow;
    slow.interval = 1000;
    blink.acquire(slow);
    repaints = 0;
    clock.advance(2000); // edges of 400: 10; of 1000: at 500-offsets not shared with 400's
    EXPECT_GT(repaints, 10);
    // Each release matches an earlier acquire with the same setting. Once the last one is gone the
    // clock stops, and passing time must not repaint.
    blink.release(slow);
    for (int i = 0; i < 50; ++i)
        blink.release(i % 2 ? fast : absent);
    EXPECT_FALSE(blink.running());
    repaints = 0;
    clock.advance(2000);
    EXPECT_EQ(repaints, 0);
}

TEST(ValueMapEntries, NewEntriesByType)
{
    const QJsonObject gradient = entries::make(QStringLiteral("T"), QStringLiteral("fill"), QStringLiteral("gradient"));
    EXPECT_EQ(gradient.value(QStringLiteral("priority")).toDouble(), 10);
    EXPECT_EQ(gradient.value(QStringLiteral("badQualityValue")).toString(), QStringLiteral("#595959"));
    EXPECT_EQ(gradient[QStringLiteral("gradient")][QStringLiteral("colorStops")][0][QStringLiteral("color")].toString(),
              QStringLiteral("#3498DB"));
    // A gradient on a target that is not a colour starts from grey instead of the blue used for
    // fill.
    const QJsonObject grey = entries::make(QStringLiteral("T"), QStringLiteral("height"), QStringLiteral("gradient"));
    EXPECT_EQ(grey[QStringLiteral("gradient")][QStringLiteral("colorStops")][0][QStringLiteral("color")].toString(),
              QStringLiteral("#8c8c8c"));
    const QJsonObject bands = entries::make(QStringLiteral("T"), QStringLiteral("fill"), QStringLiteral("threshold"));
    // The outer limits of the two bands sit at the sentinels, so ordinary values at either end
    // still fall inside a band.
    EXPECT_EQ(bands[QStringLiteral("thresholds")][0][QStringLiteral("min")].toDouble(), -THRESHOLD_SENTINEL);
    EXPECT_EQ(bands[QStringLiteral("thresholds")][1][QStringLiteral("max")].toDouble(), THRESHOLD_SENTINEL);
    // "value" is accepted as a kind when making an entry but is stored as an expression.
    const QJsonObject value = entries::make(QStringLiteral("T"), QStringLiteral("text"), QStringLiteral("value"));
    EXPECT_EQ(value.value(QStringLiteral("type")).toString(), QStringLiteral("expression"));
    EXPECT_EQ(value.value(QStringLiteral("badQualityValue")).toString(), QStringLiteral("?"));
    const QJsonObject linear = entries::make(QStringLiteral("T"), QStringLiteral("height"), QStringLiteral("linear"));
    EXPECT_EQ(linear[QStringLiteral("range")][QStringLiteral("rangeMode")].toString(), QStringLiteral("tag"));
    EXPECT_EQ(linear.value(QStringLiteral("badQualityValue")).toInt(), 0);
}

TEST(ValueMapEntries, EditingRules)
{
    const auto options = targetOptionsFor(QStringLiteral("tag-value"));
    QJsonArray map = entries::add({}, QStringLiteral("T"), options);
    map = entries::add(map, QStringLiteral("T"), options);
    map = entries::add(map, QStringLiteral("T"), options);
    QStringList targets;
    for (const QJsonValue &e : map)
        targets << e[QStringLiteral("target")].toString();
    EXPECT_EQ(targets, (QStringList{"text", "fill", "text"})) << "unused targets first, then the first";
    EXPECT_EQ(map[1][QStringLiteral("type")].toString(), QStringLiteral("gradient"));

    // A new target brings its own default type, here expression instead of gradient, yet the
    // priority the user set survives the change.
    QJsonObject entry = map[1].toObject();
    entry.insert(QStringLiteral("priority"), 3);
    const QJsonObject retargeted = entries::withTarget(entry, QStringLiteral("text"), options);
    EXPECT_EQ(retargeted[QStringLiteral("type")].toString(), QStringLiteral("expression"));
    EXPECT_EQ(retargeted[QStringLiteral("priority")].toDouble(), 3);
    EXPECT_EQ(entries::withType(entry, QStringLiteral("threshold"))[QStringLiteral("thresholds")].toArray().size(), 2);

    // Repeated adding stops at offset 1 instead of running past it, so several stops may share
    // that offset; interpolateColor copes with such stops.
    QJsonObject stops = entries::addColorStop(entries::addColorStop(entries::addColorStop(entry)));
    const QJsonArray offsets = stops[QStringLiteral("gradient")][QStringLiteral("colorStops")].toArray();
    EXPECT_EQ(offsets[2][QStringLiteral("offset")].toDouble(), 1) << "capped at 1";
    EXPECT_EQ(offsets[3][QStringLiteral("offset")].toDouble(), 1);
    QJsonObject empty = entry;
    empty.remove(QStringLiteral("gradient"));
    EXPECT_EQ(entries::addColorStop(
                  empty)[QStringLiteral("gradient")][QStringLiteral("colorStops")][0][QStringLiteral("offset")]
                  .toDouble(),
              0);

    QJsonObject blinking = entries::setBandBlink(entries::withType(entry, QStringLiteral("threshold")), 1, true);
    EXPECT_EQ(blinking[QStringLiteral("thresholds")][1][QStringLiteral("blink")][QStringLiteral("interval")].toInt(),
              400);
    // Turning blink off removes the key, so the band looks as if it never had one. An index past
    // the last band returns the entry unchanged.
    EXPECT_FALSE(entries::setBandBlink(blinking, 1, false)[QStringLiteral("thresholds")][1].toObject().contains(
        QStringLiteral("blink")));
    EXPECT_EQ(entries::setBandBlink(blinking, 9, true), blinking);

    // Typed numbers below the lower limit fall back to 400, as 200 and -50 show, whereas 5000 is
    // held at the upper limit of 2000. Text that is not a finite number also gives 400.
    const struct
    {
        const char *typed;
        int interval;
    } intervals[] = {{"200", 400},  {"334", 334}, {"1000", 1000}, {"5000", 2000},
                     {"-50", 400},  {"abc", 400}, {"", 400},     {"nan", 400}};
    for (const auto &c : intervals) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(entries::acceptedBlinkInterval(QLatin1String(c.typed)), c.interval);
    }
    // A stored page may hold any interval; it is shown within the same range.
    const struct
    {
        // Stored values follow another rule at the low end: a positive 100 is raised to the limit
        // of 334, not to the default. Zero and negative values count as unset and give 400.
        int stored, shown;
    } stored[] = {{100, 334}, {800, 800}, {90000, 2000}, {0, 400}, {-5, 400}};
    for (const auto &c : stored) {
        SCOPED_TRACE(c.stored);
        BlinkSetting setting;
        setting.interval = c.stored;
        EXPECT_EQ(setting.effectiveInterval(), c.shown);
    }

    // A linear entry without a range gets the tag range, while a gradient entry is not given one.
    const QJsonArray fixed = entries::normalized(arr(R"([{"type":"linear"},{"type":"gradient"}])"));
    EXPECT_EQ(fixed[0][QStringLiteral("range")][QStringLiteral("rangeMode")].toString(), QStringLiteral("tag"));
    EXPECT_FALSE(fixed[1].toObject().contains(QStringLiteral("range")));

    // A map built from no earlier entries must work as it stands: 7 resolves to the colour of its
    // first band.
    const QJsonArray inherited = entries::inheritForWaterBall(QStringLiteral("T"), {});
    EXPECT_EQ(inherited[0][QStringLiteral("thresholds")][0][QStringLiteral("color")].toString(),
              QStringLiteral("#1890FFFF"));
    EXPECT_EQ(resolveValueMap(inherited, at(7))[QStringLiteral("fill")].value.toString(), QStringLiteral("#1890FFFF"));
}

} // namespace
} // namespace velmora::value_map
