#include "page/mixed_page.h"
#include "support/fake_timer_service.h"
#include "support/test_http_server.h"

#include "core/document/project_document.h"
#include "core/page/base_page.h"
#include "editor/canvas/canvas_widget.h"
#include "editor/workspace/dialog_service.h"
#include "editor/workspace/editor_workspace.h"
#include "editor/workspace/page_tab_bar.h"
#include "server/net/api_client.h"
#include "server/net/secret_store.h"
#include "server/net/token_holder.h"
#include "server/rest/page_service.h"
#include "stores/page_store.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora::testing {
namespace {

// Answers the editor's questions from a script and records them.
class ScriptedDialogs final : public DialogService
{
public:
    SaveChoice showConfirmSave(const QString &, const QString &message) override
    {
        asked << message;
        return saveChoice;
    }
    std::optional<QString> showPrompt(const QString &, const QString &, const QString &) override { return promptAnswer; }
    bool showConfirm(const QString &, const QString &) override { return true; }
    void showError(const QString &message) override { errors << message; }

    SaveChoice saveChoice = SaveChoice::Cancel;
    std::optional<QString> promptAnswer;
    QStringList asked, errors;
};

QJsonObject pageRecord(const QString &name)
{
    return {{"name", name}, {"id", QString("id-" + name)}, {"width", 800}, {"height", 600},
            {"graphics", QJsonArray{QJsonObject{{"id", "r1"}, {"type", "rect"}, {"x", 10}, {"y", 20},
                                                {"width", 30}, {"height", 40}}}}};
}

class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerPlainTypes(factory);
        ASSERT_TRUE(server.start());
        server.setHandler([](const RecordedRequest &r) {
            if (r.path.endsWith("/pages/outline"))
                return CannedReply::json(200, QJsonObject{{"success", true},
                                                          {"rootPages", QJsonArray{pageRecord("A"), pageRecord("B")}},
                                                          {"groups", QJsonArray{}}});
            if (r.path.endsWith("/pages/save"))
                return CannedReply::json(200, QJsonObject{{"success", true}});
            const QString name = QString::fromUtf8(r.path.mid(r.path.lastIndexOf('/') + 1));
            return CannedReply::json(200, QJsonObject{{"code", 0}, {"data", QJsonObject{{"success", true}, {"data", pageRecord(name)}}}});
        });
        ApiClient::Dependencies deps;
        deps.serverUrl = QUrl(QString::fromLatin1(server.baseUrl()));
        deps.network = &network;
        deps.timers = &timers;
        secrets = std::make_unique<FileSecretStore>(secretDir.path());
        tokens = std::make_unique<TokenHolder>(*secrets);
        deps.tokens = tokens.get();
        client = std::make_unique<ApiClient>(deps);
        pages = std::make_unique<PageService>(*client, timers);
        openWorkspace();
    }

    void openWorkspace()
    {
        workspace.reset();
        pages->clearCache();
        workspace = std::make_unique<EditorWorkspace>(*pages, "p1", factory, dialogs);
        workspace->resize(1200, 800);
        workspace->open();
        ASSERT_TRUE(waitUntil([&] { return workspace->store().page("id-A") && !workspace->document().isLazy("id-A"); }));
    }

    // The names of the pages each save request carried.
    QStringList savedNames() const
    {
        QStringList names;
        for (const RecordedRequest &r : server.requests())
            if (r.path.endsWith("/pages/save"))
                for (const QJsonValue &p : r.json().toObject().value("pages").toArray())
                    names << p.toObject().value("name").toString();
        return names;
    }

    GraphicFactory factory;
    TestHttpServer server;
    QNetworkAccessManager network;
    FakeTimerService timers;
    ScriptedDialogs dialogs;
    QTemporaryDir secretDir;
    std::unique_ptr<FileSecretStore> secrets;
    std::unique_ptr<TokenHolder> tokens;
    std::unique_ptr<ApiClient> client;
    std::unique_ptr<PageService> pages;
    std::unique_ptr<EditorWorkspace> workspace;
};

TEST_F(WorkspaceTest, ClosingTheWindowChoosingSaveSavesTheEditedPageThatIsNoLongerShown)
{
    BasePage *a = workspace->store().page("id-A");
    a->moveGraphic("r1", 100, 100);
    workspace->store().setCurrentPage("id-B");
    ASSERT_TRUE(waitUntil([&] { return !workspace->document().isLazy("id-B"); }));

    dialogs.saveChoice = SaveChoice::Save;
    bool closed = false;
    workspace->requestClose([&] { closed = true; });
    ASSERT_TRUE(waitUntil([&] { return closed; }));
    EXPECT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(savedNames(), QStringList{"A"});
    EXPECT_FALSE(a->isDirty());
}

TEST_F(WorkspaceTest, ClosingTheWindowWithNothingUnsavedAsksNothing)
{
    bool closed = false;
    workspace->requestClose([&] { closed = true; });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(WorkspaceTest, TheCloseQuestionDecidesWhatHappensToADirtyTab)
{
    struct Case
    {
        SaveChoice choice;
        bool tabClosed;
        QStringList saved;
    } cases[] = {
        {SaveChoice::Cancel, false, {}},
        {SaveChoice::Discard, true, {}},
        {SaveChoice::Save, true, {"A"}},
    };
    for (const Case &c : cases) {
        openWorkspace();
        const qsizetype savedBefore = savedNames().size();
        workspace->store().page("id-A")->moveGraphic("r1", 50, 50);
        dialogs.saveChoice = c.choice;
        workspace->closePageTab("id-A");
        ASSERT_TRUE(waitUntil([&] { return !workspace->document().isSaving(); }));
        EXPECT_EQ(workspace->tabBar().indexOfPage("id-A") < 0, c.tabClosed) << int(c.choice);
        EXPECT_EQ(savedNames().mid(savedBefore), c.saved) << int(c.choice);
    }
}

TEST_F(WorkspaceTest, TabsMarkDirtyPagesAndRenameGoesThroughThePrompt)
{
    PageTabBar &tabs = workspace->tabBar();
    const int index = tabs.indexOfPage("id-A");
    ASSERT_GE(index, 0);
    EXPECT_EQ(tabs.tabText(index), "A");
    workspace->store().page("id-A")->moveGraphic("r1", 60, 60);
    EXPECT_NE(tabs.tabText(tabs.indexOfPage("id-A")), "A") << "a dirty page's tab is marked";

    dialogs.promptAnswer = QStringLiteral("B");
    workspace->renamePageInteractively("id-A");
    EXPECT_EQ(workspace->store().page("id-A")->name(), "A") << "names stay unique";
    EXPECT_EQ(dialogs.errors.size(), 1);
}

TEST_F(WorkspaceTest, DropOnTheCanvasAddsTheGraphicToTheCurrentPage)
{
    BasePage *a = workspace->store().page("id-A");
    const QRectF pageRect = workspace->canvas().pageRectInWidget();
    const QString id = workspace->dropAt(QStringLiteral("label"), pageRect.topLeft() + QPointF(200, 100));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_NE(a->findGraphicById(id), nullptr);
    EXPECT_EQ(a->selectedGraphicIds(), QStringList{id});
}

} // namespace
} // namespace velmora::testing
