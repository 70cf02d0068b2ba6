/*
 * Places the editor workspace in a window and joins it to the window's services, settings and
 * session. The constructor makes the settings store and a set of callbacks, builds the workspace
 * from them, connects live data, behaviour tabs and background images, and then opens the project.
 * Navigation and logout both leave through leaveFor(), which lets the workspace settle its unsaved
 * pages before the router moves on. Several helpers belong to the view while the workspace uses
 * them, so the destructor follows a fixed order. registerEditorViews() creates the view for the
 * editor routes.
 */
#include "editor/workspace/editor_view.h"

#include "app/router.h"
#include "app/view_registry.h"
#include "app/window_context.h"
#include "core/storage/local_store.h"
#include "core/storage/storage_keys.h"
#include "editor/settings/local_data_cleaner.h"
#include "editor/settings/settings_dialog.h"
#include "editor/workspace/dialog_service.h"
#include "editor/workspace/editor_header.h"
#include "editor/workspace/editor_workspace.h"
#include "editor/workspace/user_menu.h"
#include "api/session/auth_store.h"
#include "api/session/window_session.h"
#include "stores/config_store.h"
#include "core/base/qt_clock.h"
#include "core/i18n/message_catalog.h"
#include "data/binding/graphic_store_binding_access.h"
#include "data/manager/page_data_source_store.h"
#include "data/realtime/ws_store.h"
#include "document/editor_session.h"
#include "editor/canvas/canvas_widget.h"
#include "api/net/token_holder.h"
#include "api/endpoint/server_endpoint.h"
#include "editor/canvas/network_image_fetcher.h"
#include "editor/canvas/background_image_loader.h"
#include "core/graphics/config_template_manager.h"
#include "data/realtime/variable_selector_model.h"
#include "editor/behaviour/animation_preview.h"
#include "editor/behaviour/interaction_tab.h"
#include "editor/behaviour/timer_tab.h"
#include "editor/databinding/binding_editor.h"
#include "runtime/behaviour/timer_environment.h"
#include "runtime/js/js_engine.h"
#include "editor/databinding/live_value_overlay.h"
#include "editor/databinding/page_binding_follower.h"
#include "editor/properties/property_panel.h"
#include "stores/page_store.h"
#include "editor/properties/style_tab.h"
#include "core/animation/frame_clock.h"
#include "editor/workspace/editor_toolbar.h"
#include "preview/preview_dialog.h"
#include "runtime/script/script_engine.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QNetworkAccessManager>
#include <QVBoxLayout>

namespace velmora {
namespace {

// What the data tab offers: the page's data sources, the bindable paths and the server's tags.
BindingEditor::Sources bindingSources(const WindowContext &context, const QString &projectId)
{
    BindingEditor::Sources sources;
    // The list is read afresh on each call, so sources added later show up. The QPointer turns to
    // null when the store is destroyed, and the list is then empty.
    sources.dataSources = [store = QPointer(context.service<data::PageDataSourceStore>())] {
        QList<std::tuple<QString, QString, QString>> list;
        if (store) {
            for (const QJsonObject &source : store->dataSources())
                list.append({source.value(u"id").toString(), source.value(u"type").toString(),
                             source.value(u"name").toString()});
        }
        return list;
    };
    // The manager keeps each schema it made, so the pointer outlives the call.
    sources.schemaOf = [](const QString &type) {
        return ConfigTemplateManager::instance().getPluginSchema(type).get();
    };
    sources.variables = context.service<realtime::VariableSelectorModel>();
    sources.projectId = projectId;
    return sources;
}

} // namespace

namespace {

// Without a local store (tests, a failed start) the settings live for the window only.
ConfigStorage windowConfigStorage(WindowContext &context)
{
    if (LocalStore *store = context.localStore())
        return ConfigStorage::fromLocalStore(*store);
    // Both closures share this one map through the shared pointer, so a value written by the
    // second is found by the first, and the map lives as long as either of them.
    auto memory = std::make_shared<QHash<QString, QString>>();
    // A missing key gives nullopt, which keeps "never written" apart from a stored empty string.
    return {[memory](const QString &key) -> std::optional<QString> {
                return memory->contains(key) ? std::optional<QString>(memory->value(key)) : std::nullopt;
            },
            [memory](const QString &key, const QString &value) {
                memory->insert(key, value);
                return Status();
            }};
}

} // namespace

EditorView::EditorView(WindowContext &context, WindowSession &session, const QString &projectId,
                       const GraphicFactory &factory, const EditorViewServices &services, QWidget *parent) :
    QWidget(parent),
    m_context(context),
    m_session(session),
    m_projectId(projectId),
    m_factory(factory),
    m_secrets(services.secrets),
    m_dialogs(std::make_unique<WidgetDialogService>(this)),
    m_config(std::make_unique<ConfigStore>(windowConfigStorage(context)))
{
    // A first start of the editor keeps the language the program already shows.
    if (context.localStore() && !context.localStore()->getItem(QString::fromLatin1(storage_keys::EDITOR_CONFIG)))
        m_config->updateUIConfig({{QStringLiteral("language"), MessageCatalog::instance().getLocale()}});
    ThemeManager *theme = services.theme;
    EditorEnvironment environment;
    environment.config = m_config.get();
    environment.theme = theme;
    environment.navigate = [this](const QString &path) { leaveFor(path, {}); };
    environment.logout = [this] { logout(); };
    // The function is copied into the closure because `services` is the caller's object and may be
    // gone when the menu entry is used. Without one, the callback stays empty.
    if (services.openProfile)
        environment.openProfile = [this, open = services.openProfile] { open(m_session, this); };
    environment.localStore = context.localStore();
    // The value of the result is dropped; the workspace learns only of success or the error.
    // `context` is captured by reference and has to outlive the workspace.
    environment.openWindow = [&context](const QString &path) {
        const Result<QString> opened = context.openWindow(path);
        return opened.ok() ? Status() : Status::failure(opened.error());
    };
    if (theme)
        environment.openSettings = [this, theme] { openSettings(*theme); };
    // Local mode needs the local store; without one the server project is the only choice.
    const ProjectSource source{projectId.isEmpty() && context.localStore() ? nullptr : &session.pages(), projectId};
    // The workspace keeps using the dialogs and the settings store owned by this view, so both are
    // created before it, in the initializer list.
    m_workspace = new EditorWorkspace(source, factory, *m_dialogs, std::move(environment), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_workspace);

    UserMenu *user = m_workspace->header().userMenu();
    // Set once by hand, because changed() reports only later changes. The menu is the context
    // object of the connection, so the connection ends with the menu and the captured pointer is
    // not used after that.
    user->setUser(session.auth().user());
    connect(&session.auth(), &AuthStore::changed, user, [this, user] { user->setUser(m_session.auth().user()); });
    // These calls need the workspace and come before open(), so the overlay, the tabs and the
    // image loader are in place when the first page arrives.
    connectLiveData();
    connectBehaviour();
    connectBackground();
    m_workspace->open();
}

EditorView::~EditorView()
{
    // The dialog was given the workspace's pages and the timer environment. Left to Qt's deletion
    // of child widgets, it would go only after the workspace and the members of this view.
    delete m_preview;
    // The manager belongs to the window, not to this view. Another editor view may have set its
    // own access by now, so the access is cleared only if it is still the one made here.
    if (auto *bindings = m_context.service<data::BindingManager>();
        bindings && bindings->graphicAccess() == m_bindingAccess.get())
        bindings->setGraphicAccess(nullptr);
    delete m_workspace; // before the dialogs and settings it refers to
}

void EditorView::connectLiveData()
{
    EditorSession &session = m_workspace->session();
    CanvasWidget *canvas = &m_workspace->canvas();
    auto *bindings = m_context.service<data::BindingManager>();
    // The pointer is copied into the closure, since the closure is handed to objects that live on
    // after this function returns.
    const auto repaint = [canvas] { canvas->requestDraw(); };
    // Blinking value maps share this window's one blink clock.
    m_bindingAccess = std::make_unique<data::GraphicStoreBindingAccess>(
        session.graphics(), [repaint](const QStringList &) { repaint(); }, &QtClock::shared());
    // The window may have no binding manager. The access object is still created, and the
    // destructor makes the same null check before it clears it.
    if (bindings)
        bindings->setGraphicAccess(m_bindingAccess.get());
    // The overlay and the follower below are given the workspace as parent, so they need no member
    // here and end together with the canvas they draw on.
    auto *overlay = new LiveValueOverlay(
        *canvas, session.pages(), session.graphics(), m_context.service<realtime::WsStore>(),
        LiveValueOverlay::firstTagOf(bindings, m_context.service<data::PageDataSourceStore>(), session.graphics()),
        m_workspace);
    new PageBindingFollower(session.pages(), m_workspace->bus(), repaint, m_workspace);
    m_workspace->propertyPanel().setTabContent(PropertyTabKind::Data,
                                               new BindingEditor(bindingSources(m_context, m_projectId)));
    EditorToolbar &toolbar = m_workspace->toolbar();
    const QString id = QStringLiteral("value-overlay");
    // The button takes its state from the overlay after the switch, not from the click, so the two
    // cannot drift apart.
    toolbar.setHandler(id, [overlay, &toolbar, id] {
        overlay->setVisible(!overlay->isVisible());
        toolbar.setChecked(id, overlay->isVisible());
    });
    // The button also starts in step with the overlay, before the first click.
    toolbar.setChecked(id, overlay->isVisible());
}

// The timer and interaction tabs; timers run in the editor only as a debug run.
void EditorView::connectBehaviour()
{
    // One clock drives the timers, the animation frames and the preview dialog, so they all share
    // the same time base.
    Clock &clock = QtClock::shared();
    // Created before the timer tab, which gets a reference to it. openPreview() later hands the
    // same environment to the preview dialog.
    m_timerEnvironment = std::make_unique<TimerEnvironment>(JsEngine::shared(),
                                                            ScriptApiServices{&JsEngine::shared(), &clock});
    PropertyPanel &panel = m_workspace->propertyPanel();
    panel.setTabContent(PropertyTabKind::Timers, new TimerTab(clock, *m_timerEnvironment, &EditorWorkspace::messageOr));
    panel.setTabContent(PropertyTabKind::Interaction, new InteractionTab(&EditorWorkspace::messageOr));
    // Choosing an enter animation in the style tab plays it once on the canvas.
    CanvasWidget *canvas = &m_workspace->canvas();
    // The frame clock comes first because the animation preview below takes a reference to it.
    m_frames = std::make_unique<FrameClock>(clock);
    m_animationPreview = std::make_unique<AnimationPreview>(clock, *m_frames, [canvas] { canvas->requestDraw(); });
    // The hooks let the renderer ask the animation preview while it draws; the callback given
    // above asks for the next draw as the animation moves on.
    canvas->renderer().setAnimationHooks(m_animationPreview->hooks());
    // The signal carries only an id, which is looked up on the page that is current at that
    // moment. With no current page, or an id that is not on it, nothing plays.
    connect(&panel.styleTab(), &StyleTab::enterAnimationPreviewRequested, this, [this](const QString &graphicId) {
        BasePage *page = m_workspace->session().pages().currentPage();
        if (GraphicPtr graphic = page ? page->findGraphicById(graphicId) : nullptr) {
            m_animated = graphic;
            m_animationPreview->previewOnce(*graphic);
        }
    });
    m_workspace->toolbar().setHandler(QStringLiteral("preview"), [this] { openPreview(); });
}

void EditorView::connectBackground()
{
    CanvasWidget *canvas = &m_workspace->canvas();
    // The network manager is a child of this view, so it is deleted with the view although no
    // member holds it.
    m_images = new NetworkImageFetcher(*new QNetworkAccessManager(this), this);
    // The window's own endpoint is preferred; the shared one serves only when the window has none.
    const ServerEndpoint *endpoint = m_context.endpoint() ? m_context.endpoint() : &ServerEndpoint::instance();
    // The loader gets a function instead of a token, so a token renewed while the editor is open
    // is picked up at the next call. The session is captured by pointer and has to outlive the
    // loader.
    m_background = std::make_unique<BackgroundImageLoader>(*m_images, QUrl(endpoint->apiBaseUrl()),
                                                           [session = &m_session] { return session->tokens().getToken(); });
    // Images arrive after the draw that asked for them, so the canvas has to draw once more to
    // show them.
    m_background->onLoaded = [canvas] { canvas->requestDraw(); };
    // The canvas gets a plain pointer and does not own the loader. That holds because the
    // destructor deletes the workspace, and the canvas with it, before the members of this view
    // go.
    canvas->setBackgroundImageLoader(m_background.get());
}

void EditorView::openPreview()
{
    // The preview runs with the shared clock and script engine and this view's timer environment.
    // Alerts from its scripts go through the view's dialog service, with an empty title.
    PreviewCanvasServices services;
    services.clock = &QtClock::shared();
    services.timers = m_timerEnvironment.get();
    services.actions.scripts = &ScriptEngine::getInstance();
    services.actions.alert = [this](const QString &message) { m_dialogs->showAlert(QString(), message); };
    // The button for a new tab only sends an event on the workspace's bus, so opening the tab is
    // left to whoever listens there.
    auto *dialog = new PreviewDialog(m_workspace->session().pages(), m_factory, std::move(services),
                                     [bus = &m_workspace->bus()] {
                                         bus->emitEvent(QStringLiteral("preview-in-new-tab"));
                                     },
                                     {&m_context, m_projectId}, this);
    // Remembered so that the destructor can remove a preview that is still open. open() below
    // returns at once, so the dialog outlives this function and deletes itself when it is closed.
    m_preview = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void EditorView::openSettings(ThemeManager &theme)
{
    // Stays empty without a local store, as there is then nothing stored to clear. The closure
    // copies the pointers it needs and does not depend on this view.
    std::function<Status()> clearStorage;
    if (LocalStore *store = m_context.localStore())
        clearStorage = [store, secrets = m_secrets] { return clearLocalData(*store, secrets); };
    auto *dialog = new SettingsDialog({*m_config, m_workspace->bus(), theme, std::move(clearStorage), nullptr, nullptr},
                                      this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // With the stored session gone, this window starts over at the login view
    // (after the unsaved-pages question).
    connect(dialog, &SettingsDialog::reloadRequested, this, &EditorView::logout);
    dialog->open();
}

void EditorView::leaveFor(const QString &path, std::function<void()> afterwards)
{
    // Leaving the route destroys this view: unsaved pages are asked about first,
    // and the navigation runs once this call has returned.
    QPointer<Router> router = m_context.router();
    // The answer about unsaved pages may come much later, so the router is held by a QPointer and
    // checked again before use.
    m_workspace->requestClose([router, path, afterwards = std::move(afterwards)] {
        if (!router)
            return;
        // A zero delay runs the navigation from the event loop, when the code that asked for it
        // has returned. The router is the context object, not this view, because navigating
        // destroys the view; the closure captures nothing of it for the same reason.
        QTimer::singleShot(0, router, [router, path, afterwards] {
            router->navigate(path);
            // By now the view may be gone, so `afterwards` must not use it.
            if (afterwards)
                afterwards();
        });
    });
}

void EditorView::logout()
{
    // The login page first, so nothing of the editor shows a signed-out state.
    AuthStore *auth = &m_session.auth();
    leaveFor(QStringLiteral("/login"), [auth] { auth->logout(); });
}

// The factory is captured by reference and has to outlive the registry's views, while the services
// are copied into the closure.
void registerEditorViews(ViewRegistry &registry, const GraphicFactory &factory, EditorViewServices services)
{
    registry.registerViews({QStringLiteral("editor-project"), QStringLiteral("editor")},
                           [&factory, services](const ViewRequest &request) -> QWidget * {
                               WindowSession *session = request.context.service<WindowSession>();
                               const QString projectId = request.route.params.value(QStringLiteral("projectId"));
                               // A project id needs only a session; without an id the project is
                               // local and needs the local store too. So an empty id opens the
                               // editor where a local store exists and gives the message label
                               // where none does.
                               if (!session || (projectId.isEmpty() && !request.context.localStore()))
                                   return new QLabel(msg(QStringLiteral("editor.document.noSession")), request.parent);
                               auto *view = new EditorView(request.context, *session, projectId, factory, services,
                                                           request.parent);
                               // The constructor has already called open(), so the link reaches a
                               // workspace whose project is opening or already open.
                               view->workspace().followLink({request.route.queryValue(QStringLiteral("page")),
                                                             request.route.queryValue(QStringLiteral("select"))});
                               return view;
                           });
}

} // namespace velmora
