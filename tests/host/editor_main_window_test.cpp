/*
 * Checks an editor window from construction to its first navigations: label, title and sizes
 * first, then the route it reports before and after its start has run, and last the redirect to
 * the login page. A real LocalStore in a temporary folder backs the context.
 */
#include "app/route_table.h"
#include "app/router.h"
#include "app/window_context.h"
#include "core/storage/local_store.h"
#include "host/editor_main_window.h"
#include "host/window_manager.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

TEST(EditorMainWindowTest, SizeTitleAndRouteFollowTheWindowDefinition)
{
    QTemporaryDir dir;
    LocalStore store(dir.filePath(QStringLiteral("s.sqlite")));
    auto context = std::make_unique<WindowContext>(QStringLiteral("editor-5"), &store, nullptr,
                                                   std::make_shared<RouteTable>(ProductMode::Full));
    EditorMainWindow window(std::move(context), QStringLiteral("en-US"));
    // The window is a local variable; if closing it also deleted it, it would be destroyed twice.
    window.setAttribute(Qt::WA_DeleteOnClose, false);

    EXPECT_EQ(window.label(), QStringLiteral("editor-5"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Velmora Editor"));
    EXPECT_EQ(window.size(), QSize(1600, 1000));
    EXPECT_EQ(window.minimumSize(), QSize(1024, 768));

    window.start(QStringLiteral("/preview?pageId=3"));
    // Until the first navigation the window counts as showing the route it was opened with.
    EXPECT_EQ(window.currentRoute(), QStringLiteral("/preview?pageId=3"));
    // Runs the part of start() that waits for the event loop; the reported route must be the same
    // on both sides of it.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.currentRoute(), QStringLiteral("/preview?pageId=3"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("XQ-SCADA Editor"));

    window.context().router()->navigate(QStringLiteral("/editor/1")); // not signed in
    // Without a session the router leads to the login page, and the window reports where it ended
    // up rather than what was asked for.
    EXPECT_EQ(window.currentRoute(), QStringLiteral("/login"));
    EXPECT_TRUE(window.requestFocus());
}

} // namespace
