/*
 * Checks which changes to a session's page wake its auto-save. The session is built over a local
 * store, with settings held in a hash and time driven by a virtual clock, so nothing depends on
 * real waiting. The test first brings page and scheduler to rest, then makes a live change that
 * must stay unnoticed, then an update through the graphics store that must schedule a save.
 */
#include "page/mixed_page.h"
#include "core/base/virtual_clock.h"

#include "core/graphics/graphic_factory.h"
#include "core/page/base_page.h"
#include "core/storage/local_store.h"
#include "document/auto_save_scheduler.h"
#include "document/editor_session.h"
#include "document/local_page_source.h"
#include "document/project_document.h"
#include "stores/config_store.h"
#include "stores/graphic_store.h"
#include "stores/page_store.h"

#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

TEST(EditorSession, EditsOfItsPagesReachItsAutoSaveAndGestureStepsDoNot)
{
    QTemporaryDir dir;
    LocalStore local{dir.filePath(QStringLiteral("store.sqlite"))};
    GraphicFactory factory;
    registerPlainTypes(factory);
    // Stands in for persistent settings; both lambdas refer to it, so it has to outlive the config
    // store.
    QHash<QString, QString> items;
    ConfigStorage storage;
    storage.getItem = [&items](const QString &key) -> std::optional<QString> {
        return items.contains(key) ? std::optional<QString>(items.value(key)) : std::nullopt;
    };
    storage.setItem = [&items](const QString &key, const QString &value) {
        items.insert(key, value);
        return Status();
    };
    ConfigStore config(storage);
    VirtualClock clock;
    // Declared last: its auto-save refers to the config and the clock.
    EditorSession session(factory, [&](PageStore &pages, EventBus &bus) {
        return std::make_unique<ProjectDocument>(std::make_unique<LocalPageSource>(local), pages, &bus, factory);
    });
    const AutoSaveScheduler &autoSave = session.startAutoSave(config, clock);

    BasePage &page = *session.pages().currentPage();
    const GraphicPtr g = factory.createGraphic(QStringLiteral("rect"), 0, 0, 10, 10).takeValue();
    page.addGraphic(g, true, false);
    // Adding the graphic counts as setup. Advancing the clock and clearing the dirty flag bring
    // the session to rest, and the assertion confirms it, so that a pending save later can only
    // come from the steps below.
    clock.advance(300'000);
    page.clearDirty();
    ASSERT_FALSE(autoSave.isPending());

    // Moves the graphic inside a live change, as one step of a drag would, so neither the
    // scheduler nor the dirty flag may react.
    page.changeLive({g->id()}, PageChange::Position, [&] { g->setPosition(5, 5); });
    EXPECT_FALSE(autoSave.isPending()) << "a gesture step is not an edit yet";
    EXPECT_FALSE(page.isDirty());

    // The same graphic changed through the session's own store is a finished edit, which shows
    // that the scheduler was listening all along.
    ASSERT_TRUE(session.graphics().updateGraphic(g->id(), {{"style", QJsonObject{{"opacity", 0.5}}}}).ok());
    EXPECT_TRUE(autoSave.isPending()) << "the session's pages announce on the session's bus";
}

} // namespace
} // namespace velmora::testing
