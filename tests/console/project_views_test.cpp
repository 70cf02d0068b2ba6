/*
 * Clicks through the project list view, its cards and its dialogs, and checks the requests, texts
 * and navigation that follow. Two fake gateways stand behind the view. The one named server takes
 * its list, create, update and delete calls, while defaults belongs to the window's project
 * context and takes the calls about the default project. Replies are given by hand, so a test can
 * look at the view before, between and after them. One test leaves the list aside and checks that
 * a view is rebuilt when the language changes.
 */
#include "api/ui/message_box.h"
#include "console/projects/project_card.h"
#include "console/projects/project_context.h"
#include "console/projects/project_dialog.h"
#include "console/projects/project_list_view.h"
#include "console/projects/project_store.h"
#include "console/view_kit.h"
#include "core/base/virtual_clock.h"
#include "core/i18n/message_catalog.h"
#include "fake_rest_gateway.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace velmora;
using velmora::testing::FakeRestGateway;

namespace {

// The list view over a fake server, with the window's navigation recorded.
struct ListFixture : ::testing::Test
{
    void SetUp() override
    {
        velmora::testing::useEnglish();
        defaults = window.server;
        auto listGateway = std::make_unique<FakeRestGateway>();
        // The view takes ownership of this gateway, so a plain pointer is kept for giving replies.
        // It is valid only as long as that view lives.
        server = listGateway.get();
        hooks.navigate = [this](const QString &path) { navigated.append(path); };
        hooks.openWindow = [this](const QString &path) {
            opened.append(path);
            return openFailure;
        };
        // Building the view already sends the first list request and the read of the default
        // project, which is why tests can answer both without calling refresh().
        view = std::make_unique<ProjectListView>(std::move(listGateway), *window.context, clock, hooks);
    }
    // The hooks write to navigated and opened, which are declared after the view and would be
    // destroyed before it. Resetting the view here keeps it from outliving them.
    void TearDown() override { view.reset(); }

    // Finds the visible card of a project, or null. Cards that were replaced or filtered out can
    // still be children of the view, so hidden ones are passed over.
    ProjectCard *card(const QString &id)
    {
        QApplication::processEvents(); // replaced cards go later
        for (ProjectCard *c : view->findChildren<ProjectCard *>()) {
            if (c->projectId() == id && !c->isHidden())
                return c;
        }
        return nullptr;
    }
    // Finds a button by its translated text, so the lookup also checks which action the button
    // offers at that moment. The widget passed in must not be null, so the card has to exist
    // first.
    QPushButton *button(QWidget *in, const char *key)
    {
        for (QPushButton *b : in->findChildren<QPushButton *>()) {
            if (b->text() == msg(QLatin1String(key)))
                return b;
        }
        return nullptr;
    }

    VirtualClock clock;
    ProjectListView::Hooks hooks;
    FakeRestGateway *defaults = nullptr;
    FakeRestGateway *server = nullptr;
    // Declared before the view, which keeps a reference to the context in it.
    velmora::testing::FakeProjectContext window;
    std::unique_ptr<ProjectListView> view;
    QStringList navigated, opened;
    QString openFailure;
};

// The reply fits on one page. "spare" has no enabled flag and so counts as disabled, which gives
// the filter and the enable button something to work on.
const char *DEMO = R"({"data": [{"projectId": "demo", "projectName": "Demo plant", "enabled": true},
                                {"projectId": "spare", "projectName": "Spare"}],
                       "pagination": {"page": 1, "pageSize": 20, "total": 2, "totalPages": 1}})";

// Reads the line that stands in for the cards while there are none to show. It is empty once cards
// are visible.
QString stateText(QWidget *view)
{
    return view->findChild<QLabel *>(QStringLiteral("projectState"))->text();
}

} // namespace

TEST_F(ListFixture, OpensAProjectInTheEditorFromItsCard)
{
    auto *first = server->last(QStringLiteral("projectApi.list"));
    EXPECT_EQ(first->query(QStringLiteral("includeDisabled")), QStringLiteral("true"));
    FakeRestGateway::ok(first, DEMO);
    ProjectCard *demo = card(QStringLiteral("demo"));
    ASSERT_NE(demo, nullptr);
    demo->findChild<QPushButton *>(QStringLiteral("projectOpen"))->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/editor/demo")});
}

TEST_F(ListFixture, ShowsLoadingEmptyOfflineAndErrorStates)
{
    // No reply has been given yet, so the view is still waiting for its first list.
    EXPECT_EQ(stateText(view.get()), QStringLiteral("Loading projects…"));
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")), R"({"data": [], "pagination": {"total": 0}})");
    EXPECT_EQ(stateText(view.get()), msg(QStringLiteral("system.projects.empty")));
    view->refresh();
    FakeRestGateway::fail(server->last(QStringLiteral("projectApi.list")), QString(), true);
    EXPECT_EQ(stateText(view.get()), msg(QStringLiteral("system.projects.offline")));
    view->refresh();
    // A message from the server is shown as it is; the offline case above had none and uses the
    // catalogue text.
    FakeRestGateway::fail(server->last(QStringLiteral("projectApi.list")), QStringLiteral("disk full"));
    EXPECT_EQ(stateText(view.get()), QStringLiteral("disk full"));
    view->refresh();
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")), DEMO);
    // No further reply is given after this, so the filter has to work on the projects already
    // loaded.
    view->setFilter(project_list::EnabledFilter::Disabled);
    EXPECT_NE(card(QStringLiteral("spare")), nullptr);
    EXPECT_EQ(card(QStringLiteral("demo")), nullptr);
    EXPECT_TRUE(stateText(view.get()).isEmpty());
}

TEST_F(ListFixture, SetDefaultTogglesOnTheDefaultProject)
{
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")), DEMO);
    // The card of the default project offers "clear" instead of "set", so this reply has to arrive
    // before the button is looked up.
    FakeRestGateway::ok(defaults->last(QStringLiteral("projectApi.getDefaultProject")),
                        R"({"data": {"projectId": "demo"}})");
    button(card(QStringLiteral("demo")), "system.projects.clearDefault")->click();
    FakeRestGateway::ok(defaults->last(QStringLiteral("projectApi.clearDefaultProject")), "{}");
    EXPECT_EQ(window.context->defaultProjectId(), QString());
    button(card(QStringLiteral("spare")), "system.projects.setDefault")->click();
    // The reply is an empty object, so the context takes the new default from the id it sent.
    FakeRestGateway::ok(defaults->last(QStringLiteral("projectApi.setDefaultProject")), "{}");
    EXPECT_EQ(window.context->defaultProjectId(), QStringLiteral("spare"));
}

TEST_F(ListFixture, EnableFromTheCardKeepsTheViewAlive)
{
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")), DEMO);
    // The click rebuilds the cards while the clicked one is still sending.
    button(card(QStringLiteral("spare")), "system.projects.enable")->click();
    auto *update = server->last(QStringLiteral("projectApi.update"));
    EXPECT_EQ(update->args.path.value(QStringLiteral("projectId")), QStringLiteral("spare"));
    FakeRestGateway::ok(update, R"({"data": {"projectId": "spare", "enabled": true}})");
    // The button is found by its new text, which shows that the card was rebuilt from the reply.
    EXPECT_NE(button(card(QStringLiteral("spare")), "system.projects.disable"), nullptr);
}

TEST_F(ListFixture, ANewProjectWithoutACodeOpensUnderTheCodeTheServerChose)
{
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")), DEMO);
    // An empty project opens the dialog for creating one.
    view->openDialog({});
    auto *dialog = view->findChild<ProjectDialog *>();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QLineEdit *>(QStringLiteral("projectNameEdit"))->setText(QStringLiteral("Harbour"));
    dialog->findChild<QPushButton *>(QStringLiteral("dialogSave"))->click();
    auto *create = server->last(QStringLiteral("projectApi.create"));
    ASSERT_NE(create, nullptr);
    // A code left blank is omitted from the body, not sent as an empty string, which leaves the
    // choice to the server.
    EXPECT_FALSE(create->body().contains(QStringLiteral("projectId")));
    FakeRestGateway::ok(create, R"({"data": {"projectId": "proj_k3", "projectName": "Harbour"}})");
    EXPECT_EQ(navigated, QStringList{QStringLiteral("/editor/proj_k3")});
}

TEST_F(ListFixture, TheDialogRefusesBadInputBeforeSending)
{
    view->openDialog({});
    auto *dialog = view->findChild<ProjectDialog *>();
    dialog->findChild<QLineEdit *>(QStringLiteral("projectNameEdit"))->setText(QStringLiteral("Harbour"));
    // The code starts with a digit and is refused. Without it, "harbour" is accepted further down.
    dialog->findChild<QLineEdit *>(QStringLiteral("projectPidEdit"))->setText(QStringLiteral("9harbour"));
    dialog->findChild<QPushButton *>(QStringLiteral("dialogSave"))->click();
    // A null result means that no create call was ever recorded.
    EXPECT_EQ(server->last(QStringLiteral("projectApi.create")), nullptr);
    EXPECT_EQ(dialog->errorText(), msg(QStringLiteral("system.projects.errorPidInvalid")));
    // The limits are on the fields themselves.
    EXPECT_EQ(dialog->findChild<QLineEdit *>(QStringLiteral("projectNameEdit"))->maxLength(), ProjectForm::NAME_LIMIT);

    // A failed create leaves the dialog ready to try again with the server's message.
    dialog->findChild<QLineEdit *>(QStringLiteral("projectPidEdit"))->setText(QStringLiteral("harbour"));
    dialog->findChild<QPushButton *>(QStringLiteral("dialogSave"))->click();
    FakeRestGateway::fail(server->last(QStringLiteral("projectApi.create")), QStringLiteral("Project \"harbour\" already exists"));
    EXPECT_EQ(dialog->errorText(), QStringLiteral("Project \"harbour\" already exists"));
    EXPECT_TRUE(dialog->findChild<QPushButton *>(QStringLiteral("dialogSave"))->isEnabled());
}

TEST(ConsoleViews, AViewIsBuiltAnewInTheNewLanguage)
{
    velmora::testing::useEnglish();
    QStringList built;
    QWidget host;
    // The function given here runs once straight away and again after each change of language, so
    // built collects one title per run.
    QWidget *frame = view_kit::followLanguage(&host, [&](QWidget *parent) {
        built.append(msg(QStringLiteral("system.projects.title")));
        return new QLabel(built.last(), parent);
    });
    ASSERT_NE(frame, nullptr);
    MessageCatalog::instance().setLocale(QStringLiteral("zh-CN"));
    // The replaced label is deleted through a posted event. No event loop runs in this test, so
    // that event has to be delivered by hand before the labels are counted.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(built, (QStringList{"Projects", "项目"}));
    EXPECT_EQ(frame->findChildren<QLabel *>().size(), 1); // the old one is gone
    // The catalogue is shared by the whole process, so the language is put back for the tests that
    // follow.
    MessageCatalog::instance().setLocale(QStringLiteral("en-US"));
}

// Follows one delete through three requests: a plain one, one confirmed after the server lists the
// devices, and one that also names the next default. Each refusal carries a code that decides what
// the view asks next.
TEST_F(ListFixture, DeletingNamesWhatGoesWithTheProjectAndAsksForTheNextDefault)
{
    FakeRestGateway::ok(server->last(QStringLiteral("projectApi.list")), DEMO);
    FakeRestGateway::ok(defaults->last(QStringLiteral("projectApi.getDefaultProject")), R"({"data": {"projectId": "demo"}})");
    QList<QJsonObject> offered;
    std::optional<QString> answer = QStringLiteral("spare");
    hooks.chooseNextDefault = [&](QWidget *, const QList<QJsonObject> &others) {
        offered = others;
        return answer;
    };
    // The hook was set after SetUp had built the first view, so a new one is built with it. The
    // old view goes away with its gateway, so server must not be used from here on. The context
    // stays and already knows that demo is the default.
    view = std::make_unique<ProjectListView>(std::make_unique<FakeRestGateway>(), *window.context, clock, hooks);
    auto *owned = dynamic_cast<FakeRestGateway *>(&view->gateway());
    ASSERT_NE(owned, nullptr);
    FakeRestGateway::ok(owned->last(QStringLiteral("projectApi.list")), DEMO);

    // Accepts the newest message box, since earlier ones may still be children of the view. A
    // failed ASSERT in here leaves only the lambda, not the test.
    const auto accept = [&] {
        auto boxes = view->findChildren<MessageBox *>();
        ASSERT_FALSE(boxes.isEmpty());
        boxes.back()->accept();
    };
    // The first card found is demo, the first entry of the reply.
    view->findChild<ProjectCard *>()->findChild<QPushButton *>(QStringLiteral("projectDelete"))->click();
    EXPECT_EQ(owned->last(QStringLiteral("projectApi.delete")), nullptr); // asked first
    accept();
    auto *first = owned->last(QStringLiteral("projectApi.delete"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->args.query.isEmpty());
    FakeRestGateway::fail(first, QStringLiteral("Project \"Demo plant\" holds 2 device(s) that would be deleted with it"),
                          false, R"j([{"field": "device", "message": "PUMP-1 (Feed pump)"}, {"field": "device", "message": "TANK-1"}])j",
                          "CONFIRMATION_REQUIRED");
    auto boxes = view->findChildren<MessageBox *>();
    EXPECT_TRUE(boxes.back()->messageText().contains(QStringLiteral("PUMP-1 (Feed pump)")));
    accept();
    auto *second = owned->last(QStringLiteral("projectApi.delete"));
    EXPECT_EQ(velmora::testing::queryText(second->request()), QStringLiteral("confirm=true"));
    FakeRestGateway::fail(second, QStringLiteral("Project \"demo\" is the default project"), false, nullptr,
                          "DEFAULT_PROJECT");
    // Two projects are listed and one is being deleted, so one is left to offer.
    EXPECT_EQ(offered.size(), 1); // every other project of the list
    auto *third = owned->last(QStringLiteral("projectApi.delete"));
    // The earlier confirmation is sent along again, so the user is not asked about the devices
    // twice.
    EXPECT_EQ(velmora::testing::queryText(third->request()), QStringLiteral("confirm=true&newDefaultProjectId=spare"));
    FakeRestGateway::ok(third, R"({"data": {"projectId": "demo", "defaultProjectId": "spare"}})");
    // The context follows the delete without a separate request to set the default.
    EXPECT_EQ(window.context->defaultProjectId(), QStringLiteral("spare"));
}
