/*
 * Uses the style tab as a person would: a graphic is selected, its fields are typed into or
 * clicked, the virtual clock moves on, and the stored values, undo history and widgets are
 * compared. Value fields carry their property path as object name, so one string finds both the
 * widget and the stored value. Typed edits wait for the commit delay, while some choices must be
 * written at once, which a test proves by not moving the clock. The last tests look at the panel
 * around the tab: which tabs are offered, how hosted tabs are told of the page, and how the form
 * of a type is reused.
 */
#include "panel_fixture.h"

#include "editor/properties/color_field.h"
#include "editor/properties/property_committer.h"
#include "editor/properties/property_group.h"
#include "editor/properties/property_tab_content.h"
#include "editor/properties/style_tab.h"
#include "core/animation/animation_types.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

const QString TANK = QStringLiteral("tank");

struct StyleTabTest : ::testing::Test, PanelFixture
{
    // Gives null when the form on show has no spin box for the path.
    QDoubleSpinBox *number(const QString &path) { return field<QDoubleSpinBox>(path); }
};

TEST_F(StyleTabTest, TypingAWidthCommitsOnceAfterTheDelayAndOneUndoRestoresIt)
{
    add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    QDoubleSpinBox *width = number(QStringLiteral("geometry.width"));
    ASSERT_TRUE(width);
    const int before = historyLength();

    retype(width, QStringLiteral("240"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS - 1);
    // One ms before the delay ends the field already shows 240, but the graphic must still hold
    // its old width.
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.width")).toDouble(), 100);
    clock.advance(1);
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.width")).toDouble(), 240);
    // Three keystrokes make one entry, so the single undo below returns to 100 without stopping at
    // 2 or 24.
    EXPECT_EQ(historyLength(), before + 1);

    page->undo();
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.width")).toDouble(), 100);
    EXPECT_EQ(width->value(), 100) << "the panel follows the undo";
}

TEST_F(StyleTabTest, ChoosingAnEnterAnimationWritesItAtOnceAndAsksForItsPreview)
{
    // The pointer is kept to read the animation record straight from the graphic.
    const GraphicPtr tank = add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    auto *type = field<QComboBox>(QStringLiteral("animation.type"));
    auto *enabled = field<QCheckBox>(QStringLiteral("animation.enabled"));
    ASSERT_TRUE(type && enabled);
    EXPECT_EQ(type->currentData().toString(), "fade-in") << "the record's default type is shown";
    QStringList previews;
    QObject::connect(&panel->styleTab(), &StyleTab::enterAnimationPreviewRequested,
                     [&previews](const QString &id) { previews << id; });
    const int before = historyLength();

    // Takes the fourth entry from the shared table, so the test does not depend on the spelling of
    // an animation name.
    const QString chosen = enterAnimationLabels().at(3).name;
    const int index = type->findData(chosen);
    ASSERT_GE(index, 0);
    type->setCurrentIndex(index);
    // Changing the index from code does not emit activated, which Qt keeps for choices by the
    // user, so the test emits it itself.
    emit type->activated(index);
    // The clock has not moved since the choice. The write must come first because a preview plays
    // what the graphic has stored.
    EXPECT_EQ(tank->animation()->value(u"type").toString(), chosen) << "written before the preview plays";
    EXPECT_EQ(historyLength(), before + 1);
    EXPECT_EQ(previews, QStringList{TANK});

    enabled->click();
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    EXPECT_TRUE(tank->animation()->value(u"enabled").toBool());
    // The checkbox changes a single member of the record; a write that replaced the whole record
    // would lose the duration.
    EXPECT_EQ(tank->animation()->value(u"duration").toDouble(), 0.5) << "the other members stay";
    page->undo();
    EXPECT_FALSE(tank->animation()->value(u"enabled").toBool());
    EXPECT_FALSE(enabled->isChecked()) << "the panel follows the undo";
}

TEST_F(StyleTabTest, TheTextStyleGroupIsShownForTextTypesOnly)
{
    add(QStringLiteral("rect"), QStringLiteral("s"));
    add(QStringLiteral("label"), QStringLiteral("l"));
    // The rect comes first and the label second, so the text group has to appear when the
    // selection moves to a text type.
    for (const auto &[id, hasText] : {std::pair{"s", false}, std::pair{"l", true}}) {
        SCOPED_TRACE(id);
        edit->selectGraphic(QLatin1String(id));
        // A group that the form does not have is simply not found, so a null result is the test
        // for its absence.
        EXPECT_EQ(field<QWidget>(QStringLiteral("textStyleGroup")) != nullptr, hasText);
        EXPECT_TRUE(field<QWidget>(QStringLiteral("fillGroup")));
        EXPECT_TRUE(field<QWidget>(QStringLiteral("shadowGroup")));
    }
}

TEST_F(StyleTabTest, DefaultsAreShownButOnlyChangedKeysAreWritten)
{
    add(QStringLiteral("label"), QStringLiteral("l"));
    edit->selectGraphic(QStringLiteral("l"));
    // Nothing was stored for this label, so 14 is a default supplied by the form.
    EXPECT_EQ(number(QStringLiteral("style.fontSize"))->value(), 14);

    retype(number(QStringLiteral("style.borderWidth")), QStringLiteral("3"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);

    // Reads the raw style object, because only that tells a key that is missing from one stored
    // with its default value.
    const QJsonObject style =
        page->findGraphicById(QStringLiteral("l"))->config().value(QLatin1String("style")).toObject();
    EXPECT_EQ(style.value(QLatin1String("borderWidth")).toDouble(), 3);
    EXPECT_FALSE(style.contains(QLatin1String("fontSize")));
    EXPECT_FALSE(style.contains(QLatin1String("backgroundColor")));
}

TEST_F(StyleTabTest, AColourSwitchShowsThePickerAndIsOnForAStoredColour)
{
    add(QStringLiteral("rect"), QStringLiteral("plain"));
    add(QStringLiteral("rect"), QStringLiteral("filled"), {{"backgroundColor", "#112233"}});
    // "plain" comes round twice: its switch is turned on in the first pass, and the third pass
    // must find it off again because nothing was stored.
    for (const auto &[id, on] : {std::pair{"plain", false}, std::pair{"filled", true}, std::pair{"plain", false}}) {
        SCOPED_TRACE(id);
        edit->selectGraphic(QLatin1String(id));
        // isVisible depends on the ancestors too, so the group has to be open before the picker's
        // visibility says anything about the switch.
        field<PropertyGroup>(QStringLiteral("fillGroup"))->setExpanded(true);
        auto *toggle = field<QCheckBox>(QStringLiteral("style.backgroundColor.switch"));
        EXPECT_EQ(toggle->isChecked(), on);
        EXPECT_EQ(field<ColorField>(QStringLiteral("style.backgroundColor"))->isVisible(), on);
        // Tries both directions: for "plain" the click brings the picker up, for "filled" it hides
        // it.
        toggle->click();
        EXPECT_EQ(field<ColorField>(QStringLiteral("style.backgroundColor"))->isVisible(), !on);
        // Dropping the selection makes the next pass load the switch from the graphic anew.
        edit->clearSelection();
    }
    EXPECT_TRUE(stored(QStringLiteral("plain"), QStringLiteral("style.backgroundColor")).isUndefined())
        << "the switch writes nothing";
}

TEST_F(StyleTabTest, TypingSurvivesARemoteChangeOfTheSameGraphic)
{
    add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    QDoubleSpinBox *width = number(QStringLiteral("geometry.width"));
    // The clock stands still, so 180 is in the field and waiting but not yet on the graphic.
    retype(width, QStringLiteral("180"));

    // Another window (or a script) moves the graphic while the user is still typing.
    ASSERT_TRUE(page->updateGraphic(TANK, {{"geometry", QJsonObject{{"x", 300}}}}));
    // The refresh after the move must bring in the new x while leaving the width that is still
    // being typed.
    EXPECT_EQ(width->value(), 180);
    EXPECT_EQ(number(QStringLiteral("geometry.x"))->value(), 300);

    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.width")).toDouble(), 180);
    // Only the width may be written. Writing the whole geometry as it was when typing began would
    // put x back to 10.
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.x")).toDouble(), 300);
}

TEST_F(StyleTabTest, EditsInFlightGoToTheGraphicTheyWereTypedFor)
{
    add(QStringLiteral("rect"), QStringLiteral("a"));
    add(QStringLiteral("rect"), QStringLiteral("b"));
    edit->selectGraphic(QStringLiteral("a"));
    retype(number(QStringLiteral("geometry.height")), QStringLiteral("75"));
    edit->selectGraphic(QStringLiteral("b"));

    // Selecting b has to write the waiting height to a at once, since the clock has not moved.
    EXPECT_EQ(stored(QStringLiteral("a"), QStringLiteral("geometry.height")).toDouble(), 75);
    EXPECT_EQ(number(QStringLiteral("geometry.height"))->value(), 50) << "the fields show the other graphic";
    // Lets a leftover timer fire; b must keep its own height of 50.
    clock.advance(1000);
    EXPECT_EQ(stored(QStringLiteral("b"), QStringLiteral("geometry.height")).toDouble(), 50);
}

TEST_F(StyleTabTest, EditsStillWaitingWhenThePanelClosesAreWritten)
{
    add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    retype(number(QStringLiteral("geometry.y")), QStringLiteral("64"));
    // Closes the panel with the edit still waiting. The page belongs to the fixture and lives on,
    // so the result can be read from it.
    panel.reset();
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.y")).toDouble(), 64);
}

TEST_F(StyleTabTest, TheTypesOwnColourFieldWritesItsConfigurationAsOneStep)
{
    add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    // This field comes from the schema the fixture registers for rect, whose fillColor is edited
    // under customProps.
    auto *fill = field<ColorField>(QStringLiteral("customProps.fillColor"));
    ASSERT_TRUE(fill);
    // Shows the schema's default, as the graphic has no fill colour of its own yet.
    EXPECT_EQ(fill->text(), QStringLiteral("#cccccc"));
    const int before = historyLength();

    fill->enterText(QStringLiteral("#ff0000"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    EXPECT_EQ(stored(TANK, QStringLiteral("customProps.fillColor")).toString(), QStringLiteral("#ff0000"));
    EXPECT_EQ(historyLength(), before + 1);
    page->undo();
    // Undo removes the key again instead of storing the default, and the field falls back to
    // showing #cccccc.
    EXPECT_TRUE(stored(TANK, QStringLiteral("customProps.fillColor")).isUndefined());
    EXPECT_EQ(fill->text(), QStringLiteral("#cccccc"));
}

TEST_F(StyleTabTest, GraphicColourFieldsTakeThemeColoursAndRefuseUnreadableText)
{
    add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    auto *border = field<ColorField>(QStringLiteral("style.borderColor"));
    struct Case
    {
        const char *typed;
        const char *stored;
    };
    // The cases build on each other on one graphic: refused text must leave what the case before
    // it stored. "@token:" names no colour and is refused like the free text, so "@token:border"
    // stays until "#123456" replaces it.
    for (const Case &c : {Case{"@token:border", "@token:border"}, Case{"not a colour", "@token:border"},
                          Case{"@token:", "@token:border"}, Case{"#123456", "#123456"}}) {
        SCOPED_TRACE(c.typed);
        border->enterText(QString::fromUtf8(c.typed));
        clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
        EXPECT_EQ(stored(TANK, QStringLiteral("style.borderColor")).toString(), QString::fromUtf8(c.stored));
    }
}

TEST_F(StyleTabTest, RotationButtonsTurnByAQuarterModuloAFullTurnKeepingTheSign)
{
    struct Case
    {
        double from;
        const char *button;
        double to;
    };
    add(QStringLiteral("rect"), TANK);
    // 300 + 90 is 390, a full turn and 30. -300 - 90 is -390, which gives -30 and not 330, because
    // the remainder keeps its sign. 0 - 90 stays -90, and 90 + 90 stays 180.
    for (const Case &c : {Case{300, "rotateRight", 30}, Case{-300, "rotateLeft", -30}, Case{0, "rotateLeft", -90},
                          Case{90, "rotateRight", 180}}) {
        SCOPED_TRACE(c.from);
        // Sets the starting angle through the page, so a case does not depend on where the
        // previous one ended.
        ASSERT_TRUE(page->updateGraphic(TANK, {{"geometry", QJsonObject{{"rotation", c.from}}}}));
        edit->selectGraphic(TANK);
        click(field<QToolButton>(QLatin1String(c.button)));
        clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
        EXPECT_EQ(stored(TANK, QStringLiteral("geometry.rotation")).toDouble(), c.to);
    }
}

TEST_F(StyleTabTest, ALockedGraphicKeepsItsPlaceSizeAndTurn)
{
    add(QStringLiteral("rect"), TANK);
    ASSERT_TRUE(page->updateGraphic(TANK, {{"locked", true}}));
    edit->selectGraphic(TANK);
    for (const char *path : {"geometry.x", "geometry.y", "geometry.width", "geometry.height"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(number(QLatin1String(path))->isEnabled());
    }
    // Counted after the lock was set, so that change cannot be mistaken for one made by the
    // button.
    const int before = historyLength();
    click(field<QToolButton>(QStringLiteral("rotateRight")));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    // An unchanged count after the full delay shows that the click left nothing waiting either.
    EXPECT_EQ(historyLength(), before);
}

TEST_F(StyleTabTest, ALockedAspectResizesBothSidesInOneStep)
{
    add(QStringLiteral("rect"), TANK); // 100 x 50
    edit->selectGraphic(TANK);
    click(field<QToolButton>(QStringLiteral("lockAspect")));
    const int before = historyLength();
    // The sides start at 100 and 50, a ratio of 2 to 1, so a width of 300 must bring a height of
    // 150.
    retype(number(QStringLiteral("geometry.width")), QStringLiteral("300"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);

    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.width")).toDouble(), 300);
    EXPECT_EQ(stored(TANK, QStringLiteral("geometry.height")).toDouble(), 150);
    // Both sides belong to one edit, so a single undo can restore them together.
    EXPECT_EQ(historyLength(), before + 1);

    // The lock belongs to the graphic it was set on.
    add(QStringLiteral("rect"), QStringLiteral("other"));
    edit->selectGraphic(QStringLiteral("other"));
    EXPECT_FALSE(field<QToolButton>(QStringLiteral("lockAspect"))->isChecked());
    retype(number(QStringLiteral("geometry.width")), QStringLiteral("200"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    // With the lock off, the width of 200 leaves the height at 50; a lock carried over would have
    // made it 100.
    EXPECT_EQ(stored(QStringLiteral("other"), QStringLiteral("geometry.height")).toDouble(), 50);
}

TEST_F(StyleTabTest, CustomPropertiesAreAddedAndRemovedAtOnce)
{
    add(QStringLiteral("rect"), TANK);
    edit->selectGraphic(TANK);
    // The key events go straight to each line edit, so neither needs the focus first.
    typeText(field<QLineEdit>(QStringLiteral("customKey")), QStringLiteral("unit"));
    typeText(field<QLineEdit>(QStringLiteral("customValue")), QStringLiteral("m3"));
    click(field<QToolButton>(QStringLiteral("addCustomProperty")));
    // Read without moving the clock: adding must not wait for the commit delay, and the same holds
    // for the removal below.
    EXPECT_EQ(stored(TANK, QStringLiteral("customProps.unit")).toString(), QStringLiteral("m3"));

    // The remove button of a row is named after its key, so it can be found only once the form
    // shows the new property.
    click(field<QToolButton>(QStringLiteral("remove-unit")));
    EXPECT_TRUE(stored(TANK, QStringLiteral("customProps.unit")).isUndefined());
    page->undo();
    // Adding and removing are separate steps, so one undo brings the property back with its value.
    EXPECT_EQ(stored(TANK, QStringLiteral("customProps.unit")).toString(), QStringLiteral("m3"));
}

// A tab built elsewhere, as the data, interaction and timer tabs plug in.
class RecordingTab : public QWidget, public PropertyTabContent
{
public:
    // Keeps each call in order, null included, so a test can compare the whole sequence and notice
    // a repeated or missing call.
    void showSelection(PageEditState *state) override { shown.push_back(state); }
    std::vector<PageEditState *> shown;
};

TEST_F(StyleTabTest, HostedTabsFollowThePanelsPage)
{
    auto *tab = new RecordingTab;
    panel->setTabContent(PropertyTabKind::Data, tab);
    panel->setEditState(nullptr);
    // The first entry comes from plugging the tab in while the panel already has a page, the
    // second from taking that page away. The tab must not go on using the old state after the
    // null.
    EXPECT_EQ(tab->shown, (std::vector<PageEditState *>{edit.get(), nullptr}));
    // Losing the page does not remove the hosted tab.
    EXPECT_EQ(panel->tabContent(PropertyTabKind::Data), tab);
}

TEST_F(StyleTabTest, TheTabsFollowTheSelection)
{
    add(QStringLiteral("rect"), TANK);
    using Kinds = QList<PropertyTabKind>;
    // Adding a graphic does not select it, so the tabs for the page are still the ones offered.
    EXPECT_EQ(panel->visibleTabs(), (Kinds{PropertyTabKind::Canvas, PropertyTabKind::Timers, PropertyTabKind::Json}));
    EXPECT_EQ(panel->currentTab(), PropertyTabKind::Canvas);
    edit->selectGraphic(TANK);
    EXPECT_EQ(panel->visibleTabs(),
              (Kinds{PropertyTabKind::Style, PropertyTabKind::Data, PropertyTabKind::Interaction}));
    EXPECT_EQ(panel->currentTab(), PropertyTabKind::Style);
    // The selected graphic disappears without an explicit change of selection, and the panel must
    // still leave the style tab and return to the page.
    page->removeGraphic(TANK);
    EXPECT_EQ(panel->currentTab(), PropertyTabKind::Canvas);
}

TEST_F(StyleTabTest, GoingBackToATypeShowsItsFormAgainWithTheNewGraphicsValues)
{
    add(QStringLiteral("rect"), QStringLiteral("a"));
    add(QStringLiteral("label"), QStringLiteral("l"));
    GraphicPtr b = add(QStringLiteral("rect"), QStringLiteral("b"));
    // A width unlike the usual 100 shows whether the reused form really loads the values of b.
    b->setSize(321, 50);
    edit->selectGraphic(QStringLiteral("a"));
    // The pointer is kept to recognise this very widget later, so the comparisons below are about
    // identity, not value.
    QDoubleSpinBox *width = number(QStringLiteral("geometry.width"));
    ASSERT_TRUE(width);
    edit->selectGraphic(QStringLiteral("l"));
    EXPECT_NE(number(QStringLiteral("geometry.width")), width) << "a label has a form of its own";
    EXPECT_TRUE(field<QWidget>(QStringLiteral("textStyleGroup")));
    edit->selectGraphic(QStringLiteral("b"));
    EXPECT_EQ(number(QStringLiteral("geometry.width")), width) << "the rect form comes back, not rebuilt";
    EXPECT_EQ(width->value(), 321);
    // A form that is put away must not be found by name, or lookups could return a widget that no
    // longer belongs to the selection.
    EXPECT_FALSE(field<QWidget>(QStringLiteral("textStyleGroup"))) << "the label's form is put away";

    retype(width, QStringLiteral("200"));
    clock.advance(PropertyCommitter::COMMIT_DELAY_MS);
    // The same spin box served a earlier and now serves b, so the write has to go to the current
    // graphic and leave a at 100.
    EXPECT_EQ(stored(QStringLiteral("b"), QStringLiteral("geometry.width")).toDouble(), 200);
    EXPECT_EQ(stored(QStringLiteral("a"), QStringLiteral("geometry.width")).toDouble(), 100);
}

} // namespace
} // namespace velmora::testing
