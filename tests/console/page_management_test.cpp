/*
 * Checks how a project outline is read into folders, how editor and preview routes are built, and
 * how the page management view handles renames, moves and deletes. The view reads through a fake
 * REST gateway and writes through a fake PageActions, and both hold requests until the test
 * answers them. The fixture answers the project list and then the default project, after which the
 * view asks for that project's outline. A write that succeeds makes the view ask for the outline
 * again.
 */
#include "api/ui/message_box.h"
#include "console/projects/page_management_view.h"
#include "console/projects/project_context.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeRestGateway;

namespace {

// Holds the awkward cases on purpose: a page without a name, a folder name used twice and a folder
// without pages.
const char *OUTLINE = R"({"success": true, "data": {"success": true, "totalPageCount": 3,
  "rootPages": [{"name": "Overview", "id": "page-1", "width": 1920, "height": 1080}, {"id": "nameless"}],
  "groups": [{"name": "Pumps", "pages": [{"name": "Pump 1", "id": "page-2"}]},
             {"name": "Pumps", "pages": [{"name": "Twice", "id": "page-9"}]},
             {"name": "Empty", "pages": []}]}})";

class FakeActions : public PageActions
{
public:
    QStringList sent;
    // One slot for all three kinds of write, so a new write replaces the callback of an unanswered
    // one.
    Done pending;
    void rename(const QString &p, const PageEntry &page, const QString &n, QObject *, Done d) override
    {
        sent.append(QStringLiteral("rename %1 %2/%3 -> %4").arg(p, page.group, page.name, n));
        pending = std::move(d);
    }
    void move(const QString &p, const PageEntry &page, const QString &g, QObject *, Done d) override
    {
        sent.append(QStringLiteral("move %1 %2/%3 -> %4").arg(p, page.group, page.name, g));
        pending = std::move(d);
    }
    void remove(const QString &p, const PageEntry &page, QObject *, Done d) override
    {
        sent.append(QStringLiteral("delete %1 %2/%3").arg(p, page.group, page.name));
        pending = std::move(d);
    }
};

} // namespace

TEST(PageOutline, ReadsPagesByFolder)
{
    const PageOutline outline = PageOutline::fromReply(QJsonDocument::fromJson(OUTLINE).object());
    // The total comes from the reply as it stands; only two pages survive the reading below.
    EXPECT_EQ(outline.totalPageCount, 3);
    // The repeated folder is listed once and its first entry wins, so "Twice" is gone. A folder
    // without pages is kept.
    EXPECT_EQ(outline.groups, (QStringList{"Pumps", "Empty"}));
    // An empty folder name means the root. The entry that has only an id is dropped.
    ASSERT_EQ(outline.pagesIn({}).size(), 1);
    EXPECT_EQ(outline.pagesIn({})[0].width, 1920);
    ASSERT_EQ(outline.pagesIn(QStringLiteral("Pumps")).size(), 1);
    EXPECT_EQ(outline.pagesIn(QStringLiteral("Pumps"))[0].id, QStringLiteral("page-2"));
    // A reply that is not an object gives an empty outline and no error.
    EXPECT_TRUE(PageOutline::fromReply(QStringLiteral("garbage")).pages.isEmpty());
}

TEST(PageOutline, RoutesCarryTheProjectFolderAndEncodedName)
{
    const PageEntry page{QStringLiteral("Pump 1/a"), QStringLiteral("page-2"), QStringLiteral("Pumps & Valves")};
    // The slash in the name has to become %2F, or it would split the path in the preview route.
    // The ampersand in the folder has to become %26, or it would end the query value early.
    EXPECT_EQ(page_routes::editor(QStringLiteral("plant_a"), page), QStringLiteral("/editor/plant_a?page=Pump%201%2Fa"));
    EXPECT_EQ(page_routes::preview(QStringLiteral("plant_a"), page),
              QStringLiteral("/system/preview/Pump%201%2Fa?projectId=plant_a&group=Pumps%20%26%20Valves&pageId=page-2"));
}

namespace {

struct ViewFixture : ::testing::Test
{
    void SetUp() override
    {
        velmora::testing::useEnglish();
        defaults = window.server;
        auto gateway = std::make_unique<FakeRestGateway>();
        // Raw pointers are taken before the moves below hand both fakes to the view.
        server = gateway.get();
        auto fakeActions = std::make_unique<FakeActions>();
        actions = fakeActions.get();
        view = std::make_unique<PageManagementView>(std::move(gateway), std::move(fakeActions), *window.context,
                                                    PageManagementView::Hooks{});
        FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")),
                            R"({"data": [{"projectId": "a", "name": "A"}, {"projectId": "b", "name": "B"}]})");
        // The default is the second project in the list, so a view that simply took the first one
        // would fail the tests. This request goes through the gateway of the window's context, not
        // the view's own.
        FakeRestGateway::ok(defaults->last(QStringLiteral("projectApi.getDefaultProject")),
                            R"({"data": {"projectId": "b"}})");
    }
    // The view was given the context in window by reference, so it goes first. The server and
    // actions pointers must not be used after this.
    void TearDown() override { view.reset(); }
    FakeRestGateway *defaults = nullptr, *server = nullptr;
    FakeActions *actions = nullptr;
    velmora::testing::FakeProjectContext window;
    std::unique_ptr<PageManagementView> view;
};

} // namespace

TEST_F(ViewFixture, StartsOnTheDefaultProjectAndWritesThroughThePageService)
{
    EXPECT_EQ(view->projectId(), QStringLiteral("b"));
    auto *outline = server->last(QStringLiteral("pageApi.getProjectOutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(outline->args.path.value(QStringLiteral("projectId")), QStringLiteral("b"));
    FakeRestGateway::ok(outline, OUTLINE);
    view->selectPage(QStringLiteral("Pumps"), QStringLiteral("Pump 1"));
    const std::optional<PageEntry> page = view->selectedPage();
    ASSERT_TRUE(page);

    view->renamePage(*page, QStringLiteral("  "));     // refused: empty
    view->renamePage(*page, QStringLiteral("Pump 1")); // unchanged: nothing to send
    // The page is already in this folder, so nothing is sent.
    view->movePage(*page, QStringLiteral("Pumps"));
    // The name is trimmed before it is compared and sent.
    view->renamePage(*page, QStringLiteral(" Pump A "));
    // An empty folder name moves the page to the root, which shows as nothing after the arrow in
    // the log.
    view->movePage(*page, QString());
    EXPECT_EQ(actions->sent, (QStringList{"rename b Pumps/Pump 1 -> Pump A", "move b Pumps/Pump 1 -> "}));
    // Compared as a difference, because the outline was already requested during setup.
    const auto before = server->of(QStringLiteral("pageApi.getProjectOutline")).size();
    // Answers the move, the last write sent; the rename's callback was overwritten.
    actions->pending(true, {});
    EXPECT_EQ(server->of(QStringLiteral("pageApi.getProjectOutline")).size(), before + 1); // reloaded
}

TEST_F(ViewFixture, DeletingAsksFirst)
{
    FakeRestGateway::ok(server->last(QStringLiteral("pageApi.getProjectOutline")), OUTLINE);
    const PageEntry page = view->outline().pagesIn({}).first();
    view->deletePage(page);
    EXPECT_TRUE(actions->sent.isEmpty());
    // The question is found as a child of the view, and nothing is sent until it is answered.
    auto *box = view->findChild<MessageBox *>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->messageText().contains(QStringLiteral("\"Overview\"")));
    box->reject();
    EXPECT_TRUE(actions->sent.isEmpty());
    view->deletePage(page);
    QApplication::processEvents();
    // The rejected box may still be among the children, so the last one is taken and not the
    // first.
    auto boxes = view->findChildren<MessageBox *>();
    boxes.back()->accept();
    EXPECT_EQ(actions->sent, QStringList{"delete b /Overview"});
}
