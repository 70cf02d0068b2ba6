/*
 * Checks three helpers that need no painter: a grid index that finds items by rectangle, the badge
 * that shows a value with its quality, and the sanitiser for SVG and HTML markup. The index tests
 * build, change and query one index and compare whole key lists, so order and duplicates count
 * too. The badge and markup tests feed in fixed inputs and compare the text, rectangles or
 * surviving markup.
 */
#include "core/draw/grid_spatial_index.h"
#include "core/draw/markup_sanitizer.h"
#include "core/draw/value_badge.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <limits>

namespace velmora {
namespace {

TEST(GridSpatialIndex, AnswersOverlappingItemsOnceInKeyOrder)
{
    GridSpatialIndex index;
    index.build({
        {0, QRectF(10, 10, 20, 20)},
        {1, QRectF(200, 200, 400, 100)}, // spans several cells
        {2, QRectF(1000, 1000, 10, 10)},
        {3, std::nullopt},               // position unknown: always answered
        {4, QRectF(-300, -300, 50, 50)}, // negative cells
    });
    // Item 0 ends at x 30, exactly where the "touching only" query begins, so a shared edge is no
    // overlap. The wide item ends at x 600 and meets its query between 500 and 600. Key 3 turns up
    // in each answer because its place is unknown.
    const struct
    {
        const char *name;
        QRectF query;
        std::vector<int> expected;
    } cases[] = {
        {"top-left corner", QRectF(0, 0, 100, 100), {0, 3}},
        {"across cells of a wide item", QRectF(500, 250, 600, 10), {1, 3}},
        {"touching only", QRectF(30, 10, 10, 10), {3}},
        {"negative space", QRectF(-280, -280, 5, 5), {3, 4}},
        {"everything", QRectF(-1e6, -1e6, 2e6, 2e6), {0, 1, 2, 3, 4}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(index.query(c.query), c.expected) << c.name;
}

TEST(GridSpatialIndex, UpdateMovesAnItemAndRemoveForgetsIt)
{
    GridSpatialIndex index;
    index.build({{0, QRectF(10, 10, 20, 20)}, {1, QRectF(600, 600, 20, 20)}});
    // An update replaces the old rectangle, so the item must no longer be found where it was.
    index.update({0, QRectF(900, 10, 20, 20)});
    EXPECT_TRUE(index.query(QRectF(0, 0, 100, 100)).empty());
    EXPECT_EQ(index.query(QRectF(850, 0, 100, 100)), std::vector<int>{0});
    // Without a rectangle the item is answered for every query, even one far from its former place
    // at (600, 600).
    index.update({1, std::nullopt});
    EXPECT_EQ(index.query(QRectF(850, 0, 100, 100)), (std::vector<int>{0, 1}));
    index.remove(1);
    index.remove(7); // unknown: nothing happens
    EXPECT_EQ(index.size(), 1);
    EXPECT_EQ(index.query(QRectF(-1e5, -1e5, 2e5, 2e5)), std::vector<int>{0});
}

TEST(GridSpatialIndex, AbsurdGeometryIsStillFoundWithoutFloodingCells)
{
    GridSpatialIndex index;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The huge item has to be found without being entered in each cell it covers: cells as wide as
    // 1000 would still make a million along each side. An item with a NaN coordinate is treated
    // like one of unknown place, while a NaN query below finds nothing.
    index.build({{0, QRectF(0, 0, 1e9, 1e9)}, {1, QRectF(nan, 0, 10, 10)}, {2, QRectF(5000, 5000, 1, 1)}});
    EXPECT_EQ(index.query(QRectF(100, 100, 1, 1)), (std::vector<int>{0, 1}));
    EXPECT_EQ(index.query(QRectF(nan, 0, 1, 1)), std::vector<int>{});
    index.clear();
    EXPECT_EQ(index.size(), 0);
    EXPECT_TRUE(index.query(QRectF(0, 0, 10, 10)).empty());
}

TEST(ValueBadge, FormatsValuesAsShown)
{
    // Whole numbers show no decimals and others show two. Text is cut after 20 characters and gets
    // an ellipsis; an object is written as compact JSON and cut to 20 characters without one.
    const struct
    {
        QJsonValue value;
        const char *expected;
    } cases[] = {
        {QJsonValue(), "--"},
        {QJsonValue(QJsonValue::Undefined), "--"},
        {true, "true"},
        {42, "42"},
        {-7.0, "-7"},
        {3.14159, "3.14"},
        {2.005, "2.00"}, // the stored double is just below 2.005
        {QStringLiteral("abcdefghijklmnopqrstuvwxyz"), "abcdefghijklmnopqrst…"},
        {QStringLiteral("short"), "short"},
        {QJsonObject{{"a", 1}, {"bbbbbbbbbb", "cccccccccc"}}, "{\"a\":1,\"bbbbbbbbbb\":"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ValueBadge::formatValue(c.value), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(ValueBadge, QualitySignsAndPlacement)
{
    const struct
    {
        // An unknown quality such as "weird" gets the same sign as "uncertain".
        const char *quality;
        const char *sign;
    } cases[] = {{"good", "✓"},  {"uncertain", "?"},     {"bad", "✗"},
                 {"stale", "~"}, {"disconnected", "--"}, {"weird", "?"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.quality);
        EXPECT_EQ(ValueBadge::signFor(QString::fromLatin1(c.quality)), QString::fromUtf8(c.sign));
    }

    // With no value and an empty quality, the badge counts as disconnected.
    const ValueBadge noValue = ValueBadge::make("g", 10, 10, 50, "T1", QJsonValue(), QString());
    EXPECT_EQ(noValue.quality, QStringLiteral("disconnected"));
    EXPECT_EQ(noValue.qualitySign, QStringLiteral("--"));
    EXPECT_EQ(noValue.valueText, QStringLiteral("--"));
    // Position and width grow with the scale, the height of 22 doesn't. Here x is 10 * 2 = 20, the
    // width 50 * 2 = 100 is raised to 120, and y, 20 - 28 = -8, is held at 0. In the next check y
    // is 100 - 28 = 72 and the width of 200 stays.
    EXPECT_EQ(noValue.rectAt(2), QRectF(20, 0, 120, 22));
    EXPECT_EQ(ValueBadge::make("g", 100, 100, 200, "T", 1, "good").rectAt(1), QRectF(100, 72, 200, 22));
}

TEST(MarkupSanitizer, SvgLosesScriptsHandlersAndScriptUrls)
{
    // The link's address has leading spaces and mixed case, so a plain comparison with
    // "javascript:" would miss it. The circle inside that link must survive although the address
    // goes, and "#keep" stays because it points into the document itself.
    const QString dirty = QStringLiteral(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" onload="alert(1)">)~"
        R"~(<script>alert(2)</script><rect width="10" height="10" fill="red" onclick="x()"/>)~"
        R"~(<a xlink:href="  JavaScript:evil()"><circle r="3"/></a><image href="http://tracker/x.png"/>)~"
        R"~(<foreignObject><div>html</div></foreignObject><use href="#keep"/></svg>)~");
    const auto clean = MarkupSanitizer::sanitizeSvg(dirty);
    ASSERT_TRUE(clean.ok()) << clean.error().toStdString();
    const QString out = clean.value();
    // Searched without regard to case, so a leftover in another spelling fails the test too.
    for (const char *gone : {"alert", "onclick", "onload", "JavaScript", "tracker", "foreignObject", "<div"})
        EXPECT_FALSE(out.contains(QLatin1String(gone), Qt::CaseInsensitive)) << gone;
    for (const char *kept : {"<rect", "fill=\"red\"", "<circle", "#keep"})
        EXPECT_TRUE(out.contains(QLatin1String(kept))) << kept << " in " << out.toStdString();
}

TEST(MarkupSanitizer, SvgRefusesBrokenOrHostileDocuments)
{
    // Refusal means an error result, not trimmed output. The inputs are a rect that is never
    // closed, a document type that declares an entity, and 300 opened g elements followed by text.
    EXPECT_FALSE(MarkupSanitizer::sanitizeSvg("<svg><rect></svg>").ok());
    EXPECT_FALSE(MarkupSanitizer::sanitizeSvg(R"~(<!DOCTYPE svg [<!ENTITY a "aaaa">]><svg>&a;</svg>)~").ok());
    EXPECT_FALSE(MarkupSanitizer::sanitizeSvg(QString(300, QLatin1Char('<')).replace("<", "<g>") + "x").ok());
}

TEST(MarkupSanitizer, HtmlLosesScriptsHandlersAndScriptUrls)
{
    // The HTML version returns a plain string, with no error result to check. The text inside a
    // script has to go together with its element, also when the tag is in capitals, and an
    // embedded data image stays while a file address is dropped.
    const QString out = MarkupSanitizer::sanitizeHtml(QStringLiteral(
        R"~(<p onclick="steal()">Hi <b>there</b></p><script type="x">alert(1)</script>)~"
        R"~(<a href="javascript:alert(3)">x</a><img src='file:///etc/passwd'><img src="data:image/png;base64,AAAA">)~"
        R"~(<iframe src="http://x"></iframe><SCRIPT>bad()</SCRIPT>)~"));
    for (const char *gone : {"steal", "alert", "javascript", "passwd", "iframe", "bad()"})
        EXPECT_FALSE(out.contains(QLatin1String(gone), Qt::CaseInsensitive)) << gone << " in " << out.toStdString();
    for (const char *kept : {"<b>there</b>", "data:image/png"})
        EXPECT_TRUE(out.contains(QLatin1String(kept))) << kept << " in " << out.toStdString();
}

} // namespace
} // namespace velmora
