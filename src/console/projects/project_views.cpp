/*
 * Connects the project views to the window they open in. registerProjectViews stores one factory
 * per view name; a factory takes the session from the window context, fills the view's hooks with
 * the helpers above it, and hands a builder to followLanguage. The project list and page
 * management also share the window's ProjectContext, which useProjectContext creates on demand. A
 * factory returns null when something it needs is absent, so no half-connected view is built.
 */
#include "console/projects/project_views.h"

#include "api/net/api_client.h"
#include "api/rest/page_service.h"
#include "api/session/window_session.h"
#include "app/router.h"
#include "app/view_registry.h"
#include "app/window_context.h"
#include "console/projects/project_context.h"
#include "console/projects/location_picker.h"
#include "console/projects/map_projection.h"
#include "console/projects/page_management_view.h"
#include "console/projects/project_manage_view.h"
#include "console/projects/project_list_view.h"
#include "console/projects/project_store.h"
#include "console/rest_gateway.h"
#include "console/view_kit.h"
#include "core/i18n/message_catalog.h"
#include "core/storage/local_store.h"

#include <QFileDialog>
#include <QInputDialog>

#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {

std::function<void(const QString &)> navigator(WindowContext &context)
{
    // The returned function can outlive the router. QPointer turns null when the router is
    // destroyed, and a request made after that is dropped.
    QPointer<Router> router = context.router();
    return [router](const QString &path) {
        // Later: the view that asks may be replaced by the navigation.
        if (router)
            QTimer::singleShot(0, router, [router, path] { router->navigate(path); });
    };
}

std::function<QString(const QString &)> windowOpener(WindowContext &context)
{
    // Tracked weakly for the same reason as the router, since a view may keep the opener longer
    // than the context exists.
    QPointer<WindowContext> ctx = &context;
    return [ctx](const QString &path) -> QString {
        if (!ctx)
            return {};
        // The result is an error text, so an empty string stands for an opened window.
        const Result<QString> opened = ctx->openWindow(path);
        return opened.ok() ? QString() : opened.error();
    };
}

const QString TILE_URL_KEY = QStringLiteral("scada-map-tile-url");

// The location picker, remembering the tile address the user last used.
ProjectDialog::PickLocation locationPicker(WindowContext &context)
{
    // Captured as a plain pointer, so the store must outlive the picker function. It may be null:
    // the default address is then used and nothing is remembered.
    LocalStore *store = context.localStore();
    return [store](QWidget *parent, QString &longitude, QString &latitude) {
        const QString tiles = store ? store->getItem(TILE_URL_KEY).value_or(map_projection::DEFAULT_TILE_URL)
                                    : map_projection::DEFAULT_TILE_URL;
        LocationPicker picker(tiles, longitude, latitude, parent);
        // On cancel the caller's coordinates stay as they were, and a changed tile address is not
        // saved.
        if (picker.exec() != QDialog::Accepted)
            return false;
        // Written only when it differs from the address the picker started with. A user who never
        // changes it therefore has nothing stored and keeps getting DEFAULT_TILE_URL.
        if (store && picker.tileUrl() != tiles)
            store->setItem(TILE_URL_KEY, picker.tileUrl());
        longitude = picker.longitude();
        latitude = picker.latitude();
        return true;
    };
}

// Which project becomes the default when the default one is deleted.
std::optional<QString> chooseNextDefault(QWidget *parent, const QList<QJsonObject> &others)
{
    // labels and ids run in parallel, with "no default" and an empty id at index 0. For projects
    // p1 and p2 the ids are "", p1, p2, so choosing the third label gives index 2 and p2. New
    // entries must be added to both lists together.
    QStringList labels{msg(QStringLiteral("system.projects.noDefault"))};
    QStringList ids{QString()};
    for (const QJsonObject &p : others) {
        // The id in the label keeps projects of the same name apart, which matters because the
        // choice is mapped back by its text. A project without a name shows its id alone.
        labels.append(project_record::name(p).isEmpty() ? project_record::id(p)
                                                        : project_record::name(p) + QStringLiteral(" (")
                                                              + project_record::id(p) + u')');
        ids.append(project_record::id(p));
    }
    bool ok = false;
    // Preselects the first other project at index 1, or "no default" when there is none. The list
    // is not editable, so the chosen text is one of the labels.
    const QString chosen = QInputDialog::getItem(parent, msg(QStringLiteral("system.projects.deleteTitle")),
                                                 msg(QStringLiteral("system.projects.chooseNextDefault")), labels,
                                                 others.isEmpty() ? 0 : 1, false, &ok);
    // Cancelling gives nullopt, which callers must keep apart from an empty id: that one means the
    // user chose to have no default.
    if (!ok)
        return std::nullopt;
    return ids.value(labels.indexOf(chosen));
}

// Page writes through the window's page service, so its read cache forgets the old names.
class PageServiceActions : public PageActions
{
public:
    // Keeps only a reference, so the page service must outlive this object and the view that owns
    // it.
    explicit PageServiceActions(PageService &pages) : m_pages(pages) {}

    void rename(const QString &projectId, const PageEntry &page, const QString &newName, QObject *context,
                Done done) override
    {
        // The new name comes before the group here, whereas movePage takes the current group
        // before the target group.
        settle(m_pages.renamePage(projectId, page.name, newName, page.group), context, std::move(done));
    }
    void move(const QString &projectId, const PageEntry &page, const QString &toGroup, QObject *context,
              Done done) override
    {
        settle(m_pages.movePage(projectId, page.name, page.group, toGroup), context, std::move(done));
    }
    void remove(const QString &projectId, const PageEntry &page, QObject *context, Done done) override
    {
        settle(m_pages.deletePage(projectId, page.name, page.group), context, std::move(done));
    }

private:
    static void settle(const ApiCallPtr &call, QObject *context, Done done)
    {
        // The callback is moved into the handler because the reply arrives after this function has
        // returned.
        call->then(context, [done = std::move(done)](const ApiOutcome &o) {
            // The server's own message is preferred. A body that is not an object gives an empty
            // string here, and the client's error text is used instead.
            const QString fromServer = o.error.body.toObject().value(QStringLiteral("message")).toString();
            done(o.ok, fromServer.isEmpty() ? o.error.message : fromServer);
        });
    }

    PageService &m_pages;
};

} // namespace

ProjectContext *useProjectContext(WindowContext &context)
{
    // Looked up first so that the views of one window work on the same context instead of each
    // attaching another.
    if (ProjectContext *existing = context.service<ProjectContext>())
        return existing;
    WindowSession *session = context.service<WindowSession>();
    // Without a session there is no client to talk through, so callers have to be ready for null.
    if (!session)
        return nullptr;
    // The context gets a gateway of its own over the session's client, and the window context
    // takes ownership of the new object.
    return context.attach(std::make_unique<ProjectContext>(std::make_unique<ApiRestGateway>(session->client())));
}

void registerProjectViews(ViewRegistry &views, const Clock &clock)
{
    // The factory keeps this address after the function returns, so the clock must outlive the
    // registry's use of it.
    const Clock *c = &clock;
    views.registerView(QStringLiteral("projects"), [c](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        ProjectContext *projects = useProjectContext(request.context);
        if (!session || !projects)
            return nullptr;
        ProjectListView::Hooks hooks;
        hooks.navigate = navigator(request.context);
        hooks.openWindow = windowOpener(request.context);
        hooks.pickLocation = locationPicker(request.context);
        hooks.chooseNextDefault = chooseNextDefault;
        // The view takes ownership of its gateway, so the builder makes a new one on each run.
        // What it captures is held by value, which keeps it usable after the factory has returned;
        // session and projects are bare pointers and must outlive it.
        return view_kit::followLanguage(request.parent, [session, projects, c, hooks](QWidget *parent) {
            return new ProjectListView(std::make_unique<ApiRestGateway>(session->client()), *projects, *c, hooks,
                                       parent);
        });
    });
    views.registerView(QStringLiteral("page-management"), [](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        ProjectContext *projects = useProjectContext(request.context);
        if (!session || !projects)
            return nullptr;
        // Filled by position, so the order must follow the members of Hooks: navigation first,
        // then the window opener.
        PageManagementView::Hooks hooks{navigator(request.context), windowOpener(request.context)};
        return view_kit::followLanguage(request.parent, [session, projects, hooks](QWidget *parent) {
            return new PageManagementView(std::make_unique<ApiRestGateway>(session->client()),
                                          std::make_unique<PageServiceActions>(session->pages()), *projects, hooks,
                                          parent);
        });
    });
    views.registerView(QStringLiteral("project-manage"), [](const ViewRequest &request) -> QWidget * {
        WindowSession *session = request.context.service<WindowSession>();
        // A route without the parameter gives an empty id, and the view is refused below. This
        // view works without the shared project context, so it needs just the session and the id.
        const QString projectId = request.route.params.value(QStringLiteral("projectId"));
        if (!session || projectId.isEmpty())
            return nullptr;
        ProjectManageView::Hooks hooks;
        hooks.navigate = navigator(request.context);
        // The dialog returns an empty string when cancelled, which is what the hook promises its
        // caller.
        hooks.saveFileName = [](QWidget *parent, const QString &suggested) {
            return QFileDialog::getSaveFileName(parent, {}, suggested, QStringLiteral("Zip (*.zip)"));
        };
        hooks.openFileName = [](QWidget *parent) {
            return QFileDialog::getOpenFileName(parent, {}, {}, QStringLiteral("Zip (*.zip)"));
        };
        return view_kit::followLanguage(request.parent, [session, projectId, hooks](QWidget *parent) {
            return new ProjectManageView(std::make_unique<ApiRestGateway>(session->client()), projectId, hooks, parent);
        });
    });
}

} // namespace velmora
