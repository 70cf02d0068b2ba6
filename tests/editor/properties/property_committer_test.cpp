/*
 * Checks how property edits are staged by path, gathered and written to a page or its graphics as
 * one history entry. A target is set first; staged edits are then written when a quiet delay ends,
 * on flush, or when the target changes, and a committed signal carries the outcome. The first test
 * looks at the conversion from paths to update members alone. The others use the panel fixture as
 * a plain local object, with a committer of their own on its page and clock.
 */
#include "panel_fixture.h"

#include "editor/properties/property_committer.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// QJsonObject keeps its keys sorted, so equal objects give equal text whatever order they were
// built in, and a failed comparison prints readable JSON.
QString text(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

TEST(PropertyCommitter, StagedPathsBecomeTheMembersTheGraphicUpdateMerges)
{
    // Two keys under meta let the last case show that changing shift to 2 does not lose owner.
    const QJsonObject config{{"meta", QJsonObject{{"owner", "ops"}, {"shift", 1}}}};
    struct Case
    {
        const char *name;
        QJsonObject staged;
        QJsonObject changes;
    };
    // Paths with the same first part share one object: geometry.width and geometry.x become a
    // single geometry member. The customProps part is renamed to properties, and a plain name
    // moves under config.
    const Case cases[] = {
        {"geometry keys merge",
         {{"geometry.width", 240}, {"geometry.x", 5}},
         {{"geometry", QJsonObject{{"width", 240}, {"x", 5}}}}},
        {"style keys merge", {{"style.fontSize", 20}}, {{"style", QJsonObject{{"fontSize", 20}}}}},
        {"custom properties merge",
         {{"customProps.fillColor", "#ff0000"}},
         {{"properties", QJsonObject{{"fillColor", "#ff0000"}}}}},
        {"flags stay at the top", {{"zIndex", 3}, {"locked", true}}, {{"zIndex", 3}, {"locked", true}}},
        {"plain members go under config", {{"name", "Tank"}}, {{"config", QJsonObject{{"name", "Tank"}}}}},
        // A nested member the update replaces whole keeps its other keys.
        {"other nested members keep their keys",
         {{"meta.shift", 2}},
         {{"config", QJsonObject{{"meta", QJsonObject{{"owner", "ops"}, {"shift", 2}}}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(PropertyCommitter::graphicChanges(c.staged, config)), text(c.changes));
    }
}

TEST(PropertyCommitter, ABurstOfEditsIsWrittenOnceAfterTheQuietSpell)
{
    // Declared before the committer so that the page and clock it uses outlive it.
    PanelFixture f;
    f.add(QStringLiteral("rect"), QStringLiteral("tank"));
    PropertyCommitter committer(f.clock);
    committer.setTarget(f.page.get(), QStringLiteral("tank"));
    const int before = f.historyLength();

    // The stages fall at 0, 40 and 80 ms from the start, and the last advance ends at 120.
    for (int width : {2, 24, 240}) {
        committer.stage(QStringLiteral("geometry.width"), width);
        f.clock.advance(40);
    }
    // Forty ms have passed since the last stage, so this brings the total to one short of the
    // delay, and the single ms below completes it. If an earlier stage had kept its own timer, the
    // history would already have grown.
    f.clock.advance(PropertyCommitter::COMMIT_DELAY_MS - 41);
    EXPECT_EQ(f.historyLength(), before) << "written before the quiet spell ended";
    f.clock.advance(1);
    EXPECT_EQ(f.historyLength(), before + 1);
    EXPECT_EQ(f.stored(QStringLiteral("tank"), QStringLiteral("geometry.width")).toDouble(), 240);
    // The write happens on the very last ms of the advance, so its time stamp equals the current
    // virtual time.
    EXPECT_EQ(f.stored(QStringLiteral("tank"), QStringLiteral("updatedAt")).toDouble(), double(f.clock.nowMs()));

    f.page->undo();
    // Goes back to 100, not to 24, since the widths in between were never written.
    EXPECT_EQ(f.stored(QStringLiteral("tank"), QStringLiteral("geometry.width")).toDouble(), 100);
}

TEST(PropertyCommitter, AnEditOfAMultiSelectionReachesEveryGraphicAsOneHistoryEntry)
{
    PanelFixture f;
    f.add(QStringLiteral("rect"), QStringLiteral("a"));
    f.add(QStringLiteral("rect"), QStringLiteral("b"));
    f.add(QStringLiteral("label"), QStringLiteral("c"));
    PropertyCommitter committer(f.clock);
    // The first id is the main graphic and the list holds the whole selection. No graphic on the
    // page has the id "gone", which stands for one deleted after it was selected.
    committer.setTarget(f.page.get(), QStringLiteral("a"),
                        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("gone")});
    const int before = f.historyLength();
    committer.stage(QStringLiteral("style.opacity"), 0.5);
    committer.stage(QStringLiteral("customProps.fillColor"), QStringLiteral("#ff0000"));
    committer.stage(QStringLiteral("name"), QStringLiteral("Pump"));
    // Flush writes the three waiting edits without moving the clock.
    EXPECT_TRUE(committer.flush().ok()) << "a graphic deleted meanwhile fails nothing";

    struct Expect
    {
        const char *id;
        const char *path;
        QJsonValue value;
    };
    // Style reaches all three graphics, the fill colour skips the label, and the name goes to the
    // main graphic alone.
    const Expect expected[] = {
        {"a", "style.opacity", 0.5},
        {"b", "style.opacity", 0.5},
        {"c", "style.opacity", 0.5},
        {"a", "customProps.fillColor", "#ff0000"},
        {"b", "customProps.fillColor", "#ff0000"},
        {"c", "customProps.fillColor", QJsonValue::Undefined}, // another type's setting stays off it
        {"a", "name", "Pump"},
    };
    for (const Expect &e : expected)
        EXPECT_EQ(f.stored(QLatin1String(e.id), QLatin1String(e.path)), e.value) << e.id << " " << e.path;
    EXPECT_NE(f.stored(QStringLiteral("b"), QStringLiteral("name")), QJsonValue(QStringLiteral("Pump")))
        << "names stay apart";
    EXPECT_EQ(f.historyLength(), before + 1);

    // One undo must take back the whole group, so a graphic other than the main one is checked.
    f.page->undo();
    EXPECT_NE(f.stored(QStringLiteral("b"), QStringLiteral("style.opacity")), QJsonValue(0.5));
}

TEST(PropertyCommitter, EditsStagedForOneGraphicGoToItWhenTheTargetChanges)
{
    PanelFixture f;
    f.add(QStringLiteral("rect"), QStringLiteral("a"));
    f.add(QStringLiteral("rect"), QStringLiteral("b"));
    PropertyCommitter committer(f.clock);
    committer.setTarget(f.page.get(), QStringLiteral("a"));
    committer.stage(QStringLiteral("geometry.x"), 77);
    committer.setTarget(f.page.get(), QStringLiteral("b"));

    // The clock has not moved, so the change of target itself must have written the edit, and to
    // the old target.
    EXPECT_EQ(f.stored(QStringLiteral("a"), QStringLiteral("geometry.x")).toDouble(), 77);
    // Gives a leftover timer the chance to fire; b must keep the x of 10 it was created with.
    f.clock.advance(1000);
    EXPECT_EQ(f.stored(QStringLiteral("b"), QStringLiteral("geometry.x")).toDouble(), 10);
}

TEST(PropertyCommitter, ARefusedWriteIsReportedAndChangesNothing)
{
    PanelFixture f;
    PropertyCommitter committer(f.clock);
    // With an empty graphic id the page itself is the target, so "width" below means the page's
    // width.
    committer.setTarget(f.page.get(), QString());
    QStringList errors;
    // The write runs later from the clock, after stage has returned, so the test learns of a
    // refusal through this signal.
    QObject::connect(&committer, &PropertyCommitter::committed, &committer, [&](const Status &status) {
        if (!status)
            errors << status.error();
    });
    committer.stage(QStringLiteral("width"), -5);
    f.clock.advance(PropertyCommitter::COMMIT_DELAY_MS);

    // Comparing the whole list also proves that the refusal is reported once.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Invalid value for page property: width")});
    EXPECT_EQ(f.page->width(), BasePage::DEFAULT_PAGE_WIDTH);
    EXPECT_EQ(f.historyLength(), 0);
}

} // namespace
} // namespace velmora::testing
