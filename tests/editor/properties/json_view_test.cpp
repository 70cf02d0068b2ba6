/*
 * Covers the undo history of the JSON text on its own, then the view that shows the page as JSON
 * inside the panel. The view writes the page out when its tab is shown, follows later page changes
 * while its text is unmodified, and loads the text over the page on apply. The text's history and
 * the page's history are separate, and several tests check that one does not disturb the other.
 */
#include "panel_fixture.h"

#include "editor/properties/json_text_history.h"
#include "editor/properties/json_view.h"

#include <Qsci/qsciscintilla.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(JsonTextHistory, KeepsTheLastFiftyTextsAndDropsTheRedoTailOnNewInput)
{
    JsonTextHistory history;
    // Makes "0" the first and current entry, which is why recording "0" again adds nothing.
    history.reset(QStringLiteral("0"));
    EXPECT_FALSE(history.record(QStringLiteral("0"))) << "an input equal to the current entry adds nothing";
    for (int i = 1; i <= 60; ++i)
        history.record(QString::number(i));
    // "0" to "60" are 61 texts; with room for fifty, the eleven oldest go and "11" to "60" remain.
    EXPECT_EQ(history.size(), JsonTextHistory::MAX_HISTORY);
    int undone = 0;
    // Undo gives the text it lands on and a false result at the oldest entry, so fifty entries
    // allow 49 steps and the loop ends on "11".
    while (history.undo())
        ++undone;
    EXPECT_EQ(undone, JsonTextHistory::MAX_HISTORY - 1);

    history.redo();                      // "12"
    history.record(QStringLiteral("x")); // drops "13".."60"
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.undo(), QStringLiteral("12"));
}

struct JsonViewTest : ::testing::Test, PanelFixture
{
    JsonView &view() { return panel->jsonView(); }
    // Text that does not parse gives an empty object here, so a lookup in it yields an undefined
    // value instead of failing.
    QJsonObject shownForm() { return QJsonDocument::fromJson(view().text().toUtf8()).object(); }
};

TEST_F(JsonViewTest, ShowsThePageFormAndFollowsUnmodifiedText)
{
    add(QStringLiteral("rect"), QStringLiteral("tank"));
    panel->setCurrentTab(PropertyTabKind::Json);
    EXPECT_EQ(shownForm().value(QLatin1String("version")).toString(), QStringLiteral("1.0"));
    EXPECT_EQ(shownForm().value(QLatin1String("graphics")).toArray().size(), 1);

    // The tab is not switched again: the view has to pick up the second graphic by itself because
    // nobody has edited its text.
    add(QStringLiteral("rect"), QStringLiteral("pump"));
    EXPECT_EQ(shownForm().value(QLatin1String("graphics")).toArray().size(), 2);
}

TEST_F(JsonViewTest, ThePageIsWrittenOutOnlyWhenTheViewIsShown)
{
    add(QStringLiteral("rect"), QStringLiteral("tank"));
    // Switching between the graphic's and the page's tabs never passes through the JSON view.
    edit->selectGraphic(QStringLiteral("tank"));
    edit->clearSelection();
    edit->selectGraphic(QStringLiteral("tank"));
    EXPECT_TRUE(view().text().isEmpty());
    // The JSON tab is offered only while nothing is selected, so the selection goes first.
    edit->clearSelection();
    panel->setCurrentTab(PropertyTabKind::Json);
    EXPECT_FALSE(view().text().isEmpty());
}

TEST_F(JsonViewTest, ApplyRefusesTextThatIsNotAPageWithTheReasonAndChangesNothing)
{
    add(QStringLiteral("rect"), QStringLiteral("tank"));
    panel->setCurrentTab(PropertyTabKind::Json);
    struct Case
    {
        const char *text;
        const char *error;
    };
    // The array in the second case is valid JSON but holds no graphics member, so it gets the same
    // reason as the first. The third fails while parsing, and the parser's own message comes
    // through.
    for (const Case &c :
         {Case{R"({"version": "1.0", "page": {"name": "P"}})", "Invalid JSON format: graphics array is required"},
          Case{R"([1, 2])", "Invalid JSON format: graphics array is required"},
          Case{R"({"graphics": [)", "unterminated array"}}) {
        SCOPED_TRACE(c.text);
        view().setText(QString::fromUtf8(c.text));
        const Status status = view().apply();
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), QString::fromUtf8(c.error));
        EXPECT_EQ(view().statusText(), QString::fromUtf8(c.error));
        // The graphic added at the start is still there, so a refusal must come before the page is
        // touched.
        EXPECT_EQ(page->graphics().size(), 1u);
        EXPECT_EQ(view().text(), QString::fromUtf8(c.text)) << "the refused text stays for the user to fix";
    }
}

TEST_F(JsonViewTest, ApplyWithoutAPageIsRefused)
{
    panel->setEditState(nullptr);
    // The text has the required graphics array, so the missing page is the only reason left to
    // refuse it.
    view().setText(QStringLiteral(R"({"graphics": []})"));
    EXPECT_EQ(view().apply().error(), QStringLiteral("No current page found"));
}

TEST_F(JsonViewTest, ApplyLoadsTheTextOverThePage)
{
    add(QStringLiteral("rect"), QStringLiteral("tank"));
    panel->setCurrentTab(PropertyTabKind::Json);
    // Starting from the form the view shows keeps the rest of the page valid; just the name and
    // the graphics differ.
    QJsonObject form = shownForm();
    QJsonObject properties = form.value(QLatin1String("page")).toObject();
    properties.insert(QStringLiteral("name"), QStringLiteral("Renamed"));
    form.insert(QStringLiteral("page"), properties);
    form.insert(QStringLiteral("graphics"), QJsonArray());
    view().setText(QString::fromUtf8(QJsonDocument(form).toJson()));

    ASSERT_TRUE(view().apply());
    EXPECT_EQ(page->name(), QStringLiteral("Renamed"));
    // Loading replaces instead of merging: the tank is not in the text, so it leaves the page.
    EXPECT_TRUE(page->graphics().empty());
    EXPECT_FALSE(view().isModified());
}

TEST_F(JsonViewTest, CtrlZInTheEditorUndoesTheTextNotThePage)
{
    add(QStringLiteral("rect"), QStringLiteral("tank"));
    // Gives the page a recent step of its own. If Ctrl+Z reached the page, zIndex would no longer
    // be 4.
    page->updateGraphic(QStringLiteral("tank"), {{"zIndex", 4}});
    panel->setCurrentTab(PropertyTabKind::Json);
    auto *editor = field<QsciScintilla>(QStringLiteral("jsonEditor"));
    const QString original = view().text();
    // Places the caret right after the opening brace, where an x makes the text invalid JSON.
    editor->setCursorPosition(0, 1);
    typeText(editor, QStringLiteral("x"));
    EXPECT_FALSE(view().isValid());
    EXPECT_NE(view().text(), original);

    pressKey(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view().text(), original);
    EXPECT_TRUE(view().isValid());
    EXPECT_EQ(stored(QStringLiteral("tank"), QStringLiteral("zIndex")).toDouble(), 4);
    pressKey(editor, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NE(view().text(), original);
}

TEST_F(JsonViewTest, TypedTextSurvivesAChangeOfThePage)
{
    add(QStringLiteral("rect"), QStringLiteral("tank"));
    panel->setCurrentTab(PropertyTabKind::Json);
    // Setting text counts as an edit, so the page change below must not overwrite it.
    view().setText(QStringLiteral(R"({"graphics": []})"));
    add(QStringLiteral("rect"), QStringLiteral("pump"));
    EXPECT_EQ(view().text(), QStringLiteral(R"({"graphics": []})"));
}

TEST_F(JsonViewTest, FormatReindentsOnlyTextThatParses)
{
    // The first text is compact, so indenting is bound to change it; the second lacks its closing
    // brackets and must come back untouched.
    for (const char *text : {R"({"graphics":[],"a":1})", R"({"graphics": [)"}) {
        SCOPED_TRACE(text);
        view().setText(QString::fromUtf8(text));
        view().format();
        const bool parses = QJsonDocument::fromJson(QByteArray(text)).isObject();
        EXPECT_EQ(view().text() == QString::fromUtf8(text), !parses);
    }
}

} // namespace
} // namespace velmora::testing
