/*
 * Tests the data binding widgets together with the stores they write to. The editors are driven
 * through their child widgets, and the outcome is read from the emitted list, the binding record
 * or the graphic's config, with undo checked on the way. The follower and the overlay work in the
 * other direction: they carry live values from graphics or the realtime store to the screen, and
 * the tests make sure such values are never stored in the page.
 */
#include "core/base/virtual_clock.h"
#include "core/page/base_page.h"
#include "data/realtime/frame_ticker.h"
#include "data/realtime/ws_store.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/databinding/binding_editor.h"
#include "editor/databinding/live_value_overlay.h"
#include "editor/databinding/page_binding_follower.h"
#include "editor/databinding/value_map_editor.h"
#include "core/page/page_bindings.h"
#include "store_fixture.h"

#include <QComboBox>

#include <QCheckBox>
#include <QJsonArray>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ValueMapEditor, AddNeedsATagAndEveryChangeEmitsTheWholeList)
{
    ValueMapEditor editor;
    std::vector<QJsonArray> changed;
    QObject::connect(&editor, &ValueMapEditor::valueMapChanged, &editor,
                     [&](const QJsonArray &map) { changed.push_back(map); });
    auto *add = editor.findChild<QPushButton *>(QStringLiteral("valueMapAdd"));
    ASSERT_TRUE(add);
    editor.setTagId({});
    EXPECT_FALSE(add->isEnabled());
    // Called directly, past the disabled button: the method itself must refuse to add an entry
    // without a tag.
    editor.addEntry();
    EXPECT_TRUE(changed.empty());

    editor.setTagId(QStringLiteral("T"));
    editor.setTargets(value_map::targetOptionsFor(QStringLiteral("tag-waterpolo")));
    // Each new entry takes a target of its own, so two clicks give fill and then text.
    add->click();
    add->click();
    ASSERT_EQ(changed.size(), 2u);
    // The last signal alone is enough, because each one carries the complete list and not just the
    // new entry.
    const QJsonArray map = changed.back();
    ASSERT_EQ(map.size(), 2);
    EXPECT_EQ(map[0][QStringLiteral("target")].toString(), QStringLiteral("fill"));
    EXPECT_EQ(map[1][QStringLiteral("target")].toString(), QStringLiteral("text"));
    editor.removeEntry(0);
    EXPECT_EQ(editor.valueMap().size(), 1);
    editor.clearEntries();
    EXPECT_TRUE(changed.back().isEmpty());
}

TEST(ValueMapEditor, BandBlinkIntervalBelowTheAccessibleMinimumBecomes400)
{
    ValueMapEditor editor;
    editor.setTagId(QStringLiteral("T"));
    editor.setValueMap(
        {value_map::entries::make(QStringLiteral("T"), QStringLiteral("fill"), QStringLiteral("threshold"))});
    auto boxes = editor.findChildren<QCheckBox *>();
    ASSERT_EQ(boxes.size(), 2);
    boxes[0]->setChecked(true);
    // Widgets released with deleteLater stay children of the editor until this event is delivered.
    // Flushing it keeps rows that were replaced out of the search for the interval field below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QJsonObject band = editor.valueMap()[0][QStringLiteral("thresholds")][0].toObject();
    EXPECT_EQ(band[QStringLiteral("blink")][QStringLiteral("blinkColor")].toString(), QStringLiteral("#ff7875"));

    QLineEdit *interval = nullptr;
    // The field is recognised by its content, the default of 400; disabled fields with the same
    // text are passed over.
    for (QLineEdit *edit : editor.findChildren<QLineEdit *>()) {
        if (edit->isEnabled() && edit->text() == QLatin1String("400"))
            interval = edit;
    }
    ASSERT_TRUE(interval);
    interval->setText(QStringLiteral("200"));
    // setText does not raise editingFinished, so the test emits it to commit the 200, which must
    // come back as 400.
    emit interval->editingFinished();
    band = editor.valueMap()[0][QStringLiteral("thresholds")][0].toObject();
    EXPECT_EQ(band[QStringLiteral("blink")][QStringLiteral("interval")].toInt(), 400);
}

TEST(BindingEditor, FollowsTheSelectionAndWritesUndoableRecords)
{
    testing::StoreFixture f;
    const GraphicPtr g = f.add();
    f.add();
    BasePage &page = *f.pages->currentPage();
    // The first function lists the page's sources as id, type and name; the record written below
    // takes its type from the chosen entry.
    BindingEditor editor({[] {
                              return QList<std::tuple<QString, QString, QString>>{
                                  {QStringLiteral("ds-1"), QStringLiteral("websocket"), QStringLiteral("Plant")}};
                          },
                          {},
                          {}});
    f.edit().clearSelection();
    editor.showSelection(&f.edit());
    EXPECT_TRUE(editor.graphicId().isEmpty()) << "nothing selected";
    f.edit().selectGraphic(g->id());
    ASSERT_EQ(editor.graphicId(), g->id()) << "follows the selection";
    // Cleared here so that the dirty flag checked later can only come from the binding edit.
    page.clearDirty();

    // The combo boxes are found by position: the first is the source, the second the tag. A combo
    // box inserted before them would break these lookups.
    auto *source = editor.findChildren<QComboBox *>().at(0);
    source->setCurrentIndex(source->findData(QStringLiteral("ds-1")));
    // setCurrentIndex raises no activated signal, which Qt keeps for choices made by the user, so
    // it is emitted by hand.
    emit source->activated(source->currentIndex());
    const BindingRecord record = *page_bindings::bindingRecord(page, g->id());
    EXPECT_TRUE(record.isBound());
    EXPECT_EQ(record.type, QStringLiteral("websocket"));
    EXPECT_TRUE(page.isDirty());
    page.undo();
    // Undo leaves a record that can still be read, now switched off; the dereference depends on it
    // being there.
    EXPECT_FALSE(page_bindings::bindingRecord(page, g->id())->enabled);

    auto *map = editor.findChild<ValueMapEditor *>();
    map->setTagId(QStringLiteral("T"));
    map->addEntry();
    // The nested map editor knows nothing of the graphic. Its change has to travel through the
    // binding editor into customProps.valueMap.
    EXPECT_EQ(g->config()[QStringLiteral("customProps")][QStringLiteral("valueMap")].toArray().size(), 1);
    editor.showSelection(nullptr);
    EXPECT_TRUE(editor.graphicId().isEmpty());
}

// A page without a tag source still binds device tags: picking one is enough.
TEST(BindingEditor, ATagPickedWithoutASourceBindsThroughTheDeviceTags)
{
    testing::StoreFixture f;
    const GraphicPtr g = f.add();
    BasePage &page = *f.pages->currentPage();
    BindingEditor editor({[] { return QList<std::tuple<QString, QString, QString>>(); }, {}, {}, {}});
    editor.showSelection(&f.edit());
    f.edit().selectGraphic(g->id());

    auto *source = editor.findChildren<QComboBox *>().at(0);
    EXPECT_GE(source->findData(QLatin1String(BindingRecord::DEVICE_TAG_SOURCE)), 0) << "offered on any page";
    auto *tag = editor.findChildren<QComboBox *>().at(1);
    tag->setEditText(QStringLiteral("tank1.level"));
    emit tag->lineEdit()->editingFinished();
    // No source was ever chosen; committing the tag name alone must fill in the device tag source
    // and the type "tag".
    const BindingRecord record = *page_bindings::bindingRecord(page, g->id());
    EXPECT_TRUE(record.isBound());
    EXPECT_EQ(record.dataSource, QLatin1String(BindingRecord::DEVICE_TAG_SOURCE));
    EXPECT_EQ(record.type, QStringLiteral("tag"));
    EXPECT_EQ(record.payload.value(u"tagId").toString(), "tank1.level");
}

TEST(PageBindingFollower, BindingsOfTheShownPageFollowTheirSourcesAsLiveValues)
{
    testing::StoreFixture f;
    const GraphicPtr source = f.add();
    const GraphicPtr target = f.add();
    BasePage &page = *f.pages->currentPage();
    int repaints = 0;
    PageBindingFollower follower(*f.pages, f.bus, [&] { ++repaints; });
    // Stored on the target graphic, where "self" means the graphic carrying the binding. A speed
    // of 12 on the source arrives as the text "12" after the toString transform.
    const QJsonObject binding{{QStringLiteral("sourceId"), source->id()},
                              {QStringLiteral("sourcePath"), QStringLiteral("customProps.speed")},
                              {QStringLiteral("targetId"), QStringLiteral("self")},
                              {QStringLiteral("targetPath"), QStringLiteral("text")},
                              {QStringLiteral("transform"), QStringLiteral("toString")}};
    ASSERT_TRUE(page.updateGraphic(target->id(), {{QStringLiteral("properties"),
                                                   QJsonObject{{QStringLiteral("bindings"), QJsonArray{binding}}}}}));
    ASSERT_TRUE(
        page.updateGraphic(source->id(), {{QStringLiteral("properties"), QJsonObject{{QStringLiteral("speed"), 12}}}}));
    // effectiveValue includes live values while config holds only stored ones, so the pair of
    // checks shows that the text was not written into the page.
    EXPECT_EQ(target->effectiveValue(QStringLiteral("customProps.text")).toString(), QStringLiteral("12"));
    EXPECT_FALSE(target->config()[QStringLiteral("customProps")].toObject().contains(QStringLiteral("text")))
        << "a live value, not an edit";
    EXPECT_GT(repaints, 0);

    f.pages->addPage(QStringLiteral("Other"));
    // Counted after the other page has been added, so the final check needs a repaint from the
    // return to the first page or its new speed.
    const int before = repaints;
    f.pages->setCurrentPage(page.id());
    ASSERT_TRUE(
        page.updateGraphic(source->id(), {{QStringLiteral("properties"), QJsonObject{{QStringLiteral("speed"), 13}}}}));
    EXPECT_EQ(target->effectiveValue(QStringLiteral("customProps.text")).toString(), QStringLiteral("13"))
        << "the page is followed again when it is shown again";
    EXPECT_GT(repaints, before);
}

struct OverlayFixture : testing::StoreFixture
{
    // Built on the clock of the base fixture, which exists before these members. The store keeps a
    // pointer to this ticker and so is declared after it, to be destroyed first.
    realtime::ClockFrameTicker frames{clock};
    std::unique_ptr<realtime::WsStore> store;
    CanvasWidget canvas;

    OverlayFixture()
    {
        realtime::WsStore::Dependencies deps;
        deps.clock = &clock;
        deps.frames = &frames;
        store = std::make_unique<realtime::WsStore>(std::move(deps));
    }
};

TEST(LiveValueOverlay, BadgesShowStoreValuesOfBoundGraphicsAndNeverDirtyThePage)
{
    OverlayFixture f;
    const GraphicPtr bound = f.add(10, 100);
    const GraphicPtr unknownTag = f.add(0, 10);
    f.add(); // not bound
    BasePage &page = *f.pages->currentPage();
    page.clearDirty();
    // A snapshot of the page as it would be saved, compared at the end to show that the overlay
    // left nothing behind.
    const QByteArray saved = QJsonDocument(page.toJSON()).toJson();
    // The third graphic is missing here, so its lookup gives an empty tag and it gets no badge:
    // three graphics, two badges.
    const QHash<QString, QString> tags{{bound->id(), QStringLiteral("temp")}, {unknownTag->id(), QStringLiteral("x")}};
    LiveValueOverlay overlay(f.canvas, *f.pages, *f.graphics, f.store.get(),
                             [&](const QString &id) { return tags.value(id); });
    EXPECT_FALSE(overlay.isVisible()) << "off by default";

    f.store->updateTagValue(QStringLiteral("temp"), 3.14159);
    overlay.setVisible(true);
    EXPECT_TRUE(f.pages->showValueOverlay());
    const std::vector<ValueBadge> badges = overlay.badges();
    ASSERT_EQ(badges.size(), 2u);
    // Dereferences the search result directly, so it may only be asked for graphics that have a
    // badge.
    const auto of = [&](const GraphicPtr &g) {
        return *std::find_if(badges.begin(), badges.end(), [&](const ValueBadge &b) { return b.graphicId == g->id(); });
    };
    EXPECT_EQ(of(bound).valueText, QStringLiteral("3.14"));
    EXPECT_EQ(of(bound).qualitySign, QStringLiteral("✓"));
    // The graphic's top is at 100 and the badge starts 28 above it at zoom 1.
    EXPECT_EQ(of(bound).rectAt(1).top(), 72);
    EXPECT_EQ(of(unknownTag).valueText, QStringLiteral("--"));
    EXPECT_EQ(of(unknownTag).qualitySign, QStringLiteral("--")) << "no stored value: disconnected";

    // Switched in the page store and not on the overlay, which has to follow in this direction
    // too.
    f.pages->setShowValueOverlay(false);
    EXPECT_FALSE(overlay.isVisible()) << "follows the page store's switch";
    EXPECT_EQ(QJsonDocument(page.toJSON()).toJson(), saved);
    EXPECT_FALSE(page.isDirty());
}

} // namespace
} // namespace velmora
