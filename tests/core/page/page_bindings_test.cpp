/*
 * Tests how data bindings of graphics are read, written and undone. The first tests work on the
 * record alone: its defaults, its JSON round trip and the property paths a schema offers. The
 * later ones go through a fixture page, where each write has to reach the graphic, mark the page
 * dirty and add one undo step, unless nothing changed or the graphic doesn't exist. They compare
 * the page's whole JSON text before and after, so a side effect anywhere in the saved page shows
 * up.
 */
#include "page_fixture.h"

#include "core/graphics/panel_schema.h"
#include "core/page/page_bindings.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using testing::PageFixture;

TEST(BindingRecord, ReadsDefaultsAndWritesOptionalTextsOnlyWhenSet)
{
    const BindingRecord empty = BindingRecord::fromJson({});
    EXPECT_FALSE(empty.enabled);
    EXPECT_EQ(empty.effectivePropertyPath(), QStringLiteral("config.customProps.text"));
    EXPECT_EQ(empty.validation.value(QStringLiteral("min")), QJsonValue(QJsonValue::Null));
    EXPECT_FALSE(empty.toJson().contains(QStringLiteral("propertyPath")));
    EXPECT_FALSE(empty.toJson().contains(QStringLiteral("target")));

    // Several fields are filled with values that differ from the defaults, so one that toJson or
    // fromJson drops breaks the equality at the end.
    BindingRecord r;
    r.enabled = true;
    r.type = QStringLiteral("websocket");
    r.dataSource = QStringLiteral("ds-1");
    r.propertyPath = QStringLiteral("config.style.fill");
    r.filterScript = QStringLiteral("return value * 2");
    r.dataMapping = QJsonArray{QJsonObject{{QStringLiteral("from"), QStringLiteral("a")}}};
    // Validation is taken from a parsed empty record, so it has the form that reading yields,
    // including the explicit null for "min".
    r.validation = BindingRecord::fromJson({}).validation;
    r.timestamp = 1700000000000;
    EXPECT_EQ(BindingRecord::fromJson(r.toJson()), r);
}

TEST(BindingRecord, BindablePathsComeFromTheSchemaAndKeepTheCurrentOne)
{
    // Only the field marked dataBindable yields a path, built as "config." plus propsPath plus the
    // field name. A current path already in the list isn't repeated, and one the schema doesn't
    // know is appended last, so an old binding keeps its path.
    PanelSchema schema;
    schema.propsPath = QStringLiteral("props");
    PanelField text;
    text.name = QStringLiteral("text");
    text.dataBindable = true;
    PanelField color;
    color.name = QStringLiteral("color");
    schema.fields = {text, color};
    EXPECT_EQ(bindablePropertyPaths(schema), QStringList{QStringLiteral("config.props.text")});
    EXPECT_EQ(bindablePropertyPaths(schema, QStringLiteral("config.props.text")),
              QStringList{QStringLiteral("config.props.text")});
    EXPECT_EQ(bindablePropertyPaths(schema, QStringLiteral("config.style.old")),
              (QStringList{QStringLiteral("config.props.text"), QStringLiteral("config.style.old")}));
}

TEST(PageBindings, WritesAreUndoableEditsThatMarkThePage)
{
    PageFixture f;
    const GraphicPtr g = f.add();
    // Adding the graphic was an edit too, so the dirty mark is reset and the text is taken after
    // the add. The dirty check below then speaks for the binding alone.
    f.page->clearDirty();
    const QString before = f.pageText();

    ASSERT_TRUE(page_bindings::bindDataSource(*f.page, g->id(), QStringLiteral("websocket"), QStringLiteral("ds-1")));
    BindingRecord bound = *page_bindings::bindingRecord(*f.page, g->id());
    EXPECT_TRUE(bound.isBound());
    // The timestamp equals the fixture's fixed clock, which can be compared exactly because that
    // clock doesn't move by itself.
    EXPECT_EQ(bound.timestamp, 1700000000000);
    EXPECT_TRUE(f.page->isDirty());

    bound.filterScript = QStringLiteral("return value");
    ASSERT_TRUE(page_bindings::setBindingRecord(*f.page, g->id(), bound));
    bound.filterScript.clear();
    ASSERT_TRUE(page_bindings::setBindingRecord(*f.page, g->id(), bound));
    EXPECT_TRUE(page_bindings::bindingRecord(*f.page, g->id())->filterScript.isEmpty())
        << "a cleared script does not survive the merge of the update";

    // The count is taken just before the same record is written a second time; that write succeeds
    // but must not add an entry.
    const int entries = f.page->historyManager().historyLength();
    ASSERT_TRUE(page_bindings::setBindingRecord(*f.page, g->id(), bound));
    EXPECT_EQ(f.page->historyManager().historyLength(), entries) << "an unchanged record records nothing";

    ASSERT_TRUE(page_bindings::unbindDataSource(*f.page, g->id()));
    EXPECT_FALSE(page_bindings::bindingRecord(*f.page, g->id())->isBound());
    // Four steps match the four recorded edits: bind, set script, clear script and unbind. The
    // unchanged write in between left no entry, and a fifth undo would take back the add of the
    // graphic.
    for (int i = 0; i < 4; ++i)
        f.page->undo();
    EXPECT_EQ(f.pageText(), before);
}

TEST(PageBindings, MissingGraphicIsAnErrorAndChangesNothing)
{
    // The page holds one graphic, so the lookups fail because of the unknown id and not because
    // the page is empty.
    PageFixture f;
    f.add();
    const QString before = f.pageText();
    EXPECT_FALSE(page_bindings::bindingRecord(*f.page, QStringLiteral("missing")));
    EXPECT_FALSE(page_bindings::setBindingRecord(*f.page, QStringLiteral("missing"), {}));
    EXPECT_FALSE(page_bindings::bindDataSource(*f.page, QStringLiteral("missing"), {}, QStringLiteral("ds")));
    EXPECT_EQ(f.pageText(), before);
}

} // namespace
} // namespace velmora
